// Preset files as users import them: whatever a ".vmpreset" file holds.
#include "fuzz/ChainCheck.h"
#include "fuzz/FuzzSupport.h"
#include "presets/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto contents = vmp::readPresetFile(vmp::fuzz::inputFile("input.vmpreset", data, size)))
        vmp::fuzz::checkReadParams(contents->params);
    return 0;
}
