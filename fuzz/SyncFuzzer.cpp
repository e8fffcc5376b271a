// A cloud sync run against whatever the sync state file and the service's
// answers hold. The input is the state file's text, a zero byte, then the
// JSON every request is answered with: the item list, each fetched item and
// each upload's version.
#include "account/CloudSync.h"
#include "account/SyncRun.h"
#include "fuzz/FuzzSupport.h"
#include "presets/JsonText.h"

namespace {

std::vector<vmp::SyncItem> localItems() {
    auto* preset = new juce::DynamicObject();
    preset->setProperty("name", "Podcast");
    preset->setProperty("params", juce::var(new juce::DynamicObject()));
    auto* rules = new juce::DynamicObject();
    rules->setProperty("enabled", true);
    return {vmp::makeSyncItem("preset", "Podcast", juce::var(preset)),
            vmp::makeSyncItem("app_rules", "rules", juce::var(rules))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<vmp::SyncItem> items = localItems();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto split = std::min(bytes.find('\0'), bytes.size());
    // As CloudSync reads its state file and the client the answers: anything
    // that is not JSON starts afresh.
    const juce::var state = vmp::parseJson(vmp::fuzz::textOf(bytes.substr(0, split)));
    const juce::var answer = vmp::parseJson(vmp::fuzz::textOf(bytes.substr(std::min(split + 1, size))));
    const auto result = vmp::runSync(items, state, "Fuzz PC",
                                     [&](const juce::String&, const juce::String&, const juce::var&) {
                                         return vmp::HttpResponse{200, answer, {}};
                                     });
    // The agreed state is written back to the state file for the next run.
    if (!result.state.isObject()) __builtin_trap();
    vmp::writeSyncStateFile(vmp::fuzz::scratchFolder().getChildFile("cloud_sync_state.json"), result.state);
    return 0;
}
