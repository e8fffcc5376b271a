#pragma once

#include <functional>

namespace vmp::ui {

// The process-wide interface rebuild after a theme, accent or language
// change: the application installs it at start; pages call rebuildInterface,
// which only posts it, so it never runs inside the caller's own handler.
// Message thread.
void setRebuildInterfaceHook(std::function<void()> hook);
void rebuildInterface();

}  // namespace vmp::ui
