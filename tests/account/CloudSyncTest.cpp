/*
 * Drives cloud sync end to end against the online test service, with each Pc fixture standing for
 * one installation: its own temporary folder, AppState, AccountManager and CloudSync, built in
 * that order and released in reverse before the folder is deleted. A test signs one account in on
 * one or two Pcs, switches backup on and waits for the run that starts, then saves or deletes
 * presets and calls syncNow. syncNow pumps the message loop until the completion callback hands
 * over the German status text. Assertions read the counts in that text, the presets each store
 * lists and the state file CloudSync keeps in the program folder. The last two tests call the
 * state-file, name and hash helpers directly.
 */
#include "account/CloudSync.h"

#include "AccountTestSupport.h"
#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "tests/support/KillTrials.h"

namespace vmp::test {
namespace {

// One PC: its own program folder, state, account and cloud sync, signed in
// as alice with cloud backup on.
struct Pc {
    // The service URL goes into the settings before AccountManager and CloudSync are constructed
    // from them, so both are created already aimed at the test service.
    explicit Pc(const juce::String& serverUrl) {
        folder.createDirectory();
        state = std::make_unique<AppState>(engine, folder);
        state->settings().setValue("serverUrl", serverUrl);
        account = std::make_unique<AccountManager>(state->settings(), folder);
        sync = std::make_unique<CloudSync>(*account, *state, folder);
    }
    // CloudSync was built from the account and the state, and the account from the state's
    // settings, so they are released newest first; the folder is deleted only after nothing is
    // left to write into it.
    ~Pc() {
        sync.reset();
        account.reset();
        state.reset();
        folder.deleteRecursively();
    }

    // Signs in and waits for the run that switching the backup on starts.
    void signInWithBackup(const char* email, const char* password) {
        ASSERT_EQ(awaitCompletion([&](auto done) { account->signIn(email, password, {}, done); }).status, 200);
        ASSERT_EQ(awaitCompletion([&](auto done) { account->setCloudSync(true, done); }).status, 200);
        // Switching backup on starts a run by itself, and a finished run's status begins with
        // "Zuletzt". Waiting up to 20 s for that prefix keeps the test's own syncNow calls from
        // overlapping that first run.
        runMessageLoopUntil([&] { return sync->statusText().startsWith("Zuletzt"); }, 20000);
        ASSERT_TRUE(sync->statusText().startsWith("Zuletzt")) << sync->statusText();
    }

    // Returns the text handed to the completion callback, or "no completion" after 20 s, which
    // then fails the caller's checks on the text.
    juce::String syncNow() {
        std::optional<juce::String> status;
        sync->syncNow([&](const juce::String& text) { status = text; });
        runMessageLoopUntil([&] { return status.has_value(); }, 20000);
        return status.value_or("no completion");
    }

    // The input gain is the only value set, so the gain a Pc reads back later shows which version
    // of the preset it holds.
    void savePreset(const juce::String& name, float gainDb) {
        state->editParams([gainDb](ChainParams& params) { params.input.gainDb = gainDb; });
        ASSERT_TRUE(state->saveUserPreset(name, {}).wasOk());
    }
    // Matches the exact name in the store's list; nullopt when absent, which the deletion test
    // reads as false.
    std::optional<float> presetGain(const juce::String& name) const {
        for (const PresetInfo& preset : state->presetStore().listPresets())
            if (preset.name == name) return preset.params.input.gainDb;
        return std::nullopt;
    }

