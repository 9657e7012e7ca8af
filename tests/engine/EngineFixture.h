// A fresh scheme database per test, with a small fixture of institutions, members,
// registrations in every state, bills, archive rows and rights.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "StatementForms.h"
#include "TestDatabase.h"
#include "engine/SqliteDataCtl.h"

namespace enginetest {

std::string TodayText();               // yyyy-mm-dd, local time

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
// A one-value query.
Variant Scalar(engine::Connection& db, const std::string& sql);

}  // namespace enginetest
