#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryPath.h"

namespace vmp::test {

// A browser that only records where it was sent: an "xdg-open" first on PATH
// that appends each address to a file. Linux only.
class FakeBrowser {
  public:
    FakeBrowser() {
        folder_.createDirectory();
        const juce::File script = folder_.getChildFile("xdg-open");
        script.replaceWithText("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened().getFullPathName() + "\"\n",
                               false, false, "\n");
        script.setExecutePermission(true);
        path_ = std::make_unique<ScopedEnvironmentVariable>(
            "PATH", (folder_.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable("PATH", {}))
                        .toRawUTF8());
    }
    ~FakeBrowser() { folder_.deleteRecursively(); }
    juce::File opened() const { return folder_.getChildFile("opened.txt"); }

  private:
    juce::File folder_ = uniqueTemporaryPath("velmora-browser");
    std::unique_ptr<ScopedEnvironmentVariable> path_;
};

}  // namespace vmp::test
