#pragma once

#include "account/HttpResponse.h"
#include "account/SyncItems.h"

#include <functional>
#include <vector>

namespace vmp {

// What one sync run did, for the completion on the message thread.
struct SyncResult {
    juce::String error;  // empty on success; the last failure otherwise
    int uploaded = 0;
    int downloaded = 0;
    int deleted = 0;
    int conflicts = 0;
    std::vector<SyncDeletion> deletions;
    std::vector<SyncDownload> downloads;
    juce::var state;  // the agreed versions and hashes after the run
};

// One entry of the sync state: the version agreed with the service and the
// item's hash at that time.
juce::var syncStateEntry(int version, const juce::String& hash);

// An authorised request to the service: method, path below the base address, body.
using SyncRequest = std::function<HttpResponse(const juce::String&, const juce::String&, const juce::var&)>;

// Worker thread: compares the local items with the service's list and the
// state of the last agreement, and uploads, fetches, deletes or reports
// conflicts. Touches nothing on this PC; state is a copy.
SyncResult runSync(const std::vector<SyncItem>& items, juce::var state, const juce::String& deviceName,
                   const SyncRequest& request);

}  // namespace vmp
