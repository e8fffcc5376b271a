// The recording page without audio devices: the recording list, loading a
// pair, the mode buttons, the edits, the re-computation and export on their
// worker, and the layout.
#include "ui/pages/RecordingPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/AudioEngine.h"
#include "studio/Export.h"
#include "tests/chain/TestSignals.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TestTones.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/main/UiTestSupport.h"
#include "ui/FileRequest.h"
#include "ui/pages/RecordingPageList.h"

namespace vmp::ui {
namespace {

// Every WAV the helpers write uses this rate, and the same value goes to TakePair::renderB and
// writeExport, so the page's own results and the expected ones are computed at one rate.
constexpr double kRate = 48000.0;
// The base name of the default pair. writePair adds "_original.wav" and "_bearbeitet.wav" to it,
// and the list shows only the base as the row name.
const juce::String kBase = "Aufnahme_2025-03-03_14-05-09";

// Counting values, so what a cut keeps shows by its first sample.
std::vector<float> ramp(size_t count, float step = 1e-6f) {
    // The values rise strictly, so the first sample of a kept range gives its start index. With
    // the default step, sample 25000 holds 0.025 and sample 99999 holds about 0.1.
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(i) * step;
    return samples;
}

class RecordingPageTest : public test::StateLookTest {
  protected:
    // The page is built lazily, so pointing the "recordingsFolder" setting at this folder here,
    // before any page exists, means the first page() lists this folder.
    RecordingPageTest() {
        recordings_.createDirectory();
        state_->settings().setValue("recordingsFolder", recordings_.getFullPathName());
    }
    ~RecordingPageTest() override {
        // The page goes first, then the handler is reset to empty, so a later test never reaches
        // this test's lambda and the locals it captured.
        page_.reset();
        setFileRequestHandler({});
    }

    // Tests can write files and settings before the first call builds the page. After
    // page_.reset() the next call builds a fresh page that reads them again. The width of 1084
    // matches the middle layout case.
    RecordingPage& page() {
        if (page_ == nullptr) {
            page_ = std::make_unique<RecordingPage>(*state_);
            page_->setSize(1084, 800);
        }
        return *page_;
    }

    // The processed take, and the original when a is not empty.
    juce::File writePair(const juce::String& base, const std::vector<float>& a, const std::vector<float>& b) {
        // An empty a writes no "_original.wav". This gives the case of a take without an original
        // track.
        if (!a.empty()) {
            EXPECT_TRUE(vmp::test::writeMonoWav(recordings_.getChildFile(base + "_original.wav"), a, kRate));
        }
        // The processed file is returned so a caller can rename or date it.
        const auto processed = recordings_.getChildFile(base + "_bearbeitet.wav");
        EXPECT_TRUE(vmp::test::writeMonoWav(processed, b, kRate));
        return processed;
    }

    // Writes the pair, lists it and selects it, which loads it.
    void load(const std::vector<float>& a, const std::vector<float>& b) {
        // refreshList rescans the folder, because the page may already exist when the files are
        // written. Row 0 is the newest file, and in a folder holding only this pair it is this
        // pair.
        writePair(kBase, a, b);
        page().refreshList();
        page().recordingList().selectRow(0);
    }

    void waitWhileBusy(juce::uint32 timeoutMs = 60000) {
        // The message loop turns until the page is no longer busy or the timeout passes. The
        // assert then fails the test on a timeout, though it only returns from this helper.
        vmp::test::runMessageLoopUntil([this] { return !page().isBusy(); }, timeoutMs);
        ASSERT_FALSE(page().isBusy());
    }

    // What the button holds back while a worker runs.
    std::vector<juce::Component*> jobControls() {
        // These seven controls must be disabled while a worker runs and enabled again once it
        // ends.
        auto& p = page();
        return {&p.rerenderButton(), &p.editButton(0),    &p.editButton(1),  &p.editButton(2),
                &p.exportButton(),   &p.saveLiveButton(), &p.recordingList()};
    }

