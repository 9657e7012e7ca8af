// The advisory locks of the scopes a writer names: their keys, in the one order every writer takes
// them, and the statements that take them.
#include <algorithm>

#include "PgSession.h"

namespace engine {

namespace {

// A scope as the server's text collation sees it: "org:qx01", "org:QX01" and "org:ＱＸ０１" name one
// institution there (letters without regard to case or width, blanks ignored), so they are one
// scope here. Folding more than the collation would only make two scopes wait for each other.
std::string FoldedScope(const std::string& scope)
{
    std::string folded;
    for (size_t i = 0; i < scope.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(scope[i]);
        // U+3000 and U+FF01..U+FF5E, the full-width blank and ASCII: EF BC 81..EF BD 9E, E3 80 80.
        const auto next = [&](size_t k) { return i + k < scope.size() ? static_cast<unsigned char>(scope[i + k]) : 0; };
        if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) {
            i += 2;
            continue;
        }
        if (c == 0xEF && (next(1) == 0xBC || next(1) == 0xBD) && next(2) >= 0x80 && next(2) <= 0xBF) {
            const unsigned cp = 0xF000u | ((next(1) & 0x3Fu) << 6) | (next(2) & 0x3Fu);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                c = static_cast<unsigned char>(cp - 0xFEE0);
                i += 2;
            }
        }
        if (c == ' ') continue;
        folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return folded;
}

// The advisory key of a scope: FNV-1a of "mhosp:" + the folded scope, the same on every desk.
int64_t ScopeKey(const std::string& scope)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : "mhosp:" + FoldedScope(scope)) hash = (hash ^ c) * 1099511628211ull;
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
