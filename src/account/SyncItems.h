#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vmp {

class AppState;

// One item of the cloud backup, on this PC or on the service.
struct SyncItem {
    juce::String kind;  // "preset", "profile", "app_rules" or "settings"
    juce::String name;
    juce::var data;
    juce::String hash;  // SHA-256 of the one-line JSON of data (members sorted), lower-case hex

    juce::String key() const { return kind + "/" + name; }
};

// "/" and "\" become "-", line breaks and tabs go, blanks at both ends go,
// at most 120 characters remain.
juce::String cleanSyncName(const juce::String& name);
juce::String syncHash(const juce::var& data);
SyncItem makeSyncItem(const juce::String& kind, const juce::String& name, const juce::var& data);

// Message thread: the user presets, the microphone profiles (the current one
// stored first), the program rules and the interface settings, in that order.
std::vector<SyncItem> collectSyncItems(AppState& state);

// Message thread: what a sync run brought back, applied to this PC.
struct SyncDownload {
    int version = 0;  // -1: a " (Cloud)" copy kept beside a conflicting preset
    juce::var data;
    juce::String name;
    juce::String kind;
};
struct SyncDeletion {
    juce::String kind;
    juce::String name;
};
void applySyncDeletion(AppState& state, const SyncDeletion& deletion);
// True when it replaced the profile of the current microphone.
bool applySyncDownload(AppState& state, const SyncDownload& download);

}  // namespace vmp
