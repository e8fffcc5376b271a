#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// The desktop around the program. Message thread.

// Opens the system's sound settings (Windows: the sound control panel's
// recording tab; Linux: the desktop's sound settings or pavucontrol).
// Returns "" or the German message to show when none is available.
juce::String openSoundSettings();

// Shows a file or folder in the desktop's file manager. Returns "" or, where
// no file manager answers, the German message to show (it names the path).
juce::String revealInFileManager(const juce::File& target);

// Opens an http or https address in the default browser, handing it over as
// one argument (never through a shell: addresses may come from the service).
// False for any other kind of address or when no browser starts.
bool openWebPage(const juce::String& url);

}  // namespace vmp
