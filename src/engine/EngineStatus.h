#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// A snapshot of the devices, latencies and load for display; taken on the
// message thread by AudioEngine::getStatus.
struct EngineStatus {
    bool inputOpen = false;
    bool inputLost = false;
    juce::String inputName;
    juce::String inputError;
    double inputSampleRate = 0.0;
    int bufferSize = 0;
    int inputChannels = 0;
    int bitDepth = 0;
    bool cableInstalled = false;
    bool cableOpen = false;
    juce::String cableName;
    juce::String cableError;
    double cableSampleRate = 0.0;
    bool monitorOpen = false;
    juce::String monitorName;
    double monitorSampleRate = 0.0;
    float latencyToCableMs = 0.0f;
    float latencyToMonitorMs = 0.0f;
    float chainLatencyMs = 0.0f;
    float cableBufferMs = 0.0f;
    float cpuLoad = 0.0f;
    int underruns = 0;
    int xruns = 0;
    bool digitalSilence = false;
};

}  // namespace vmp
