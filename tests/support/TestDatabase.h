// The scheme database a test runs against, on the engine the test run chose.
//
// MHOSP_TEST_PG=<folder> (set by ctest for the tests named "pg.*") picks the throw-away
// PostgreSQL cluster that scripts/pg-test-cluster.sh started there (<folder>/url, and
// <folder>/pgpass as libpq's password file); without it the tests run on SQLite files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/OpenConnection.h"

namespace testdb {

engine::EngineKind TestEngine();

// A new scheme database with the schema and nothing else: an SQLite file in `folder`, or a
// database of its own on the test server (a copy of the cluster's mhosp_template), dropped
// with the object.
class TTestDatabase {
public:
    explicit TTestDatabase(const std::string& folder);
    // Instead of the current schema, the one `schema` makes (an earlier version's: EarlierSchema);
    // opened with OlderSchema::Open.
    TTestDatabase(const std::string& folder, const std::vector<std::string>& schema);
    ~TTestDatabase();
    TTestDatabase(const TTestDatabase&) = delete;
    TTestDatabase& operator=(const TTestDatabase&) = delete;

    engine::Connection& Conn() { return *conn_; }
    const std::shared_ptr<engine::Connection>& Shared() const { return conn_; }
    // The file or the URL: what a second connection, or another process, opens.
    const std::string& Target() const { return target_; }
    std::shared_ptr<engine::Connection> OpenAnother() const;

private:
    std::string target_;
    std::string serverDatabase_;  // empty on SQLite
    std::shared_ptr<engine::Connection> conn_;
};

// The statements of the file `name` of tests/data: one a line, "--" lines are comments.
std::vector<std::string> TestDataStatements(const std::string& name);
// The schema of `version` as that version installed it, for the test's engine (tests/data).
std::vector<std::string> EarlierSchema(int version);

// The test cluster's URL of `database` (a PostgreSQL run only).
std::string TestServerUrl(const std::string& database);
// The URL of `db` for the desks' role that --init made for the cluster's template database, and
// a connection through it (a PostgreSQL run only).
std::string DeskUrl(const TTestDatabase& db);
std::shared_ptr<engine::Connection> OpenAsDesk(const TTestDatabase& db);

}  // namespace testdb
