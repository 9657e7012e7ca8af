// What the server engine's files share: libpq's handles, the session (PgDatabase::Impl) and the
// pieces that cross files. Private to engine/server.
#pragma once

#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/PgDatabase.h"
#include "engine/TSql.h"

namespace engine {

// A scoped writer's transaction: one snapshot for all its statements, taken by its first
// statement, the server's mhosp_lock_scopes (PgRights.cpp); a row that another writer changed
// since then fails the statement instead of being passed over.
inline constexpr const char* kBeginScoped = "BEGIN ISOLATION LEVEL REPEATABLE READ";

[[noreturn]] inline void Fail(const std::string& databaseMessage, const std::string& statement)
{
    FailStatement(databaseMessage, statement);
}

std::string Trimmed(const char* message);

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// Connecting (PgConnect.cpp).
std::string Unreachable(const std::string& url, PGconn* conn);
// The statements quote their texts for standard_conforming_strings on: with it off a backslash
// before a quote would end a literal, and the rest of the text would run as SQL. A session
// without it (a server that will not take it, or a statement that turned it off) runs nothing.
void RequireConformingStrings(PGconn* conn, const std::string& shown);

// Results, parameters and key arrays (PgResults.cpp).
// Lower-case names of the schema's columns with their spelling (the first table's, and each
// table's), and the names that hold text (for the '+' rule) or dates in every table that has them.
struct SchemaNames {
    std::unordered_map<std::string, std::string> Spelling, TableColumnSpelling;  // "table.column"
    std::unordered_set<std::string> TextColumns, DateColumns;
};
const SchemaNames& Names();
std::string ParameterText(const Variant& v);
// The rows ordered by their values, column after column (texts by their bytes): the server
// then looks the keys up in about its index's order, the pages it reads still in the cache
// (about a sixth faster on 10,000 keys). The arrays are a set to the statement: the order
// changes no result.
std::vector<size_t> LookUpOrder(const KeyRows& rows);
// One key column of `rows`, its rows in `order`, as the text of a PostgreSQL array: {"a","b"} or {1,-2}.
std::string ArrayText(const KeyRows& rows, size_t column, const std::vector<size_t>& order);

struct PgDatabase::Impl {
    Conn conn;
    std::string url;
    TSqlContext context;
    TranslationCache translations;
    bool transactionOpen = false;                          // Begin ran, and neither Commit nor Rollback since
    std::unordered_map<unsigned, std::string> tableNames;  // by the table's oid
    std::function<void(bool)> busyNotifier;
    std::string sessionUser;   // set again on every new session
    std::string sessionToken;  // likewise

    // The session (PgConnect.cpp, PgTransactions.cpp) and its statements (PgDatabase.cpp).
    // Reads what the server sent while the connection lay idle. A server that ended the session
    // (a restart, the idle limit) sent its farewell and closed; libpq notices only on reading, and
    // the next statement would be lost on the dead session instead of going to a new one.
    void NoticeEndedSession();

    // Connects again when the connection was lost outside a transaction.
    void EnsureConnected(const std::string& shown);

    // The user of the bill events (trusted connections) and the login's session token: settings
    // of the session, read by the server's mhosp_user() and mhosp_session().
    void ApplySessionUser();

    // Runs `sql` (`shown` names it in messages); `single`: one statement, through the parameters'
    // call even without parameters. The engine's texts lead the errors it recognises.
    Result Run(const std::string& sql, const std::string& shown, std::span<const Variant> params, bool single);

    // The session went while its transaction ended.
    [[noreturn]] void FailLostAtCommit(const char* lead);
};

}  // namespace engine
