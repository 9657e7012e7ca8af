// The advisory locks of the scopes a writer names: their keys, in the one order every writer takes
// them, and the statements that take them.
#include <algorithm>

#include "PgSession.h"

namespace engine {

namespace {

// The advisory key of a scope: FNV-1a of "mhosp:" + scope, the same on every desk.
int64_t ScopeKey(const std::string& scope)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : "mhosp:" + scope) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<int64_t>(hash);
}

}  // namespace

std::vector<int64_t> ScopeKeys(const std::vector<std::string>& scopes)
{
    std::vector<int64_t> keys;
    for (const auto& scope : scopes) keys.push_back(ScopeKey(scope));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

std::string TryScopeLocks(const std::vector<int64_t>& keys)
{
    std::string sql = "SELECT pg_try_advisory_lock_shared(" + std::to_string(kDatabaseKey) + ")";
    for (int64_t key : keys) sql += ", pg_try_advisory_lock(" + std::to_string(key) + ")";
    return sql;
}

std::string WaitForScopeLocks(const std::vector<int64_t>& keys)
{
    std::string sql = "SELECT pg_advisory_lock_shared(" + std::to_string(kDatabaseKey) + ")";
    for (int64_t key : keys) sql += "; SELECT pg_advisory_lock(" + std::to_string(key) + ")";
    return sql;
}

bool AllTaken(PGresult* r)
{
    for (int i = 0; i < PQnfields(r); ++i)
        if (std::string_view(PQgetvalue(r, 0, i)) != "t") return false;
    return true;
}

}  // namespace engine
