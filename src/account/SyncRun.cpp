/*
 * Runs one two-way sync against the service through a request function passed in by the caller,
 * without touching local files. runSync hands the local items, plus a copy of the last agreed
 * state (item key to {v: version, h: hash}), to a SyncRunner. The runner fetches the service's
 * list, compares each local item with it, then handles the items only the service knows. Each
 * decision reads the state entry to tell whether the local side, the service side or both changed
 * since the last agreement. Uploads, downloads and deletions update that state and the tallies in
 * SyncResult, which the caller applies afterwards.
 */
#include "account/SyncRun.h"

#include "account/ServiceClient.h"

#include <map>
#include <optional>

namespace vmp {
namespace {

struct ServerItem {
    juce::String kind;
    juce::String name;
    int version = 0;
    bool deleted = false;
};

juce::String itemPath(const juce::String& kind, const juce::String& name) {
    // The name is escaped as a path segment, so spaces and other special characters cannot break
    // the URL.
    return "/api/v1/sync/" + kind + "/" + juce::URL::addEscapeChars(name, false);
}

// One run: the items, the state being edited, and the tallies.
class SyncRunner {
  public:
    SyncRunner(juce::var state, const juce::String& deviceName, const SyncRequest& request)
        : deviceName_(deviceName), request_(request) {
        // A state that is not an object starts empty, so the first run treats every item as
        // changed locally.
        result_.state = state.getDynamicObject() != nullptr ? state : juce::var(new juce::DynamicObject());
    }

    SyncResult run(const std::vector<SyncItem>& items) {
        const HttpResponse list = request_("GET", "/api/v1/sync", {});
        // Without the list nothing is compared; the state comes back unchanged and the error is
        // set.
        if (!list.succeeded()) {
            result_.error = errorMessage(list);
            return result_;
        }
        std::vector<ServerItem> serverItems = readList(list.json);
        std::map<juce::String, ServerItem> byKey;
        // If the list holds the same kind and name twice, the later entry replaces the earlier one
        // in byKey.
        for (const ServerItem& item : serverItems) byKey[item.kind + "/" + item.name] = item;
        std::map<juce::String, bool> localKeys;
        for (const SyncItem& item : items) {
            localKeys[item.key()] = true;
            const auto found = byKey.find(item.key());
            compareLocal(item, found == byKey.end() ? nullptr : &found->second);
        }
        for (const ServerItem& item : serverItems)
            if (localKeys.count(item.kind + "/" + item.name) == 0) compareServerOnly(item);
        return result_;
    }

  private:
    static std::vector<ServerItem> readList(const juce::var& json) {
        std::vector<ServerItem> items;
        if (const auto* list = json.getProperty("items", {}).getArray())
            for (const juce::var& item : *list)
                items.push_back({item.getProperty("kind", {}).toString(), item.getProperty("name", {}).toString(),
                                 jsonInt(item.getProperty("version", 0), 0),
                                 static_cast<bool>(item.getProperty("deleted", false))});
        return items;
    }

    juce::DynamicObject& state() { return *result_.state.getDynamicObject(); }
    juce::var entryFor(const juce::String& key) { return state().getProperty(key); }

    void compareLocal(const SyncItem& item, const ServerItem* server) {
        const juce::var entry = entryFor(item.key());
        // Having no entry, or a stored hash that differs from the current one, means the item
        // changed here since the last agreement.
        const bool localChanged = !entry.isObject() || entry.getProperty("h", {}).toString() != item.hash;
        // Unknown to the service: the item is uploaded with base version 0.
        if (server == nullptr) return upload(item, 0);
        if (server->deleted) {
            // Deleted on the service but edited here: the edit wins and is uploaded against the
            // deleted entry's version. Otherwise the deletion is applied locally and the entry
            // dropped.
            if (localChanged) return upload(item, server->version);
            result_.deletions.push_back({item.kind, item.name});
            state().removeProperty(item.key());
            ++result_.deleted;
            return;
        }
        const bool serverChanged =
            !entry.isObject() || jsonInt(entry.getProperty("v", -1), -1) != server->version;
        if (localChanged && serverChanged) return resolveBothChanged(item, *server);
        if (localChanged) return upload(item, server->version);
        if (serverChanged) download(*server);
    }

