// The earlier schema versions and their fixtures, kept in tests/data as they were.
#include <fstream>

#include "TestDatabase.h"
#include "platform/SysUtils.h"

namespace testdb {

std::vector<std::string> TestDataStatements(const std::string& name)
{
    const std::string path = std::string(MHOSP_TEST_DATA) + "/" + name;
    std::ifstream in(path);
    if (!in) throw Exception("No test data " + path);
    std::vector<std::string> statements;
    // Each line becomes one statement to be executed by itself, so a statement can't span lines.
    // Only a "--" at the very start of a line marks a comment.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && !line.starts_with("--")) statements.push_back(line);
    return statements;
}

std::vector<std::string> EarlierSchema(int version)
{
    const char* engine = TestEngine() == engine::EngineKind::Postgres ? "postgres" : "sqlite";
    // For example, version 3 on SQLite reads schema-v3.sqlite.sql.
    return TestDataStatements("schema-v" + std::to_string(version) + "." + engine + ".sql");
}

}  // namespace testdb
