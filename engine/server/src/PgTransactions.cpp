// Transactions: the database's lock or the scopes' locks taken by their first statement, COMMIT
// and ROLLBACK, and a session lost on the way: noticed, reported, and connected again outside a
// transaction.
#include <string_view>
#include <utility>

#include "PgSession.h"

namespace engine {

void PgDatabase::Impl::NoticeEndedSession()
{
    for (int reads = 0; reads < 2 && PQstatus(conn.get()) == CONNECTION_OK; ++reads)
        if (!PQconsumeInput(conn.get())) break;
}

void PgDatabase::Impl::EnsureConnected(const std::string& shown)
{
    NoticeEndedSession();
    if (PQstatus(conn.get()) == CONNECTION_OK) return;
    if (transactionOpen) Fail(kConnectionLostText, shown);
    PQreset(conn.get());
    if (PQstatus(conn.get()) != CONNECTION_OK) Fail(Unreachable(url, conn.get()), shown);
    ApplySessionUser();
}

namespace {

constexpr const char* kLockNotAvailable = "55P03";
constexpr const char* kSerializationFailure = "40001";
constexpr const char* kUndefinedFunction = "42883";
constexpr const char* kBeginWriting = "SELECT public.mhosp_lock_database($1::boolean)";
constexpr const char* kLockScopes = "SELECT public.mhosp_lock_scopes($1::text[], $2::boolean)";

// The scopes as the text of a PostgreSQL array.
std::string ScopeArray(const std::vector<std::string>& scopes)
{
    std::string text = "{";
    for (const std::string& scope : scopes) {
        if (text.size() > 1) text += ',';
        text += '"';
        for (char c : scope) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

}  // namespace

void PgDatabase::Impl::FailLostAtCommit(const char* lead)
{
    Fail(std::string(lead) + "\n" + Trimmed(PQerrorMessage(conn.get())), "COMMIT");
}

// An unscoped writer: installation, upgrades and demo data, through the owner's connection. A
// database older than the scopes' table has no other writer to wait for.
void PgDatabase::Begin()
{
    if (impl_->transactionOpen) Fail("a transaction is open already", "BEGIN");
    impl_->EnsureConnected("BEGIN");
    LockWhenBusy(kBeginWriting, {});
    impl_->transactionOpen = true;
}

void PgDatabase::Begin(const std::vector<std::string>& scopes)
{
    if (scopes.empty()) return Begin();
    if (impl_->transactionOpen) Fail("a transaction is open already", "BEGIN");
    impl_->EnsureConnected("BEGIN");
    LockWhenBusy(kLockScopes, scopes);
    impl_->transactionOpen = true;
}

// Begins with `begin` and runs `lock` with $1 the scopes' array and $2 whether to wait: first
// without waiting; when another writer holds a lock, waits for it, tells the busy notifier, and
// begins again on a fresh snapshot once the other has committed.
void PgDatabase::LockWhenBusy(const char* lock, const std::vector<std::string>& scopes)
{
    PGconn* conn = impl_->conn.get();
    const std::string array = ScopeArray(scopes);
    const auto& notify = impl_->busyNotifier;
    const bool scoped = !scopes.empty();
    bool waiting = false;
    for (;;) {
        const char* values[] = {array.c_str(), waiting ? "t" : "f"};
        Result r(PQexec(conn, scoped ? kBeginScoped : "BEGIN"));
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK)
            r.reset(
                PQexecParams(conn, lock, scoped ? 2 : 1, nullptr, scoped ? values : values + 1, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) == PGRES_TUPLES_OK) break;
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        const std::string code = state ? state : "";
        const std::string message = Trimmed(PQresultErrorMessage(r.get()));
        if (PQstatus(conn) == CONNECTION_OK) Result(PQexec(conn, "ROLLBACK"));
        if (code == kUndefinedFunction) {  // a database older than the scopes: nothing to lock
            impl_->Run(scoped ? kBeginScoped : "BEGIN", "BEGIN", {}, false);
            break;
        }
        if (code == kSerializationFailure || (code == kLockNotAvailable && !waiting)) {
            if (!waiting && notify) notify(true);
            waiting = true;
            continue;
        }
        if (waiting && notify) notify(false);
        if (PQstatus(conn) != CONNECTION_OK) Fail(std::string(kConnectionLostText) + "\n" + message, "BEGIN");
        Fail(code == kLockNotAvailable ? std::string(kDatabaseBusyText) + "\n" + message : message, "BEGIN");
    }
    if (waiting && notify) notify(false);
}

void PgDatabase::Commit()
{
    impl_->transactionOpen = false;
    PGconn* conn = impl_->conn.get();
    if (PQtransactionStatus(conn) == PQTRANS_INERROR) {
        Rollback();
        Fail("the transaction had failed and was rolled back", "COMMIT");
    }
    // A session the server ended before COMMIT was sent (the idle limit) was rolled back for sure.
    impl_->NoticeEndedSession();
    if (PQstatus(conn) != CONNECTION_OK) impl_->FailLostAtCommit(kConnectionLostText);
    Result r(PQexec(conn, "COMMIT"));
    if (PQstatus(conn) != CONNECTION_OK) impl_->FailLostAtCommit(kCommitLostText);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Fail(Trimmed(PQresultErrorMessage(r.get())), "COMMIT");
    // An aborted transaction answers COMMIT with ROLLBACK and no error.
    if (std::string(PQcmdStatus(r.get())) == "ROLLBACK")
        Fail("the transaction had failed and was rolled back", "COMMIT");
}

void PgDatabase::Rollback()
{
    impl_->transactionOpen = false;
    // A lost session the server has rolled back, locks and all.
    if (PQstatus(impl_->conn.get()) != CONNECTION_OK || PQtransactionStatus(impl_->conn.get()) == PQTRANS_IDLE) return;
    impl_->Run("ROLLBACK", "ROLLBACK", {}, false);
}

bool PgDatabase::InTransaction() const { return impl_->transactionOpen; }

void PgDatabase::SetBusyNotifier(std::function<void(bool waiting)> notifier)
{
    impl_->busyNotifier = std::move(notifier);
}

void PgDatabase::SetBusyTimeout(std::chrono::milliseconds timeout)
{
    ExecNative("SET lock_timeout = " + std::to_string(timeout.count()));
}

}  // namespace engine
