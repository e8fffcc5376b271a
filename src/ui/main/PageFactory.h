#pragma once

#include <memory>

#include "ui/OnlineServices.h"
#include "ui/Page.h"

namespace vmp::ui {

// The page shown at an index of the page table.
std::unique_ptr<Page> createPage(int index, AppState& state, OnlineServices online);

}  // namespace vmp::ui
