#include "AudioDeviceTypes.h"

#if JUCE_LINUX
#include <dlfcn.h>

#include "linux/PulseAudioDeviceType.h"
#endif

namespace vmp {
#if JUCE_LINUX
namespace {

// Without a JACK server the JACK library prints connection errors to the
// terminal at every device scan the framework makes, once a second while a
// device is missing. The library is loaded here and stays loaded, so the
// framework's own loading finds this quiet copy.
void quietJackLibrary() {
    [[maybe_unused]] static const bool quiet = [] {
        void* jack = dlopen("libjack.so.0", RTLD_LAZY);
        if (jack == nullptr) return false;
        using Handler = void (*)(const char*);
        using SetHandler = void (*)(Handler);
        const Handler ignore = [](const char*) {};
        for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto set = reinterpret_cast<SetHandler>(dlsym(jack, name))) set(ignore);
        return true;
    }();
}

}  // namespace
#endif

std::vector<std::unique_ptr<juce::AudioIODeviceType>> createPlatformDeviceTypes() {
    std::vector<std::unique_ptr<juce::AudioIODeviceType>> types;
#if JUCE_LINUX
    quietJackLibrary();
    if (PulseAudioDeviceType::isServerAvailable()) types.push_back(std::make_unique<PulseAudioDeviceType>());
#endif
    return types;
}

}  // namespace vmp
