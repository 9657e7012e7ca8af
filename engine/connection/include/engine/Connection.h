// One connection to the scheme database, whichever engine holds it: an SQLite file
// (engine/Database.h) or a PostgreSQL server (engine/PgDatabase.h).
//
//   auto db = engine::OpenConnection("/tmp/x.db");                          // a file
//   auto db = engine::OpenConnection("postgresql://clerk@host/scheme");     // a server
//   RegisterOleFactory(kProgIdDataCtl, engine::DataCtlFactory(db));
//
// OpenConnection is engine/OpenConnection.h's, the one part that knows both engines.
//
// The module's statements go in as T-SQL (Query, Exec) and pass through the engine's dialect
// of the T-SQL layer (engine/TSql.h). The engine's own code (schema, demo data, the host's user
// table, tools) uses ExecNative/QueryNative: SQL that both engines accept, with '?' parameters.
// Failures raise EDatabaseError with the database's message and the statement text.
//
// Procedures: " Name @A='..',@B=1,@Info=:Info OutPut " calls run when SysObjects lists the
// name; a C++ callable registered under the name answers first, else the server's function
// of that name (PostgreSQL only).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ComObj.h"
#include "platform/DataPacket.h"
#include "platform/Variant.h"

namespace engine {

enum class CreateSchema { No, IfNew };
// Whether a database of an earlier schema version opens (to be upgraded, or backed up first);
// a newer one is refused either way.
enum class OlderSchema { Refuse, Open };

// Leads the message of a statement that found the database held by another writer.
inline constexpr const char* kDatabaseBusyText = "数据库正被其他用户使用，请稍后再试。";
// Leads the message of a statement that met a row another writer changed since its transaction began.
inline constexpr const char* kConcurrentChangeText = "数据已被其他用户同时修改，本次操作未完成，请重试。";
// Lead the messages of a server that cannot be reached, and of a connection lost on the way.
inline constexpr const char* kServerUnreachableText = "无法连接数据库服务器，请检查网络或联系管理员。";
inline constexpr const char* kConnectionLostText = "与数据库服务器的连接已断开，本次操作未完成，请重试。";
inline constexpr const char* kCommitLostText = "提交时与数据库服务器的连接断开，请刷新后查看本次操作是否已保存。";
// Leads the refusal of a server session whose quoted texts are not safe (standard_conforming_strings off).
inline constexpr const char* kUnsafeServerTextsText = "数据库服务器的文本设置不安全，已拒绝执行。";
// The clerk's message for any other statement the database refused.
inline constexpr const char* kStatementFailedText = "数据库未能完成此操作。";
// A URL that holds the password is refused before it is used.
inline constexpr const char* kPasswordInUrlText = "数据库地址中不能含有密码，请把密码放在密码文件中。";

// The error of a statement the database refused: its summary for the clerk (the engine's own
// text that leads the database's message, else kStatementFailedText), the database's text and
// the statement as its details.
[[noreturn]] void FailStatement(const std::string& databaseMessage, const std::string& statement);
enum class EngineKind { Sqlite, Postgres };

struct ProcedureArg {
    std::string Name;  // without '@'
    Variant Value;     // literal value; Null for the output parameter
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

class Connection;
// Returns the value of the call's output parameter.
using StoredProcedure = std::function<Variant(Connection&, const ProcedureCall&)>;

class Connection {
public:
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual EngineKind Kind() const = 0;

    // T-SQL statements as the module sends them.
    virtual TDataPacket Query(const std::string& tsql) = 0;      // one statement with rows
    virtual void Exec(const std::string& tsql) = 0;              // every statement of the text, rows ignored
    virtual std::string Translate(const std::string& tsql) = 0;  // the text the engine runs

    // SQL common to both engines with '?' parameters; no translation.
    virtual void ExecNative(const std::string& sql, std::span<const Variant> params = {}) = 0;
    virtual TDataPacket QueryNative(const std::string& sql, std::span<const Variant> params = {}) = 0;

    // Begin waits until no other writer holds the database, and holds it alone.
    virtual void Begin() = 0;
    // A writer of what `scopes` names only: it waits for writers of the same scopes and for
    // unscoped ones, not for the others (no scopes: as Begin()). SQLite serialises every writer
    // of the file anyway.
    virtual void Begin(const std::vector<std::string>& /*scopes*/) { Begin(); }
    virtual void Commit() = 0;
    virtual void Rollback() = 0;  // nothing to do when no transaction is open
    virtual bool InTransaction() const = 0;
    // How long a statement waits for another writer before it fails (10 s unless set).
    virtual void SetBusyTimeout(std::chrono::milliseconds timeout) = 0;
    // Told `true` when a statement starts to wait for another writer and `false` when it is done.
    virtual void SetBusyNotifier(std::function<void(bool waiting)> notifier) = 0;

    virtual int SchemaVersion() = 0;
    virtual bool HasTable(const std::string& name) = 0;  // any letter case

    // The user whom the bill events written on this connection name (the host sets it at login;
    // empty: none). Kept over a reconnect.
    virtual void SetSessionUser(const std::string& userCode) = 0;
    // On a server, the session a login opened (LoggedInUser::SessionToken): the server checks
    // every statement of this connection against its user's rights. Kept over a reconnect. A
    // file has no sessions.
    virtual void SetSessionToken(const std::string& /*token*/) {}

    void RegisterProcedure(const std::string& name, StoredProcedure procedure);
    Variant CallProcedure(const std::string& call);
    bool HoldsProcedure(const std::string& name);  // listed in SysObjects

protected:
    Connection() = default;
    // A call that no C++ procedure answers.
    virtual Variant CallServerProcedure(const ProcedureCall& call, const std::string& text);

private:
    std::unordered_map<std::string, StoredProcedure> procedures_;  // by lower-case name
};

// EDatabaseError when `statement` holds a NUL character, which would cut it short.
void RefuseNul(const std::string& statement);

// True for "postgresql://..." and "postgres://..." (a server), false for a file path.
bool IsServerUrl(const std::string& target);

// Runs `body` in one transaction of `db` that writes what `scopes` names (none: everything, as
// Begin()): committed when it returns, rolled back when it throws.
template <class F> void InOneTransaction(Connection& db, const std::vector<std::string>& scopes, F&& body)
{
    db.Begin(scopes);
    try {
        body();
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

template <class F> void InOneTransaction(Connection& db, F&& body) { InOneTransaction(db, {}, std::forward<F>(body)); }

// "Quillan.DataCtl" over a connection. Several may share one connection, and its transaction.
class TEngineDataCtl : public IDataCtl {
public:
    explicit TEngineDataCtl(std::shared_ptr<Connection> db) : db_(std::move(db)) {}
    TDataPacket OpenSql(const std::string& sql) override { return db_->Query(sql); }
    void CloseSql() override {}
    void execSql(const std::string& sql) override { db_->Exec(sql); }
    void BeginTran() override { db_->Begin(); }
    void BeginTranFor(const std::vector<std::string>& scopes) override { db_->Begin(scopes); }
    void CommitTran() override { db_->Commit(); }
    void RollbackTran() override { db_->Rollback(); }
    Variant ExecProc(const std::string& call) override { return db_->CallProcedure(call); }
    Connection& Conn() { return *db_; }

private:
    std::shared_ptr<Connection> db_;
};

// A factory for RegisterOleFactory: a new DataCtl over the shared connection each time.
inline OleFactory DataCtlFactory(std::shared_ptr<Connection> db)
{
    return [db] { return std::make_shared<TEngineDataCtl>(db); };
}

}  // namespace engine
