#include "StateTestSupport.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ScopedEnvironmentVariable.h"

namespace vmp::test {
namespace {

// A machine where no audio server answers: the ALSA type still lists the
// PulseAudio and JACK plug-ins as devices, and neither opens.
class NoAudioServer : public StateFixture {
  protected:
    void SetUp() override {
        StateFixture::SetUp();
        engine_->setDeviceType("ALSA");
    }
    // No PulseAudio or PipeWire server at this address, and none is started.
    ScopedEnvironmentVariable noPulse_{"PULSE_SERVER", "unix:/nonexistent/velmora-no-server"};
    ScopedEnvironmentVariable noAutospawn_{"PULSE_CLIENTCONFIG", "/nonexistent"};
    ScopedEnvironmentVariable noJack_{"JACK_NO_START_SERVER", "1"};
};

TEST_F(NoAudioServer, AListedDeviceThatNeverOpensIsNotReportedBackEverySecond) {
    const juce::StringArray inputs = engine_->listInputDevices();
    ASSERT_TRUE(inputs.contains("JACK Audio Connection Kit")) << inputs.joinIntoString(", ");
    EXPECT_FALSE(engine_->setInputDevice("JACK Audio Connection Kit").isEmpty()) << "it must not open";
    runMessageLoopUntil([] { return false; }, 4500);
    EXPECT_FALSE(log_.contains(juce::String::fromUTF8("Mikrofon wieder verfügbar")));
}

TEST_F(NoAudioServer, AFirstMicrophoneThatNeverOpenedIsNotStoredAsTheUsersChoice) {
    writeSettings({{"deviceType", "ALSA"}});
    auto state = makeState();
    state->applySettingsToEngine();
    EXPECT_FALSE(engine_->isInputOpen());
    EXPECT_TRUE(state->inputDevice().isEmpty()) << state->inputDevice();
}

}  // namespace
}  // namespace vmp::test
