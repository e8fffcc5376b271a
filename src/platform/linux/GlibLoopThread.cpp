#include "GlibLoopThread.h"

#include <future>

namespace vmp {

GlibLoopThread::GlibLoopThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), thread_([this] {
          g_main_context_push_thread_default(context_);
          g_main_loop_run(loop_);
          g_main_context_pop_thread_default(context_);
      }) {}

GlibLoopThread::~GlibLoopThread() {
    post([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

// The jobs wait in a queue of our own, so that hand-overs are visible to
// ThreadSanitizer (GLib's locks are not); one idle source per job wakes the
// loop. An own source rather than g_main_context_invoke, which would run
// the job inline whenever the caller could acquire the context.
void GlibLoopThread::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &GlibLoopThread::runNextJob, this, nullptr);
    g_source_attach(source, context_);
    g_source_unref(source);
}

gboolean GlibLoopThread::runNextJob(gpointer self) {
    auto& thread = *static_cast<GlibLoopThread*>(self);
    std::function<void()> job;
    {
        const std::lock_guard lock(thread.mutex_);
        job = std::move(thread.jobs_.front());
        thread.jobs_.pop_front();
    }
    job();
    return G_SOURCE_REMOVE;
}

void GlibLoopThread::runAndWait(const std::function<void()>& job) {
    std::promise<void> done;
    post([&job, &done] {
        job();
        done.set_value();
    });
    done.get_future().wait();
}

}  // namespace vmp