    juce::String info() { return page().infoLabel().getText(); }

    // The button's action at once (a framework click is posted), so the state
    // right after the click shows.
    static void press(juce::Button& button) { button.onClick(); }

    // This initialiser relies on folder_, which the base class builds first, so the recordings
    // folder lies inside the test's folder.
    juce::File recordings_ = folder_.getChildFile("Aufnahmen");
    std::unique_ptr<RecordingPage> page_;
};

TEST_F(RecordingPageTest, ListsTheProcessedTakesOfTheFolderNewestFirstWithoutTheirTag) {
    writePair(kBase, {0.1f}, {0.1f});
    // The "Test" pair has no original. Its processed file is renamed with a "_v2" ending, to show
    // that only the "_bearbeitet" tag leaves the row name while the ending stays ("Test_v2").
    const auto newer = writePair("Test", {}, {0.1f}).getSiblingFile("Test_bearbeitet_v2.wav");
    ASSERT_TRUE(recordings_.getChildFile("Test_bearbeitet.wav").moveFileTo(newer));
    // The kBase take is dated an hour back, so the freshly written Test file is the newer one and
    // must come first.
    ASSERT_TRUE(recordings_.getChildFile(kBase + "_bearbeitet.wav")
                    .setLastModificationTime(juce::Time::getCurrentTime() - juce::RelativeTime::hours(1)));
    // Neither a non-WAV file with the tag nor a WAV in a subfolder may be listed.
    ASSERT_TRUE(recordings_.getChildFile("notes_bearbeitet.txt").create());
    ASSERT_TRUE(recordings_.getChildFile("Sub").getChildFile("X_bearbeitet.wav").create());

    auto& model = page().listModel();
    // Two rows: only the processed WAVs directly in the folder count, and the "_original.wav" file
    // is not one of them.
    ASSERT_EQ(model.files().size(), 2);
    EXPECT_EQ(model.files()[0], newer);
    EXPECT_EQ(RecordingPage::ListModel::rowName(model.files()[0]), "Test_v2");
    EXPECT_EQ(RecordingPage::ListModel::rowName(model.files()[1]), kBase);
    EXPECT_EQ(page().folderLabel().getText(), "Speicherort: " + recordings_.getFullPathName());
    EXPECT_EQ(page().recordingList().getSelectedRow(), -1) << "nothing is loaded at first";
    EXPECT_TRUE(page().takes().takeB().empty());
    EXPECT_TRUE(page().liveHintLabel().isVisible()) << "until the first mode is set";
}

TEST_F(RecordingPageTest, AChosenFolderIsStoredAndListedAndACancelKeepsTheOldOne) {
    const auto other = folder_.getChildFile("Andere");
    ASSERT_TRUE(other.createDirectory());
    ASSERT_TRUE(vmp::test::writeMonoWav(other.getChildFile("Gast_bearbeitet.wav"), {0.1f}, kRate));
    // The button is found by its German caption, since the page exposes no accessor for it.
    auto* choose = test::findChild<juce::Button>(page(), [](juce::Button& button) {
        return button.getButtonText() == juce::String::fromUTF8("Ordner wählen");
    });
    ASSERT_NE(choose, nullptr);

    // First cancelled, which must leave the folder as it was; then chosen.
    for (const auto& answer : {juce::File(), other}) {
        std::vector<FileRequest> requests;
        // The handler replies before returning, so the request is already recorded when press
        // returns.
        setFileRequestHandler([&](const FileRequest& request, FileAnswer reply) {
            requests.push_back(request);
            reply(answer);
        });
        press(*choose);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].folder);
        // This holds in the second round too, which shows that the cancel in the first round left
        // the folder in use unchanged.
        EXPECT_EQ(requests[0].start, recordings_) << "the dialog starts at the folder in use";
    }
    EXPECT_EQ(state_->settings().getValue("recordingsFolder"), other.getFullPathName());
    ASSERT_EQ(page().listModel().files().size(), 1);
    EXPECT_EQ(RecordingPage::ListModel::rowName(page().listModel().files()[0]), "Gast");
    EXPECT_EQ(page().folderLabel().getText(), "Speicherort: " + other.getFullPathName());
}

