/*
 * Wraps a pa_mainloop and one pa_context. connect creates the context and waits for it to become
 * READY. Every wait goes through waitUntil, which iterates the loop by hand until a predicate
 * holds, the context fails or the deadline passes. complete builds on waitUntil for single
 * operations and always drops the operation's reference. The destructor disconnects the context
 * before freeing the loop it was created on.
 */
#include "PulseConnection.h"

namespace vmp {
namespace {

constexpr const char* kClientName = "Velmora Pro";

bool hasFailed(pa_context_state_t state) {
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

}  // namespace

PulseConnection::PulseConnection() : mainloop_(pa_mainloop_new()) {}

PulseConnection::~PulseConnection() {
    if (context_ != nullptr) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (mainloop_ != nullptr) pa_mainloop_free(mainloop_);
}

juce::String PulseConnection::connect(int timeoutMs) {
    // A second connect on the same object fails rather than replacing the context; a failed
    // pa_mainloop_new also ends here.
    if (mainloop_ == nullptr || context_ != nullptr) return kNoServerText;
    context_ = pa_context_new(pa_mainloop_get_api(mainloop_), kClientName);
    // NOAUTOSPAWN keeps a probe from starting a server. On failure, context_ stays set and is
    // released by the destructor.
    if (context_ == nullptr || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return kNoServerText;
    const bool ready =
        waitUntil([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, timeoutMs);
    return ready ? juce::String() : kNoServerText;
}

bool PulseConnection::isConnected() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseConnection::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const double deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done()) {
        // Checked on every pass, so a dead connection ends the wait at once instead of running out
        // the timeout.
        if (context_ == nullptr || hasFailed(pa_context_get_state(context_))) return false;
        const double leftMs = deadline - juce::Time::getMillisecondCounterHiRes();
        if (leftMs <= 0.0) return false;
        // The prepare timeout is in microseconds: 2.5 ms left becomes 2500, so one poll never
        // sleeps past the deadline.
        if (pa_mainloop_prepare(mainloop_, static_cast<int>(leftMs * 1000.0)) < 0 ||
            pa_mainloop_poll(mainloop_) < 0 || pa_mainloop_dispatch(mainloop_) < 0)
            return false;
    }
    return true;
}

bool PulseConnection::complete(pa_operation* operation, int timeoutMs) {
    if (operation == nullptr) return false;
    const bool done = waitUntil(
        [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeoutMs);
    // Cancelling on timeout keeps the callback from running later and writing into the caller's
    // already-gone result variable.
    if (!done) pa_operation_cancel(operation);
    // Only DONE counts; an operation that ended CANCELLED is reported as failure.
    const bool finished = done && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return finished;
}

juce::String PulseConnection::lastErrorText() const {
    return context_ == nullptr ? juce::String("no connection")
                               : juce::String(pa_strerror(pa_context_errno(context_)));
}

}  // namespace vmp
