/*
 * Renders each page of a temporary main component in Studio mode into PNG files, then restores the
 * previous mode. Per page it feeds demo input and refreshes the page twelve times so its displays
 * have signal, rebuilds the header, and snapshots the whole component at twice its size.
 */
#include "ui/main/ScreenshotExport.h"

#include "engine/AudioEngine.h"
#include "ui/main/MainComponent.h"

namespace vmp::ui {
namespace {

constexpr float kScale = 2.0f;
constexpr int kRefreshesPerPage = 12;
constexpr double kDemoSecondsPerRefresh = 0.05;

void writePicture(MainComponent& component, const juce::File& file) {
    const auto image = component.createComponentSnapshot(component.getLocalBounds(), true, kScale);
    // Deleted first because FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (stream.openedOk()) juce::PNGImageFormat().writeImageToStream(image, stream);
}

}  // namespace

void exportScreenshots(AppState& state, OnlineServices online, const juce::File& folder) {
    folder.createDirectory();
    const int modeBefore = state.uiMode();
    // Studio offers all twelve pages, so showPage never has to switch the mode during the export.
    state.setUiMode(2);
    {
        MainComponent component(state, online);
        auto& engine = state.engine();
        engine.feedDemoInput(kDemoSecondsPerRefresh);
        for (int i = 0; i < kPageCount; ++i) {
            component.showPage(i);
            // Twelve refreshes of 0.05 s each give every page about 0.6 s of demo signal before
            // its picture.
            for (int n = 0; n < kRefreshesPerPage; ++n) {
                engine.feedDemoInput(kDemoSecondsPerRefresh);
                component.page(i).refresh();
            }
            component.refreshHeader();
            writePicture(component,
                         folder.getChildFile(juce::String(kPages[static_cast<std::size_t>(i)].id) + ".png"));
        }
        component.showPage(kCalibrationPage);
        // The extra picture is written only when the page can show a demonstration result; resized
        // lays out that new content first.
        if (auto& calibration = component.page(kCalibrationPage); calibration.showDemonstrationResult()) {
            calibration.resized();
            writePicture(component, folder.getChildFile("kalibrierung-ergebnis.png"));
        }
    }
    state.setUiMode(modeBefore);
}

}  // namespace vmp::ui
