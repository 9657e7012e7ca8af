// The scheme's statements on a PostgreSQL server (the contract stands in engine/PgDatabase.h).
#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <cctype>
#include <functional>
#include <string_view>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/DateText.h"
#include "engine/PgDatabase.h"
#include "engine/Schema.h"
#include "engine/TSql.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

// The advisory lock of the whole database (its key "mhosp" in ASCII). An unscoped writer holds it
// alone for its transaction; a scoped writer holds it shared, beside a lock of each of its scopes.
// Taken at once when free, else waited for.
constexpr int64_t kDatabaseKey = 469853663088;
constexpr const char* kBeginWriting = "BEGIN; SELECT pg_try_advisory_xact_lock(469853663088)";
constexpr const char* kWaitForWriter = "SELECT pg_advisory_xact_lock(469853663088)";
// A scoped writer's transaction: one snapshot for all its statements, taken after its locks, and a
// row that another writer changed since then fails the statement instead of being passed over.
constexpr const char* kBeginScoped = "BEGIN ISOLATION LEVEL REPEATABLE READ";
constexpr const char* kReleaseScopes = "SELECT pg_advisory_unlock_all()";
constexpr const char* kLockNotAvailable = "55P03";
constexpr const char* kSerializationFailure = "40001";
constexpr const char* kDeadlockDetected = "40P01";

// The advisory key of a scope: FNV-1a of "mhosp:" + scope, the same on every desk.
int64_t ScopeKey(const std::string& scope)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : "mhosp:" + scope) hash = (hash ^ c) * 1099511628211ull;
    return static_cast<int64_t>(hash);
}

// The keys of the scopes in the one order every writer takes them, so none waits for a key
// while it holds one that its holder waits for.
std::vector<int64_t> ScopeKeys(const std::vector<std::string>& scopes)
{
    std::vector<int64_t> keys;
    for (const auto& scope : scopes) keys.push_back(ScopeKey(scope));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// One statement that tries every lock without waiting (one column each), or statements that
// wait for them one after the other, in order.
std::string TryScopeLocks(const std::vector<int64_t>& keys)
{
    std::string sql = "SELECT pg_try_advisory_lock_shared(" + std::to_string(kDatabaseKey) + ")";
    for (int64_t key : keys) sql += ", pg_try_advisory_lock(" + std::to_string(key) + ")";
    return sql;
}

std::string WaitForScopeLocks(const std::vector<int64_t>& keys)
{
    std::string sql = "SELECT pg_advisory_lock_shared(" + std::to_string(kDatabaseKey) + ")";
    for (int64_t key : keys) sql += "; SELECT pg_advisory_lock(" + std::to_string(key) + ")";
    return sql;
}

bool AllTaken(PGresult* r)
{
    for (int i = 0; i < PQnfields(r); ++i)
        if (std::string_view(PQgetvalue(r, 0, i)) != "t") return false;
    return true;
}

[[noreturn]] void Fail(const std::string& databaseMessage, const std::string& statement)
{
    FailStatement(databaseMessage, statement);
}

std::string Trimmed(const char* message)
{
    std::string s = message ? message : "";
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// The URL's settings by keyword; EDatabaseError for a URL libpq cannot read.
std::unordered_map<std::string, std::string> UrlSettings(const std::string& url)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        std::string why = error ? Trimmed(error) : "out of memory";
        PQfreemem(error);
        throw EDatabaseError("The database URL cannot be read: " + why);
    }
    std::unordered_map<std::string, std::string> settings;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (o->val && *o->val) settings[o->keyword] = o->val;
    PQconninfoFree(options);
    return settings;
}

