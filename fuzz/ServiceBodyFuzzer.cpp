// Request bodies as the web service's routes read them: the body as a JSON
// object, the typed fields the routes ask for, a sync item's data as it is
// stored and served again, and the error answer a refused body gets.
#include "service/HttpJson.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <functional>

namespace {

using vmp::service::Json;
using vmp::service::RequestError;

void answer(const httplib::Request& request, const std::function<void()>& read) {
    httplib::Response response;
    try {
        read();
        vmp::service::sendJson(response, 200, Json{{"ok", true}});
    } catch (const RequestError& error) {
        vmp::service::sendError(request, response, error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    httplib::Request request;
    request.set_header("Accept-Language", input.ConsumeRandomLengthString(40));
    request.params.emplace("base_version", input.ConsumeRandomLengthString(24));
    request.body = input.ConsumeRemainingBytesAsString();
    answer(request, [&] { vmp::service::intParameter(request, "base_version"); });
    Json body;
    answer(request, [&] { body = vmp::service::readObject(request); });
    if (!body.is_object()) return 0;
    // The fields of the sign-in, feedback and sync routes, with their limits.
    answer(request, [&] { vmp::service::stringField(body, "email", 254); });
    answer(request, [&] { vmp::service::stringField(body, "device_name", 480, ""); });
    answer(request, [&] { vmp::service::boolField(body, "remember", false); });
    answer(request, [&] { vmp::service::intField(body, "rating", 0); });
    answer(request, [&] { vmp::service::intField(body, "base_version"); });
    // A stored item's text is parsed again when a device fetches it.
    if (const auto item = body.find("data"); item != body.end() && Json::parse(item->dump()) != *item)
        __builtin_trap();
    return 0;
}
