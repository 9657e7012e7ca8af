#include "TestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

#include "platform/SysUtils.h"

namespace testdb {

namespace {

const char* ClusterFolder()
{
    const char* folder = std::getenv("MHOSP_TEST_PG");
    return folder && *folder ? folder : nullptr;
}

// The cluster's URL without a database; libpq's password file pointed at once.
const std::string& ClusterUrl()
{
    static const std::string url = [] {
        const std::string folder = ClusterFolder();
        setenv("PGPASSFILE", (folder + "/pgpass").c_str(), 0);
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
    static const std::shared_ptr<engine::Connection> db = engine::OpenConnection(TestServerUrl("postgres"), engine::CreateSchema::No);
    return *db;
}

std::string NewDatabaseName()
{
    static std::atomic<int> counter{0};
    return "t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

engine::EngineKind TestEngine() { return ClusterFolder() ? engine::EngineKind::Postgres : engine::EngineKind::Sqlite; }

std::string TestServerUrl(const std::string& database) { return ClusterUrl() + database; }

TTestDatabase::TTestDatabase(const std::string& folder)
{
    if (TestEngine() == engine::EngineKind::Sqlite) {
        target_ = folder + "/scheme.db";
        conn_ = engine::OpenConnection(target_, engine::CreateSchema::IfNew);
        return;
    }
    serverDatabase_ = NewDatabaseName();
    Maintenance().ExecNative("CREATE DATABASE " + serverDatabase_ + " TEMPLATE mhosp_template");
    target_ = TestServerUrl(serverDatabase_);
    conn_ = engine::OpenConnection(target_, engine::CreateSchema::No);
}

TTestDatabase::~TTestDatabase()
{
    conn_.reset();
    if (!serverDatabase_.empty()) Maintenance().ExecNative("DROP DATABASE " + serverDatabase_ + " WITH (FORCE)");
}

std::shared_ptr<engine::Connection> TTestDatabase::OpenAnother() const
{
    return engine::OpenConnection(target_, engine::CreateSchema::No);
}

}  // namespace testdb
