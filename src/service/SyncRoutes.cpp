/*
 * Serves the signed-in user's synced items under /api/v1/sync. Every handler first resolves the
 * session from the request and uses its user id, so one user never reaches another's rows. Item
 * routes then take kind and name from the path and check them before calling Store. Item data is
 * kept as compact JSON text produced here and parsed back when fetched. Store outcomes become HTTP
 * answers in answerWrite: only a successful write returns normally, and every other outcome is
 * thrown as a RequestError.
 */
#include "service/SyncRoutes.h"

#include <algorithm>
#include <ctime>

namespace vmp::service {
namespace {

// The kind group stops at the first slash, but the name group may hold slashes, so
// /api/v1/sync/presets/a/b gives kind "presets" and name "a/b".
constexpr const char* kItemPath = R"(/api/v1/sync/([^/]+)/(.+))";
constexpr size_t kMaxKindBytes = 32;
// 120 characters of up to four bytes each; device names share the limit.
constexpr size_t kMaxNameBytes = 480;

// Accepts 1 to 32 bytes of lowercase ASCII letters and underscores only, so "user_presets" passes
// while "Presets" or "a-b" fail.
bool validKind(const std::string& kind) {
    return !kind.empty() && kind.size() <= kMaxKindBytes &&
           std::all_of(kind.begin(), kind.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
}

bool validName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    // Bytes are compared as unsigned, so UTF-8 bytes of 0x80 and above get past this test and
    // reach the UTF-8 check below.
    if (std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; }))
        return false;
    try {
        (void)Json(name).dump();  // refuses text that is not UTF-8
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

SyncItemInfo itemKey(const httplib::Request& request) {
    // The path carries only kind and name; version and deleted keep their defaults and are not
    // read from the request.
    SyncItemInfo key{request.matches[1].str(), request.matches[2].str(), 0, false};
    if (!validKind(key.kind) || !validName(key.name)) throw RequestError{400, "invalid_item"};
    return key;
}

// A conflict sends back the item's current version, so the client can fetch that state and retry
// with it as base_version.
void answerWrite(httplib::Response& response, const WriteResult& result) {
    switch (result.outcome) {
        case WriteOutcome::Written:
            sendJson(response, 200, {{"version", result.version}});
            return;
        case WriteOutcome::Conflict:
            throw RequestError{409, "version_conflict", {{"version", result.version}}};
        case WriteOutcome::NotFound:
            throw RequestError{404, "not_found"};
        case WriteOutcome::LimitReached:
            throw RequestError{403, "item_limit"};
    }
}

}  // namespace

void SyncRoutes::registerOn(httplib::Server& server) {
    server.Get("/api/v1/sync", bound(this, &SyncRoutes::list));
    server.Get(kItemPath, bound(this, &SyncRoutes::get));
    server.Put(kItemPath, bound(this, &SyncRoutes::put));
    server.Delete(kItemPath, bound(this, &SyncRoutes::remove));
}

// Tombstones are listed with deleted set to true, which lets a client see deletions made on other
// devices.
void SyncRoutes::list(const httplib::Request& request, httplib::Response& response) {
    Json items = Json::array();
    for (const auto& item : context_.store.items(sessions_.require(request).userId))
        items.push_back(
            {{"kind", item.kind}, {"name", item.name}, {"version", item.version}, {"deleted", item.deleted}});
    sendJson(response, 200, {{"items", items}});
}

void SyncRoutes::get(const httplib::Request& request, httplib::Response& response) {
    const SessionRef session = sessions_.require(request);
    const SyncItemInfo key = itemKey(request);
    const auto data = context_.store.itemData(session.userId, key.kind, key.name);
    if (!data) throw RequestError{404, "not_found"};
    // The stored text was written by put through dump, so parsing it returns the data as a JSON
    // value rather than as a quoted string.
    sendJson(response, 200, {{"kind", key.kind}, {"name", key.name}, {"data", Json::parse(*data)}});
}

void SyncRoutes::put(const httplib::Request& request, httplib::Response& response) {
    const SessionRef session = sessions_.require(request);
    const SyncItemInfo key = itemKey(request);
    const Json body = readObject(request);
    const long long baseVersion = intField(body, "base_version");
    const std::string device = stringField(body, "device_name", kMaxNameBytes, "");
    const auto data = body.find("data");
    // A base_version of 0 is allowed even though stored versions count from 1; a missing or null
    // data field is refused.
    if (baseVersion < 0 || data == body.end() || data->is_null()) throw RequestError{400, "invalid_field"};
    const std::string text = data->dump();
    // The limit applies to the compact text that is stored, not to the size of the request body.
    if (text.size() > ServiceContext::kMaxItemBytes) throw RequestError{413, "item_too_large"};
    answerWrite(response, context_.store.putItem(session.userId, key, baseVersion, text, device, unixNow(),
                                                 ServiceContext::kMaxItems));
}

void SyncRoutes::remove(const httplib::Request& request, httplib::Response& response) {
    const SessionRef session = sessions_.require(request);
    const SyncItemInfo key = itemKey(request);
    // A delete carries no body here, so base_version and device_name come from the query string.
    const long long baseVersion = intParameter(request, "base_version");
    const std::string device = request.get_param_value("device_name");
    // An empty device name is allowed, while a non-empty one must pass the same checks as item
    // names.
    if (!device.empty() && !validName(device)) throw RequestError{400, "invalid_field"};
    answerWrite(response, context_.store.deleteItem(session.userId, key, baseVersion, device, unixNow()));
}

}  // namespace vmp::service
