#pragma once

namespace vmp {

// What the dashboard remembers between two refreshes of its health list, so
// that short events (a word, a clipped sample, a dropout) stay visible long
// enough to be read. Counts refreshes, not time: one refresh every 41 ms.
// Lives on the message thread with the dashboard.
class HealthHoldState {
  public:
    // The meter and status values of one refresh. inputPeak is the chain's
    // read-and-reset peak, taken once per refresh.
    struct Sample {
        float inputPeak = 0.0f;
        bool voiceActive = false;
        int inputClipCount = 0;
        int underruns = 0;
    };

    struct Reading {
        float voiceLevelDb = 0.0f;
        bool voiceRecently = false;
        bool clipRecently = false;
        bool underrunRecently = false;
    };

    static constexpr int kVoiceHoldRefreshes = 10;
    static constexpr int kClipHoldRefreshes = 90;
    static constexpr int kUnderrunHoldRefreshes = 150;
    static constexpr float kPeakFallDbPerRefresh = 0.3f;

    // Once per refresh, message thread.
    Reading advance(const Sample& sample);

  private:
    void noteCounts(const Sample& sample);

    float voiceLevelDb = 0.0f;
    int voiceHold = 0;
    int clipHold = 0;
    int lastClipCount = 0;
    int underrunHold = 0;
    int lastUnderruns = 0;
    bool countsKnown = false;
};

}  // namespace vmp
