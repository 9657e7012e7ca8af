// A fresh scheme database per test, with a small fixture of institutions, members,
// registrations in every state, bills, archive rows and rights.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "StatementForms.h"
#include "TestDatabase.h"
#include "engine/Database.h"

namespace enginetest {

std::string TodayText();  // yyyy-mm-dd, local time

// A temporary directory removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Inserts the fixture rows (see EngineFixture.cpp) into a database with the schema.
void InsertFixture(engine::Connection& db);

// The value of `field` in row `row`; fails the test when the field is missing.
Variant Cell(const TDataPacket& p, size_t row, const std::string& field);
std::string Text(const TDataPacket& p, size_t row, const std::string& field);
// Runs `body` in a child process; returns its pid. The child exits 0 when body returns, 1 with
// the message on standard error when it throws.
template <class F> pid_t Child(F body)
{
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 0;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            rc = 1;
        }
        std::fflush(nullptr);
        _exit(rc);
    }
    return pid;
}

// The child's exit status, 128 + the signal for one killed.
int ExitCode(pid_t pid);

// A one-value query.
Variant Scalar(engine::Connection& db, const std::string& sql);

}  // namespace enginetest
