#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vmp::ui {

// A question for a file: its title (German, translated when shown), where the
// dialog starts, the wildcard patterns ("*.json;*.wav"), whether a new file is
// to be written, or whether a folder is wanted instead of a file.
struct FileRequest {
    juce::String title;
    juce::File start;
    juce::String patterns;
    bool save = false;
    bool folder = false;
};

using FileAnswer = std::function<void(const juce::File& chosen)>;
using FileRequestHandler = std::function<void(const FileRequest&, FileAnswer)>;

// Asks the user through the system's file dialog and answers on the message
// thread with the chosen file, or juce::File() when cancelled; the answer is
// dropped when `owner` is gone by then. Message thread only.
void requestFile(juce::Component& owner, const FileRequest& request, FileAnswer answer);

// Replaces the dialog, so tests can answer; an empty handler restores it.
// Message thread only.
void setFileRequestHandler(FileRequestHandler handler);

}  // namespace vmp::ui
