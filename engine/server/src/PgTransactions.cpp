// Transactions: the database's lock or the scopes' locks taken before BEGIN, COMMIT and ROLLBACK
// with the locks released after them, and a session lost on the way: noticed, reported, and
// connected again outside a transaction.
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
    holdsScopes = false;   // the lost session's locks went with it
    PQreset(conn.get());
    if (PQstatus(conn.get()) != CONNECTION_OK) Fail(Unreachable(url, conn.get()), shown);
    ApplySessionUser();
}

void PgDatabase::Impl::ReleaseScopes()
{
    if (!std::exchange(holdsScopes, false) || PQstatus(conn.get()) != CONNECTION_OK) return;
    Result(PQexec(conn.get(), kReleaseScopes));
}

std::string PgDatabase::Impl::Ending(const char* end) const
{
    return holdsScopes ? std::string(end) + "; " + kReleaseScopes : end;
}

void PgDatabase::Impl::FailLostAtCommit(const char* lead)
{
    holdsScopes = false;
    Fail(std::string(lead) + "\n" + Trimmed(PQerrorMessage(conn.get())), "COMMIT");
}

void PgDatabase::Begin()
{
    if (impl_->transactionOpen) Fail("a transaction is open already", "BEGIN");
    try {
        Result r = impl_->Run(kBeginWriting, "BEGIN", {}, false);
        if (std::string_view(PQgetvalue(r.get(), 0, 0)) != "t") WaitForWriter(kWaitForWriter);
    } catch (...) {
        if (PQstatus(impl_->conn.get()) == CONNECTION_OK) Result(PQexec(impl_->conn.get(), "ROLLBACK"));
        throw;
    }
    impl_->transactionOpen = true;
}

// The locks are session locks taken before BEGIN: a transaction's snapshot is taken by its first
// statement, and one taken while waiting would miss what the writer waited for had committed.
void PgDatabase::Begin(const std::vector<std::string>& scopes)
{
    if (scopes.empty()) return Begin();
    if (impl_->transactionOpen) Fail("a transaction is open already", "BEGIN");
    const std::vector<int64_t> keys = ScopeKeys(scopes);
    impl_->EnsureConnected("BEGIN");
    try {
        impl_->holdsScopes = true;
        Result r = impl_->Run(TryScopeLocks(keys), "BEGIN", {}, false);
        if (!AllTaken(r.get())) {
            impl_->Run(kReleaseScopes, "BEGIN", {}, false);   // waited for again in order
            WaitForWriter(WaitForScopeLocks(keys));
        }
        impl_->Run(kBeginScoped, "BEGIN", {}, false);
    } catch (...) {
        impl_->ReleaseScopes();
        throw;
    }
    impl_->transactionOpen = true;
}

void PgDatabase::Commit()
{
    impl_->transactionOpen = false;
    PGconn* conn = impl_->conn.get();
    if (impl_->holdsScopes && PQtransactionStatus(conn) == PQTRANS_INERROR) {
        Rollback();
        Fail("the transaction had failed and was rolled back", "COMMIT");
    }
    // A session the server ended before COMMIT was sent (the idle limit) was rolled back for sure.
    impl_->NoticeEndedSession();
    if (PQstatus(conn) != CONNECTION_OK) impl_->FailLostAtCommit(kConnectionLostText);
    Result r(PQexec(conn, impl_->Ending("COMMIT").c_str()));
    if (PQstatus(conn) != CONNECTION_OK) impl_->FailLostAtCommit(kCommitLostText);
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const std::string message = Trimmed(PQresultErrorMessage(r.get()));
        impl_->ReleaseScopes();
        Fail(message, "COMMIT");
    }
    if (std::exchange(impl_->holdsScopes, false)) return;
    // An aborted transaction answers COMMIT with ROLLBACK and no error.
    if (std::string(PQcmdStatus(r.get())) == "ROLLBACK") Fail("the transaction had failed and was rolled back", "COMMIT");
}

void PgDatabase::Rollback()
{
    impl_->transactionOpen = false;
    // A lost session the server has rolled back, locks and all.
    if (PQstatus(impl_->conn.get()) != CONNECTION_OK || PQtransactionStatus(impl_->conn.get()) == PQTRANS_IDLE)
        return impl_->ReleaseScopes();
    try {
        impl_->Run(impl_->Ending("ROLLBACK"), "ROLLBACK", {}, false);
        impl_->holdsScopes = false;
    } catch (...) {
        impl_->ReleaseScopes();
        throw;
    }
}

void PgDatabase::WaitForWriter(const std::string& waitStatements)
{
    struct Waiting {
        const std::function<void(bool)>& Notify;
        explicit Waiting(const std::function<void(bool)>& n) : Notify(n) { if (Notify) Notify(true); }
        ~Waiting() { if (Notify) Notify(false); }
    } waiting(impl_->busyNotifier);
    impl_->Run(waitStatements, "BEGIN", {}, false);
}

bool PgDatabase::InTransaction() const { return impl_->transactionOpen; }

void PgDatabase::SetBusyNotifier(std::function<void(bool waiting)> notifier) { impl_->busyNotifier = std::move(notifier); }

void PgDatabase::SetBusyTimeout(std::chrono::milliseconds timeout)
{
    ExecNative("SET lock_timeout = " + std::to_string(timeout.count()));
}

}  // namespace engine
