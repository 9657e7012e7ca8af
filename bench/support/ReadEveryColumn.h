// The benchmarks' floor for reading: a translated statement through SQLite's C API, with its key
// rows bound as the engine binds them, each cell read once by its type into its column (texts as
// stored, without SQLite's NUL-ended copy, one arena per column): what any program that keeps
// the rows must do at least.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Database.h"
#include "support/FloorCells.h"

namespace bench {

// Appends the cells of `statement`'s rows to `cells`; the number of rows.
inline size_t ReadEveryColumn(sqlite3* db, const engine::Translation& statement, TFloorCells& cells)
{
    const std::string& sql = statement.Text;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    engine::BindKeyRows(st, statement.Rows);
    const int n = sqlite3_column_count(st);
    if (cells.Columns.size() < static_cast<size_t>(n)) cells.Columns.resize(static_cast<size_t>(n));
    size_t rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            TFloorColumn& c = cells.Columns[static_cast<size_t>(i)];
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: c.Integers.push_back(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: c.Floats.push_back(sqlite3_column_double(st, i)); break;
            case SQLITE_NULL: break;
            default:
                c.Append(static_cast<const char*>(sqlite3_column_blob(st, i)),
                         static_cast<size_t>(sqlite3_column_bytes(st, i)));
            }
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    return rows;
}

}  // namespace bench
