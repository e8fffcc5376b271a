/*
 * Turns a server snapshot into the input and output lists the device type offers. Each node
 * becomes an entry, and the program's own cable source and monitor are dropped from the inputs.
 * Duplicate descriptions get numbered suffixes, so each display name maps back to a single server
 * id. Lookups by display name walk a list linearly, while defaultIndex matches server ids instead.
 */
#include "PulseDeviceList.h"

#include <algorithm>
#include <numeric>

#include "platform/VirtualCableNames.h"

namespace vmp {
namespace {

PulseDeviceEntry entryFor(const PulseNode& node) {
    return {node.description, node.name, node.channels, node.sampleRate};
}

bool isOwnCableSource(const PulseNode& source) {
    // Matches either the virtual microphone by name or any monitor of the cable sink.
    return source.name == kVirtualMicSource || source.monitorOfSink == kVirtualCableSink;
}

// Devices sharing a description are numbered in the order of their server
// names, which stay the same when a device is plugged in again, unlike the
// order in which the server lists them.
void makeNamesUnique(std::vector<PulseDeviceEntry>& entries) {
    // Sorting indices rather than entries keeps the list's own order (sources before monitors)
    // while numbering by description, then server name.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
        const auto& x = entries[a];
        const auto& y = entries[b];
        return x.displayName != y.displayName ? x.displayName < y.displayName : x.pulseName < y.pulseName;
    });
    juce::StringArray taken;
    // All original names are reserved first, so a suffix never takes a name that a device already
    // carries.
    for (const auto& entry : entries) taken.addIfNotAlreadyThere(entry.displayName);
    juce::String group;
    int count = 0;
    for (const size_t index : order) {
        auto& entry = entries[index];
        // The first entry of each group keeps its plain name.
        if (entry.displayName != group) {
            group = entry.displayName;
            count = 1;
            continue;
        }
        juce::String unique;
        // For example, with descriptions "Mic", "Mic" and "Mic (2)", the second "Mic" tries "Mic
        // (2)", finds it taken and becomes "Mic (3)".
        do unique = group + " (" + juce::String(++count) + ")";
        while (taken.contains(unique));
        taken.add(unique);
        entry.displayName = unique;
    }
}

int indexOfPulseName(const std::vector<PulseDeviceEntry>& entries, const juce::String& pulseName) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].pulseName == pulseName) return static_cast<int>(i);
    return -1;
}

}  // namespace

PulseDeviceList::PulseDeviceList(const PulseServerState& state)
    : defaultSource_(state.defaultSource), defaultSink_(state.defaultSink) {
    // Two passes over the sources put all real sources before all monitors, each group in server
    // order.
    for (const bool monitors : {false, true})
        for (const auto& source : state.sources)
            if (source.monitorOfSink.isNotEmpty() == monitors && !isOwnCableSource(source))
                inputs_.push_back(entryFor(source));
    for (const auto& sink : state.sinks) outputs_.push_back(entryFor(sink));
    makeNamesUnique(inputs_);
    makeNamesUnique(outputs_);
}

juce::StringArray PulseDeviceList::names(bool inputs) const {
    juce::StringArray result;
    for (const auto& entry : entries(inputs)) result.add(entry.displayName);
    return result;
}

const PulseDeviceEntry* PulseDeviceList::find(const juce::String& displayName, bool inputs) const {
    const int index = indexOf(displayName, inputs);
    return index < 0 ? nullptr : &entries(inputs)[static_cast<size_t>(index)];
}

int PulseDeviceList::indexOf(const juce::String& displayName, bool inputs) const {
    const auto& list = entries(inputs);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].displayName == displayName) return static_cast<int>(i);
    return -1;
}

int PulseDeviceList::defaultIndex(bool inputs) const {
    const auto& list = entries(inputs);
    if (list.empty()) return -1;
    // An unknown or empty default falls back to index 0.
    return std::max(0, indexOfPulseName(list, inputs ? defaultSource_ : defaultSink_));
}

}  // namespace vmp
