// The server engine: the scheme's SQL Server statements on a PostgreSQL server through libpq.
//
//   auto db = engine::OpenPgDatabase("postgresql://clerk@dbhost:5432/scheme");
//   RegisterOleFactory(kProgIdDataCtl, engine::DataCtlFactory(db));
//
// One `PgDatabase` is one libpq connection (a host holds one), used from one thread at a time.
// The URL carries no password: libpq takes it from its password file (~/.pgpass or PGPASSFILE)
// or from PGPASSWORD; a URL with a password is refused. The connection runs with DateStyle ISO
// and UTF-8.
//
// T-SQL goes through the PostgreSQL rule set of engine/TSql.h; the functions it calls (str, len,
// getdate, tsql_convert), the collation tsql of the text columns and the comparisons of dates
// with texts are server objects that InstallSchema creates with the tables. Result columns keep
// the letter case the statement (or the schema) gives them, as SQL Server returns them.
//
// Writers of one scope are serialized, writers of different scopes are not. Begin(scopes) opens a
// REPEATABLE READ transaction whose first statement locks a row of each scope in the server's
// table mhosp_scope (mhosp_lock_scopes: in one order, so two writers never deadlock; only scopes
// the session may write, so no desk can hold another institution's writers up by hand). Each
// writer marks its rows: one that had to wait gets serialization_failure once the other
// commits, and begins again on a fresh snapshot. So two clerks numbering bills of one
// institution's series never read the same greatest number, every statement of a change sees
// one snapshot, and a row that a writer of another scope changed meanwhile fails the statement
// with kConcurrentChangeText (rolled back by the caller) instead of being skipped. The locks go
// with the transaction. Begin() locks the whole table (the owner's connections only): it waits
// for every writer and every writer waits for it. A writer waits up to 10 s for a lock (then
// kDatabaseBusyText, nothing held); the busy notifier is told meanwhile.
// A transaction idle for 5 s is ended by the server, locks and all, so those waiting go on.
//
// A server that is down or refuses raises EDatabaseError with kServerUnreachableText first; a
// connection lost later fails the running statement with kConnectionLostText (the server rolls
// an open transaction back, and the connection stays failed until Rollback), and the next
// statement outside a transaction connects again.
//
// Procedures: the database's server functions of the procedures' names, called with the
// call's arguments by name (the output parameter is the function's value).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Connection.h"

struct pg_result;

namespace engine {

// A translated statement and its parameters: the arrays of its key lists, one per key column
// ($1, $2, ... in order).
struct PgStatement {
    std::string Text;
    std::vector<std::string> Arrays;
};

class PgDatabase final : public Connection {
public:
    // Connects; with CreateSchema::IfNew a database without the schema gets it, and a database
    // the server lacks is created first.
    // A schema version other than kSchemaVersion is refused (an older one opens with OlderSchema::Open).
    static std::shared_ptr<PgDatabase> Open(const std::string& url, CreateSchema create,
                                            OlderSchema older = OlderSchema::Refuse);
    ~PgDatabase() override;

    EngineKind Kind() const override { return EngineKind::Postgres; }

    TDataPacket Query(const std::string& tsql) override;
    void Exec(const std::string& tsql) override;
    std::string Translate(const std::string& tsql) override;
    PgStatement TranslateBound(const std::string& tsql);
    // The server's plan of the statement as Query or Exec runs it (EXPLAIN VERBOSE), line by line.
    TDataPacket Explain(const std::string& tsql);

    void ExecNative(const std::string& sql, std::span<const Variant> params = {}) override;
    TDataPacket QueryNative(const std::string& sql, std::span<const Variant> params = {}) override;

    void Begin() override;
    void Begin(const std::vector<std::string>& scopes) override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    void SetBusyTimeout(std::chrono::milliseconds timeout) override;
    void SetBusyNotifier(std::function<void(bool waiting)> notifier) override;

    int SchemaVersion() override;
    bool HasTable(const std::string& name) override;
    void SetSessionUser(const std::string& userCode) override;
    void SetSessionToken(const std::string& token) override;

    // The server's URL without a password, for messages.
    const std::string& Url() const;
    // The server's verifier of `password` for `role` (SCRAM), so that no statement carries the password.
    std::string EncryptedPassword(const std::string& password, const std::string& role);

protected:
    Variant CallServerProcedure(const ProcedureCall& call, const std::string& text) override;

private:
    struct Impl;
    explicit PgDatabase(std::unique_ptr<Impl> impl);
    // Begins, and locks the scopes (none: the database), waiting when busy.
    void LockWhenBusy(const char* lock, const std::vector<std::string>& scopes);
    TDataPacket ReadPacket(pg_result* r, const std::string& statement);
    void RestoreSpelling(pg_result* r, std::vector<TFieldDef>& fields, const std::string& statement);
    std::string TableName(unsigned table);  // lower case; empty for none
    std::unique_ptr<Impl> impl_;
};

std::shared_ptr<PgDatabase> OpenPgDatabase(const std::string& url, CreateSchema create = CreateSchema::IfNew,
                                           OlderSchema older = OlderSchema::Refuse);

}  // namespace engine
