#pragma once

namespace vmp {

// Whether the user asked the desktop for dark windows; false where the
// desktop does not say. Message thread; blocks for a short while at most.
bool systemPrefersDarkTheme();

}  // namespace vmp
