#pragma once

#include <string>

namespace vmp::service {

// The German and English message of every error code the service answers with.
struct ErrorText {
    const char* german;
    const char* english;
};

// An unknown code falls back to the text of "internal_error".
const ErrorText& errorText(const std::string& code);

}  // namespace vmp::service