    AudioEngine engine;
    // A unique temporary path per Pc, so two Pcs in one test never share settings, presets or a
    // state file.
    juce::File folder = uniqueTemporaryPath("velmora-pc");
    std::unique_ptr<AppState> state;
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<CloudSync> sync;
};

class CloudSyncTest : public OnlineTest {
  protected:
    // Every call creates a new Pc for the same account on the same service, so two Pcs in one test
    // share one cloud.
    std::unique_ptr<Pc> signedInPc() {
        auto pc = std::make_unique<Pc>(juce::String(service().baseUrl()));
        pc->signInWithBackup(kAlice, kAlicePassword);
        return pc;
    }
};

TEST_F(CloudSyncTest, PresetsTravelBetweenPcsAndADifferentEditOnBothBecomesACloudCopy) {
    auto first = signedInPc();
    first->savePreset("Podcast", 3.0f);
    // The first run on this Pc uploads the one new preset and downloads nothing.
    EXPECT_TRUE(first->syncNow().contains("(1 hochgeladen, 0 geladen)")) << first->sync->statusText();

    auto second = signedInPc();
    // No syncNow on the second Pc: the run started by switching its backup on must already have
    // fetched the preset.
    EXPECT_EQ(second->presetGain("Podcast"), 3.0f) << "the second PC's first run downloads it";

    // Different edits on both, and the same edit on both.
    first->savePreset("Podcast", 6.0f);
    // Podcast now differs (6.0 on the first Pc, -2.0 on the second), while Same holds 1.0 on both;
    // only the differing edit is expected to count as a conflict.
    second->savePreset("Podcast", -2.0f);
    first->savePreset("Same", 1.0f);
    second->savePreset("Same", 1.0f);
    // The first Pc syncs first, so its 6.0 is on the service when the second Pc's run compares
    // against it.
    first->syncNow();
    const juce::String status = second->syncNow();
    EXPECT_TRUE(status.endsWith(", 1 Konflikte)")) << status;
    EXPECT_EQ(second->presetGain("Podcast"), -2.0f) << "this PC's edit stays and is uploaded";
    EXPECT_EQ(second->presetGain("Podcast (Cloud)"), 6.0f) << "the other PC's edit is kept beside it";

    // The copy has no agreed version yet: the next run uploads it as a new item.
    EXPECT_TRUE(second->syncNow().contains("(1 hochgeladen, 0 geladen)")) << second->sync->statusText();
    // The first Pc then takes -2.0 as the newer Podcast and downloads the uploaded copy under its
    // " (Cloud)" name.
    const juce::String settled = first->syncNow();
    EXPECT_EQ(first->presetGain("Podcast"), -2.0f) << settled;
    EXPECT_EQ(first->presetGain("Podcast (Cloud)"), 6.0f) << settled;
}

TEST_F(CloudSyncTest, DeletionsTravelBothWaysUnlessTheItemWasEditedMeanwhile) {
    auto first = signedInPc();
    first->savePreset("Gone", 1.0f);
    first->savePreset("Back", 2.0f);
    first->syncNow();
    auto second = signedInPc();
    ASSERT_TRUE(second->presetGain("Gone") && second->presetGain("Back"));

    // Deleted on the first PC, unchanged on the service: the service deletes it, then the second PC.
    for (const PresetInfo& preset : first->state->presetStore().listPresets())
        if (preset.name == "Gone") first->state->presetStore().deleteUserPreset(preset);
    // Order matters: the first Pc removes Gone from the service before the second Pc's run sees
    // that it is gone and deletes its local copy.
    first->syncNow();
    second->syncNow();
    EXPECT_FALSE(second->presetGain("Gone"));

    // Deleted on the second PC while the first edits it: the edit comes back.
    for (const PresetInfo& preset : second->state->presetStore().listPresets())
        if (preset.name == "Back") second->state->presetStore().deleteUserPreset(preset);
    // The deletion reaches the service first; the first Pc still holds Back and saves 5.0 over it,
    // so its run uploads an edit, and the second Pc gets Back again with that gain.
    second->syncNow();
    first->savePreset("Back", 5.0f);
    first->syncNow();
    second->syncNow();
    EXPECT_EQ(second->presetGain("Back"), 5.0f);
}

TEST_F(CloudSyncTest, SettingsAndProfilesReachTheOtherPcAndNothingToDoShowsOnlyTheDate) {
    auto first = signedInPc();
    auto second = signedInPc();
    // The UI mode and a mic profile stored as JSON text under micProfileKey stand for the settings
    // and profiles that travel with presets.
    first->state->setUiMode(2);
    first->state->settings().setValue(micProfileKey("USB Mic"), R"({"mic": "USB Mic", "inputGain": 4.5})");
    first->syncNow();
    second->syncNow();
    EXPECT_EQ(second->state->uiMode(), 2);
    EXPECT_TRUE(second->state->settings().getValue(micProfileKey("USB Mic")).contains("4.5"));
    // A third run with nothing changed: only the date is shown, with no bracketed counts.
    const juce::String quiet = second->syncNow();
    EXPECT_TRUE(quiet.startsWith("Zuletzt abgeglichen: ")) << quiet;
    EXPECT_FALSE(quiet.contains("(")) << quiet;
    const auto stateFile = second->folder.getChildFile(CloudSync::kStateFileName);
    // The state file is expected to use CRLF line endings and to record the signed-in account's
    // e-mail.
    EXPECT_TRUE(stateFile.loadFileAsString().contains("\r\n"));
    EXPECT_TRUE(stateFile.loadFileAsString().contains(kAlice));
}

TEST_F(CloudSyncTest, AStateFileOfAnotherAccountComparesContentInsteadOfOverwriting) {
    auto first = signedInPc();
    first->savePreset("Voice", 3.0f);
    first->syncNow();
    auto second = signedInPc();
    second->savePreset("Voice", 9.0f);
    // As if another account had agreed on exactly this content before.
    juce::var foreign = juce::JSON::parse(second->folder.getChildFile(CloudSync::kStateFileName));
    foreign.getDynamicObject()->setProperty("account", "mallory@example.org");
    foreign.getDynamicObject()->setProperty(
        "preset/Voice", juce::JSON::parse(R"({"v": 1, "h": ")" + syncHash(juce::var()) + R"("})"));
    second->folder.getChildFile(CloudSync::kStateFileName).replaceWithText(juce::JSON::toString(foreign));
    const juce::String status = second->syncNow();
    EXPECT_TRUE(status.endsWith(", 1 Konflikte)")) << status;
    EXPECT_EQ(second->presetGain("Voice (Cloud)"), 3.0f);
}

// With backup off, and again after sign-out, syncNow answers at once with the fixed "switched off"
// text instead of running.
TEST_F(CloudSyncTest, SwitchedOffTheBackupDoesNothing) {
    auto pc = signedInPc();
    ASSERT_EQ(awaitCompletion([&](auto done) { pc->account->setCloudSync(false, done); }).status, 200);
    EXPECT_EQ(pc->syncNow(), "Cloud-Sicherung ist ausgeschaltet.");
    pc->account->signOut();
    EXPECT_EQ(pc->syncNow(), "Cloud-Sicherung ist ausgeschaltet.");
}

// Saves a 300-entry state again and again while survivesKillsWhileSaving kills the writer 100
// times, then checks that the file still parses with the account and the last item. round % 2 + 1
// alternates v between 1 (round 0) and 2 (round 1), so consecutive saves differ in content.
TEST(SyncState, TheStateFileIsTheOldOrTheNewOneAfterAKill) {
    const juce::File folder = uniqueTemporaryPath("velmora-sync-state");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File file = folder.getChildFile(CloudSync::kStateFileName);
    const auto save = [&](int round) {
        juce::var state(new juce::DynamicObject());
        state.getDynamicObject()->setProperty("account", "alice@example.org");
        for (int item = 0; item < 300; ++item)
            state.getDynamicObject()->setProperty("preset/Item " + juce::String(item),
                                                  juce::JSON::parse(R"({"v": )" + juce::String(round % 2 + 1) +
                                                                    R"(, "h": "0123456789abcdef"})"));
        writeSyncStateFile(file, state);
    };
    save(0);
    EXPECT_TRUE(survivesKillsWhileSaving(100, save, [&] {
        const juce::var state = juce::JSON::parse(file);
        return state.getProperty("account", {}) == "alice@example.org" &&
               state.getProperty("preset/Item 299", {}).isObject();
    }));
    folder.deleteRecursively();
}

TEST(SyncItems, NamesAreCleanedToOneKeyAndHashedOverOneLineJson) {
    struct Case {
        const char* raw;
        const char* clean;
    };
    // Slashes and backslashes become "-", line breaks and tabs are dropped and outer blanks
    // trimmed, so "  Late\r\nNight\t " becomes "LateNight" and blanks alone become empty.
    const Case cases[] = {{"A/B", "A-B"}, {"A\\B", "A-B"}, {"  Late\r\nNight\t ", "LateNight"}, {"   ", ""}};
    for (const Case& c : cases) EXPECT_EQ(cleanSyncName(c.raw), c.clean) << c.raw;
    // Names are cut to 120 characters: 130 x's come back as 120.
    EXPECT_EQ(cleanSyncName(juce::String::repeatedString("x", 130)).length(), 120);
    // A raw name and its cleaned form give the same item key once the raw one is cleaned.
    EXPECT_EQ(makeSyncItem("preset", cleanSyncName("A/B"), {}).key(), makeSyncItem("preset", "A-B", {}).key());
    // SHA-256 of the exact text {"a": 1, "b": [{"c": 2, "d": 3}]}, whatever order the members came in.
    const char* expected = "a1b23cad28a286a5de078f79fd215447a18fecddb4a5d52c27afe40f3f9363e6";
    EXPECT_EQ(syncHash(juce::JSON::parse(R"({"a": 1, "b": [{"c": 2, "d": 3}]})")), expected);
    // The same members in another order hash to the same value, so the hash is taken over one
    // canonical text, not over the order JSON gave.
    EXPECT_EQ(syncHash(juce::JSON::parse(R"({"b": [{"d": 3, "c": 2}], "a": 1})")), expected);
}

}  // namespace
}  // namespace vmp::test
