// The demo data's stays of the inpatient desk, inside the demo's transaction.
#pragma once

#include "engine/Connection.h"

namespace engine {

void SeedDeskStays(Connection& db);

}  // namespace engine