// Connects with the session settings the engine relies on; `database` overrides the URL's. The
// server's notices ("already exists, skipping") are not sent: libpq would print them on every start.
// The connection's own settings outrank those of the database and the role.
// A transaction left idle for a minute (a desk frozen inside it) is ended by the server, so its
// locks hold nobody up for longer; the desk learns it from its next statement (the connection lost).
// No JIT: the lists' plans cost enough to be compiled, and compiling took longer (about 50 ms of
// the unbilled list) than it saved on 100,000 rows.
Conn Connect(const std::string& url, const char* database = nullptr)
{
    std::vector<const char*> keys = {"dbname"}, values = {url.c_str()};
    if (database) keys.push_back("dbname"), values.push_back(database);
    for (auto [key, value] : {std::pair{"client_encoding", "UTF8"},
                              std::pair{"options", "-c DateStyle=ISO,YMD -c lock_timeout=10s -c client_min_messages=warning"
                                                   " -c standard_conforming_strings=on -c idle_in_transaction_session_timeout=60s"
                                                   " -c jit=off"},
                              std::pair{"application_name", "mhosp"}, std::pair{"connect_timeout", "10"}})
        keys.push_back(key), values.push_back(value);
    keys.push_back(nullptr), values.push_back(nullptr);
    Conn conn(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!conn) throw EDatabaseError(std::string(kServerUnreachableText) + "\nout of memory");
    return conn;
}

std::string Unreachable(const std::string& url, PGconn* conn)
{
    return std::string(kServerUnreachableText) + "\n" + url + ": " + Trimmed(PQerrorMessage(conn));
}

// The statements quote their texts for standard_conforming_strings on: with it off a backslash
// before a quote would end a literal, and the rest of the text would run as SQL. A session
// without it (a server that will not take it, or a statement that turned it off) runs nothing.
void RequireConformingStrings(PGconn* conn, const std::string& shown)
{
    const char* value = PQparameterStatus(conn, "standard_conforming_strings");
    if (value && std::string_view(value) == "on") return;
    Fail(std::string(kUnsafeServerTextsText) + "\nstandard_conforming_strings is " +
             (value ? value : "unknown") + ": the engine needs it on",
         shown);
}

TVarKind KindOf(Oid type)
{
    switch (type) {
    case 16:     // bool
    case 20:     // int8
    case 21:     // int2
    case 23:     // int4
    case 26: return TVarKind::Integer;   // oid
    case 700:    // float4
    case 701:    // float8
    case 790:    // money
    case 1700: return TVarKind::Float;   // numeric
    case 1082: return TVarKind::Date;
    default: return TVarKind::Text;
    }
}

void AppendCell(TDataPacket& packet, const char* p, int n, TVarKind kind)
{
    switch (kind) {
    case TVarKind::Integer: {
        if (*p == 't' || *p == 'f') return packet.AppendInteger(*p == 't');
        int64_t v = 0;
        std::from_chars(p, p + n, v);
        return packet.AppendInteger(v);
    }
    case TVarKind::Float: {
        double v = 0;
        std::from_chars(p, p + n, v);
        return packet.AppendFloat(v);
    }
    case TVarKind::Date: {
        TDate d;
        if (ParseIsoDate(p, static_cast<size_t>(n), d)) return packet.AppendDate(d);
        return packet.AppendText(std::string_view(p, static_cast<size_t>(n)));
    }
    default: return packet.AppendText(std::string_view(p, static_cast<size_t>(n)));
    }
}

// Lower-case names of the schema's columns with their spelling (the first table's, and each
// table's), and the names that hold text (for the '+' rule) or dates in every table that has them.
struct SchemaNames {
    std::unordered_map<std::string, std::string> Spelling, TableColumnSpelling;   // "table.column"
    std::unordered_set<std::string> TextColumns, DateColumns;
};

const SchemaNames& Names()
{
    static const SchemaNames names = [] {
        SchemaNames n;
        std::unordered_map<std::string, int> kinds;   // bits: 1 text, 2 date, 4 other
        for (const auto& t : SchemeTables())
            for (const auto& c : t.Columns) {
                std::string lower = LowerCase(c.Name);
                n.Spelling.emplace(lower, c.Name);
                n.TableColumnSpelling.emplace(LowerCase(t.Name) + "." + lower, c.Name);
                kinds[lower] |= c.Kind == ColumnKind::Text ? 1 : c.Kind == ColumnKind::Date ? 2 : 4;
            }
        for (const auto& [name, k] : kinds)
            if (k == 1) n.TextColumns.insert(name);
            else if (k == 2) n.DateColumns.insert(name);
        return n;
    }();
    return names;
}

