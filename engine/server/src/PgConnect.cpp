// Connecting to the server: the URL's settings (never its password), the session settings the
// engine relies on, the refusal of a session whose quoted texts are unsafe, a missing database
// created, and the user of the bill events set on each session.
#include <cctype>
#include <string_view>
#include <utility>

#include "PgSession.h"
#include "engine/Schema.h"

namespace engine {

namespace {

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
// A transaction of this program never idles for seconds, so one left idle for 5 s (a desk frozen
// inside it) is ended by the server, locks and all: well inside the 10 s that another writer
// waits for a lock, that writer goes on instead of being refused busy. The frozen desk learns it
// from its next statement (the connection lost).
// No JIT: the lists' plans cost enough to be compiled, and compiling took longer (about 50 ms of
// the unbilled list) than it saved on 100,000 rows.
Conn Connect(const std::string& url, const char* database = nullptr)
{
    std::vector<const char*> keys = {"dbname"}, values = {url.c_str()};
    if (database) keys.push_back("dbname"), values.push_back(database);
    for (auto [key, value] :
         {std::pair{"client_encoding", "UTF8"},
          std::pair{"options", "-c DateStyle=ISO,YMD -c lock_timeout=10s -c client_min_messages=warning"
                               " -c standard_conforming_strings=on -c idle_in_transaction_session_timeout=5s"
                               " -c jit=off"},
          std::pair{"application_name", "mhosp"}, std::pair{"connect_timeout", "10"}})
        keys.push_back(key), values.push_back(value);
    keys.push_back(nullptr), values.push_back(nullptr);
    Conn conn(PQconnectdbParams(keys.data(), values.data(), 1));
    if (!conn) throw EDatabaseError(std::string(kServerUnreachableText) + "\nout of memory");
    return conn;
}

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

std::string Unreachable(const std::string& url, PGconn* conn)
{
    return std::string(kServerUnreachableText) + "\n" + url + ": " + Trimmed(PQerrorMessage(conn));
}

void RequireConformingStrings(PGconn* conn, const std::string& shown)
{
    const char* value = PQparameterStatus(conn, "standard_conforming_strings");
    if (value && std::string_view(value) == "on") return;
    Fail(std::string(kUnsafeServerTextsText) + "\nstandard_conforming_strings is " + (value ? value : "unknown") +
             ": the engine needs it on",
         shown);
}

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
    if (create == CreateSchema::IfNew && !HasSchema(*db))
        InstallSchema(*db);
    else if (HasSchema(*db))
        CheckSchemaVersion(db->SchemaVersion(), older);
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

void PgDatabase::SetSessionUser(const std::string& userCode)
{
    RefuseNul(userCode);
    impl_->sessionUser = userCode;
    impl_->EnsureConnected("set_config('mhosp.user')");
    impl_->ApplySessionUser();
}

void PgDatabase::SetSessionToken(const std::string& token)
{
    RefuseNul(token);
    impl_->sessionToken = token;
    impl_->EnsureConnected("set_config('mhosp.session')");
    impl_->ApplySessionUser();
}

// A parameter, so the token never stands in a statement's text.
void PgDatabase::Impl::ApplySessionUser()
{
    const char* values[] = {sessionUser.c_str(), sessionToken.c_str()};
    Result r(PQexecParams(conn.get(),
                          "SELECT set_config('mhosp.user', $1, false), set_config('mhosp.session', $2, false)", 2,
                          nullptr, values, nullptr, nullptr, 0));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        Fail(Trimmed(PQresultErrorMessage(r.get())), "set_config('mhosp.user')");
}

}  // namespace engine
