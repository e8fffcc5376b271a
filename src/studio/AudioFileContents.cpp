#include "studio/AudioFileContents.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace vmp {
namespace {

// Passes a file through and notes a read that got fewer bytes than it asked
// for: for an uncompressed format, a frame beyond the file's real end.
class ShortReadWatch : public juce::InputStream {
  public:
    explicit ShortReadWatch(std::unique_ptr<juce::InputStream> source) : source_(std::move(source)) {}

    int read(void* destination, int bytes) override {
        const int got = source_->read(destination, bytes);
        if (got < bytes) shortRead = true;
        return got;
    }
    juce::int64 getTotalLength() override { return source_->getTotalLength(); }
    bool isExhausted() override { return source_->isExhausted(); }
    juce::int64 getPosition() override { return source_->getPosition(); }
    bool setPosition(juce::int64 position) override { return source_->setPosition(position); }

    bool shortRead = false;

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
    if (reader->numChannels == 0) return contents;

    juce::int64 length = std::clamp<juce::int64>(reader->lengthInSamples, 0, std::numeric_limits<int>::max());
    if (isUncompressed(*reader)) {
        const juce::int64 present = framesReallyPresent(*reader, *watch, length);
        contents.truncated = present < length;
        length = present;
    }
    const int channels = std::min(static_cast<int>(reader->numChannels), maxChannels);
    contents.channels.setSize(channels, static_cast<int>(length));
    reader->read(&contents.channels, 0, static_cast<int>(length), 0, true, channels > 1);
    contents.sampleRate = reader->sampleRate;
    return contents;
}

}  // namespace vmp
