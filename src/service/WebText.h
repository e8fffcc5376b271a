#pragma once

#include <string_view>

namespace vmp::service {

// The website's texts: each German text is its own key; English pages show
// its English row, or the German text when a row is missing.
std::string_view webText(std::string_view german, bool english);

}  // namespace vmp::service
