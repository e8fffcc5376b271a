#pragma once

#include "account/HttpResponse.h"
#include "presets/JsonText.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vmp {

// The product's own deployment of the reference service; "serverUrl" in the
// settings file replaces it.
inline constexpr const char* kDefaultServiceUrl = "https://konto.velmora-pro.de";

inline constexpr int kServiceTimeoutMs = 15000;

// Any thread: "serverUrl" trimmed, or the default, without trailing "/".
juce::String baseUrl(juce::PropertySet& settings);

// HTTPS, or plain HTTP only to this machine.
bool isSafeServiceUrl(const juce::String& url);

// Worker threads only (blocks): one request with a JSON body. Never throws;
// an unsafe address makes no connection.
HttpResponse performRequest(const juce::String& method, const juce::String& url, const juce::var& body,
                            const juce::String& token, int timeoutMs = kServiceTimeoutMs);

// Any thread: the German text for the user (the interface translates it) and
// the service's error code ("offline" without an answer).
juce::String errorMessage(const HttpResponse& response);
juce::String errorCode(const HttpResponse& response);

// Local time as "31.12.2026 23:59".
juce::String formatServiceDate(juce::int64 unixSeconds);

}  // namespace vmp
