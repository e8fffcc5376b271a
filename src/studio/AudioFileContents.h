#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace vmp {

// What an audio file really holds: up to the asked number of channels, its
// rate, and whether the file ended before the length its header promises.
// Then only the frames really there are kept; the framework would fill the
// rest with invented silence.
struct AudioFileContents {
    juce::AudioBuffer<float> channels;  // no channels when no format reads the file
    double sampleRate = 0.0;
    bool truncated = false;
};

// Any thread (reads the whole file). The framework's buffers count in int;
// longer files are cut there. Audio too long for memory reads as no channels.
AudioFileContents readAudioFile(const juce::File& file, int maxChannels);

}  // namespace vmp
