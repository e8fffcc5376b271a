#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace vmp {

// Every text the interface shows is German at the source and passes through
// translate when it is drawn or printed.

// Message thread (and the command-line tool's one thread): the text to show
// in the active language. The result cache is not locked. Call it as
// vmp::translate: a juce::String argument also brings juce::translate in.
juce::String translate(const juce::String& text);

// Message thread: a name (a preset's, say) in the active language. Only a
// name that is a dictionary entry as a whole changes, so a user's own name
// never comes back half translated by the rules for composite texts.
juce::String translateName(const juce::String& name);

// Any thread: English for exactly "en", German for everything else.
void setLanguage(const juce::String& code);
bool isEnglish();

// Message thread, at start-up: "de" when the system's display language is
// German, else "en". Briefly touches the process locale.
juce::String systemDefaultLanguage();

// For tests and diagnostics, message thread: how many texts the result cache
// of translate holds.
std::size_t translationCacheSize();
// Every text translate has answered since the cache was last emptied, with
// its answer: a test finds the texts the dictionary still lacks.
void forEachCachedTranslation(
    const std::function<void(const juce::String& text, const juce::String& result)>& visit);

}  // namespace vmp
