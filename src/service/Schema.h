#pragma once

#include "service/SqlConnection.h"

namespace vmp::service {

// Creates the store's tables when they are missing (inside a transaction).
void createSchema(SqlConnection& db);

}  // namespace vmp::service
