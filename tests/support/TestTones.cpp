/*
 * Writes and reads WAV files through JUCE's WAV format and measures a sine tone in a recording. A
 * shared writer helper replaces the file and hands it to a WAV writer. measureTone finds
 * interpolated rising zero crossings, then takes the median period and the median RMS of single
 * periods, so a few broken periods do not move the result.
 */
#include "TestTones.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vmp::test {
namespace {

// A writer that replaces the file; null when it cannot be created.
std::unique_ptr<juce::AudioFormatWriter> wavWriter(const juce::File& file, double sampleRate, int channels,
                                                   int bits) {
    // A JUCE output stream on an existing file appends to it, so the old file is deleted first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr) return nullptr;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(channels), bits, {}, 0));
    // The stream is released only when a writer came back; otherwise the unique_ptr deletes it.
    if (writer != nullptr) stream.release();  // the writer owns it now
    return writer;
}

}  // namespace

bool writeToneWav(const juce::File& file, double frequency, double seconds, double sampleRate,
                  float amplitude) {
    // Truncates: 0.5 s at 48000 Hz gives 24000 samples.
    const int length = static_cast<int>(seconds * sampleRate);
    // Both channels get the same samples.
    juce::AudioBuffer<float> tone(2, length);
    for (int i = 0; i < length; ++i) {
        const auto value =
            amplitude *
            static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        tone.setSample(0, i, value);
        tone.setSample(1, i, value);
    }
    const auto writer = wavWriter(file, sampleRate, 2, 16);
    return writer != nullptr && writer->writeFromAudioSampleBuffer(tone, 0, length);
}

bool writeMonoWav(const juce::File& file, const std::vector<float>& samples, double sampleRate) {
    const auto writer = wavWriter(file, sampleRate, 1, 32);
    const float* channels[] = {samples.data()};
    return writer != nullptr && writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size()));
}

std::vector<float> readWavChannel(const juce::File& file, double& sampleRate) {
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0) return {};
    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), length);
    if (!reader->read(&buffer, 0, length, 0, true, true)) return {};
    // sampleRate is set only on success; on failure the caller's value stays as it was.
    sampleRate = reader->sampleRate;
    const float* first = buffer.getReadPointer(0);
    return {first, first + length};
}

namespace {

double median(std::vector<double> values) {
    // For an even count this is the upper of the two middle values: with four values, index 2.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

// Medians over single periods ignore the few periods a dropout may break.
ToneMeasurement measureTone(const float* samples, size_t count, double sampleRate) {
    std::vector<double> crossings;
    for (size_t i = 1; i < count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    // Fewer than three crossings give fewer than two periods, and all fields stay zero.
    if (crossings.size() < 3) return {};
    std::vector<double> periods;
    std::vector<double> levels;
    for (size_t i = 1; i < crossings.size(); ++i) {
        periods.push_back(crossings[i] - crossings[i - 1]);
        const auto begin = static_cast<size_t>(crossings[i - 1]) + 1;
        // A period's samples run from the first sample after one crossing up to and including the
        // sample just after the next.
        const auto end = static_cast<size_t>(crossings[i]) + 1;
        double sum = 0.0;
        for (size_t j = begin; j < end; ++j) sum += static_cast<double>(samples[j]) * samples[j];
        levels.push_back(std::sqrt(sum / static_cast<double>(std::max<size_t>(end - begin, 1))));
    }
    // For example, a median period of 48 samples at 48000 Hz gives 1000 Hz.
    return {sampleRate / median(periods), (crossings.back() - crossings.front()) / sampleRate,
            median(levels)};
}

}  // namespace vmp::test
