// The data that the engine benchmarks of both engines read, and the stays and bill that they
// save and take back again.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "StatementForms.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/DemoData.h"
#include "engine/Schema.h"
#include "support/SeedTag.h"

namespace enginetest {

inline constexpr int kBenchScale = 500;  // 100,000 registrations
inline constexpr uint64_t kBenchSeed = 1;

// The demo data at the benchmarks' scale, then fresh statistics for the planner.
inline void SeedBenchData(engine::Connection& db)
{
    engine::DemoOptions o;
    o.Scale = kBenchScale;
    o.Seed = kBenchSeed;
    engine::SeedDemoData(db, o);
    db.ExecNative("ANALYZE");
}

// The SQLite database of the benchmarks, seeded once into a file of the temporary folder named
// by what made it (the demo data's own code aside).
inline std::shared_ptr<engine::Database> SqliteBenchDatabase()
{
    static std::shared_ptr<engine::Database> db = [] {
        const auto path =
            std::filesystem::temp_directory_path() /
            ("mhosp-engine-bench-" +
             bench::SeedTag("demo scale " + std::to_string(kBenchScale) + " seed " + std::to_string(kBenchSeed)) +
             ".db");
        const bool fresh = !std::filesystem::exists(path);
        auto d = engine::OpenDatabase(path.string(), engine::CreateSchema::IfNew);
        if (fresh) SeedBenchData(*d);
        return d;
    }();
    return db;
}

inline const std::string kBillCode = "320101";

// The first `count` discharged, unbilled stays, in an order both engines give alike.
inline std::vector<RegKey> UnbilledKeys(engine::Connection& db, int count)
{
    TDataPacket p = db.QueryNative("select OrgCode,CoopMedCode,IDNo,DiagNo from o_CbZyBxDj where BillNo is null and "
                                   "OutDate is not null order by JsDate, OrgCode, CoopMedCode, IDNo, DiagNo limit " +
                                   std::to_string(count));
    std::vector<RegKey> keys;
    for (size_t r = 0; r < p.RowCount(); ++r)
        keys.push_back(
            {p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString()});
    return keys;
}

// Takes bill `billNo` of kBillCode back, so the next round saves the same stays again.
inline void Unbill(engine::Connection& db, int64_t billNo)
{
    Variant key[] = {kBillCode, billNo};
    db.ExecNative("update o_CbZyBxDj set BillCode=null, BillNo=null where BillCode=? and BillNo=?", key);
    db.ExecNative("delete from o_CbZyZdb where BillCode=? and BillNo=?", key);
}

}  // namespace enginetest
