#pragma once

#include <vector>

#include "engine/TSql.h"

struct sqlite3;

namespace engine {

// The virtual table tsql_rows (engine/sqlite/src/KeyRowsTable.cpp), on every engine connection.
void RegisterKeyRowsTable(sqlite3* db);

// The reals of a translation's key rows, as `db` reads their literals.
void ReadKeyReals(sqlite3* db, std::vector<KeyRows>& rows);

}  // namespace engine
