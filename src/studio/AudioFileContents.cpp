#include "studio/AudioFileContents.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <new>

namespace vmp {
namespace {

// Passes a file through and notes a read that got fewer bytes than it asked
// for: for an uncompressed format, a frame beyond the file's real end.
class ShortReadWatch : public juce::InputStream {
  public:
    explicit ShortReadWatch(std::unique_ptr<juce::InputStream> source) : source_(std::move(source)) {}

    int read(void* destination, int bytes) override {
        const int got = source_->read(destination, bytes);
        if (got > 0) bytesRead += got;
        if (got < bytes) shortRead = true;
        if (got == 0 && bytes > 0) askedPastEnd = true;
        return got;
    }
    // FLAC's decoder asks this before each read it needs, instead of reading nothing.
    bool isExhausted() override {
        const bool exhausted = source_->isExhausted();
        if (exhausted) askedPastEnd = true;
        return exhausted;
    }
    juce::int64 getTotalLength() override { return source_->getTotalLength(); }
    juce::int64 getPosition() override { return source_->getPosition(); }
    bool setPosition(juce::int64 position) override { return source_->setPosition(position); }

    bool shortRead = false;
    bool askedPastEnd = false;  // a read wanted more than the file holds
    juce::int64 bytesRead = 0;

  private:
    std::unique_ptr<juce::InputStream> source_;
};

bool isUncompressed(const juce::AudioFormatReader& reader) {
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

// Frames up to the first one the file does not really hold, found by reading
// single frames (the uncompressed readers read exactly what a frame needs).
juce::int64 framesReallyPresent(juce::AudioFormatReader& reader, ShortReadWatch& watch, juce::int64 length) {
    juce::AudioBuffer<float> frame(static_cast<int>(reader.numChannels), 1);
    const auto whole = [&](juce::int64 index) {
        watch.shortRead = false;
        reader.read(&frame, 0, 1, index, true, true);
        return !watch.shortRead;
    };
    if (length == 0 || whole(length - 1)) return length;
    juce::int64 present = 0, missing = length - 1;  // frames below present are whole; missing is not
    while (missing - present > 0) {
        const juce::int64 middle = present + (missing - present) / 2;
        if (whole(middle))
            present = middle + 1;
        else
            missing = middle;
    }
    return present;
}

// A compressed reader trusts its header's length: past the real end of the
// data it fills with silence or, once it seeks there, with frames decoded
// again from elsewhere. Its decoder asks for bytes past the end of the file
// only when everything before has been decoded, and the framework's readers
// decode no further ahead than the piece asked for (FLAC by frame, Ogg in
// runs of 4096 that pieces of a multiple of it hold whole), so the piece
// where that happens holds the real end. Reading piece by piece also keeps a
// header that promises billions of frames from allocating them.
constexpr int kPieceFrames = 2 * 4096;
// No file here gets more frames out of a byte: digital silence, the
// most compressible sound, gives about 320 per byte as FLAC and 870 as
// Vorbis at its lowest quality; a FLAC frame of 16384 samples (the largest
// block of common streams) takes at least 13 bytes.
constexpr juce::int64 kMostFramesPerByte = 2048;
constexpr unsigned int kMaxFileChannels = 65535;

// The frame after the last one with sound in any channel, searched back
// from `to` down to `from`.
juce::int64 endOfSound(const juce::AudioBuffer<float>& channels, juce::int64 from, juce::int64 to) {
    juce::int64 end = from;
    for (int channel = 0; channel < channels.getNumChannels(); ++channel) {
        const float* samples = channels.getReadPointer(channel);
        juce::int64 frame = to;
        while (frame > end && samples[frame - 1] == 0.0f) --frame;
        end = frame;
    }
    return end;
}

juce::int64 readCompressed(juce::AudioFormatReader& reader, ShortReadWatch& watch, juce::int64 length,
                           juce::AudioBuffer<float>& channels, bool& truncated) {
    juce::int64 read = 0;
    watch.askedPastEnd = false;
    while (read < length) {
        const int piece = static_cast<int>(std::min<juce::int64>(kPieceFrames, length - read));
        if (read + piece > channels.getNumSamples()) {
            // Doubling keeps the copies few; the caller trims to what was read.
            const juce::int64 capacity = std::min(length, std::max<juce::int64>(read + piece, 2 * read));
            channels.setSize(channels.getNumChannels(), static_cast<int>(capacity), true, false, true);
        }
        reader.read(&channels, static_cast<int>(read), piece, read, true, channels.getNumChannels() > 1);
        const juce::int64 pieceStart = read;
        read += piece;
        // A decoder stopped by a damaged header neither reads nor asks past
        // the end again: what goes beyond its bytes is all fill-in.
        const bool beyondItsBytes = read > watch.bytesRead * kMostFramesPerByte;
        if (!watch.askedPastEnd && !beyondItsBytes) continue;
        truncated = read < length;
        // The reader's silence after the last sound of a broken file cannot
        // be told from the file's own; either way nothing real follows.
        if (truncated) read = endOfSound(channels, beyondItsBytes ? 0 : pieceStart, read);
        break;
    }
    return read;
}

}  // namespace

AudioFileContents readAudioFile(const juce::File& file, int maxChannels) {
    AudioFileContents contents;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto stream = file.createInputStream();
    if (stream == nullptr) return contents;
    auto ownedWatch = std::make_unique<ShortReadWatch>(std::move(stream));
    ShortReadWatch* watch = ownedWatch.get();
    std::unique_ptr<juce::AudioFormatReader> reader;
    for (int i = 0; i < formats.getNumKnownFormats() && reader == nullptr; ++i) {
        watch->setPosition(0);
        reader.reset(formats.getKnownFormat(i)->createReaderFor(watch, false));
    }
    if (reader == nullptr) return contents;
    static_cast<void>(ownedWatch.release());  // the reader owns its stream from here
    // The framework reads the channel count as a signed 16-bit number, so a
    // damaged header gives billions; no format holds more than this.
    if (reader->numChannels == 0 || reader->numChannels > kMaxFileChannels) return contents;

    juce::int64 length = std::clamp<juce::int64>(reader->lengthInSamples, 0, std::numeric_limits<int>::max());
    const int channels = std::min(static_cast<int>(reader->numChannels), maxChannels);
    try {
        if (isUncompressed(*reader)) {
            const juce::int64 present = framesReallyPresent(*reader, *watch, length);
            contents.truncated = present < length;
            length = present;
            contents.channels.setSize(channels, static_cast<int>(length));
            reader->read(&contents.channels, 0, static_cast<int>(length), 0, true, channels > 1);
        } else {
            contents.channels.setSize(channels, 0);
            length = readCompressed(*reader, *watch, length, contents.channels, contents.truncated);
            contents.channels.setSize(channels, static_cast<int>(length), true, false, false);
        }
    } catch (const std::bad_alloc&) {
        // More audio than this machine can hold: treated as unreadable.
        return {};
    }
    contents.sampleRate = reader->sampleRate;
    return contents;
}

}  // namespace vmp
