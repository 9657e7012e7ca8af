#pragma once

struct sqlite3;

namespace engine {

// The virtual table tsql_rows (engine/src/KeyRowsTable.cpp), on every engine connection.
void RegisterKeyRowsTable(sqlite3* db);

}  // namespace engine
