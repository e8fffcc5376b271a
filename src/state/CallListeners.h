#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// GCC 12 takes the framework's listener iterator for a dangling pointer
// (clang has no such warning).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
template <typename ListenerType, typename Callback>
void callListeners(juce::ListenerList<ListenerType>& listeners, Callback&& callback) {
    listeners.call(std::forward<Callback>(callback));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vmp
