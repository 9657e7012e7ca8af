// What the exchange tests share: a scheme database with the schema in a folder of its own,
// files written there, rows and report files read back as text.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "TestDatabase.h"
#include "engine/Connection.h"
#include "exchange/ImportReport.h"

namespace xt {

class TExchangeTest : public ::testing::Test {
protected:
    TExchangeTest()
    {
        char pattern[] = "/tmp/exchange-test-XXXXXX";
        dir_ = mkdtemp(pattern);
        db_ = std::make_unique<testdb::TTestDatabase>(dir_.string());
        data_ = std::make_unique<engine::TEngineDataCtl>(db_->Shared());
    }
    ~TExchangeTest() override
    {
        data_.reset();
        db_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The rows of each select, one line each, cells trimmed and ended by "|".
    std::string Rows(std::initializer_list<const char*> selects)
    {
        std::string text;
        for (const char* sql : selects) {
            const TDataPacket rows = db_->Conn().Query(sql);
            for (size_t r = 0; r < rows.RowCount(); ++r) {
                for (size_t f = 0; f < rows.FieldCount(); ++f) text += Trim(rows.Cell(r, f).AsString()) + "|";
                text += "\n";
            }
        }
        return text;
    }
    // The report beside the input file `name`.
    std::string Report(const std::string& name)
    {
        std::ifstream in(exchange::ReportPathFor((dir_ / name).string()));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::unique_ptr<testdb::TTestDatabase> db_;
    std::unique_ptr<engine::TEngineDataCtl> data_;
};

}  // namespace xt
