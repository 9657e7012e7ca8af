#pragma once

#include <string>

struct sqlite3;

namespace engine {

// Str, len, getdate, tsql_convert and the collation TSQL (see engine/TSql.h).
void RegisterTSqlFunctions(sqlite3* db);
// mhosp_user(): the text `*user` holds at the time of the call, null when it is empty; the
// user of the bill events that the triggers write. `*user` outlives the connection's use.
void RegisterSessionUser(sqlite3* db, const std::string* user);

}  // namespace engine
