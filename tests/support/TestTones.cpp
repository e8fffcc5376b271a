#include "TestTones.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vmp::test {

bool writeToneWav(const juce::File& file, double frequency, double seconds, double sampleRate, float amplitude) {
    const int length = static_cast<int>(seconds * sampleRate);
    juce::AudioBuffer<float> tone(2, length);
    for (int i = 0; i < length; ++i) {
        const auto value = amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        tone.setSample(0, i, value);
        tone.setSample(1, i, value);
    }
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr) return false;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(stream.get(), sampleRate, 2, 16, {}, 0));
    if (writer == nullptr) return false;
    stream.release();  // the writer owns it now
    return writer->writeFromAudioSampleBuffer(tone, 0, length);
}

std::vector<float> readWavChannel(const juce::File& file, double& sampleRate) {
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->lengthInSamples <= 0) return {};
    const auto length = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), length);
    if (!reader->read(&buffer, 0, length, 0, true, true)) return {};
    sampleRate = reader->sampleRate;
    const float* first = buffer.getReadPointer(0);
    return {first, first + length};
}

// The median period ignores the few periods a dropout may break.
ToneMeasurement measureTone(const float* samples, size_t count, double sampleRate) {
    std::vector<double> crossings;
    for (size_t i = 1; i < count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    if (crossings.size() < 3) return {};
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
    std::nth_element(periods.begin(), periods.begin() + static_cast<std::ptrdiff_t>(periods.size() / 2), periods.end());
    const double period = periods[periods.size() / 2];

    const auto begin = static_cast<size_t>(crossings.front());
    const auto end = static_cast<size_t>(crossings.back());
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return {sampleRate / period, (crossings.back() - crossings.front()) / sampleRate,
            std::sqrt(sum / static_cast<double>(end - begin))};
}

}  // namespace vmp::test
