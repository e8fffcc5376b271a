/*
 * Reads the server's defaults, sinks and sources into one PulseServerState. It issues three
 * requests in turn and waits for each with complete(). The callbacks append into the state passed
 * to them as userdata. If any request fails, the whole snapshot is discarded. Each node shows its
 * description when that is non-empty, otherwise its server name.
 */
#include "PulseServerState.h"

#include "PulseConnection.h"

namespace vmp {
namespace {

template <typename Info>
PulseNode nodeFrom(const Info& info) {
    // A sink with a null or empty description is shown by its server name.
    const bool described = info.description != nullptr && info.description[0] != '\0';
    const char* description = described ? info.description : info.name;
    return {juce::String::fromUTF8(info.name),
            juce::String::fromUTF8(description),
            info.sample_spec.channels,
            static_cast<int>(info.sample_spec.rate),
            {}};
}

void collectSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    // Each list ends with a call where eol is nonzero and info is null; that call adds nothing.
    if (eol == 0 && info != nullptr)
        static_cast<PulseServerState*>(userdata)->sinks.push_back(nodeFrom(*info));
}

void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
    if (eol != 0 || info == nullptr) return;
    PulseNode node = nodeFrom(*info);
    // Real sources keep monitorOfSink empty. For a monitor whose sink name is missing, the sink
    // index as text is used, so the field is still non-empty.
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        node.monitorOfSink = info->monitor_of_sink_name != nullptr
                                 ? juce::String::fromUTF8(info->monitor_of_sink_name)
                                 : juce::String(static_cast<int>(info->monitor_of_sink));
    static_cast<PulseServerState*>(userdata)->sources.push_back(std::move(node));
}

void collectDefaults(pa_context*, const pa_server_info* info, void* userdata) {
    if (info == nullptr) return;
    auto& state = *static_cast<PulseServerState*>(userdata);
    state.defaultSink = juce::String::fromUTF8(info->default_sink_name);
    state.defaultSource = juce::String::fromUTF8(info->default_source_name);
}

const PulseNode* findNode(const std::vector<PulseNode>& nodes, const juce::String& name) {
    for (const auto& node : nodes)
        if (node.name == name) return &node;
    return nullptr;
}

}  // namespace

const PulseNode* PulseServerState::findSink(const juce::String& name) const {
    return findNode(sinks, name);
}

const PulseNode* PulseServerState::findSource(const juce::String& name) const {
    return findNode(sources, name);
}

std::optional<PulseServerState> readServerState(PulseConnection& connection) {
    if (!connection.isConnected()) return std::nullopt;
    PulseServerState state;
    pa_context* context = connection.context();
    // The callbacks write into the local state only while complete() runs; a request that times
    // out is cancelled, so no callback fires after return.
    if (!connection.complete(pa_context_get_server_info(context, collectDefaults, &state)) ||
        !connection.complete(pa_context_get_sink_info_list(context, collectSink, &state)) ||
        !connection.complete(pa_context_get_source_info_list(context, collectSource, &state)))
        return std::nullopt;
    return state;
}

}  // namespace vmp
