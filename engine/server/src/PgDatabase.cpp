// The scheme's statements on a PostgreSQL server (the contract stands in engine/PgDatabase.h):
// translated, run on the session, read back. Connecting, the scope locks, results and
// transactions have files of their own beside this one (PgSession.h holds what they share).
#include <cctype>
#include <string_view>

#include "PgSession.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

// Run puts the engine's own message in front of the server's for these SQLSTATEs: a lock wait that
// ran out, and the two where the transaction has to begin again.
constexpr const char* kLockNotAvailable = "55P03";
constexpr const char* kSerializationFailure = "40001";
constexpr const char* kDeadlockDetected = "40P01";

// '?' parameters as PostgreSQL's $1, $2, ...
std::string NumberedParameters(const std::string& sql)
{
    // Works on tokens, so only a '?' that the tokenizer reports as a parameter is numbered: "a = ?
    // and b = ?" becomes "a = $1 and b = $2".
    TokenList t = Tokenize(sql);
    int n = 0;
    for (auto& k : t.Tokens)
        if (k.Kind == TokenKind::Parameter && k.Text == "?") k.Text = t.Keep("$" + std::to_string(++n));
    return Join(t.Tokens);
}

// CallServerProcedure puts such names unquoted into a statement, so anything but letters, digits
// and underscores is refused, the empty name too.
bool IsPlainName(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Moves the arrays out, so `statement` can be bound only once; its Text is untouched and may be
// passed in the same call.
std::vector<Variant> ArrayParameters(PgStatement& statement)
{
    std::vector<Variant> params;
    params.reserve(statement.Arrays.size());
    for (std::string& a : statement.Arrays) params.emplace_back(std::move(a));
    return params;
}

}  // namespace

