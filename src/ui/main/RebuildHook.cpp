/*
 * Keeps one process-wide rebuild callback in a function-local static and runs it later from the
 * message queue.
 */
#include "ui/main/RebuildHook.h"

#include <juce_events/juce_events.h>

namespace vmp::ui {
namespace {

std::function<void()>& installedHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void setRebuildInterfaceHook(std::function<void()> hook) {
    installedHook() = std::move(hook);
}

void rebuildInterface() {
    // The hook is looked up when the message runs, not when posted; an empty hook does nothing.
    juce::MessageManager::callAsync([] {
        if (auto& hook = installedHook()) hook();
    });
}

}  // namespace vmp::ui
