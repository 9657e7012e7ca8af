// tsql_rows: the virtual table through which a statement reads the key rows that its
// translation took out of the text (engine/TSql.h), bound as a pointer:
//   select tsql_k.rowid from tsql_rows(:tsql_rows1) tsql_v join T tsql_k on tsql_k.a=+tsql_v.column1
// so that SQLite is given 10,000 keys as data instead of 250 KB of literals to parse, and the
// statement's text stays the same from one key list to the next.
#include "KeyRowsTable.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Database.h"

namespace engine {

namespace {

constexpr const char* kPointerType = "tsql_rows";
constexpr int kArgumentColumn = static_cast<int>(kMaxKeyColumns);  // the hidden column after column1..N
// What the planner assumes of a list it cannot see: enough rows that a scan of another table
// for each of them costs more than looking that table up by its key once per row.
constexpr double kAssumedRows = 1000;

// Columns without a type: no affinity, as the literals of a values list.
std::string Declaration()
{
    std::string text = "create table x(";
    for (size_t k = 1; k <= kMaxKeyColumns; ++k) text += "column" + std::to_string(k) + ",";
    return text + "rows hidden)";
}

struct Cursor : sqlite3_vtab_cursor {
    const KeyRows* Rows = nullptr;
    size_t Row = 0;
};

int Connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** table, char**)
{
    const int rc = sqlite3_declare_vtab(db, Declaration().c_str());
    if (rc == SQLITE_OK) *table = new sqlite3_vtab{};
    return rc;
}

int Disconnect(sqlite3_vtab* table)
{
    delete table;
    return SQLITE_OK;
}

// The rows come only from the argument, which must be given.
int BestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (constraint.iColumn != kArgumentColumn || constraint.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (!constraint.usable) return SQLITE_CONSTRAINT;
        info->aConstraintUsage[i].argvIndex = 1;
        info->aConstraintUsage[i].omit = 1;
        info->estimatedCost = kAssumedRows;
        info->estimatedRows = static_cast<sqlite3_int64>(kAssumedRows);
        return SQLITE_OK;
    }
    return SQLITE_CONSTRAINT;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** cursor)
{
    *cursor = new Cursor{};
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value** argv)
{
    Cursor& cursor = *static_cast<Cursor*>(base);
    cursor.Rows = static_cast<const KeyRows*>(sqlite3_value_pointer(argv[0], kPointerType));
    cursor.Row = 0;
    if (cursor.Rows) return SQLITE_OK;
    sqlite3_free(base->pVtab->zErrMsg);
    base->pVtab->zErrMsg = sqlite3_mprintf("tsql_rows: the statement was given no key rows");
    return SQLITE_ERROR;
}

int Next(sqlite3_vtab_cursor* cursor)
{
    ++static_cast<Cursor*>(cursor)->Row;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base)
{
    const Cursor& cursor = *static_cast<Cursor*>(base);
    return cursor.Row >= cursor.Rows->RowCount();
}

int Column(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    const Cursor& cursor = *static_cast<Cursor*>(base);
    const KeyRows& rows = *cursor.Rows;
    if (static_cast<size_t>(column) >= rows.Columns) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const KeyValue& value = rows.Values[cursor.Row * rows.Columns + static_cast<size_t>(column)];
    switch (value.Kind) {
    case KeyKind::Integer: sqlite3_result_int64(context, value.Integer); break;
    case KeyKind::Real: sqlite3_result_double(context, value.Real); break;
    case KeyKind::Text:
        sqlite3_result_text(context, rows.Texts.data() + value.TextOffset, static_cast<int>(value.TextLength),
                            SQLITE_STATIC);
        break;
    }
    return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid)
{
    *rowid = static_cast<sqlite3_int64>(static_cast<Cursor*>(cursor)->Row) + 1;
    return SQLITE_OK;
}

// Eponymous only (no xCreate): it exists on every connection, and nobody can create another.
sqlite3_module MakeModule()
{
    sqlite3_module module{};
    module.xConnect = Connect;
    module.xBestIndex = BestIndex;
    module.xDisconnect = Disconnect;
    module.xOpen = Open;
    module.xClose = Close;
    module.xFilter = Filter;
    module.xNext = Next;
    module.xEof = Eof;
    module.xColumn = Column;
    module.xRowid = Rowid;
    return module;
}

const sqlite3_module kModule = MakeModule();

}  // namespace

void RegisterKeyRowsTable(sqlite3* db)
{
    if (sqlite3_create_module_v2(db, "tsql_rows", &kModule, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(std::string("Cannot register tsql_rows: ") + sqlite3_errmsg(db));
}

// SQLite reads a real literal with its own conversion of the digits, which cast gives too.
void ReadKeyReals(sqlite3* db, std::vector<KeyRows>& rows)
{
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> cast(nullptr, sqlite3_finalize);
    auto fail = [&] { throw EDatabaseError(std::string("Cannot read a real of a key list: ") + sqlite3_errmsg(db)); };
    for (KeyRows& list : rows)
        for (KeyValue& value : list.Values) {
            if (value.Kind != KeyKind::Real) continue;
            if (!cast) {
                sqlite3_stmt* prepared = nullptr;
                if (sqlite3_prepare_v2(db, "select cast(?1 as real)", -1, &prepared, nullptr) != SQLITE_OK) fail();
                cast.reset(prepared);
            }
            sqlite3_bind_text(cast.get(), 1, list.Texts.data() + value.TextOffset, static_cast<int>(value.TextLength),
                              SQLITE_STATIC);
            if (sqlite3_step(cast.get()) != SQLITE_ROW) fail();
            value.Real = sqlite3_column_double(cast.get(), 0);
            if (value.Negative) value.Real = -value.Real;
            sqlite3_reset(cast.get());
        }
}

void BindKeyRows(sqlite3_stmt* statement, std::span<const KeyRows> rows)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int at = sqlite3_bind_parameter_index(statement, KeyRowsParameter(i).c_str());
        if (at == 0) continue;  // another statement of the text reads them
        if (sqlite3_bind_pointer(statement, at, const_cast<KeyRows*>(&rows[i]), kPointerType, nullptr) != SQLITE_OK)
            throw EDatabaseError(std::string("Cannot bind key rows: ") + sqlite3_errmsg(sqlite3_db_handle(statement)));
    }
}

}  // namespace engine
