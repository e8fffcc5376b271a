#pragma once

// The system's headers without their min and max macros, which would break
// std::min and std::max in everything included after them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