TEST_F(RecordingPageTest, SelectingARowLoadsItsPairAndChoosesLiveOnlyWithAnOriginal) {
    struct Case {
        bool withOriginal;
        PlaybackSource mode;
        const char* info;
    };
    const Case cases[] = {
        {true, PlaybackSource::Live,
         "A = Original, B = gespeicherte Bearbeitung, Live = Original mit deinen aktuellen Einstellungen."},
        {false, PlaybackSource::Processed, "Zu dieser Datei gibt es keine Originalspur."},
    };
    for (const auto& c : cases) {
        // Each case gets an empty folder and a new page, so the list holds only this case's pair
        // at row 0.
        recordings_.deleteRecursively();
        recordings_.createDirectory();
        page_.reset();
        // Constant values of opposite sign show which take ends up in which slot.
        const auto a = std::vector<float>(2400, 0.25f);
        const auto b = std::vector<float>(2400, -0.5f);
        load(c.withOriginal ? a : std::vector<float>{}, b);
        const auto& takes = page().takes();
        // Without an original, take A falls back to the processed samples.
        EXPECT_EQ(takes.takeA(), c.withOriginal ? a : b) << c.info;
        EXPECT_EQ(takes.takeB(), b) << c.info;
        EXPECT_EQ(engine_->playbackSource(), c.mode) << c.info;
        EXPECT_EQ(info(), juce::String::fromUTF8(c.info));
        EXPECT_EQ(page().waveform().envelopeB()[0], (std::pair{-0.5f, 0.0f}))
            << "the waveform shows the takes";
        // Lane 1 is active in both cases, for Live as well as for Processed.
        EXPECT_EQ(page().waveform().activeLane(), 1) << c.info;
        EXPECT_EQ(page().modeButton(PlaybackSource::Live).getToggleState(), c.withOriginal) << c.info;
        EXPECT_EQ(page().modeButton(PlaybackSource::Processed).getToggleState(), !c.withOriginal) << c.info;
        EXPECT_EQ(page().liveHintLabel().isVisible(), c.withOriginal) << c.info;
    }
}

TEST_F(RecordingPageTest, ModeButtonsSwitchTheSourceTheLaneTheTogglesAndTheHint) {
    load(std::vector<float>(2400, 0.25f), std::vector<float>(2400, -0.5f));
    struct Case {
        PlaybackSource mode;
        int lane;
    };
    for (const auto& [mode, lane] : {Case{PlaybackSource::Original, 0}, Case{PlaybackSource::Processed, 1}}) {
        // triggerClick posts the click, so the dispatch loop has to run before its effects show.
        page().modeButton(mode).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(engine_->playbackSource(), mode);
        // Original shows lane 0 and Processed shows lane 1.
        EXPECT_EQ(page().waveform().activeLane(), lane);
        for (const auto other : {PlaybackSource::Original, PlaybackSource::Processed, PlaybackSource::Live})
            EXPECT_EQ(page().modeButton(other).getToggleState(), other == mode);
        // After any mode button is clicked the hint is hidden. Before that, the first test shows
        // it visible.
        EXPECT_FALSE(page().liveHintLabel().isVisible());
    }
}

