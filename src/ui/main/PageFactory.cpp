#include "ui/main/PageFactory.h"

#include "ui/main/PageTable.h"
#include "ui/pages/PlaceholderPage.h"

namespace vmp::ui {

std::unique_ptr<Page> createPage(int index, AppState& state) {
    const auto& entry = kPages[static_cast<std::size_t>(index)];
    return std::make_unique<PlaceholderPage>(state, juce::String::fromUTF8(entry.title));
}

}  // namespace vmp::ui