std::string Trimmed(const char* message)
{
    std::string s = message ? message : "";
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// With `single` the statement goes through PQexecParams, which accepts one command only. Without
// it, and without parameters, PQexec also takes several commands separated by semicolons. `shown`
// is the text that errors quote, for a translated statement the T-SQL.
Result PgDatabase::Impl::Run(const std::string& sql, const std::string& shown, std::span<const Variant> params,
                             bool single)
{
    RefuseNul(sql);  // libpq takes C strings: a NUL would cut the statement short
    for (const auto& p : params)
        if (p.Kind() == TVarKind::Text) RefuseNul(p.AsString());
    EnsureConnected(shown);
    // Asked after connecting and before each statement, since a SET can change the setting in
    // mid-session.
    RequireConformingStrings(conn.get(), shown);
    Result r;
    if (params.empty() && !single) {
        r.reset(PQexec(conn.get(), sql.c_str()));
    } else {
        std::vector<std::string> texts;
        std::vector<const char*> values;
        // `values` points into these strings. Without the reserve a growing vector would move them
        // and leave the pointers of short texts dangling.
        texts.reserve(params.size());
        for (const auto& p : params) {
            // NULL travels as a null pointer; its empty string only fills the place. An empty text
            // keeps a valid pointer and stays different from NULL.
            texts.push_back(p.IsNull() ? std::string() : ParameterText(p));
            values.push_back(p.IsNull() ? nullptr : texts.back().c_str());
        }
        // No parameter types are given, so the server infers them; the last 0 asks for results as
        // text, which AppendCell parses.
        r.reset(PQexecParams(conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                             nullptr, 0));
    }
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    // Looked at before the SQLSTATE: once the connection is gone, the loss is what the caller must
    // hear of, whatever the result says.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        Fail(std::string(kConnectionLostText) + "\n" + Trimmed(PQerrorMessage(conn.get())), shown);
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = r ? PQresultErrorField(r.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string message = Trimmed(primary ? primary : PQerrorMessage(conn.get()));
    const std::string_view code = state ? state : "";
    if (code == kLockNotAvailable) message = std::string(kDatabaseBusyText) + "\n" + message;
    if (code == kSerializationFailure || code == kDeadlockDetected)
        message = std::string(kConcurrentChangeText) + "\n" + message;
    Fail(message, shown);
}

PgDatabase::PgDatabase(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defaulted here and not in the header, where Impl is incomplete and unique_ptr could not delete
// it.
PgDatabase::~PgDatabase() = default;

// Text only: where key lists became $1, $2, ... it cannot run without the arrays of
// TranslateBound.
std::string PgDatabase::Translate(const std::string& tsql) { return TranslateBound(tsql).Text; }

PgStatement PgDatabase::TranslateBound(const std::string& tsql)
{
    RefuseNul(tsql);
    Translation t = impl_->translations.Translate(tsql, impl_->context);
    PgStatement statement{std::move(t.Text), {}};
    for (const KeyRows& rows : t.Rows) {
        // One order for all columns of a list, so that the same position in each array belongs to
        // the same row. A list of two columns followed by one of a single column fills $1, $2 and
        // then $3.
        const std::vector<size_t> order = LookUpOrder(rows);
        for (size_t k = 0; k < rows.Columns; ++k) statement.Arrays.push_back(ArrayText(rows, k, order));
    }
    return statement;
}

TDataPacket PgDatabase::Query(const std::string& tsql)
{
    PgStatement statement = TranslateBound(tsql);
    Result r = impl_->Run(statement.Text, tsql, ArrayParameters(statement), true);
    return ReadPacket(r.get(), tsql);
}

void PgDatabase::Exec(const std::string& tsql)
{
    // A statement with key lists has parameters and so must be a single command; without them Exec
    // may run several.
    PgStatement statement = TranslateBound(tsql);
    impl_->Run(statement.Text, tsql, ArrayParameters(statement), false);
}

TDataPacket PgDatabase::Explain(const std::string& tsql)
{
    PgStatement statement = TranslateBound(tsql);
    // Same text and same arrays as Query, so the plan is of the same statement; without ANALYZE
    // the server plans it but does not execute it.
    Result r = impl_->Run("EXPLAIN (VERBOSE, COSTS OFF) " + statement.Text, tsql, ArrayParameters(statement), true);
    return ReadPacket(r.get(), tsql);
}

void PgDatabase::ExecNative(const std::string& sql, std::span<const Variant> params)
{
    // Without parameters the SQL goes out unchanged, so a '?' in it stays as it is.
    impl_->Run(params.empty() ? sql : NumberedParameters(sql), sql, params, false);
}

TDataPacket PgDatabase::QueryNative(const std::string& sql, std::span<const Variant> params)
{
    Result r = impl_->Run(params.empty() ? sql : NumberedParameters(sql), sql, params, true);
    return ReadPacket(r.get(), sql);
}

bool PgDatabase::HasTable(const std::string& name)
{
    Variant args[] = {name};
    // to_regclass gives null for an unknown name instead of an error. The bool arrives as 't' or
    // 'f', which AppendCell stores as 1 or 0.
    return QueryNative("select to_regclass(?) is not null", args).Cell(0, 0).AsInteger() != 0;
}

int PgDatabase::SchemaVersion()
{
    // Asked first, because selecting from a missing table would fail. Version 0 means no table or
    // no row in it: max() over no rows still returns one row, holding null.
    if (!HasTable("mhosp_schema")) return 0;
    TDataPacket p = QueryNative("select max(version) from mhosp_schema");
    return p.Cell(0, 0).IsNull() ? 0 : static_cast<int>(p.Cell(0, 0).AsInteger());
}

Variant PgDatabase::CallServerProcedure(const ProcedureCall& call, const std::string& text)
{
    if (!IsPlainName(call.Name)) Fail("Could not find stored procedure '" + call.Name + "'.", text);
    std::string sql = "select " + call.Name + "(";
    std::vector<Variant> values;
    for (const auto& a : call.Args) {
        // Output parameters are not passed: the function's value takes their place.
        if (a.Output) continue;
        if (!IsPlainName(a.Name)) Fail("Incorrect procedure call: unreadable parameter @" + a.Name, text);
        // The comma depends on the values gathered, not on the position, since outputs are
        // skipped. Inputs a and b give "select p(a => ?, b => ?)", which QueryNative numbers.
        sql += (values.empty() ? "" : ", ") + a.Name + " => ?";
        values.push_back(a.Value);
    }
    sql += ")";
    try {
        return QueryNative(sql, values).Cell(0, 0);
    } catch (const EDatabaseError& e) {
        // Cuts off the generated select after the last "\nSQL: ", so that the new error quotes the
        // caller's `text` instead. Without that marker rfind gives npos and the whole message
        // stays.
        Fail(e.Message().substr(0, e.Message().rfind("\nSQL: ")), text);
    }
}

}  // namespace engine
