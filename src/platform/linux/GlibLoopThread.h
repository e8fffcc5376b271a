#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vmp {

// A GLib main context iterated on a thread of its own, where it is the
// thread-default context: D-Bus objects, calls and subscriptions set up in a
// job posted here call back on this thread. The framework's message loop
// does not iterate GLib.
class GlibLoopThread {
  public:
    GlibLoopThread();
    // Stops the loop and joins the thread; jobs still queued are dropped unrun.
    ~GlibLoopThread();
    GlibLoopThread(const GlibLoopThread&) = delete;
    GlibLoopThread& operator=(const GlibLoopThread&) = delete;

    // Any thread: queues the job for the loop thread, never runs it inline.
    void post(std::function<void()> job);
    // Any thread but the loop's own, while the loop runs: runs the job there and waits for it.
    void runAndWait(const std::function<void()>& job);

  private:
    static gboolean runNextJob(gpointer self);

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;  // under mutex_
    GMainContext* const context_;
    GMainLoop* const loop_;
    std::thread thread_;
};

}  // namespace vmp
