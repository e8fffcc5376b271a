#pragma once

#include <string>

namespace vmp::service {

// Blanks around it removed and ASCII letters in lower case, so one mailbox
// has one account however it is typed.
std::string normalisedEmail(const std::string& text);
// One "@" with something before it and a dotted domain after it, no blanks.
bool plausibleEmail(const std::string& email);
std::string trimmed(const std::string& text);

}  // namespace vmp::service
