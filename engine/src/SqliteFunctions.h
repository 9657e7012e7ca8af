#pragma once

struct sqlite3;

namespace engine {

// Str, len, getdate, tsql_convert and the collation TSQL (see engine/TSql.h).
void RegisterTSqlFunctions(sqlite3* db);

}  // namespace engine
