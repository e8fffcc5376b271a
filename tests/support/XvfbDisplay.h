#pragma once

#include <memory>

#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/Subprocess.h"

namespace vmp::test {

// A display server of the test's own (Xvfb, 1600×1000) on a display number
// nobody else uses, set as DISPLAY while it lives. Start it before the
// framework first talks to a display. Linux only.
class XvfbDisplay {
  public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool isRunning() const { return display_ != nullptr; }

  private:
    std::unique_ptr<Subprocess> server_;
    std::unique_ptr<ScopedEnvironmentVariable> display_;
};

}  // namespace vmp::test
