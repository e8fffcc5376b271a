// Backup files as users restore them, into a settings file and preset folder
// of the fuzzer's own.
#include "fuzz/ChainCheck.h"
#include "fuzz/FuzzSupport.h"
#include "presets/Backup.h"
#include "state/AppState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& folder = vmp::fuzz::scratchFolder();
    const vmp::PresetStore store(folder.getChildFile("Presets"));
    store.folder().createDirectory();
    juce::PropertiesFile settings(folder.getChildFile("restored.settings"), vmp::AppState::settingsOptions());
    if (vmp::restoreBackup(settings, store, vmp::fuzz::inputFile("input.vmpbackup", data, size)).isNotEmpty())
        return 0;
    // The restored presets are what the program lists and loads next.
    for (const auto& preset : store.listPresets())
        if (!preset.isFactory) vmp::fuzz::checkReadParams(preset.params);
    settings.getFile().deleteFile();
    store.folder().deleteRecursively();
    return 0;
}
