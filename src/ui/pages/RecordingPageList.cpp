/*
 * Builds the rows of the recording list from the processed WAV takes of one folder, newest first,
 * and draws each row with its name, date and size. A change of the selection is forwarded to
 * onSelectionChanged, which the page uses to load the pair.
 */
#include "ui/pages/RecordingPageList.h"

#include <algorithm>

#include "engine/TakeNames.h"
#include "ui/look/Palette.h"

namespace vmp::ui {
namespace {

constexpr int kNameLeft = 12;
constexpr int kNameSpace = 200;
constexpr int kDetailsRight = 260;
constexpr int kDetailsWidth = 250;

juce::String detailsOf(const juce::File& file) {
    return file.getLastModificationTime().toString(true, true, false, false) +
           juce::String::fromUTF8("  ·  ") + juce::File::descriptionOfSizeInBytes(file.getSize());
}

}  // namespace

void RecordingPage::ListModel::fill(const juce::File& folder) {
    // Matches file names that contain the processed-take tag and end in .wav. Sub-folders are not
    // searched.
    files_ =
        folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + kProcessedTakeTag + "*.wav");
    // The stable sort keeps findChildFiles' order for equal modification times.
    std::stable_sort(files_.begin(), files_.end(), [](const juce::File& a, const juce::File& b) {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });
}

juce::String RecordingPage::ListModel::rowName(const juce::File& file) {
    // replace removes every occurrence of the tag, not only the first.
    return file.getFileNameWithoutExtension().replace(kProcessedTakeTag, "");
}

// File names, dates and sizes are the user's data: drawn as they are.
void RecordingPage::ListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                                bool selected) {
    if (row < 0 || row >= files_.size()) return;
    const Palette& p = palette();
    if (selected) g.fillAll(p.accent.withAlpha(static_cast<juce::uint8>(0x40)));
    const juce::File& file = files_.getReference(row);
    g.setFont(uiFont(14.0f));
    g.setColour(p.text);
    // The name gets width - 200 from x 12; the details are right-aligned in 250 px ending 10 px
    // before the right edge.
    g.drawText(rowName(file), kNameLeft, 0, width - kNameSpace, height, juce::Justification::centredLeft,
               true);
    g.setColour(p.textDim);
    g.drawText(detailsOf(file), width - kDetailsRight, 0, kDetailsWidth, height,
               juce::Justification::centredRight, true);
}

void RecordingPage::ListModel::selectedRowsChanged(int) {
    if (onSelectionChanged) onSelectionChanged();
}

}  // namespace vmp::ui
