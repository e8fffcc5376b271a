/*
 * Starts a private Xvfb server and points DISPLAY at it. The constructor tries display numbers
 * from a start that depends on the process id, skips numbers with a lock file, and waits for each
 * server's socket. On success it sets DISPLAY and has python3 with Xlib intern the window manager
 * atoms. The destructor restores DISPLAY before it stops the server.
 */
#include "tests/support/XvfbDisplay.h"

#include <juce_core/juce_core.h>
#include <unistd.h>

#include <functional>

namespace vmp::test {
namespace {

bool waitFor(const std::function<bool()>& check, int timeoutMs) {
    // Polls every 50 ms and checks once more after the timeout, so a result that arrives in the
    // last interval still counts.
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (check()) return true;
        juce::Thread::sleep(50);
    }
    return check();
}

// A desktop's window manager has made these atoms long before any program
// starts; the framework only asks for them, and without them offers no close
// request to its windows.
void internWindowManagerAtoms() {
    juce::ChildProcess python;
    if (!python.start(juce::StringArray{
            "/usr/bin/python3", "-c",
            "from Xlib import display\n"
            "d = display.Display()\n"
            "for name in ('WM_PROTOCOLS', 'WM_DELETE_WINDOW', 'WM_TAKE_FOCUS', 'WM_STATE', 'WM_CHANGE_STATE',\n"
            "             '_NET_WM_PING', '_NET_FRAME_EXTENTS', '_NET_WM_STATE', '_NET_WM_STATE_HIDDEN',\n"
            "             '_NET_WM_STATE_FULLSCREEN', '_NET_WM_ALLOWED_ACTIONS', '_NET_WM_WINDOW_TYPE',\n"
            "             '_NET_WM_WINDOW_TYPE_NORMAL', '_NET_WM_WINDOW_TYPE_COMBO', '_NET_WORKAREA',\n"
            "             '_MOTIF_WM_HINTS'):\n"
            "    d.intern_atom(name)\n"
            "d.flush()\n"}))
        return;
    // Waits up to ten seconds. A failure is ignored, and the display is used without the atoms.
    python.waitForProcessToFinish(10000);
}

}  // namespace

XvfbDisplay::XvfbDisplay() {
    // Starting at 90 + pid % 100 spreads parallel test processes over different numbers. The loop
    // ends at the first server that runs (display_ set) or at 400.
    for (int number = 90 + getpid() % 100; number < 400 && display_ == nullptr; ++number) {
        // A lock file means another server holds this number.
        if (juce::File("/tmp/.X" + juce::String(number) + "-lock").exists()) continue;
        auto server = std::make_unique<Subprocess>();
        const juce::String name = ":" + juce::String(number);
        // -noreset keeps the atoms when the last client leaves.
        if (!server->start({"Xvfb", name, "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"}))
            continue;
        const juce::File socket("/tmp/.X11-unix/X" + juce::String(number));
        // A server that exited, for example because the number was taken, is skipped; its
        // Subprocess is destroyed at the end of the iteration, and the next number is tried.
        if (!waitFor([&] { return socket.exists() || !server->isRunning(); }, 10000) || !server->isRunning())
            continue;
        server_ = std::move(server);
        display_ = std::make_unique<ScopedEnvironmentVariable>("DISPLAY", name.toRawUTF8());
        internWindowManagerAtoms();
    }
}

XvfbDisplay::~XvfbDisplay() {
    // DISPLAY is restored before the server it names goes away.
    display_.reset();
    if (server_ != nullptr) server_->terminate(3000);
}

}  // namespace vmp::test