TEST_F(RecordingPageTest, EditButtonsChangeBothTakesAsTheTakePairDoes) {
    // B is silent but for 10000 ... 90000; A counts, so a cut shows by its first value.
    std::vector<float> b(100000, 0.0f);
    // The end iterator at 90001 makes samples 10000 through 90000 inclusive loud, 80001 of them at
    // 0.5.
    std::fill(b.begin() + 10000, b.begin() + 90001, 0.5f);
    const auto a = ramp(b.size());
    struct Case {
        int kind;
        std::optional<std::pair<double, double>> drag;  // fractions the mouse presses at and drags to
        size_t from, to;                                // the samples kept
        float peakOfB;
        const char* info;
    };
    // Kind 0 normalises B to a peak of 0.8912509, 10^(-1/20), and keeps the length. Kind 1 keeps
    // 5200 to 94801, 4800 samples more than the sound on each side (10000 - 4800, 90001 + 4800).
    // Kind 2 with no selection changes nothing and asks for one. Kind 2 after a backwards drag
    // from 0.5 to 0.25 keeps 25000 to 50000.
    const Case cases[] = {
        {0, {}, 0, 100000, 0.8912509f, "B auf -1 dBFS normalisiert."},
        {1, {}, 5200, 94801, 0.5f, "Stille entfernt (beide Spuren, bleiben synchron)."},
        {2, {}, 0, 100000, 0.5f, "Bitte zuerst einen Bereich in der Wellenform markieren (ziehen)."},
        {2, std::pair{0.5, 0.25}, 25000, 50000, 0.5f, "Auf Auswahl zugeschnitten (beide Spuren)."},
    };
    for (const auto& c : cases) {
        page_.reset();
        load(a, b);
        auto& wave = page().waveform();
        // The case's range applies unless a drag replaces it with the range actually selected.
        std::pair<size_t, size_t> kept{c.from, c.to};
        if (c.drag) {
            // This maps a fraction of the lane to a pixel, with 8 px kept free at each end. At
            // fraction 0 that is x = 8, and at fraction 1 it is width - 8.
            const auto x = [&wave](double fraction) {
                return static_cast<float>(8.0 + fraction * (wave.getWidth() - 16));
            };
            wave.mouseDown(test::mouseAt(wave, {x(c.drag->first), 100.0f}));
            wave.mouseDrag(test::mouseAt(wave, {x(c.drag->second), 100.0f}));
            // The drag ran from right to left, yet the selection still starts at the smaller
            // fraction.
            EXPECT_NEAR(wave.selectionStart(), 0.25, 1e-6);
            EXPECT_NEAR(wave.selectionEnd(), 0.5, 1e-6);
            // The pixel grid may put the ends a sample off the exact quarter.
            kept = {static_cast<size_t>(std::floor(1e5 * wave.selectionStart())),
                    static_cast<size_t>(std::floor(1e5 * wave.selectionEnd()))};
            // The start may differ from the exact quarter, sample 25000, by at most one sample.
            EXPECT_LE(std::max(kept.first, c.from) - std::min(kept.first, c.from), 1u);
        }
        page().editButton(c.kind).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        const auto& takes = page().takes();
        // An assert rather than an expect, so an empty take stops the case before the index [0]
        // below.
        ASSERT_EQ(takes.takeA().size(), kept.second - kept.first) << c.info;
        EXPECT_EQ(takes.takeB().size(), kept.second - kept.first) << c.info;
        // Thanks to the ramp, A's first sample names the index where the kept range of A starts.
        // For normalising and the empty selection, that is index 0.
        EXPECT_EQ(takes.takeA()[0], a[kept.first]) << c.info;
        EXPECT_FLOAT_EQ(*std::max_element(takes.takeB().begin(), takes.takeB().end()), c.peakOfB) << c.info;
        EXPECT_EQ(info(), juce::String::fromUTF8(c.info));
    }
}

