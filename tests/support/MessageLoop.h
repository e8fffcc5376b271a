#pragma once

#include <juce_events/juce_events.h>

namespace vmp::test {

// Runs the message loop (message thread) until the condition holds or the time
// is up: for what arrives through messages or timers, such as the engine's
// device states on its one-second tick, which a stalled machine can delay.
template <typename Condition>
void runMessageLoopUntil(Condition condition, juce::uint32 timeoutMs = 5000) {
    const auto end = juce::Time::getMillisecondCounter() + timeoutMs;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

}  // namespace vmp::test