bool HasUpperCase(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// How the statement spells its words: an alias after `as` first, then a spelling with capitals.
std::unordered_map<std::string, std::string> StatementSpellings(const std::string& statement)
{
    std::unordered_map<std::string, std::string> spelled;
    std::unordered_set<std::string> aliases;
    const TokenList tokens = Tokenize(statement);
    const auto& t = tokens.Tokens;
    std::string_view previous;
    for (const auto& k : t) {
        if (k.Kind != TokenKind::Word) continue;
        std::string lower = LowerCase(std::string(k.Text));
        const bool alias = LowerCase(std::string(previous)) == "as";
        previous = k.Text;
        if (aliases.count(lower)) continue;
        auto [it, added] = spelled.emplace(lower, k.Text);
        if (alias) aliases.insert(lower), it->second = k.Text;
        else if (!added && !HasUpperCase(it->second)) it->second = k.Text;
    }
    return spelled;
}

}  // namespace

namespace {

std::string ParameterText(const Variant& v)
{
    switch (v.Kind()) {
    case TVarKind::Float: {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.15g", v.AsFloat());
        return buf;
    }
    case TVarKind::Date: return IsoDateText(v.AsDate());
    default: return v.AsString();
    }
}

// '?' parameters as PostgreSQL's $1, $2, ...
std::string NumberedParameters(const std::string& sql)
{
    TokenList t = Tokenize(sql);
    int n = 0;
    for (auto& k : t.Tokens)
        if (k.Kind == TokenKind::Parameter && k.Text == "?") k.Text = t.Keep("$" + std::to_string(++n));
    return Join(t.Tokens);
}

// The rows ordered by their values, column after column (texts by their bytes): the server
// then looks the keys up in about its index's order, the pages it reads still in the cache
// (about a sixth faster on 10,000 keys). The arrays are a set to the statement: the order
// changes no result.
std::vector<size_t> LookUpOrder(const KeyRows& rows)
{
    auto text = [&](const KeyValue& v) { return std::string_view(rows.Texts.data() + v.TextOffset, v.TextLength); };
    auto less = [&](size_t a, size_t b) {
        for (size_t c = 0; c < rows.Columns; ++c) {
            const KeyValue& x = rows.Values[a * rows.Columns + c];
            const KeyValue& y = rows.Values[b * rows.Columns + c];
            if (x.Kind != y.Kind) return x.Kind < y.Kind;
            if (x.Kind == KeyKind::Integer && x.Integer != y.Integer) return x.Integer < y.Integer;
            if (x.Negative != y.Negative) return x.Negative < y.Negative;
            if (const int order = text(x).compare(text(y)); order != 0) return order < 0;
        }
        return false;
    };
    std::vector<size_t> order(rows.RowCount());
    for (size_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(), less);
    return order;
}

// One key column of `rows`, its rows in `order`, as the text of a PostgreSQL array: {"a","b"} or {1,-2}.
std::string ArrayText(const KeyRows& rows, size_t column, const std::vector<size_t>& order)
{
    std::string text = "{";
    for (size_t row : order) {
        const KeyValue& v = rows.Values[row * rows.Columns + column];
        if (text.size() > 1) text += ',';
        const std::string_view digits(rows.Texts.data() + v.TextOffset, v.TextLength);
        if (v.Kind == KeyKind::Integer) {
            text += std::to_string(v.Integer);
        } else if (v.Kind == KeyKind::Real) {
            if (v.Negative) text += '-';
            text += digits;
        } else {
            text += '"';
            for (char c : digits) {
                if (c == '"' || c == '\\') text += '\\';
                text += c;
            }
            text += '"';
        }
    }
    return text + "}";
}

bool IsPlainName(const std::string& name)
{
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

}  // namespace

struct PgDatabase::Impl {
    Conn conn;
    std::string url;
    TSqlContext context;
    TranslationCache translations;
    bool transactionOpen = false;   // Begin ran, and neither Commit nor Rollback since
    bool holdsScopes = false;       // session locks of a scoped writer, released after its transaction
    std::unordered_map<unsigned, std::string> tableNames;   // by the table's oid
    std::function<void(bool)> busyNotifier;
    std::string sessionUser;   // set again on every new session

