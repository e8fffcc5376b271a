#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// One answer of the web service.
struct HttpResponse {
    int status = 0;       // 0 when no answer arrived
    juce::var json;       // void when the body was empty or not JSON
    juce::String error;   // why no answer arrived (status 0 only)

    bool succeeded() const { return status >= 200 && status <= 299; }
};

}  // namespace vmp
