#pragma once

#include <juce_events/juce_events.h>

namespace vmp::test {

// The engine publishes device states on its one-second tick, which a stalled
// machine can delay: waits for a state (message thread) instead of one tick.
template <typename Condition>
void runMessageLoopUntil(Condition condition, juce::uint32 timeoutMs = 5000) {
    const auto end = juce::Time::getMillisecondCounter() + timeoutMs;
    while (!condition() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

}  // namespace vmp::test