    // Reads what the server sent while the connection lay idle. A server that ended the session
    // (a restart, the idle limit) sent its farewell and closed; libpq notices only on reading, and
    // the next statement would be lost on the dead session instead of going to a new one.
    void NoticeEndedSession()
    {
        for (int reads = 0; reads < 2 && PQstatus(conn.get()) == CONNECTION_OK; ++reads)
            if (!PQconsumeInput(conn.get())) break;
    }

    // Connects again when the connection was lost outside a transaction.
    void EnsureConnected(const std::string& shown)
    {
        NoticeEndedSession();
        if (PQstatus(conn.get()) == CONNECTION_OK) return;
        if (transactionOpen) Fail(kConnectionLostText, shown);
        holdsScopes = false;   // the lost session's locks went with it
        PQreset(conn.get());
        if (PQstatus(conn.get()) != CONNECTION_OK) Fail(Unreachable(url, conn.get()), shown);
        ApplySessionUser();
    }

    // The user of the bill events: a setting of the session, read by the triggers' mhosp_user().
    void ApplySessionUser()
    {
        const char* values[] = {sessionUser.c_str()};
        Result r(PQexecParams(conn.get(), "SELECT set_config('mhosp.user', $1, false)", 1, nullptr, values, nullptr,
                              nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            Fail(Trimmed(PQresultErrorMessage(r.get())), "set_config('mhosp.user')");
    }

    Result Run(const std::string& sql, const std::string& shown, std::span<const Variant> params, bool single)
    {
        RefuseNul(sql);   // libpq takes C strings: a NUL would cut the statement short
        for (const auto& p : params)
            if (p.Kind() == TVarKind::Text) RefuseNul(p.AsString());
        EnsureConnected(shown);
        RequireConformingStrings(conn.get(), shown);
        Result r;
        if (params.empty() && !single) {
            r.reset(PQexec(conn.get(), sql.c_str()));
        } else {
            std::vector<std::string> texts;
            std::vector<const char*> values;
            texts.reserve(params.size());
            for (const auto& p : params) {
                texts.push_back(p.IsNull() ? std::string() : ParameterText(p));
                values.push_back(p.IsNull() ? nullptr : texts.back().c_str());
            }
            r.reset(PQexecParams(conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0));
        }
        ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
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

    // Releases a scoped writer's locks; a connection already lost has released them.
    void ReleaseScopes()
    {
        if (!std::exchange(holdsScopes, false) || PQstatus(conn.get()) != CONNECTION_OK) return;
        Result(PQexec(conn.get(), kReleaseScopes));
    }

    // COMMIT or ROLLBACK, and then (never before) a scoped writer's locks released in the same round trip.
    std::string Ending(const char* end) const { return holdsScopes ? std::string(end) + "; " + kReleaseScopes : end; }

    // The session went while its transaction ended, and its locks with it.
    [[noreturn]] void FailLostAtCommit(const char* lead)
    {
        holdsScopes = false;
        Fail(std::string(lead) + "\n" + Trimmed(PQerrorMessage(conn.get())), "COMMIT");
    }
};

// PostgreSQL folds the names of result columns to lower case; SQL Server returns them as the
// statement spells them, and a table's column (select *) as the table does.
void PgDatabase::RestoreSpelling(PGresult* r, std::vector<TFieldDef>& fields, const std::string& statement)
{
    std::unordered_map<std::string, std::string> spelled;
    bool read = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        TFieldDef& f = fields[i];
        if (f.Name.empty() || LowerCase(f.Name) != f.Name) continue;   // quoted in the statement
        if (!read) spelled = StatementSpellings(statement), read = true;
        if (auto it = spelled.find(f.Name); it != spelled.end()) {
            f.Name = it->second;
            continue;
        }
        const std::string table = TableName(PQftable(r, static_cast<int>(i)));
        const auto& names = Names();
        if (auto c = names.TableColumnSpelling.find(table + "." + f.Name); c != names.TableColumnSpelling.end())
            f.Name = c->second;
        else if (auto s = names.Spelling.find(f.Name); s != names.Spelling.end())
            f.Name = s->second;
    }
}

std::string PgDatabase::TableName(unsigned table)
{
    if (table == InvalidOid) return {};
    auto it = impl_->tableNames.find(table);
    if (it != impl_->tableNames.end()) return it->second;
    const std::string oid = std::to_string(table);
    const char* values[] = {oid.c_str()};
    Result r(PQexecParams(impl_->conn.get(), "select relname from pg_class where oid = $1::oid", 1, nullptr, values,
                          nullptr, nullptr, 0));
    std::string name = PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 ? PQgetvalue(r.get(), 0, 0) : "";
    return impl_->tableNames[table] = name;
}

TDataPacket PgDatabase::ReadPacket(PGresult* r, const std::string& statement)
{
    TDataPacket packet;
    const int n = PQnfields(r), rows = PQntuples(r);
    packet.Fields.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        packet.Fields[static_cast<size_t>(i)].Name = PQfname(r, i);
        packet.Fields[static_cast<size_t>(i)].Kind = KindOf(PQftype(r, i));
    }
    RestoreSpelling(r, packet.Fields, statement);
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i) {
            if (PQgetisnull(r, row, i)) packet.AppendNull();
            else AppendCell(packet, PQgetvalue(r, row, i), PQgetlength(r, row, i), packet.Fields[static_cast<size_t>(i)].Kind);
        }
    return packet;
}


PgDatabase::PgDatabase(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PgDatabase::~PgDatabase() = default;

namespace {

// Creates the database that `url` names, through the server's maintenance database.
void CreateServerDatabase(const std::string& url, const std::string& database)
{
    Conn admin = Connect(url, "postgres");
    if (PQstatus(admin.get()) != CONNECTION_OK) throw EDatabaseError(Unreachable(url, admin.get()));
    char* quoted = PQescapeIdentifier(admin.get(), database.c_str(), database.size());
    if (!quoted) throw EDatabaseError(Trimmed(PQerrorMessage(admin.get())));
    const std::string sql = std::string("CREATE DATABASE ") + quoted + " ENCODING 'UTF8' TEMPLATE template0";
    PQfreemem(quoted);
    Result r(PQexec(admin.get(), sql.c_str()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail(Trimmed(PQresultErrorMessage(r.get())), sql);
}

}  // namespace

std::shared_ptr<PgDatabase> PgDatabase::Open(const std::string& url, CreateSchema create, OlderSchema older)
{
    const auto settings = UrlSettings(url);
    if (settings.count("password"))
        throw EDatabaseError(kPasswordInUrlText, "The database URL must not hold the password: put it in libpq's "
                                                 "password file (~/.pgpass or PGPASSFILE) or in PGPASSWORD");
    auto impl = std::make_unique<Impl>();
    impl->url = url;
    impl->context.TextColumns = Names().TextColumns;
    impl->context.DateColumns = Names().DateColumns;
    impl->context.Target = Dialect::Postgres;
    impl->context.BindKeyRows = true;
    impl->conn = Connect(url);
    if (PQstatus(impl->conn.get()) != CONNECTION_OK) {
        const std::string why = Trimmed(PQerrorMessage(impl->conn.get()));
        const auto database = settings.find("dbname");
        const bool missing = why.find("does not exist") != std::string::npos && database != settings.end();
        if (create != CreateSchema::IfNew || !missing) throw EDatabaseError(Unreachable(url, impl->conn.get()));
        CreateServerDatabase(url, database->second);
        impl->conn = Connect(url);
        if (PQstatus(impl->conn.get()) != CONNECTION_OK) throw EDatabaseError(Unreachable(url, impl->conn.get()));
    }
    std::shared_ptr<PgDatabase> db(new PgDatabase(std::move(impl)));
    if (create == CreateSchema::IfNew && !HasSchema(*db)) InstallSchema(*db);
    else if (HasSchema(*db)) CheckSchemaVersion(db->SchemaVersion(), older);
    return db;
}

std::shared_ptr<PgDatabase> OpenPgDatabase(const std::string& url, CreateSchema create, OlderSchema older)
{
    return PgDatabase::Open(url, create, older);
}

const std::string& PgDatabase::Url() const { return impl_->url; }

std::string PgDatabase::EncryptedPassword(const std::string& password, const std::string& role)
{
    char* verifier = PQencryptPasswordConn(impl_->conn.get(), password.c_str(), role.c_str(), "scram-sha-256");
    if (!verifier) Fail(Trimmed(PQerrorMessage(impl_->conn.get())), "(the password's verifier)");
    std::string out = verifier;
    PQfreemem(verifier);
    return out;
}

std::string PgDatabase::Translate(const std::string& tsql) { return TranslateBound(tsql).Text; }

PgStatement PgDatabase::TranslateBound(const std::string& tsql)
{
    RefuseNul(tsql);
    Translation t = impl_->translations.Translate(tsql, impl_->context);
    PgStatement statement{std::move(t.Text), {}};
    for (const KeyRows& rows : t.Rows) {
        const std::vector<size_t> order = LookUpOrder(rows);
        for (size_t k = 0; k < rows.Columns; ++k) statement.Arrays.push_back(ArrayText(rows, k, order));
    }
    return statement;
}

namespace {

std::vector<Variant> ArrayParameters(PgStatement& statement)
{
    std::vector<Variant> params;
    params.reserve(statement.Arrays.size());
    for (std::string& a : statement.Arrays) params.emplace_back(std::move(a));
    return params;
}

}  // namespace

TDataPacket PgDatabase::Query(const std::string& tsql)
{
    PgStatement statement = TranslateBound(tsql);
    Result r = impl_->Run(statement.Text, tsql, ArrayParameters(statement), true);
    return ReadPacket(r.get(), tsql);
}

void PgDatabase::Exec(const std::string& tsql)
{
    PgStatement statement = TranslateBound(tsql);
    impl_->Run(statement.Text, tsql, ArrayParameters(statement), false);
}

TDataPacket PgDatabase::Explain(const std::string& tsql)
{
    PgStatement statement = TranslateBound(tsql);
    Result r = impl_->Run("EXPLAIN (VERBOSE, COSTS OFF) " + statement.Text, tsql, ArrayParameters(statement), true);
    return ReadPacket(r.get(), tsql);
}

void PgDatabase::ExecNative(const std::string& sql, std::span<const Variant> params)
{
    impl_->Run(params.empty() ? sql : NumberedParameters(sql), sql, params, false);
}

TDataPacket PgDatabase::QueryNative(const std::string& sql, std::span<const Variant> params)
{
    Result r = impl_->Run(params.empty() ? sql : NumberedParameters(sql), sql, params, true);
    return ReadPacket(r.get(), sql);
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

bool PgDatabase::HasTable(const std::string& name)
{
    Variant args[] = {name};
    return QueryNative("select to_regclass(?) is not null", args).Cell(0, 0).AsInteger() != 0;
}

void PgDatabase::SetSessionUser(const std::string& userCode)
{
    RefuseNul(userCode);
    impl_->sessionUser = userCode;
    impl_->EnsureConnected("set_config('mhosp.user')");
    impl_->ApplySessionUser();
}

int PgDatabase::SchemaVersion()
{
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
        if (a.Output) continue;
        if (!IsPlainName(a.Name)) Fail("Incorrect procedure call: unreadable parameter @" + a.Name, text);
        sql += (values.empty() ? "" : ", ") + a.Name + " => ?";
        values.push_back(a.Value);
    }
    sql += ")";
    try {
        return QueryNative(sql, values).Cell(0, 0);
    } catch (const EDatabaseError& e) {
        Fail(e.Message().substr(0, e.Message().rfind("\nSQL: ")), text);
    }
}

}  // namespace engine
