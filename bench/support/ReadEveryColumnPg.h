// The benchmarks' floor for reading from the server: a translated statement through raw libpq
// (PQexecParams with its key arrays), each cell read once by its column's type into its column,
// texts in one arena per column (bench::TFloorCells, as ReadEveryColumn.h does for SQLite).
#pragma once

#include <libpq-fe.h>

#include <charconv>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/FloorCells.h"

namespace bench {

// A bare libpq connection to `url`, with the engine's session settings that change results
// or plans (DateStyle, no JIT), so that both run the same plans.
inline PGconn* RawConnection(const std::string& url)
{
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
    PQclear(PQexec(c, "SET DateStyle = ISO, YMD; SET jit = off"));
    return c;
}

// A scoped writer's transaction through raw libpq, as the server engine opens and ends it: one
// snapshot, its first statement the server's lock of each scope's row.
inline std::string ScopeLocks(const std::vector<std::string>& scopes)
{
    std::string array;
    for (const auto& scope : scopes) array += (array.empty() ? "" : ",") + ("\"" + scope + "\"");
    return "SELECT public.mhosp_lock_scopes('{" + array + "}', false)";
}
inline constexpr const char* kBeginScoped = "BEGIN ISOLATION LEVEL REPEATABLE READ";
inline constexpr const char* kCommitScoped = "COMMIT";

// Runs `sql` (PQexec, or PQexecParams with `arrays` as $1, $2, ...) and appends its cells to
// `cells`; the number of rows.
inline size_t RawRun(PGconn* conn, const std::string& sql, TFloorCells& cells,
                     const std::vector<std::string>& arrays = {})
{
    std::vector<const char*> values;
    for (const auto& a : arrays) values.push_back(a.c_str());
    PGresult* r = arrays.empty() ? PQexec(conn, sql.c_str())
                                 : PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        std::string why = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(why);
    }
    const int rows = PQntuples(r), n = PQnfields(r);
    std::vector<Oid> types(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) types[static_cast<size_t>(i)] = PQftype(r, i);
    if (cells.Columns.size() < static_cast<size_t>(n)) cells.Columns.resize(static_cast<size_t>(n));
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i) {
            if (PQgetisnull(r, row, i)) continue;
            TFloorColumn& c = cells.Columns[static_cast<size_t>(i)];
            const char* v = PQgetvalue(r, row, i);
            const int length = PQgetlength(r, row, i);
            switch (types[static_cast<size_t>(i)]) {
            case 20:
            case 21:
            case 23: {
                int64_t x = 0;
                std::from_chars(v, v + length, x);
                c.Integers.push_back(x);
                break;
            }
            case 700:
            case 701:
            case 1700: {
                double x = 0;
                std::from_chars(v, v + length, x);
                c.Floats.push_back(x);
                break;
            }
            default: c.Append(v, static_cast<size_t>(length));
            }
        }
    PQclear(r);
    return static_cast<size_t>(rows);
}

}  // namespace bench