TEST_F(RecordingPageTest, ReprocessingRunsOnAWorkerHoldsConflictingControlsAndGivesTheBackEndsB) {
    // An original that sounds like a voice and a silent B, so a recomputed B is bound to differ
    // from the stored one.
    const auto a = vmp::test::voiceLike(200, 0.3);
    load(a, std::vector<float>(a.size(), 0.0f));
    // press runs the action before returning, so the busy state and the disabled controls can be
    // checked at once.
    press(page().rerenderButton());
    EXPECT_TRUE(page().isBusy());
    EXPECT_EQ(info(), "B wird neu berechnet ...");
    for (auto* control : jobControls()) EXPECT_FALSE(control->isEnabled());
    // Playback is not among the held controls and stays usable during the job.
    EXPECT_TRUE(page().playButton().isEnabled()) << "playback does not conflict";
    waitWhileBusy();

    for (auto* control : jobControls()) EXPECT_TRUE(control->isEnabled());
    // The page's result must match renderB run directly on this thread with the same parameters
    // and noise profile.
    EXPECT_EQ(page().takes().takeB(), TakePair::renderB(state_->params(), a, kRate, state_->noiseProfile()));
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    EXPECT_EQ(info(), juce::String::fromUTF8("B wurde aus dem Original mit den aktuellen Einstellungen neu "
                                             "berechnet (über \"Export\" speichern)."));
}

TEST_F(RecordingPageTest, ExportAsksWithTheSuggestedNameAndWritesTheChosenFileOnAWorker) {
    // The handler records each request and replies with whatever answer holds at that moment. At
    // first that is an empty File, which means cancel.
    std::optional<FileRequest> asked;
    juce::File answer;
    setFileRequestHandler([&](const FileRequest& request, FileAnswer reply) {
        asked = request;
        reply(answer);
    });
    press(page().exportButton());
    // With no take loaded, the button never opens the dialog.
    EXPECT_FALSE(asked) << "nothing loaded: no question";

    // A step of 1e-4 over 4800 samples rises to 0.4799, well inside full scale.
    const auto b = ramp(4800, 1e-4f);
    load(b, b);
    press(page().exportButton());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Bearbeitete Version exportieren");
    // The suggested file is the processed file's name with "_export.wav" appended, in the
    // recordings folder.
    EXPECT_EQ(asked->start, recordings_.getChildFile(kBase + "_bearbeitet_export.wav"));
    EXPECT_EQ(asked->patterns, "*.wav;*.flac;*.mp3");
    EXPECT_TRUE(asked->save);
    EXPECT_FALSE(page().isBusy()) << "a cancelled chooser does nothing";

    // The answer ends in ".ogg", but the file found afterwards is Stimme.wav, with the ending
    // replaced.
    answer = folder_.getChildFile("Stimme.ogg");
    press(page().exportButton());
    EXPECT_TRUE(page().isBusy());
    waitWhileBusy();
    const auto written = folder_.getChildFile("Stimme.wav");
    EXPECT_EQ(info(), "Exportiert: " + written.getFullPathName());
    double rate = 0.0;
    const auto samples = vmp::test::readWavChannel(written, rate);
    ASSERT_EQ(samples.size(), b.size());
    // Every 479th sample is checked against the source to within 2^-23 of full scale.
    for (size_t i = 0; i < b.size(); i += 479) EXPECT_NEAR(samples[i], b[i], 1.0 / (1 << 23)) << i;
}

TEST_F(RecordingPageTest, SavingTheLiveVersionReprocessesBAndThenExportsIt) {
    const auto a = vmp::test::voiceLike(100, 0.3);
    load(a, std::vector<float>(a.size(), 0.0f));
    int asked = 0;
    const auto chosen = folder_.getChildFile("live.wav");
    setFileRequestHandler([&](const FileRequest&, FileAnswer reply) {
        ++asked;
        reply(chosen);
    });
    press(page().saveLiveButton());
    // The dialog is not opened right away. It waits until the new B has been computed.
    EXPECT_EQ(asked, 0) << "the chooser waits for the new B";
    // The loop ends once the dialog has been asked for exactly once and no worker runs any more,
    // or after 30 s.
    vmp::test::runMessageLoopUntil([&] { return asked == 1 && !page().isBusy(); }, 30000);
    ASSERT_EQ(asked, 1);
    const auto b = TakePair::renderB(state_->params(), a, kRate, state_->noiseProfile());
    EXPECT_EQ(page().takes().takeB(), b);
    EXPECT_EQ(engine_->playbackSource(), PlaybackSource::Processed);
    const auto direct = folder_.getChildFile("direkt.wav");
    // writeExport of the expected B into a file of its own gives the bytes the chosen file must
    // match.
    ASSERT_FALSE(writeExport(b, kRate, direct).failed());
    EXPECT_TRUE(chosen.hasIdenticalContentTo(direct));
}

