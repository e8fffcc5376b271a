#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// GCC 12 takes the framework's listener iterator for a dangling pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
template <typename ListenerType, typename Callback>
void callListeners(juce::ListenerList<ListenerType>& listeners, Callback&& callback) {
    listeners.call(std::forward<Callback>(callback));
}
#pragma GCC diagnostic pop

}  // namespace vmp
