#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// Every text the interface shows is German at the source and passes through
// translate when it is drawn or printed.

// Message thread (and the command-line tool's one thread): the text to show
// in the active language. The result cache is not locked.
juce::String translate(const juce::String& text);

// Any thread: English for exactly "en", German for everything else.
void setLanguage(const juce::String& code);
bool isEnglish();

// "de" when the system's display language is German, else "en".
juce::String systemDefaultLanguage();

}  // namespace vmp
