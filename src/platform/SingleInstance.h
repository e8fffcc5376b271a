#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vmp {

// Keeps the program to one running copy per user: a later start hands its
// command line to the first copy and ends.
class SingleInstance {
  public:
    virtual ~SingleInstance() = default;

    // Message thread, once at start. True when this process is the first copy;
    // otherwise the command line went to the first copy (or could not be
    // delivered) and this process should end.
    virtual bool claim(const juce::String& commandLine) = 0;

    // Called on the message thread with each later start's command line.
    std::function<void(const juce::String&)> onAnotherInstance;
};

std::unique_ptr<SingleInstance> createSingleInstance(const juce::String& programName);

}  // namespace vmp
