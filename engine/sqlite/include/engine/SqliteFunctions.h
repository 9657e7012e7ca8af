#pragma once

#include <string>

struct sqlite3;

namespace engine {

// Str, len, getdate, tsql_convert and the collation TSQL (see engine/TSql.h).
void RegisterTSqlFunctions(sqlite3* db);
// mhosp_user(): the text `*user` holds at the time of the call, null when it is empty; the
// user of the bill events that the triggers write. `*user` outlives the connection's use.
void RegisterSessionUser(sqlite3* db, const std::string* user);

// The reason that the next change of a level's amount (1, 2) or of a bill's return (0) takes,
// for the transaction: mhosp_reason(level, text) sets it, the triggers read
// mhosp_pending_reason(level) and mhosp_reason_level(); Clear() at the transaction's end.
struct PendingReason {
    int Level = -1;  // none
    std::string Text;
    void Clear() { Level = -1, Text.clear(); }
};
void RegisterPendingReason(sqlite3* db, PendingReason* pending);

}  // namespace engine
