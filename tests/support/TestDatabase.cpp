/*
 * Gives each test a database of its own, on SQLite or PostgreSQL, with the environment choosing
 * the engine for the whole run. On SQLite it is a file in the test's folder; on the server it is a
 * uniquely named copy of a template, created and dropped through one shared maintenance
 * connection. An object can start with the current schema or with an earlier one supplied as
 * statements. Further connections to the same database can be opened while the object lives, and
 * its destructor removes the server copy.
 */
#include "TestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/SysUtils.h"

namespace testdb {

namespace {

// An empty variable counts as unset. A null result is what selects SQLite, so the server functions
// below may be called only when this returns a folder.
const char* ClusterFolder()
{
    const char* folder = std::getenv("MHOSP_TEST_PG");
    return folder && *folder ? folder : nullptr;
}

// The cluster's URL without a database; libpq's password file pointed at once.
const std::string& ClusterUrl()
{
    // Runs once, on first use, and the result is kept. If it throws, the static stays
    // uninitialised and the next call tries again.
    static const std::string url = [] {
        const std::string folder = ClusterFolder();
        // The final 0 keeps a value already set in the environment.
        setenv("PGPASSFILE", (folder + "/pgpass").c_str(), 0);
        // Passwords over the loopback: no GSSAPI negotiation, whose Kerberos thread state the
        // leak checker trips over at exit once a fee library has opened a connection of its own.
        setenv("PGGSSENCMODE", "disable", 0);
        std::ifstream in(folder + "/url");
        std::string line;
        if (!std::getline(in, line) || line.empty())
            throw Exception("The test server is not running: no URL in " + folder + "/url");
        return line;
    }();
    return url;
}

engine::Connection& Maintenance()
{
    // Databases are created and dropped from the postgres database, because PostgreSQL refuses to
    // drop the one a session is connected to.
    static const std::shared_ptr<engine::Connection> db =
        engine::OpenConnection(TestServerUrl("postgres"), engine::CreateSchema::No);
    return *db;
}

std::string NewDatabaseName()
{
    // The process id keeps test programs running side by side apart, and the counter separates
    // databases within one program: process 4711 makes t_4711_1, then t_4711_2.
    static std::atomic<int> counter{0};
    return "t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

void CreateServerDatabase(const std::string& name, const std::string& from)
{
    // PostgreSQL refuses the copy while another session is connected to the template, so no
    // connection to it may be left open.
    Maintenance().ExecNative("CREATE DATABASE " + name + " TEMPLATE " + from);
}

// The statements run in one transaction of a connection to `target`, closed after.
void RunOnce(const std::string& target, engine::CreateSchema create, const std::vector<std::string>& statements,
             const std::string& before = {})
{
    auto db = engine::OpenConnection(target, create, engine::OlderSchema::Open);
    engine::InOneTransaction(*db, [&] {
        if (!before.empty()) {
            // The table names are fetched in full before the first drop, so the loop does not read
            // a catalogue it is changing.
            const TDataPacket tables = db->QueryNative(before);
            for (size_t r = 0; r < tables.RowCount(); ++r) db->ExecNative("DROP TABLE " + tables.Cell(r, 0).AsString());
        }
        for (const std::string& s : statements) db->ExecNative(s);
    });
}

}  // namespace

engine::EngineKind TestEngine() { return ClusterFolder() ? engine::EngineKind::Postgres : engine::EngineKind::Sqlite; }

std::string TestServerUrl(const std::string& database) { return ClusterUrl() + database; }

TTestDatabase::TTestDatabase(const std::string& folder)
{
    if (TestEngine() == engine::EngineKind::Sqlite) {
        // serverDatabase_ stays empty on this path, which tells the destructor there is nothing to
        // drop.
        target_ = folder + "/scheme.db";
        conn_ = engine::OpenConnection(target_, engine::CreateSchema::IfNew);
        return;
    }
    serverDatabase_ = NewDatabaseName();
    CreateServerDatabase(serverDatabase_, "mhosp_template");
    target_ = TestServerUrl(serverDatabase_);
    conn_ = engine::OpenConnection(target_, engine::CreateSchema::No);
}

TTestDatabase::TTestDatabase(const std::string& folder, const std::vector<std::string>& schema)
{
    if (TestEngine() == engine::EngineKind::Sqlite) {
        // The engine makes the file (its functions are needed for the indexes on them), then the
        // current tables give way to the earlier ones.
        target_ = folder + "/scheme.db";
        // The version reset comes first, so a version set by the given schema still takes effect.
        std::vector<std::string> statements = {"PRAGMA user_version = 0"};
        statements.insert(statements.end(), schema.begin(), schema.end());
        RunOnce(target_, engine::CreateSchema::IfNew, statements,
                "select name from sqlite_master where type = 'table' and name not like 'sqlite%'");
    } else {
        serverDatabase_ = NewDatabaseName();
        // template0 holds no tables of the application, so unlike the file this needs no dropping
        // beforehand.
        CreateServerDatabase(serverDatabase_, "template0");
        target_ = TestServerUrl(serverDatabase_);
        RunOnce(target_, engine::CreateSchema::No, schema);
    }
    conn_ = engine::OpenConnection(target_, engine::CreateSchema::No, engine::OlderSchema::Open);
}

TTestDatabase::~TTestDatabase()
{
    // Our own connection closes before the drop; FORCE ends any other sessions still open on the
    // database, such as those from OpenAnother.
    conn_.reset();
    if (!serverDatabase_.empty()) Maintenance().ExecNative("DROP DATABASE " + serverDatabase_ + " WITH (FORCE)");
}

std::string DeskUrl(const TTestDatabase& db)
{
    std::string url = db.Target();
    // Everything between the scheme and the @ is replaced by the desk role, while host and
    // database stay. This needs a server URL: a SQLite target is a plain path without those marks.
    const size_t start = url.find("://") + 3;
    url.replace(start, url.find('@') - start, "mhosp_template_desk");
    return url;
}

std::shared_ptr<engine::Connection> OpenAsDesk(const TTestDatabase& db)
{
    return engine::OpenConnection(DeskUrl(db), engine::CreateSchema::No);
}

std::shared_ptr<engine::Connection> TTestDatabase::OpenAnother() const
{
    return engine::OpenConnection(target_, engine::CreateSchema::No);
}

}  // namespace testdb