    void resolveBothChanged(const SyncItem& item, const ServerItem& server) {
        const std::optional<juce::var> fetched = fetch(server.kind, server.name);
        if (!fetched) return;
        // Separate edits that ended in the same content: only the state entry is updated, and no
        // conflict is counted.
        if (syncHash(*fetched) == item.hash) {
            state().setProperty(item.key(), syncStateEntry(server.version, item.hash));
            return;
        }
        ++result_.conflicts;
        // For kinds other than preset, the local side simply replaces the service's version.
        if (item.kind == "preset") keepCloudCopy(item, *fetched);
        upload(item, server.version);
    }

    // The service's side of a conflicting preset stays on this PC under a name
    // of its own; the next run uploads it as a new item.
    void keepCloudCopy(const SyncItem& item, const juce::var& fetched) {
        // The fetched value is cloned so the original stays unchanged. A non-object becomes an
        // empty object that carries only the new name.
        const juce::var copy =
            fetched.getDynamicObject() != nullptr ? fetched.clone() : juce::var(new juce::DynamicObject());
        const juce::String name = cleanSyncName(fetched.getProperty("name", {}).toString()) + " (Cloud)";
        copy.getDynamicObject()->setProperty("name", name);
        // The copy gets no state entry, so the next run sees it as a new local item.
        result_.downloads.push_back({-1, copy, name, item.kind});
    }

    void download(const ServerItem& server) {
        if (const std::optional<juce::var> data = fetch(server.kind, server.name)) {
            result_.downloads.push_back({server.version, *data, server.name, server.kind});
            ++result_.downloaded;
        }
    }

    void compareServerOnly(const ServerItem& server) {
        const juce::String key = server.kind + "/" + server.name;
        const juce::var entry = entryFor(key);
        if (server.deleted) {
            state().removeProperty(key);
        } else if (entry.isObject() && jsonInt(entry.getProperty("v", -1), -1) == server.version) {
            deleteOnService(server, key);
        } else {
            download(server);
        }
    }

    void deleteOnService(const ServerItem& server, const juce::String& key) {
        const juce::String path = itemPath(server.kind, server.name) + "?base_version=" +
                                  juce::String(server.version) +
                                  "&device_name=" + juce::URL::addEscapeChars(deviceName_, true);
        const HttpResponse answer = request_("DELETE", path, {});
        if (!answer.succeeded()) return fail(answer);
        state().removeProperty(key);
        ++result_.deleted;
    }

    void upload(const SyncItem& item, int baseVersion) {
        auto* body = new juce::DynamicObject();
        body->setProperty("base_version", baseVersion);
        body->setProperty("data", item.data);
        body->setProperty("device_name", deviceName_);
        const HttpResponse answer = request_("PUT", itemPath(item.kind, item.name), juce::var(body));
        // A 409 leaves the state entry untouched, so the item stays marked as changed. It is
        // neither counted nor treated as an error.
        if (answer.status == 409) return;  // the service moved on: the next run decides
        if (!answer.succeeded()) return fail(answer);
        // The answer's version, together with the uploaded hash, becomes the agreed state; a
        // missing version is stored as 0.
        const int version = jsonInt(answer.json.getProperty("version", 0), 0);
        state().setProperty(item.key(), syncStateEntry(version, item.hash));
        ++result_.uploaded;
    }

    std::optional<juce::var> fetch(const juce::String& kind, const juce::String& name) {
        const HttpResponse answer = request_("GET", itemPath(kind, name), {});
        if (answer.succeeded()) return answer.json.getProperty("data", {});
        // A 404 means the item disappeared between the list and the fetch. That is no error; the
        // item is just skipped.
        if (answer.status != 404) fail(answer);
        return std::nullopt;
    }

    // Each failure overwrites error, so only the last one is reported, and the run goes on.
    void fail(const HttpResponse& answer) { result_.error = errorMessage(answer); }

    juce::String deviceName_;
    // Held by reference: the request function must outlive the runner, which holds because runSync
    // uses the runner only within its own call.
    const SyncRequest& request_;
    SyncResult result_;
};

}  // namespace

juce::var syncStateEntry(int version, const juce::String& hash) {
    auto* entry = new juce::DynamicObject();
    entry->setProperty("v", version);
    entry->setProperty("h", hash);
    return juce::var(entry);
}

SyncResult runSync(const std::vector<SyncItem>& items, juce::var state, const juce::String& deviceName,
                   const SyncRequest& request) {
    // The state copy moves into the runner; the caller's own value is not touched.
    return SyncRunner(std::move(state), deviceName, request).run(items);
}

}  // namespace vmp
