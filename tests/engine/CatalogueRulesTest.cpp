// The catalogue's rules as the admin tool and the host's dialog set them: one item, a CSV of
// items or diagnoses, all or nothing, the same file twice changing nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "EngineFixture.h"
#include "engine/CatalogueRules.h"

using namespace enginetest;

namespace {

// Fixture over a fresh test database holding two items and one diagnosis, none of them with rules
// yet. The members build on one another in the order declared: the directory, the database in it,
// then the reference to its connection.
class CatalogueRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* code : {"X001", "X002"})
            db.Exec(std::string("insert into p_BxXm(ItemCode,ItemName,Price) values('") + code + "','药" + code +
                    "',10)");
        db.Exec("insert into p_Jbzd(IllCode,IllName) values('O80','顺产')");
    }
    // Lists just the items that carry a rule: with two items seeded, setting one gives one row,
    // and a refused write leaves the list empty.
    std::vector<std::vector<std::string>> Listed() { return engine::CatalogueRulesList(db); }
    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    engine::Connection& db = test.Conn();
};

TEST_F(CatalogueRules, OneItemIsSetAndAFieldCleared)
{
    engine::SetCatalogueRules(
        db,
        {"X001",
         false,
         {{"ItemClass", "乙"}, {"ValidFrom", "2024-1-5"}, {"Cap1", "12.5"}, {"MaxPerDay", "3"}, {"OrgLevels", "12"}}});
    auto rows = Listed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "X001");
    EXPECT_EQ(rows[0][2], "乙");
    EXPECT_EQ(rows[0][10], "2024-01-05");
    EXPECT_EQ(rows[0].back(), "1=12.50");
    // Only the fields named here change. An empty value clears its field, so Cap1 disappears while
    // Cap2 arrives, and the caps column reads "2=9.00".
    engine::SetCatalogueRules(db, {"X001", false, {{"Cap1", ""}, {"Cap2", "9"}, {"ItemClass", ""}}});
    rows = Listed();
    EXPECT_EQ(rows[0][2], "");
    EXPECT_EQ(rows[0].back(), "2=9.00");
}

TEST_F(CatalogueRules, BadInputIsRefusedWithItsFieldAndNothingWritten)
{
    struct Case {
        std::string Code;
        std::string Field, Value, Said;
    };
    for (const Case& c : {Case{"X001", "ItemClass", "丁", "ItemClass"}, Case{"X001", "Sex", "m", "Sex"},
                          Case{"X001", "AgeMin", "1.5", "应为整数"}, Case{"X001", "ValidTo", "2024-13-01", "应为日期"},
                          Case{"X001", "Cap1", "-1", "Cap1"}, Case{"X001", "Price", "1", "没有字段 Price"},
                          Case{"X001", "NeedsApproval", "yes", "应为 0 或 1"}, Case{"Z9", "Sex", "男", "不在目录中"}}) {
        SCOPED_TRACE(c.Field + "=" + c.Value);
        try {
            // The valid MaxPerStay goes in first, so a rule written before the later field is
            // checked would show up in Listed().
            engine::SetCatalogueRules(db, {c.Code, false, {{"MaxPerStay", "4"}, {c.Field, c.Value}}});
            ADD_FAILURE() << "accepted";
        } catch (const engine::ECatalogueError& e) {
            EXPECT_NE(e.Message().find(c.Said), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(Listed().empty());
    }
}

TEST_F(CatalogueRules, ACsvImportsAllOrNothingAndTheSecondTimeChangesNothing)
{
    // Covers a UTF-8 byte order mark, CRLF line ends, a quoted code and empty fields in one text.
    const std::string good = "\xEF\xBB\xBFItemCode,ItemClass,Sex,Cap1,Cap2\r\nX001,甲,,12,15\r\n\"X002\",丙,女,,\r\n";
    std::istringstream first(good), second(good);
    EXPECT_EQ(engine::ImportCatalogueCsv(db, first), 2);
    const auto once = Listed();
    ASSERT_EQ(once.size(), 2u);
    EXPECT_EQ(once[0].back(), "1=12.00 2=15.00");
    EXPECT_EQ(once[1][3], "女");
    // The count is of lines accepted, not of rows altered: the repeat still answers 2.
    EXPECT_EQ(engine::ImportCatalogueCsv(db, second), 2);
    EXPECT_EQ(Listed(), once);

    std::istringstream bad("ItemCode,ItemClass\nX001,乙\nX002,丁\n");
    EXPECT_THROW(engine::ImportCatalogueCsv(db, bad), engine::ECatalogueError);
    EXPECT_EQ(Listed(), once) << "the good line before the bad one is not kept";

    // The key column in the header selects the table: IllCode leads to the diagnoses in p_Jbzd,
    // ItemCode to the items.
    std::istringstream diseases("IllCode,Sex,AgeMin,AgeMax\nO80,女,12,55\n");
    EXPECT_EQ(engine::ImportCatalogueCsv(db, diseases), 1);
    EXPECT_EQ(Scalar(db, "select Sex + '/' + cast(AgeMin as varchar(3)) from p_Jbzd where IllCode='O80'").AsString(),
              "女/12");
}

}  // namespace
