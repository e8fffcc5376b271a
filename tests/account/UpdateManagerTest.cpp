/*
 * Tests the update path in two layers: the free checks on their own (manifest signature and
 * fields, version order, the downloaded file's size and hash), then UpdateManager against the
 * reference service or a ScriptedHttpServer. The fixture gets a key pair from the service's
 * "release keygen" command and signs manifests with TestReleaseSigner. Its managers trust that
 * public key, use temporary updates and program folders, and count quit requests and listener
 * notifications. A manager is driven through checkForUpdates, downloadUpdate and installUpdate,
 * and awaitSettled pumps the message loop until it has left checking and downloading.
 */
#include "account/UpdateManager.h"

#include "AccountTestSupport.h"
#include "ScriptedHttpServer.h"
#include "UpdateTestSupport.h"
#include "account/ServiceClient.h"
#include "i18n/Utf8.h"
#include "platform/DetachedProcess.h"

#include <fstream>

namespace vmp::test {
namespace {

using service::test::readTextFile;

// ---- the checks on their own ----

TEST(UpdateManifest, ChecksRunInOrderAndTheFirstFailureDecides) {
    // One key pair is trusted; the other signs the case that must be refused as signed by another
    // key.
    const auto keys = service::generateSigningKeys();
    const auto otherKeys = service::generateSigningKeys();
    const TestReleaseSigner signer(keys.secretKey), otherSigner(otherKeys.secretKey);
    const juce::String publicKey = service::base64Encode(keys.publicKey);
    const std::string content = installerBytes("1.2.0");
    const auto valid = TestReleaseSigner::manifest("1.2.0", content);
    // Copies the valid manifest with one field replaced. Each case is signed afresh in the loop,
    // so only that field's rule can fail.
    const auto with = [&](const char* field, const nlohmann::ordered_json& value) {
        auto changed = valid;
        changed[field] = value;
        return changed.dump();
    };
    const juce::String signature =
        utf8("Update-Signatur ungültig – das Paket stammt nicht vom offiziellen Herausgeber.");
    const juce::String fileName = utf8("Ungültiger Dateiname im Update.");
    // Picks the other platform's installer ending (.exe when this platform's is .deb, else .deb),
    // so the name passes every other rule.
    const std::string otherPlatform =
        std::string("Setup_1.2.0-x64") + (kInstallerExtension == std::string(".deb") ? ".exe" : ".deb");
    struct Case {
        const char* label;
        std::string manifest;
        juce::String expected;
        bool otherKey = false;
        bool changeOneByte = false;
    };
    const std::vector<Case> cases = {
        {"genuine", valid.dump(), {}},
        {"signed with another key", valid.dump(), signature, true},
        {"one byte changed after signing", valid.dump(), signature, false, true},
        {"another product", with("product", "VelmoraLite"), utf8("Update gehört zu einem anderen Produkt.")},
        {"version without patch", with("version", "1.2"), utf8("Ungültige Versionsnummer im Update.")},
        {"unknown pre-release", with("version", "1.2.0-pre.1"), utf8("Ungültige Versionsnummer im Update.")},
        {"short hash", with("sha256", std::string(63, 'a')), utf8("Update-Manifest unvollständig.")},
        {"empty package", with("size", 0), utf8("Update-Manifest unvollständig.")},
        {"upper-case ending", with("file", "setup.EXE"), fileName},
        {"slash", with("file", std::string("../x") + kInstallerExtension), fileName},
        {"trailing blank", with("file", std::string("a") + kInstallerExtension + " "), fileName},
        {"ending alone", with("file", kInstallerExtension), fileName},
        {"the other platform's installer", with("file", otherPlatform), fileName},
        {"this platform's installer", with("file", std::string("Setup_1.2.0-x64") + kInstallerExtension), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string signed_ = (c.otherKey ? otherSigner : signer).sign(c.manifest);
        std::string text = c.manifest;
        // Changes the first "1.2.0" to "2.2.0" after signing, so the text no longer matches its
        // signature.
        if (c.changeOneByte) text[text.find("1.2.0")] = '2';
        EXPECT_EQ(verifyManifest(publicKey, signed_, juce::String::fromUTF8(text.c_str())), c.expected);
    }
    // Dropping four characters leaves a public key of the wrong length, which is expected to give
    // the same signature error.
    EXPECT_EQ(verifyManifest(publicKey.dropLastCharacters(4), signer.sign(valid.dump()), valid.dump()),
              signature)
        << "a key of the wrong length";
}

TEST(UpdateManifest, CompareVersionsOrdersPreReleasesBeforeTheRelease) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers (1.1.9 before 1.10.0), a pre-release sorts before its release,
    // alpha before beta before rc, and pre-release counters compare as numbers (beta.10 after
    // beta.9).
    const std::vector<Case> cases = {
        {"1.2.0", "1.1.0", 1},
        {"1.1.0", "1.1.0", 0},
        {"1.1.9", "1.10.0", -1},
        {"2.0.0", "1.99.99", 1},
        {"1.2.0-rc.1", "1.2.0", -1},
        {"1.2.0-beta.10", "1.2.0-beta.9", 1},
        {"1.2.0-alpha.5", "1.2.0-beta.1", -1},
        {"1.2.0-rc.1", "1.2.0-beta.7", 1},
        {"1.0.9", "1.1.0", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(UpdateManifest, TheFileMustHaveTheManifestsSizeAndLowerCaseSha256) {
    const std::string content = installerBytes("1.2.0");
    const juce::File file = uniqueTemporaryPath("velmora-installer");
    const auto manifestFor = [](const nlohmann::ordered_json& json) { return parseManifest(json.dump()); };
    const auto valid = TestReleaseSigner::manifest("1.2.0", content);
    auto upper = valid;
    upper["sha256"] = juce::String(valid["sha256"].get<std::string>()).toUpperCase().toStdString();
    std::string oneByte = content;
    // Flips the low bit of one byte, so the size still matches and only the hash can tell.
    oneByte[70000] ^= 1;
    struct Case {
        const char* label;
        std::string written;  // "-": no file
        nlohmann::ordered_json manifest;
        juce::String expected;
    };
    const std::vector<Case> cases = {
        {"intact", content, valid, {}},
        {"missing", "-", valid, "Heruntergeladene Datei nicht lesbar."},
        {"one byte short", content.substr(1), valid,
         utf8("Dateigröße stimmt nicht – Download beschädigt oder manipuliert.")},
        {"one byte changed", oneByte, valid, utf8("Prüfsumme stimmt nicht – Update wurde verworfen.")},
        {"upper-case hash in the manifest", content, upper,
         utf8("Prüfsumme stimmt nicht – Update wurde verworfen.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Deleted before each case, so the "missing" case never sees a file left by the one before
        // it.
        file.deleteFile();
        if (c.written != "-")
            std::ofstream(file.getFullPathName().toStdString(), std::ios::binary) << c.written;
        EXPECT_EQ(checkInstallerFile(file, manifestFor(c.manifest)), c.expected);
    }
    file.deleteFile();
}

// ---- the manager ----

// Releases signed with a key made by the service's own "release keygen"; the
// manager trusts its public key, its updates folder and program are the test's.
class UpdateManagerTest : public OnlineTest, private UpdateManager::Listener {
  protected:
    // keygen writes the secret key to release.key and prints the public key on its first line; the
    // secret is read back and base64-decoded for the signer, so test releases and the service's
    // releases share one key.
    void SetUp() override {
        OnlineTest::SetUp();
        const auto keygen =
            service().command({"release", "keygen", keyFolder_.file("release.key")}, {}, false);
        ASSERT_EQ(keygen.exitCode, 0) << keygen.errors;
        publicKey_ = keygen.output.substr(0, keygen.output.find('\n'));
        const auto secret = service::base64Decode(
            juce::String(readTextFile(keyFolder_.file("release.key"))).trim().toStdString());
        ASSERT_TRUE(secret.has_value());
        signer_ = std::make_unique<TestReleaseSigner>(*secret);
        ASSERT_TRUE(programFolder_.createDirectory());
    }
    // Both folders are removed before the base teardown.
    void TearDown() override {
        updatesFolder_.deleteRecursively();
        programFolder_.deleteRecursively();
        OnlineTest::TearDown();
    }

    std::unique_ptr<UpdateManager> makeManager(AccountManager& account, const juce::String& key) {
        // The program path is programFolder_/velmora, and the quit callback only counts, so
        // installUpdate's request to quit can be checked without ending the test process.
        UpdateSetup setup{updatesFolder_, key, programFolder_.getChildFile("velmora"), [this] { ++quits_; }};
        auto manager = std::make_unique<UpdateManager>(account, std::move(setup));
        manager->addListener(this);
        return manager;
    }
    std::unique_ptr<UpdateManager> makeManager(AccountManager& account) {
        return makeManager(account, publicKey_);
    }

    // Waits up to 20 s for any state other than checking and downloading.
    static void awaitSettled(UpdateManager& manager) {
        runMessageLoopUntil(
            [&] {
                return manager.state() != UpdateManager::checking &&
                       manager.state() != UpdateManager::downloading;
            },
            20000);
    }
    static void check(UpdateManager& manager, bool manual = true) {
        manager.checkForUpdates(manual);
        awaitSettled(manager);
    }

    // A check answered by the scripted server with an offer of version's
    // package, and then the download answered with download.
    std::string offer(const std::string& version, const std::string& kind = "upgrade",
                      bool critical = false) {
        // The check answer carries the signed manifest for version's package and a download URL on
        // the scripted server, so the next scripted reply answers that download.
        const std::string text = TestReleaseSigner::manifest(version, installerBytes(version)).dump();
        return signer_->checkAnswer(text, signer_->sign(text), downloadUrl(version), kind, critical);
    }
    std::string downloadUrl(const std::string& version) const {
        return scripted_.url() + "/downloads/" + packageName(version);
    }
    void reachReady(UpdateManager& manager) {
        // Two replies in order: the check answer, then the package bytes for the download.
        scripted_.script({{200, offer("1.2.0")}, {200, installerBytes("1.2.0")}});
        check(manager);
        manager.downloadUpdate();
        awaitSettled(manager);
        ASSERT_EQ(manager.state(), UpdateManager::ready) << manager.statusText();
    }
    // Must be called before makeAccount so that the account reads this URL from settings_.
    void useScriptedServer() { settings_.setValue("serverUrl", juce::String(scripted_.url())); }

    void updateStateChanged() override { ++notifications_; }

    service::test::TempFolder keyFolder_;
    std::string publicKey_;
    std::unique_ptr<TestReleaseSigner> signer_;
    juce::File updatesFolder_ = uniqueTemporaryPath("velmora-updates");
    juce::File programFolder_ = uniqueTemporaryPath("velmora-program");
    ScriptedHttpServer scripted_;
    int quits_ = 0;
    int notifications_ = 0;
};

TEST_F(UpdateManagerTest, StartUpEmptiesTheUpdatesFolderButForTheUpdatersLogAndBackup) {
    // Leaves a backup tree, an updater log, a partial package and a stray folder, then builds a
    // manager; afterwards only the backup tree and the log may remain.
    ASSERT_TRUE(updatesFolder_.getChildFile("backup/bin").createDirectory());
    ASSERT_TRUE(updatesFolder_.getChildFile("backup/bin/velmora").replaceWithText("program"));
    ASSERT_TRUE(updatesFolder_.getChildFile("updater.log").replaceWithText("log"));
    ASSERT_TRUE(updatesFolder_.getChildFile(packageName("1.2.0")).replaceWithText("half a download"));
    ASSERT_TRUE(updatesFolder_.getChildFile("old/nested").createDirectory());
    auto account = makeAccount();
    auto manager = makeManager(*account);
    juce::StringArray left;
    for (const auto& entry :
         juce::RangedDirectoryIterator(updatesFolder_, true, "*", juce::File::findFilesAndDirectories))
        left.add(entry.getFile().getRelativePathFrom(updatesFolder_));
    left.sort(false);
    EXPECT_EQ(left.joinIntoString(","), "backup,backup/bin,backup/bin/velmora,updater.log");
    EXPECT_EQ(manager->state(), UpdateManager::idle);
}

TEST_F(UpdateManagerTest, TheReferenceServiceOffersThisSystemsSignedPackageAndAnotherKeyIsRefused) {
    auto account = makeAccount();
    auto manager = makeManager(*account);
    // Before any release is added the service has nothing to offer, and the status names the
    // installed 1.1.0.
    check(*manager);
    EXPECT_EQ(manager->state(), UpdateManager::upToDate);
    EXPECT_EQ(manager->statusText(), "Velmora Pro ist aktuell (1.1.0).");

    // The service holds a setup for Windows and a package for Linux of the
    // same version; this program is offered its own, and downloads it.
    for (const char* name : {"VelmoraPro-Setup-1.2.0.exe", "velmora-pro_1.2.0_amd64.deb"}) {
        const std::string installer = keyFolder_.file(name);
        // Each installer gets its own file name appended, so the downloaded bytes show which of
        // the two was offered.
        std::ofstream(installer, std::ios::binary) << installerBytes("1.2.0") << name;
        const auto added =
            service().command({"release", "add", installer, "--signing-key", keyFolder_.file("release.key"),
                               "--version", "1.2.0", "--channel", "stable"});
        ASSERT_EQ(added.exitCode, 0) << added.errors;
    }
    ASSERT_EQ(signInAlice(*account).status, 200);
    settle(*account);
    check(*manager);
    ASSERT_EQ(manager->state(), UpdateManager::available) << manager->statusText();
    EXPECT_EQ(manager->statusText(), utf8("Neue Version 1.2.0 verfügbar"));
    manager->downloadUpdate();
    awaitSettled(*manager);
    ASSERT_EQ(manager->state(), UpdateManager::ready) << manager->statusText();
    // Of the two releases, the .deb is the one downloaded here.
    EXPECT_EQ(manager->installerFile().getFileName(), "velmora-pro_1.2.0_amd64.deb");
    EXPECT_TRUE(manager->installerFile().loadFileAsString().endsWith("velmora-pro_1.2.0_amd64.deb"));

    // A manager trusting a freshly made key refuses the same offer: it ends in error with no
    // offered version and leaves the updates folder empty.
    const auto otherKey = service::base64Encode(service::generateSigningKeys().publicKey);
    auto distrustful = makeManager(*account, otherKey);
    check(*distrustful);
    EXPECT_EQ(distrustful->state(), UpdateManager::error);
    EXPECT_EQ(distrustful->statusText(),
              utf8("Update-Signatur ungültig – das Paket stammt nicht vom offiziellen Herausgeber."));
    EXPECT_TRUE(distrustful->offeredVersion().isEmpty());
    EXPECT_EQ(updatesFolder_.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(UpdateManagerTest, AnUnreachableServiceLeavesAnAutomaticCheckIdleAndAManualOneInError) {
    // A loopback port the test expects no connection on.
    settings_.setValue("serverUrl", "http://127.0.0.1:9");
    auto account = makeAccount();
    auto manager = makeManager(*account);
    // The automatic check falls back to idle and the manual one shows an error, but both keep the
    // no-connection text.
    for (const bool manual : {false, true}) {
        check(*manager, manual);
        EXPECT_EQ(manager->state(), manual ? UpdateManager::error : UpdateManager::idle);
        EXPECT_TRUE(manager->statusText().startsWith("Keine Verbindung zum Server."))
            << manager->statusText();
    }
}

TEST_F(UpdateManagerTest, ADevelopmentBuildNeverAsksTheService) {
    useScriptedServer();
    auto account = makeAccount();
    // An empty key stands for a build with no update key.
    auto manager = makeManager(*account, {});
    EXPECT_FALSE(manager->hasUpdateKey());
    manager->checkForUpdates(false);
    EXPECT_EQ(manager->state(), UpdateManager::idle);
    manager->checkForUpdates(true);
    EXPECT_EQ(manager->state(), UpdateManager::error);
    EXPECT_EQ(manager->statusText(),
              utf8("In diesem Build ist kein Update-Schlüssel hinterlegt (Entwicklungsversion)."));
    // Pumps the loop for 300 ms so that any request sent in the background would reach the server
    // before it is checked to have received nothing.
    runMessageLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(scripted_.received().empty());
}

TEST_F(UpdateManagerTest, OnlyGenuineOffersThatFitThisVersionAndChannelBecomeAvailable) {
    useScriptedServer();
    auto account = makeAccount();
    const juce::String invalid = utf8("Der Server hat ein unzulässiges Update angeboten – ignoriert.");
    // Signs the manifest as given and offers it as critical under kind, with a download URL for
    // 1.0.9.
    const auto signedWith = [&](nlohmann::ordered_json manifest, const std::string& kind) {
        const std::string text = manifest.dump();
        return signer_->checkAnswer(text, signer_->sign(text), downloadUrl("1.0.9"), kind, true);
    };
    auto rollback = TestReleaseSigner::manifest("1.0.9", installerBytes("1.0.9"));
    // 1.1.0, the installed version, is among the versions this rollback corrects; otherRollback
    // lists only neighbouring versions.
    rollback["rollback_from"] = {"1.0.5", "1.1.0"};
    auto otherRollback = rollback;
    otherRollback["rollback_from"] = {"1.1.0-rc.1", "1.1.1"};
    auto beta = TestReleaseSigner::manifest("1.2.0-beta.1", installerBytes("1.2.0-beta.1"));
    beta["channel"] = "beta";
    const std::string genuine = TestReleaseSigner::manifest("1.2.0", installerBytes("1.2.0")).dump();
    std::string changed = genuine;
    // Swaps the version after signing, so the answer carries the genuine signature over text that
    // was changed.
    changed.replace(changed.find("1.2.0"), 5, "1.3.0");
    const std::string tampered = signer_->checkAnswer(changed, signer_->sign(genuine), downloadUrl("1.2.0"));
    struct Case {
        const char* label;
        std::string answer;
        UpdateManager::State state;
        juce::String text;
    };
    // Accepted: a newer version, a critical pre-release, and a rollback that lists the installed
    // version. Refused as invalid: the installed version again, an older version sent as an
    // upgrade, a rollback for other versions, and a beta for a user on the stable channel.
    const std::vector<Case> cases = {
        {"upgrade", offer("1.2.0"), UpdateManager::available, utf8("Neue Version 1.2.0 verfügbar")},
        {"critical pre-release", offer("1.2.0-rc.2", "upgrade", true), UpdateManager::available,
         utf8("Neue Version 1.2.0-rc.2 verfügbar – wichtiges Sicherheitsupdate")},
        {"the installed version again", offer("1.1.0"), UpdateManager::error, invalid},
        {"an older version as an upgrade", offer("1.0.9"), UpdateManager::error, invalid},
        {"correction of this version", signedWith(rollback, "rollback"), UpdateManager::available,
         utf8("Korrekturversion 1.0.9 verfügbar – wichtiges Sicherheitsupdate")},
        {"correction of other versions", signedWith(otherRollback, "rollback"), UpdateManager::error,
         invalid},
        {"beta for a user who is no tester", signedWith(beta, "upgrade"), UpdateManager::error, invalid},
        {"one byte changed", tampered, UpdateManager::error,
         utf8("Update-Signatur ungültig – das Paket stammt nicht vom offiziellen Herausgeber.")},
        {"nothing new", R"({"update":false})", UpdateManager::upToDate, "Velmora Pro ist aktuell (1.1.0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh manager for each case, so no accepted offer from an earlier case carries over.
        auto manager = makeManager(*account);
        scripted_.script({{200, c.answer}});
        check(*manager);
        EXPECT_EQ(manager->state(), c.state);
        EXPECT_EQ(manager->statusText(), c.text);
        EXPECT_EQ(manager->offeredVersion().isNotEmpty(), c.state == UpdateManager::available);
    }
    // The first check names the installed version, the stable channel and a device id of 32
    // lower-case hex digits; the last check, from another manager, is expected to send the same
    // query.
    const auto request = scripted_.received().front();
    EXPECT_EQ(request.path, "/api/v1/updates/check");
    const auto query = [&](const char* key) {
        return request.query.count(key) ? request.query.find(key)->second : "";
    };
    EXPECT_EQ(query("version"), "1.1.0");
    EXPECT_EQ(query("channel"), "stable");
    EXPECT_EQ(query("device").size(), 32u);
    EXPECT_TRUE(juce::String(query("device")).containsOnly("0123456789abcdef"));
    EXPECT_EQ(scripted_.received().back().query, request.query) << "the same device every time";

    // An accepted offer stays when a later one is refused.
    auto manager = makeManager(*account);
    // The first check accepts 1.2.0; the second is offered the installed version, which is
    // refused, but 1.2.0 stays offered.
    scripted_.script({{200, offer("1.2.0")}, {200, offer("1.1.0")}});
    check(*manager);
    check(*manager);
    EXPECT_EQ(manager->state(), UpdateManager::error);
    EXPECT_EQ(manager->offeredVersion(), "1.2.0");
}

TEST_F(UpdateManagerTest, OnlyTheWholeGenuinePackageAnsweredWith200BecomesReady) {
    useScriptedServer();
    auto account = makeAccount();
    const std::string package = installerBytes("1.2.0");
    std::string changed = package;
    changed[100] ^= 1;
    const std::string manifestText = TestReleaseSigner::manifest("1.2.0", package).dump();
    const std::string signature = signer_->sign(manifestText);
    // Same signed manifest, but the download points at plain HTTP to another host, or at the
    // loopback port where nobody answers.
    const std::string unsafe =
        signer_->checkAnswer(manifestText, signature, "http://example.org/downloads/" + packageName("1.2.0"));
    const std::string nobodyAnswers =
        signer_->checkAnswer(manifestText, signature, "http://127.0.0.1:9/downloads/" + packageName("1.2.0"));
    const juce::String failed = utf8("Download fehlgeschlagen. Bitte später erneut versuchen.");
    struct Case {
        const char* label;
        std::string checkAnswer;
        ScriptedHttpServer::Reply download;
        UpdateManager::State state;
        juce::String text;
    };
    // Only a 200 with every byte that matches the manifest becomes ready; a 404, a 206, a body cut
    // short at 70000 bytes, one changed byte, no connection and an unsafe URL each end in error.
    const std::vector<Case> cases = {
        {"whole package",
         offer("1.2.0"),
         {200, package},
         UpdateManager::ready,
         "Update 1.2.0 ist bereit zur Installation."},
        {"not found", offer("1.2.0"), {404, {}}, UpdateManager::error, failed},
        {"partial content", offer("1.2.0"), {206, package}, UpdateManager::error, failed},
        {"cut short",
         offer("1.2.0"),
         {200, package.substr(0, 70000), package.size()},
         UpdateManager::error,
         failed},
        {"changed on the way",
         offer("1.2.0"),
         {200, changed},
         UpdateManager::error,
         utf8("Prüfsumme stimmt nicht – Update wurde verworfen.")},
        {"nobody answers", nobodyAnswers, {200, package}, UpdateManager::error, failed},
        {"plain HTTP to another host",
         unsafe,
         {200, package},
         UpdateManager::error,
         "Unsichere Download-Adresse."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto manager = makeManager(*account);
        scripted_.script({{200, c.checkAnswer}, c.download});
        check(*manager);
        ASSERT_EQ(manager->state(), UpdateManager::available);
        notifications_ = 0;
        manager->downloadUpdate();
        // While a download runs, an automatic check must leave the state at downloading, as a
        // timer's check would.
        if (manager->state() == UpdateManager::downloading) {
            manager->checkForUpdates(false);  // as the timer would: not while downloading
            EXPECT_EQ(manager->state(), UpdateManager::downloading);
        }
        awaitSettled(*manager);
        EXPECT_EQ(manager->state(), c.state);
        EXPECT_EQ(manager->statusText(), c.text);
        const juce::File installer = updatesFolder_.getChildFile(packageName("1.2.0"));
        const bool ready = c.state == UpdateManager::ready;
        // A rejected download must leave no package file behind.
        EXPECT_EQ(installer.existsAsFile(), ready) << "a rejected download is deleted";
        if (!ready) continue;
        EXPECT_GE(notifications_, 3) << "downloading, checking, ready";
        EXPECT_FLOAT_EQ(manager->progress(), 1.0f);
        EXPECT_EQ(readTextFile(installer.getFullPathName().toStdString()), package);
        // The sidecar holds the manifest text and the signature, each followed by CRLF.
        EXPECT_EQ(readTextFile(sidecarFileFor(installer).getFullPathName().toStdString()),
                  manifestText + "\r\n" + signature + "\r\n");
    }
    // Every case made exactly one check request; downloads use other paths, so they are not
    // counted.
    const auto received = scripted_.received();
    EXPECT_EQ(std::count_if(received.begin(), received.end(),
                            [](const auto& request) { return request.path == "/api/v1/updates/check"; }),
              static_cast<long>(cases.size()));

    // A folder where the package belongs: the download cannot even start.
    auto blocked = makeManager(*account);
    scripted_.script({{200, offer("1.2.0")}});
    check(*blocked);
    // A directory at the package's path keeps the package file from being created.
    ASSERT_TRUE(
        updatesFolder_.getChildFile(packageName("1.2.0")).getChildFile("in the way").createDirectory());
    blocked->downloadUpdate();
    awaitSettled(*blocked);
    EXPECT_EQ(blocked->statusText(), "Download konnte nicht gestartet werden.");
}

TEST_F(UpdateManagerTest, InstallHandsTheCheckedPackageToACopyOfTheUpdaterAndAsksToQuit) {
    useScriptedServer();
    auto account = makeAccount();
    auto manager = makeManager(*account);
    // Installing before any checked package is ready only returns a message.
    EXPECT_EQ(manager->installUpdate(), utf8("Kein geprüftes Update bereit."));
    reachReady(*manager);
    // With no updater in the program folder, installUpdate returns a message and the state stays
    // ready.
    EXPECT_EQ(
        manager->installUpdate(),
        UpdateManager::kUpdaterName + utf8(" fehlt – bitte den Installer manuell von der Website laden."));
    EXPECT_EQ(manager->state(), UpdateManager::ready);

    // An updater that only writes down what it was given.
    const juce::File received = programFolder_.getChildFile("arguments.txt");
    const juce::File updater = programFolder_.getChildFile(UpdateManager::kUpdaterName);
    // A shell script written with LF line endings, standing in for the updater, that writes each
    // argument it gets on its own line.
    ASSERT_TRUE(updater.replaceWithText(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + received.getFullPathName() + "'\n", false, false, "\n"));
    ASSERT_TRUE(updater.setExecutePermission(true));
    // An empty answer means the updater was started; the quit callback must have run exactly once.
    EXPECT_EQ(manager->installUpdate(), "");
    EXPECT_EQ(quits_, 1);
    // The script runs detached, so the loop is pumped until the file ends in a newline.
    runMessageLoopUntil([&] { return received.loadFileAsString().endsWithChar('\n'); }, 5000);
    const juce::File installer = manager->installerFile();
    const juce::StringArray expected{"--installer", installer.getFullPathName(),
                                     "--manifest",  sidecarFileFor(installer).getFullPathName(),
                                     "--pid",       juce::String(currentProcessId()),
                                     "--app",       programFolder_.getChildFile("velmora").getFullPathName()};
    EXPECT_EQ(received.loadFileAsString(), expected.joinIntoString("\n") + "\n");
    // The updater is started from a copy in the updates folder, not from the program folder.
    EXPECT_TRUE(updatesFolder_.getChildFile(UpdateManager::kUpdaterCopyName).existsAsFile());

    // The package is checked once more just before it is handed over.
    {
        // Overwrites one byte of the ready package; the stream is closed at the end of the block,
        // before installUpdate reads the file.
        juce::FileOutputStream out(installer);
        ASSERT_TRUE(out.openedOk());
        out.setPosition(5);
        out.writeByte('#');
    }
    // The package is checked again on install: the changed byte fails the hash, the state turns to
    // error and no second quit is asked for.
    EXPECT_EQ(manager->installUpdate(), utf8("Prüfsumme stimmt nicht – Update wurde verworfen."));
    EXPECT_EQ(manager->state(), UpdateManager::error);
    EXPECT_EQ(quits_, 1);
}

}  // namespace
}  // namespace vmp::test
