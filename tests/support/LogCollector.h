/*
 * Captures log lines by installing itself as JUCE's current logger for its lifetime. logMessage
 * and contains() take the same lock, so lines can be logged from another thread while the test
 * queries them.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace vmp::test {

// Keeps every line the program logs while it is the current logger.
class LogCollector : public juce::Logger {
  public:
    LogCollector() { juce::Logger::setCurrentLogger(this); }
    // Clearing the logger on destruction keeps later logging from reaching a destroyed object.
    ~LogCollector() override { juce::Logger::setCurrentLogger(nullptr); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;

    void logMessage(const juce::String& message) override {
        const juce::ScopedLock lock(mutex_);
        lines_.add(message);
    }

    bool contains(const juce::String& fragment) const {
        const juce::ScopedLock lock(mutex_);
        for (const auto& line : lines_)
            if (line.contains(fragment)) return true;
        return false;
    }

  private:
    juce::CriticalSection mutex_;
    juce::StringArray lines_;
};

}  // namespace vmp::test
