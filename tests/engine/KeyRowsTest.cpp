// Long key lists given to SQLite as bound rows (tsql_rows) rather than as literal text: the
// same rows found, the same plan shape, one statement text for every list.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/TSql.h"

using namespace enginetest;

namespace {

constexpr int kTerms = 70;  // more than a flat chain may hold (64)

// (column=probe) or (column=-1001) or ...: the probe among keys that match nothing.
std::string ChainOn(const std::string& column, const std::string& probe)
{
    std::string chain = "(" + column + "=" + probe + ")";
    for (int i = 1; i < kTerms; ++i) chain += " or (" + column + "=-" + std::to_string(1000 + i) + ")";
    return chain;
}

// The given keys among keys that match nothing, as the module writes them.
std::string ConditionWith(std::vector<RegKey> keys)
{
    for (int i = static_cast<int>(keys.size()); i < kTerms; ++i)
        keys.push_back({"320101", "9" + std::to_string(i), "1", "1"});
    return Condition(keys);
}

std::string Column(const TDataPacket& p, size_t column = 0)
{
    std::string text;
    for (size_t r = 0; r < p.RowCount(); ++r) text += p.Cell(r, column).AsString() + ";";
    return text;
}

class KeyRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = engine::OpenDatabase(dir.File("scheme.db"), engine::CreateSchema::IfNew);
        InsertFixture(*db);
    }

    // The statement as it ran before its rows were bound: the values list in its text.
    TDataPacket WithValuesInTheText(const std::string& tsql)
    {
        return db->QuerySqlite(engine::TranslateTSql(tsql, engine::TSqlContext()).Text);
    }

    TempDir dir;
    std::shared_ptr<engine::Database> db;
};

// Every kind of column against every kind of literal, NULL and blanks included: the bound
// rows find what the literals of the values list found (no affinity of their own, the
// column's collation).
TEST_F(KeyRowsTest, BoundRowsFindWhatTheirLiteralsFound)
{
    db->ExecSqlite("create table Kinds(Txt varchar(20) collate TSQL, Num integer, Re real, Nu numeric, Untyped)");
    for (const char* value : {"5",
                              "'5'",
                              "5.0",
                              "' 5'",
                              "'05'",
                              "'abc'",
                              "'ABC  '",
                              "null",
                              "''",
                              "-5",
                              "9223372036854775807",
                              "-9223372036854775808",
                              "'it''s'",
                              "'5.0'",
                              "0.1",
                              "0.30000000000000004",
                              "2.2250738585072011e-308",
                              "1.7976931348623157e308",
                              "4.9e-324",
                              "123456789012345678901234567890",
                              "-0.0"})
        db->ExecSqlite(std::string("insert into Kinds values(") + value + "," + value + "," + value + "," + value +
                       "," + value + ")");
    const std::pair<const char*, bool> probes[] = {
        // the literal, and whether it is bound
        {"5", true},
        {"'5'", true},
        {"-5", true},
        {"'05'", true},
        {"' 5'", true},
        {"'abc'", true},
        {"'ABC'", true},
        {"''", true},
        {"'it''s'", true},
        {"0005", true},
        {"9223372036854775807", true},
        {"-9223372036854775808", true},
        {"'5.0'", true},
        {"5.0", true},
        {"5.", true},
        {".5e1", true},
        {"-5e0", true},
        {"0.1", true},
        {"0.30000000000000004", true},
        {"2.2250738585072011e-308", true},
        {"4.9e-324", true},
        {"1.7976931348623157e308", true},
        {"123456789012345678901234567890", true},
        {"0.0", true},
        {"-0.0", true},
        {"9223372036854775808", true},
        {"0x5", false},
    };
    for (const char* column : {"Txt", "Num", "Re", "Nu", "Untyped"})
        for (const auto& [probe, bound] : probes) {
            const std::string sql = " select rowid from Kinds where " + ChainOn(column, probe) + " order by rowid";
            EXPECT_EQ(db->Translate(sql).find("tsql_rows(") != std::string::npos, bound) << column << "=" << probe;
            EXPECT_EQ(Column(db->Query(sql)), Column(WithValuesInTheText(sql))) << column << "=" << probe;
        }
}

// The list is scanned once, and the registrations looked up by their key for each of its rows.
TEST_F(KeyRowsTest, TheListIsTheOuterLoopAndTheTableIsLookedUpByItsKey)
{
    TDataPacket plan = db->QuerySqlite("explain query plan " +
                                       db->Translate(UpdateBilledRegistrations("320101", "9", ConditionWith({R1}))));
    const std::string lines = Column(plan, 3);
    const size_t scan = lines.find("SCAN tsql_v VIRTUAL TABLE");
    const size_t search = lines.find(
        "SEARCH tsql_k USING COVERING INDEX sqlite_autoindex_o_CbZyBxDj_1 (OrgCode=? AND CoopMedCode=? AND IDNo=? AND DiagNo=?)");
    EXPECT_NE(scan, std::string::npos) << lines;
    EXPECT_NE(search, std::string::npos) << lines;
    EXPECT_LT(scan, search) << lines;
}

// Saves of the same shape run one statement text (prepared once, cached); each reads its own rows.
TEST_F(KeyRowsTest, ListsOfOneShapeShareTheirTextAndEachReadsItsOwnRows)
{
    const std::string two = " select count(*) as Cnt from o_CbZyBxDj where " + ConditionWith({R1, R2});
    const std::string one = " select count(*) as Cnt from o_CbZyBxDj where " + ConditionWith({R4}) + " or " + Term(R4);
    EXPECT_EQ(db->Translate(two), db->Translate(one));
    EXPECT_LT(db->Translate(two).size(), 400u);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Scalar(*db, two).AsInteger(), 2);
        EXPECT_EQ(Scalar(*db, one).AsInteger(), 1);
    }
    db->Exec(" update o_CbZyBxDj set DoctorName='甲' where " + ConditionWith({R1}) +
             "; update o_CbZyBxDj set DoctorName='乙' where " + ConditionWith({R2, R3}));
    EXPECT_EQ(Column(db->QuerySqlite(
                  "select DoctorName from o_CbZyBxDj where OrgCode='320101' and CoopMedCode='320101000001' "
                  "and IDNo*10+DiagNo in (12,21,22) order by IDNo, DiagNo")),
              "甲;乙;乙;");
}

// The text alone lacks its rows: run without them it fails rather than finding nothing.
TEST_F(KeyRowsTest, TheTextRunWithoutItsRowsFails)
{
    const std::string text = db->Translate(" select count(*) from o_CbZyBxDj where " + ConditionWith({R1}));
    try {
        db->QuerySqlite(text);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("tsql_rows: the statement was given no key rows"), std::string::npos) << e.Message();
    }
}

}  // namespace
