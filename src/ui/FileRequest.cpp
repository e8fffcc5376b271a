/*
 * Sends file and folder requests either to a replaceable handler or to the framework's
 * asynchronous chooser. The answer reaches the caller only while the requesting component still
 * exists.
 */
#include "ui/FileRequest.h"

#include <memory>

#include "i18n/Translation.h"

namespace vmp::ui {
namespace {

FileRequestHandler& replacementHandler() {
    static FileRequestHandler handler;
    return handler;
}

// The dialog in use lives until the next one replaces it, as the framework's
// asynchronous chooser must outlive its own callback; it goes before the
// framework shuts down.
struct ChooserInUse : juce::DeletedAtShutdown {
    // Clearing the instance keeps getInstance from returning the deleted object after shutdown.
    ~ChooserInUse() override { clearSingletonInstance(); }
    std::unique_ptr<juce::FileChooser> chooser;
    JUCE_DECLARE_SINGLETON(ChooserInUse, false)
};

void askThroughDialog(const FileRequest& request, FileAnswer answer) {
    // Assigning a new chooser deletes the one before it.
    auto& chooser = ChooserInUse::getInstance()->chooser;
    chooser = std::make_unique<juce::FileChooser>(vmp::translate(request.title), request.start, request.patterns);
    // A folder request takes priority over save; a save request warns before overwriting.
    const int flags =
        request.folder ? juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories
        : request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                             juce::FileBrowserComponent::warnAboutOverwriting
                       : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync(flags, [answer = std::move(answer)](const juce::FileChooser& finished) {
        // getResult gives an empty File when the dialog was cancelled.
        answer(finished.getResult());
    });
}

}  // namespace

JUCE_IMPLEMENT_SINGLETON(ChooserInUse)

void requestFile(juce::Component& owner, const FileRequest& request, FileAnswer answer) {
    // The SafePointer becomes null when the owner is deleted, so late answers are dropped.
    FileAnswer guarded = [ownerAlive = juce::Component::SafePointer<juce::Component>(&owner),
                          answer = std::move(answer)](const juce::File& chosen) {
        if (ownerAlive != nullptr) answer(chosen);
    };
    if (replacementHandler())
        replacementHandler()(request, std::move(guarded));
    else
        askThroughDialog(request, std::move(guarded));
}

// An empty handler brings the dialog back.
void setFileRequestHandler(FileRequestHandler handler) {
    replacementHandler() = std::move(handler);
}

}  // namespace vmp::ui
