#pragma once

#include <juce_core/juce_core.h>
#include <pulse/pulseaudio.h>

#include <functional>

namespace vmp {

// One client connection to the PulseAudio (or pipewire-pulse) server with its
// own single-threaded main loop. Whoever owns the object drives the loop: the
// message thread through the waiting calls below, or a device's I/O thread
// that iterates mainloop() itself. Never both at the same time.
class PulseConnection {
  public:
    static constexpr int kDefaultTimeoutMs = 3000;
    static inline const juce::String kNoServerText =
        "Keine Verbindung zum Audioserver (PulseAudio/PipeWire).";

    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects without spawning a server. Returns kNoServerText on failure.
    juce::String connect(int timeoutMs = kDefaultTimeoutMs);
    bool isConnected() const;

    // Runs the loop until done() holds; false on timeout or a failed connection.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = kDefaultTimeoutMs);
    // Waits for an operation to finish and releases it; false when it did not.
    bool complete(pa_operation* operation, int timeoutMs = kDefaultTimeoutMs);

    // The server's last error as text, for messages.
    juce::String lastErrorText() const;

    pa_context* context() const { return context_; }
    pa_mainloop* mainloop() const { return mainloop_; }

  private:
    pa_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
};

}  // namespace vmp
