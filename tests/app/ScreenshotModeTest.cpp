// The program's screenshot mode, started as its own process without any
// display: one picture per page at twice the window's size, in both themes.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/TemporaryPath.h"
#include "ui/main/PageTable.h"
#if JUCE_LINUX
#include "tests/support/ScopedEnvironmentVariable.h"
#endif

namespace vmp {
namespace {

juce::File programFile() {
    const auto tests = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
#if JUCE_WINDOWS
    return tests.getSiblingFile("bin").getChildFile("velmora.exe");
#else
    return tests.getSiblingFile("bin").getChildFile("velmora");
#endif
}

class ScreenshotMode : public ::testing::Test {
  protected:
    void TearDown() override { scratch_.deleteRecursively(); }

    // Runs the program once; true when it ended by itself with code 0.
    bool runProgram(const juce::StringArray& arguments) {
        juce::StringArray command{programFile().getFullPathName()};
        command.addArray(arguments);
        juce::ChildProcess program;
        if (!program.start(command, 0)) return false;
        if (!program.waitForProcessToFinish(60000)) {
            program.kill();
            return false;
        }
        return program.getExitCode() == 0;
    }

    juce::File scratch_ = test::uniqueTemporaryPath("vmp-screenshots");
#if JUCE_LINUX
    // Settings and runtime folder of the test's own, and no display at all.
    test::ScopedEnvironmentVariable config_{"XDG_CONFIG_HOME",
                                            scratch_.getChildFile("config").getFullPathName().toRawUTF8()};
    test::ScopedEnvironmentVariable runtime_{"XDG_RUNTIME_DIR",
                                             scratch_.getChildFile("run").getFullPathName().toRawUTF8()};
    test::ScopedEnvironmentVariable display_{"DISPLAY", nullptr};
#endif
};

TEST_F(ScreenshotMode, WritesEveryPageAtDoubleSizeInBothThemes) {
    ASSERT_TRUE(scratch_.getChildFile("run").createDirectory());
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Colour backgrounds[2];
    for (int dark = 0; dark < 2; ++dark) {
        const auto folder = scratch_.getChildFile(dark ? "dark" : "light");
        juce::StringArray arguments{"--screenshots=" + folder.getFullPathName(), "--lang=en"};
        if (dark) arguments.add("--theme=dark");
        ASSERT_TRUE(runProgram(arguments));
        for (const auto& page : ui::kPages) {
            const auto file = folder.getChildFile(juce::String(page.id) + ".png");
            const auto image = juce::ImageFileFormat::loadFrom(file);
            ASSERT_TRUE(image.isValid()) << file.getFullPathName();
            EXPECT_EQ(image.getWidth(), 2640) << page.id;
            EXPECT_EQ(image.getHeight(), 1720) << page.id;
        }
        // The calibration page once more, with its demonstration result.
        EXPECT_EQ(
            juce::ImageFileFormat::loadFrom(folder.getChildFile("kalibrierung-ergebnis.png")).getWidth(),
            2640);
        // The content area's background, far from any text.
        backgrounds[dark] =
            juce::ImageFileFormat::loadFrom(folder.getChildFile("einstellungen.png")).getPixelAt(2400, 1600);
    }
    EXPECT_GT(backgrounds[0].getBrightness(), 0.9f);
    EXPECT_LT(backgrounds[1].getBrightness(), 0.2f);
}

}  // namespace
}  // namespace vmp
