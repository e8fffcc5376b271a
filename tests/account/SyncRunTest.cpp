/*
 * Runs runSync against a fake request function built by scripted, which answers 200 from a map
 * keyed by method and path, and 404 for anything else. The cases give states and service answers
 * that are JSON arrays, or numbers far beyond any int, where objects and small versions are
 * expected. Each run must end without error, return an object as state, and hand over only objects
 * as downloads.
 */
#include "account/SyncRun.h"

#include <gtest/gtest.h>

#include <map>

#include "presets/JsonText.h"

namespace vmp {
namespace {

// Answers by method and path, as the service would; anything else is a 404.
SyncRequest scripted(std::map<juce::String, juce::String> answers) {
    return [answers](const juce::String& method, const juce::String& path, const juce::var&) {
        // The query is cut off before lookup, so "DELETE /api/v1/sync/preset/A?base_version=3" is
        // looked up as "DELETE /api/v1/sync/preset/A".
        const auto found = answers.find(method + " " + path.upToFirstOccurrenceOf("?", false, false));
        if (found == answers.end()) return HttpResponse{404, {}, {}};
        return HttpResponse{200, parseJson(found->second), {}};
    };
}

// The one local item every case syncs: a preset named Podcast.
std::vector<SyncItem> onePreset() {
    auto* preset = new juce::DynamicObject();
    preset->setProperty("name", "Podcast");
    return {makeSyncItem("preset", "Podcast", juce::var(preset))};
}

// Arrays count as objects to the framework's var, but hold no properties:
// a state or a fetched preset that is one once crashed the run (found by fuzzing).
TEST(SyncRun, StatesAndItemsThatAreNoObjectsAreTakenAsEmpty) {
    struct Case {
        const char* name;
        const char* state;
        std::map<juce::String, juce::String> answers;
        int uploaded, conflicts;
    };
    const juce::String itemPath = "/api/v1/sync/preset/Podcast";
    // Case two: the state agrees on v 1, the service holds version 2, and the fetched copy is an
    // array; it is still expected to count as one conflict and one upload. Case three puts 1e300
    // and -1e300 where versions belong.
    const Case cases[] = {
        {"state is an array",
         "[1, 2]",
         {{"GET /api/v1/sync", R"({"items": []})"}, {"PUT " + itemPath, R"({"version": 1})"}},
         1,
         0},
        {"fetched conflict copy is an array",
         R"({"preset/Podcast": {"v": 1, "h": "older"}})",
         {{"GET /api/v1/sync", R"({"items": [{"kind": "preset", "name": "Podcast", "version": 2}]})"},
          {"GET " + itemPath, R"({"data": [1, 2]})"},
          {"PUT " + itemPath, R"({"version": 3})"}},
         1,
         1},
        {"versions beyond any int",
         R"({"preset/Podcast": {"v": 1e300, "h": "older"}})",
         {{"GET /api/v1/sync", R"({"items": [{"kind": "preset", "name": "Podcast", "version": -1e300}]})"},
          {"GET " + itemPath, R"({"data": {"name": "Podcast", "gain": 3}})"},
          {"PUT " + itemPath, R"({"version": 1e300})"}},
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SyncResult result = runSync(onePreset(), parseJson(c.state), "Test PC", scripted(c.answers));
        EXPECT_TRUE(result.error.isEmpty()) << result.error;
        ASSERT_NE(result.state.getDynamicObject(), nullptr);
        EXPECT_EQ(result.uploaded, c.uploaded);
        EXPECT_EQ(result.conflicts, c.conflicts);
        for (const SyncDownload& download : result.downloads)
            EXPECT_NE(download.data.getDynamicObject(), nullptr) << download.name;
    }
}

}  // namespace
}  // namespace vmp
