/*
 * Starts one PulseAudio server per test suite with a simulated microphone, headphones and a second
 * cable. Each test of the suite fails in SetUp when that start did not succeed. server_ and
 * started_ are static, so every test of a suite shares the server, which is made before the first
 * test and deleted after the last. monitorTone records the headphones' monitor source for one
 * second of message loop and measures the tone in the written WAV.
 */
#pragma once

#include <gtest/gtest.h>

#include "tests/support/MessageLoop.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/TestTones.h"
#include "tests/ui/main/UiTestSupport.h"

namespace vmp::ui::test {

// Pages on one throw-away PulseAudio server per suite, with a simulated
// microphone, headphones and a second virtual cable.
class PageOnServer : public StateWithInterface {
  protected:
    // Built from UTF-8 so the umlaut reaches the server as written; tests give this same name to
    // the state as the monitor device.
    static inline const juce::String kPhones = juce::String::fromUTF8("Kopfhörer (USB)");
    static inline const juce::String kCableB = "CABLE-B Input (VB-Audio Cable B)";

    static void SetUpTestSuite() {
        server_ = new vmp::test::PulseAudioServer();
        started_ = server_->start({{"mic_sim", "Mic Sim"}, {"phones", kPhones}, {"cable_b", kCableB}});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(started_);
        StateWithInterface::SetUp();
    }

    // What the monitor output plays during the next second.
    vmp::test::ToneMeasurement monitorTone() const {
        const auto wav = folder_.getChildFile("monitor.wav");
        const auto recorder = server_->startRecording("phones.monitor", wav);
        // When no recording starts, a default measurement comes back, so the test's frequency
        // check fails instead of the test crashing.
        if (recorder == nullptr) return {};
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        recorder->terminate();
        double rate = 0.0;
        const auto samples = vmp::test::readWavChannel(wav, rate);
        return vmp::test::measureTone(samples.data(), samples.size(), rate);
    }

    static inline vmp::test::PulseAudioServer* server_ = nullptr;
    static inline bool started_ = false;
};

}  // namespace vmp::ui::test
