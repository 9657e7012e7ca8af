// The embedded database engine: the scheme's SQL Server statements on an SQLite file.
//
//   auto db = engine::OpenDatabase("/tmp/x.db", engine::CreateSchema::IfNew);
//   RegisterOleFactory(kProgIdDataCtl, engine::DataCtlFactory(db));   // host start-up
//   auto ctl = std::make_shared<engine::TSqliteDataCtl>(db);            // or directly
//   TDataPacket p = ctl->OpenSql(" select ... ");
//
// `Database` is one connection: WAL journal, a busy timeout of 10 s, the T-SQL functions
// and the text collation registered, translations and prepared statements cached.
// Several `TSqliteDataCtl` objects may share one `Database`; they then share its
// transaction. A `Database` is used from one thread at a time.
//
// Every statement handed in as T-SQL passes through `TranslateTSql` (engine/TSql.h) first.
// A statement that cannot run raises EDatabaseError with SQLite's message and the
// statement text. `ExecSqlite`/`QuerySqlite` take SQLite's own dialect with `?`
// parameters and are meant for the engine's own code (schema, demo data, tools).
//
// Values come back with their kinds: columns declared INTEGER as Integer, DATE as
// TDate, money/REAL as Float, text as Text; computed columns by the value they hold
// (Str(...) is padded Text); NULL as Null.
//
// Procedures: `RegisterProcedure(name, fn)` makes a C++ callable answer
// " Name @A='..',@B=1,@Info=:Info OutPut " calls. The database holds a procedure when
// `SysObjects` lists its name; calling one it does not hold, or one nobody registered,
// raises EDatabaseError naming it. The demo procedures are registered on every open.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ComObj.h"
#include "platform/DataPacket.h"
#include "platform/Variant.h"

struct sqlite3;

namespace engine {

enum class CreateSchema { No, IfNew };

// Leads the message of a statement that found the database held by another writer.
inline constexpr const char* kDatabaseBusyText = "数据库正被其他用户使用，请稍后再试。";

struct ProcedureArg {
    std::string Name;      // without '@'
    Variant Value;         // literal value; Null for the output parameter
    bool Output = false;
};

struct ProcedureCall {
    std::string Name;
    std::vector<ProcedureArg> Args;
    // The value of argument `name` (without '@', any letter case); Null when absent.
    Variant Arg(const std::string& name) const;
};

// Parses " Name @A='x',@B=2,@Info=:Info OutPut " (an optional leading exec/execute too).
// EDatabaseError for anything else.
ProcedureCall ParseProcedureCall(const std::string& call);

class Database;
// Returns the value of the call's output parameter.
using StoredProcedure = std::function<Variant(Database&, const ProcedureCall&)>;

class Database {
public:
    // Opens (creating the file when missing) the database at `path`.
    static std::shared_ptr<Database> Open(const std::string& path, CreateSchema create);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // T-SQL statements as the module sends them.
    TDataPacket Query(const std::string& tsql);      // one statement with rows
    void Exec(const std::string& tsql);              // every statement of the text, rows ignored
    std::string Translate(const std::string& tsql);  // the text SQLite runs (cached)

    // SQLite's own dialect with '?' parameters; no translation.
    void ExecSqlite(const std::string& sql, std::span<const Variant> params = {});
    TDataPacket QuerySqlite(const std::string& sql, std::span<const Variant> params = {});

    void Begin();       // BEGIN IMMEDIATE: takes the write lock at once
    void Commit();
    void Rollback();    // nothing to do when no transaction is open
    bool InTransaction() const;

    void RegisterProcedure(const std::string& name, StoredProcedure procedure);
    Variant CallProcedure(const std::string& call);
    bool HoldsProcedure(const std::string& name);   // listed in SysObjects

    // How long a statement waits for another writer before it fails (10 s unless set).
    void SetBusyTimeout(std::chrono::milliseconds timeout);
    // Told `true` when a statement starts to wait for another writer and `false` when it is done.
    void SetBusyNotifier(std::function<void(bool waiting)> notifier);

    int SchemaVersion();
    // Rereads which column names hold text (for the '+' rule); after changes of the schema.
    void ReloadTextColumns();
    const std::string& Path() const { return path_; }
    sqlite3* Handle() const { return db_; }

private:
    struct Impl;
    Database(sqlite3* db, std::string path);
    static int WaitWhileBusy(void* impl, int attempt);
    void Run(const std::string& sql, const std::string& shown, std::span<const Variant> params, TDataPacket* packet);
    sqlite3* db_;
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

std::shared_ptr<Database> OpenDatabase(const std::string& path, CreateSchema create = CreateSchema::IfNew);

// "Quillan.DataCtl" over a Database.
class TSqliteDataCtl : public IDataCtl {
public:
    explicit TSqliteDataCtl(std::shared_ptr<Database> db) : db_(std::move(db)) {}
    TDataPacket OpenSql(const std::string& sql) override { return db_->Query(sql); }
    void CloseSql() override {}
    void execSql(const std::string& sql) override { db_->Exec(sql); }
    void BeginTran() override { db_->Begin(); }
    void CommitTran() override { db_->Commit(); }
    void RollbackTran() override { db_->Rollback(); }
    Variant ExecProc(const std::string& call) override { return db_->CallProcedure(call); }
    Database& Db() { return *db_; }

private:
    std::shared_ptr<Database> db_;
};

// A factory for RegisterOleFactory: a new DataCtl over the shared connection each time.
inline OleFactory DataCtlFactory(std::shared_ptr<Database> db)
{
    return [db] { return std::make_shared<TSqliteDataCtl>(db); };
}

}  // namespace engine
