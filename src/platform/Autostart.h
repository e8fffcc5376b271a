#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// Starting the program with the user's session, with "--minimized". Message thread.
bool isAutostartEnabled();
// Returns false when the entry could not be written or removed.
bool setAutostart(bool on);

}  // namespace vmp