// A minute of audio takes the chain seconds: the message loop keeps turning
// meanwhile, and the results equal the back ends' run in one go.
TEST_F(RecordingPageTest, ALongPairIsReprocessedAndExportedOffTheMessageThreadWithIdenticalResults) {
    // Sixty seconds at kRate gives 2,880,000 samples, long enough that running the chain on the
    // message thread would show as a stalled turn.
    const auto a = vmp::test::whiteNoise(static_cast<size_t>(60 * kRate), 0.1, 7);
    load(a, a);
    const auto chosen = folder_.getChildFile("lang.flac");
    setFileRequestHandler([&](const FileRequest&, FileAnswer reply) { reply(chosen); });

    // Each turn asks the dispatch loop for 10 ms, and the longest one measured is returned. A turn
    // near 400 ms would mean the worker's work, or a wait for it, blocked the message thread.
    const auto longestTurnWhileBusy = [this] {
        double longest = 0.0;
        while (page().isBusy()) {
            const double before = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
            longest = std::max(longest, juce::Time::getMillisecondCounterHiRes() - before);
        }
        return longest;
    };
    press(page().rerenderButton());
    EXPECT_LT(longestTurnWhileBusy(), 400.0);
    EXPECT_EQ(page().takes().takeB(), TakePair::renderB(state_->params(), a, kRate, state_->noiseProfile()));

    press(page().exportButton());
    EXPECT_LT(longestTurnWhileBusy(), 400.0);
    // The chosen file ends in ".flac". Exporting the same B directly to another ".flac" file must
    // give identical bytes.
    const auto direct = folder_.getChildFile("direkt.flac");
    ASSERT_FALSE(writeExport(page().takes().takeB(), kRate, direct).failed());
    EXPECT_TRUE(chosen.hasIdenticalContentTo(direct));

    // A page that goes while its worker runs drops the result.
    press(page().rerenderButton());
    page_.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(3000);
}

TEST_F(RecordingPageTest, LaysOutBothCardsForEveryWidthAndKeepsTheTogglesWhole) {
    // Below 1206 px the toggles no longer fit beside "B live" and move down a row.
    const std::pair<int, int> cases[] = {{1300, 310}, {1084, 398}, {800, 398}};
    for (const auto& [width, togglesTop] : cases) {
        // The content height is the same for all three widths.
        EXPECT_EQ(page().contentHeightFor(width), 1042) << width;
        // The card's inner width is the page width less 40 and 32. At 1084 that gives 1012, and
        // the contents start at x = 16.
        const int cw = width - 40 - 32;
        EXPECT_EQ(page().recordingList().getBounds(), juce::Rectangle<int>(16, 204, cw, 242)) << width;
        EXPECT_EQ(page().waveform().getBounds(), juce::Rectangle<int>(16, 78, cw, 220)) << width;
        EXPECT_EQ(page().saveLiveButton().getBounds(), juce::Rectangle<int>(16, 398, 240, 34)) << width;
        EXPECT_LE(page().exportButton().getRight(), 16 + cw) << "shortened to what is left";
        EXPECT_EQ(page().loudnessToggle().getY(), togglesTop) << width;
        EXPECT_EQ(page().loudnessToggle().getWidth(), 200) << width;
        // The loop toggle ends exactly where the loudness toggle begins.
        EXPECT_EQ(page().loopToggle().getRight(), page().loudnessToggle().getX()) << width;
    }
}

}  // namespace
}  // namespace vmp::ui
