/*
 * Queries and changes the recording endpoints of a PulseAudio-compatible server. Each call opens
 * its own PulseConnection and, when it needs names or defaults, reads a PulseServerState snapshot
 * through it. Setters and module loads issue one server request and wait for it with complete().
 * Success is judged from the value the request's callback writes into a local variable. An empty
 * string means success; failures return one of the texts declared in the header.
 */
#include "PulseAudioEndpoints.h"

#include "PulseConnection.h"
#include "PulseServerState.h"
#include "platform/VirtualCableNames.h"

namespace vmp {
namespace {

// Double quotes outside, single inside: pipewire-pulse cuts the other way
// round at the first blank, and PulseAudio reads both.
const juce::String kCableSinkArguments = juce::String("sink_name=") + kVirtualCableSink +
                                         " rate=48000 channels=2 sink_properties=\"device.description='" +
                                         kVirtualCableSinkDescription + "'\"";
// Marked as an ordinary microphone so that programs which hide monitors and
// filters (and PipeWire's own clients) still offer it.
const juce::String kVirtualMicArguments =
    juce::String("source_name=") + kVirtualMicSource + " master=" + kVirtualCableSink +
    ".monitor source_properties=\"device.description='" + kVirtualMicSourceDescription +
    "' device.class=sound media.class=Audio/Source device.icon_name=audio-input-microphone\"";

// Returns nothing both when no server answers and when any of the snapshot's queries fails.
std::optional<PulseServerState> readState() {
    PulseConnection connection;
    if (connection.connect().isNotEmpty()) return std::nullopt;
    return readServerState(connection);
}

bool setDefaultSource(PulseConnection& connection, const juce::String& name) {
    // Starts at 0, so a callback that never runs counts as failure; the callback stores the
    // server's success flag here.
    int succeeded = 0;
    auto noteResult = [](pa_context*, int success, void* result) { *static_cast<int*>(result) = success; };
    return connection.complete(pa_context_set_default_source(connection.context(), name.toRawUTF8(),
                                                             noteResult, &succeeded)) &&
           succeeded != 0;
}

bool loadModule(PulseConnection& connection, const char* module, const juce::String& arguments) {
    // Starts invalid, so the load counts as failed unless the callback delivers a real module
    // index.
    uint32_t index = PA_INVALID_INDEX;
    auto noteIndex = [](pa_context*, uint32_t loaded, void* result) {
        *static_cast<uint32_t*>(result) = loaded;
    };
    return connection.complete(pa_context_load_module(connection.context(), module, arguments.toRawUTF8(),
                                                      noteIndex, &index)) &&
           index != PA_INVALID_INDEX;
}

}  // namespace

juce::String PulseAudioEndpoints::getDefaultMicId() {
    const auto state = readState();
    return state ? state->defaultSource : juce::String();
}

juce::String PulseAudioEndpoints::getDefaultMicName() {
    const auto state = readState();
    // A default id that is not in the source list yields an empty name, just like an unreachable
    // server.
    const PulseNode* source = state ? state->findSource(state->defaultSource) : nullptr;
    return source != nullptr ? source->description : juce::String();
}

juce::String PulseAudioEndpoints::setDefaultMicById(const juce::String& id) {
    PulseConnection connection;
    // A failed connection and a refused request both return kSetFailedText.
    if (connection.connect().isNotEmpty() || !setDefaultSource(connection, id)) return kSetFailedText;
    return {};
}

juce::String PulseAudioEndpoints::setDefaultMicByName(const juce::StringArray& candidates) {
    PulseConnection connection;
    const auto state = connection.connect().isEmpty() ? readServerState(connection) : std::nullopt;
    if (!state) return kCannotReadText;
    // Sources are walked in server order, with every candidate tried for each source. So the first
    // source matching any candidate wins, not the source matching the first candidate. Matching is
    // a case-insensitive substring test: "usb" matches "USB Microphone".
    for (const auto& source : state->sources) {
        if (source.monitorOfSink.isNotEmpty()) continue;
        for (const auto& candidate : candidates)
            if (source.description.toLowerCase().contains(candidate.toLowerCase()))
                return setDefaultSource(connection, source.name) ? juce::String() : kSetFailedText;
    }
    return kMicNotFoundText;
}

juce::String PulseAudioEndpoints::openMicrophonePrivacySettings() {
    return kNotAvailableText;
}

juce::String PulseAudioEndpoints::findOrCreateVirtualCable() {
    PulseConnection connection;
    // Unlike the other calls, this passes on the connection's own error text.
    if (auto error = connection.connect(); error.isNotEmpty()) return error;
    const auto state = readServerState(connection);
    if (!state) return kCableFailedText;
    // Each part is checked on its own, so an existing sink with a missing source loads only the
    // source. Both checks use the snapshot taken before any load.
    if (state->findSink(kVirtualCableSink) == nullptr &&
        !loadModule(connection, "module-null-sink", kCableSinkArguments))
        return kCableFailedText;
    // Loaded after the sink because its master is the sink's monitor, which must already exist.
    if (state->findSource(kVirtualMicSource) == nullptr &&
        !loadModule(connection, "module-remap-source", kVirtualMicArguments))
        return kCableFailedText;
    return {};
}

bool PulseAudioEndpoints::virtualCableExists() {
    const auto state = readState();
    // True only when both parts exist; a sink alone still counts as missing.
    return state && state->findSink(kVirtualCableSink) != nullptr &&
           state->findSource(kVirtualMicSource) != nullptr;
}

}  // namespace vmp
