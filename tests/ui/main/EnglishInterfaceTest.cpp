// Every text a person sees in the English interface: the pages are drawn in
// English, and whatever translate was asked and could not change must be a
// dictionary entry (English as in German), a name, or numbers with units.
#include <set>

#include "chain/FactoryPresets.h"
#include "i18n/Dictionary.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/main/MainComponent.h"

namespace vmp::ui {
namespace {

using EnglishInterface = test::StateWithInterface;

// Numbers and units read the same in both languages.
bool onlyNumbersAndUnits(const juce::String& text) {
    static const juce::StringArray kUnits{"dB", "dBFS", "Hz", "kHz", "ms", "s", "k", "x", "kbit"};
    auto words = juce::StringArray::fromTokens(text, " \t\n/()·:%+-−.,", "");
    for (const auto& word : words)
        if (word.containsAnyOf("abcdefghijklmnopqrstuvwxyzäöüßABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ") &&
            !kUnits.contains(word.trimCharactersAtStart("0123456789")))
            return false;
    return true;
}

// The text with every number as "#", as the dictionary's number templates
// hold it ("Band 1" → "Band #", the same in English).
juce::String numberTemplate(const juce::String& text) {
    juce::String result;
    auto p = text.getCharPointer();
    while (!p.isEmpty()) {
        const auto c = p.getAndAdvance();
        const bool sign = (c == '-' || c == '+' || c == 0x2212) && juce::CharacterFunctions::isDigit(*p);
        if (!sign && !juce::CharacterFunctions::isDigit(c)) {
            result << juce::String::charToString(c);
            continue;
        }
        while (juce::CharacterFunctions::isDigit(*p) ||
               ((*p == '.' || *p == ',') && juce::CharacterFunctions::isDigit(*(p + 1))))
            ++p;
        result << "#";
    }
    return result;
}

// Texts a component holds but draws only on demand (tooltips, closed lists).
void translateHiddenTexts(juce::Component& component) {
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&component))
        vmp::translate(client->getTooltip());
    if (auto* box = dynamic_cast<juce::ComboBox*>(&component)) {
        // An editable box suggests what the user could type (program names): data, not interface text.
        for (int i = 0; i < box->getNumItems() && !box->isTextEditable(); ++i)
            vmp::translate(box->getItemText(i));
        vmp::translate(box->getTextWhenNothingSelected());
    }
    for (auto* child : component.getChildren()) translateHiddenTexts(*child);
}

TEST_F(EnglishInterface, LeavesNoGermanTextOnAnyPage) {
    std::set<juce::String> keys;
    for (std::size_t i = 0; i < dictionarySize(); ++i)
        keys.insert(juce::String::fromUTF8(dictionaryEntries()[i].german));
    // Names stay as they are: the demonstration's device, the program, the factory presets, device types and
    // devices.
    std::set<juce::String> names{"USB-Mikrofon (Demo)", "USB-Mikrofon", "Velmora Pro"};
    for (const auto& preset : factoryPresets()) names.insert(juce::String::fromUTF8(preset.name.c_str()));
    for (const auto& type : engine_->listDeviceTypes()) names.insert(type);
    for (const auto& device : engine_->listInputDevices()) names.insert(device);
    for (const auto& device : engine_->listOutputDevices()) names.insert(device);

    setLanguage("en");
    state_->setUiMode(2);
    MainComponent main(*state_, online());
    for (int i = 0; i < kPageCount; ++i) {
        main.showPage(i);
        for (int n = 0; n < 3; ++n) {
            engine_->feedDemoInput(0.05);
            main.page(i).refresh();
        }
        main.refreshHeader();
        main.createComponentSnapshot(main.getLocalBounds());
        translateHiddenTexts(main);
    }

    juce::StringArray german;
    forEachCachedTranslation([&](const juce::String& text, const juce::String& result) {
        if (result != text || keys.count(text) > 0 || keys.count(numberTemplate(text.trim())) > 0 ||
            names.count(text.trim()) > 0 || onlyNumbersAndUnits(text))
            return;
        german.add(text);
    });
    german.sort(false);
    EXPECT_TRUE(german.isEmpty()) << "left German in English mode:\n" << german.joinIntoString("\n");
}

}  // namespace
}  // namespace vmp::ui
