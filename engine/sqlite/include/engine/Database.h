// The embedded database engine: the scheme's SQL Server statements on an SQLite file.
//
//   auto db = engine::OpenDatabase("/tmp/x.db", engine::CreateSchema::IfNew);
//   RegisterOleFactory(kProgIdDataCtl, engine::DataCtlFactory(db));   // host start-up
//   auto ctl = std::make_shared<engine::TEngineDataCtl>(db);            // or directly
//   TDataPacket p = ctl->OpenSql(" select ... ");
//
// `Database` is one connection (engine/Connection.h): the settings of `ConnectionSettings()`
// (WAL journal, a page cache and memory map large enough for a scheme's registrations,
// temporary B-trees in memory), a busy timeout of 10 s, the T-SQL functions and the text
// collation registered, translations and prepared statements cached. Several DataCtl objects
// may share one `Database`; they then share its transaction.
// A `Database` is used from one thread at a time.
//
// Every statement handed in as T-SQL passes through `TranslateTSql` (engine/TSql.h) first;
// the key rows that its translation takes out of the text are bound to the statement, which
// reads them through the virtual table tsql_rows.
// A statement that cannot run raises EDatabaseError with SQLite's message and the
// statement text. `ExecSqlite`/`QuerySqlite` take SQLite's own dialect with `?`
// parameters and are meant for the engine's own code (schema, demo data, tools).
//
// Values come back with their kinds: columns declared INTEGER as Integer, DATE as
// TDate, money/REAL as Float, text as Text; computed columns by the value they hold
// (Str(...) is padded Text); NULL as Null.
//
// Procedures: the database holds a procedure when `SysObjects` lists its name; calling one it
// does not hold, or one nobody registered, raises EDatabaseError naming it. The demo
// procedures are registered on every open.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/Connection.h"
#include "engine/TSql.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Database final : public Connection {
public:
    // Opens the scheme database at `path`. With CreateSchema::IfNew a missing file is created
    // (mode 0600) and a file without the scheme's tables gets them; with No both are refused.
    // Refused too, with EDatabaseError naming the file: a file that is no database or fails
    // SQLite's quick_check, a read-only file, and a schema version other than kSchemaVersion
    // (an older one opens with OlderSchema::Open).
    static std::shared_ptr<Database> Open(const std::string& path, CreateSchema create,
                                          OlderSchema older = OlderSchema::Refuse);
    ~Database() override;

    EngineKind Kind() const override { return EngineKind::Sqlite; }

    // T-SQL statements as the module sends them.
    TDataPacket Query(const std::string& tsql) override;
    void Exec(const std::string& tsql) override;
    std::string Translate(const std::string& tsql) override;  // the text SQLite runs (cached)
    Translation TranslateWithRows(const std::string& tsql);   // and the key rows it is given

    // SQLite's own dialect with '?' parameters; no translation.
    void ExecSqlite(const std::string& sql, std::span<const Variant> params = {});
    TDataPacket QuerySqlite(const std::string& sql, std::span<const Variant> params = {});

    void ExecNative(const std::string& sql, std::span<const Variant> params = {}) override { ExecSqlite(sql, params); }
    TDataPacket QueryNative(const std::string& sql, std::span<const Variant> params = {}) override
    {
        return QuerySqlite(sql, params);
    }

    using Connection::Begin;  // scopes: the file has one write lock all the same
    void Begin() override;    // BEGIN IMMEDIATE: takes the write lock at once
    void Commit() override;
    void Rollback() override;  // nothing to do when no transaction is open
    bool InTransaction() const override;

    // How long a statement waits for another writer before it fails (10 s unless set).
    void SetBusyTimeout(std::chrono::milliseconds timeout) override;
    // Told `true` when a statement starts to wait for another writer and `false` when it is done.
    void SetBusyNotifier(std::function<void(bool waiting)> notifier) override;

    int SchemaVersion() override;
    void SetSessionUser(const std::string& userCode) override;
    bool HasTable(const std::string& name) override;
    // Rereads which column names hold text (for the '+' rule); after changes of the schema.
    void ReloadTextColumns();
    const std::string& Path() const { return path_; }
    sqlite3* Handle() const { return db_; }

private:
    struct Impl;
    Database(sqlite3* db, std::string path);
    static int WaitWhileBusy(void* impl, int attempt);
    void CheckOpened(CreateSchema create, OlderSchema older);
    void Run(const std::string& sql, const std::string& shown, std::span<const Variant> params, TDataPacket* packet,
             std::span<const KeyRows> rows = {});
    sqlite3* db_;
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

std::shared_ptr<Database> OpenDatabase(const std::string& path, CreateSchema create = CreateSchema::IfNew,
                                       OlderSchema older = OlderSchema::Refuse);

// A PRAGMA set on every connection, and the value it reads back as.
struct ConnectionSetting {
    const char* Pragma;
    const char* Value;
};
std::span<const ConnectionSetting> ConnectionSettings();

// Binds a translation's key rows to its parameters in `statement`, one of the translated text's
// statements, prepared by the caller; the rows must outlive its steps.
void BindKeyRows(sqlite3_stmt* statement, std::span<const KeyRows> rows);

// The DataCtl over a connection, under the name its first users know.
using TSqliteDataCtl = TEngineDataCtl;

}  // namespace engine
