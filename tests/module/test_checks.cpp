// The checks' rules, each by its own table of cases: a small clean stay that no rule hits, and
// for each rule the same stay changed so that it breaks that rule alone.
#include <gtest/gtest.h>

#include <set>

#include "common/uChecks.h"
#include "common/uServices.h"
#include "support/FixtureSupport.h"
#include "test_billmaking_common.h"

namespace {

using namespace mt;

// Stay C001 of 320101 (level 1), 2024-03-01 to 03-08, 7 days, a man of 40 with I10, enrolled
// in 2024: a drug X001 (2 × 10, cap 12, at most 5 a day and 10 a stay, levels 1 and 2, valid in
// 2024), 7 bed days B0001 (category 07) and T001 that needs the approval it has.
void InsertCleanStay(TFixtureDb& db)
{
    db.Insert("p_Ylfwdw",
              {{"OrgCode", "320101"}, {"OrgName", "城关镇卫生院"}, {"AreaCode", "3201"}, {"OrgLevel", "1"}});
    db.Insert("p_Ylfwdw",
              {{"OrgCode", "320102"}, {"OrgName", "东风乡卫生院"}, {"AreaCode", "3201"}, {"OrgLevel", "1"}});
    // The registered total must equal the items below: 2×10 + 7×25 + 1×80 = 275. If a price or a
    // number here changes without the total, the clean stay breaks R16 by itself.
    AddRegistration(db, {.CoopMedCode = "C001", .TotalFee = 275, .CanFreeFee = 275});
    // C999 has no stay. Its row outlives the delete of the R20 case, so that case runs with 2024
    // enrolments on file and only this member's missing.
    for (const char* member : {"C001", "C999"})
        db.Insert("p_CbNhCbNd", {{"CoopMedCode", member}, {"IDNo", 1}, {"CbYear", 2024}});
    db.Insert("p_Jbzd", {{"IllCode", "I10"}, {"IllName", "高血压"}, {"AgeMin", 18}, {"AgeMax", 120}});
    // Two units at 10 on one day stay below the limits here, so a case can reach a rule by
    // tightening one column. Sex is left unset; the R07 case fills it.
    db.Insert("p_BxXm", {{"ItemCode", "X001"},
                         {"ItemName", "药品"},
                         {"Price", 10.0},
                         {"FeeTypeCode", "01"},
                         {"ItemClass", "甲"},
                         {"MaxPerDay", 5.0},
                         {"MaxPerStay", 10.0},
                         {"OrgLevels", "12"},
                         {"ValidFrom", "2024-01-01"},
                         {"ValidTo", "2024-12-31"}});
    db.Insert("p_BxXmCap", {{"ItemCode", "X001"}, {"OrgLevel", "1"}, {"PriceCap", 12.0}});
    // From 03-01 to 03-08 is 7 days, and the stay is charged exactly 7 bed days, so one more is
    // already too many (R04).
    db.Insert(
        "p_BxXm",
        {{"ItemCode", "B0001"}, {"ItemName", "床位费"}, {"Price", 25.0}, {"FeeTypeCode", "07"}, {"ItemClass", "甲"}});
    db.Insert("p_BxXm", {{"ItemCode", "T001"},
                         {"ItemName", "特殊检查"},
                         {"Price", 80.0},
                         {"FeeTypeCode", "04"},
                         {"ItemClass", "乙"},
                         {"NeedsApproval", "1"}});
    struct Item {
        int FeeNo;
        const char* Code;
        double Price, Num;
        const char* Type;
        const char* Date;
    };
    // Fee and CanFreeFee are both computed as price times number, which keeps R15 and R22 quiet
    // until a case overwrites one of them. The dates lie inside the stay for R05.
    for (const Item& i : {Item{1, "X001", 10, 2, "01", "2024-03-02"}, Item{2, "B0001", 25, 7, "07", "2024-03-08"},
                          Item{3, "T001", 80, 1, "04", "2024-03-03"}})
        db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                                   {"CoopMedCode", "C001"},
                                   {"IDNo", 1},
                                   {"DiagNo", 1},
                                   {"FeeNo", i.FeeNo},
                                   {"ItemCode", i.Code},
                                   {"ItemName", i.Code},
                                   {"Price", i.Price},
                                   {"Num", i.Num},
                                   {"Fee", i.Price * i.Num},
                                   {"CanFreeFee", i.Price * i.Num},
                                   {"FeeTypeCode", i.Type},
                                   {"YyDate", i.Date}});
    db.Insert("o_CbZyBxTpb", {{"OrgCode", "320101"},
                              {"CoopMedCode", "C001"},
                              {"IDNo", 1},
                              {"DiagNo", 1},
                              {"ItemCode", "T001"},
                              {"Status", "3"}});
}

// Starts with a blank because it is appended directly to a statement. Both strings must stay above
// kCases, whose initialisation copies them; within one source file the order of definition
// decides.
const std::string kItem1 = " where FeeNo=1";
// Run after a change to an item's Fee, otherwise the registered total would no longer match and
// R16 would hit as well. It needs no where clause, since the cases that use it have a single stay.
const std::string kResum = "update o_CbZyBxDj set TotalFee=(select sum(Fee) from o_CbZyBxDjZb)";

struct TRuleCase {
    const char* Rule;
    std::vector<std::string> Change;  // T-SQL on the clean stay
    int FeeNo;                        // of the hit, 0 for the stay
    double Suggested;
};

// Suggested is the amount at fault. R01: (13 - 12) × 2 = 2, the part above the cap. R02: 2 units
// against 1 a day leave 1 × 10 = 10; R03: 2 - 1.5 = 0.5 units, so 5. R04: the eighth bed day, 25.
// R06 hits the copy, FeeNo 4, and not the first item; 4 units still fit the limits of R02 and R03.
// R15: 25 - 2×10 = 5. R22: 21 - 20 = 1. Where the item as a whole is not allowed, it is the full
// fee, 20 or 80.
const TRuleCase kCases[] = {
    {"R01", {"update o_CbZyBxDjZb set Price=13,Fee=26,CanFreeFee=26" + kItem1, kResum}, 1, 2},
    {"R02", {"update p_BxXm set MaxPerDay=1 where ItemCode='X001'"}, 1, 10},
    {"R03", {"update p_BxXm set MaxPerStay=1.5 where ItemCode='X001'"}, 1, 5},
    {"R04", {"update o_CbZyBxDjZb set Num=8,Fee=200,CanFreeFee=200 where FeeNo=2", kResum}, 2, 25},
    {"R05", {"update o_CbZyBxDjZb set YyDate='2024-02-28'" + kItem1}, 1, 20},
    {"R06",
     {"insert into o_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,ItemName,Price,Num,Fee,CanFreeFee,"
      "FeeTypeCode,YyDate) select OrgCode,CoopMedCode,IDNo,DiagNo,4,ItemCode,ItemName,Price,Num,Fee,CanFreeFee,"
      "FeeTypeCode,YyDate from o_CbZyBxDjZb where FeeNo=1",
      kResum},
     4,
     20},
    {"R07", {"update p_BxXm set Sex='女' where ItemCode='X001'"}, 1, 20},
    {"R08", {"update p_BxXm set AgeMax=14 where ItemCode='X001'"}, 1, 20},
    {"R09", {"update p_Jbzd set Sex='女'"}, 0, 0},
    {"R10", {"update p_Jbzd set AgeMax=30"}, 0, 0},
    {"R11", {"update p_BxXm set OrgLevels='23' where ItemCode='X001'"}, 1, 20},
    {"R12", {"delete from o_CbZyBxTpb"}, 3, 80},
    {"R13", {"update p_BxXm set ValidTo='2024-02-29' where ItemCode='X001'"}, 1, 20},
    {"R14", {"update p_BxXm set ItemClass='丙' where ItemCode='X001'"}, 1, 20},
    {"R15", {"update o_CbZyBxDjZb set Fee=25" + kItem1, kResum}, 1, 5},
    {"R16", {"update o_CbZyBxDj set TotalFee=280"}, 0, 0},
    {"R17", {"update o_CbZyBxDj set DayCount=8"}, 0, 0},
    {"R18",
     {"insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,Sex,Age,InDate,OutDate,DayCount,TotalFee) "
      "values('320101','C001',1,2,'男',40,'2024-02-10','2024-02-25',15,0)"},
     0,
     0},
    {"R19",
     {"insert into s_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,Sex,Age,InDate,OutDate,DayCount,TotalFee) "
      "values('320102','C001',1,3,'男',40,'2024-03-05','2024-03-12',7,0)"},
     0,
     0},
    {"R20", {"delete from p_CbNhCbNd where CoopMedCode='C001'"}, 0, 0},
    {"R21", {"update o_CbZyBxDjZb set ItemCode='Z999'" + kItem1}, 1, 0},
    {"R22", {"update o_CbZyBxDjZb set CanFreeFee=21" + kItem1}, 1, 1},
};

class CheckRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RecomputeHits is given no connection, so the services have to be connected before the
        // first call of Hits().
        ConnectServices();
        InsertCleanStay(env.Db);
    }
    // The rule codes of the stay's hits after recomputing them, as "R01#1".
    std::set<std::string> Hits()
    {
        // Only the stay with DiagNo 1 is checked. The second stays that the R18 and R19 cases
        // insert serve for comparison, and their own hits would not show up here.
        const std::string stay = StaysWhere({{"320101", "C001", "1", "1"}});
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(RecomputeHits(stay, {"org:320101"}));
        std::set<std::string> hits;
        const TDataPacket p = env.Db.Query(HitsSql(stay));
        // Cells are read by position, 5 for the rule code and 4 for the fee number, so this
        // depends on the column order of HitsSql. The set makes the order of the rows irrelevant.
        for (size_t r = 0; r < p.RowCount(); ++r)
            hits.insert(p.Cell(r, 5).AsString() + "#" + std::to_string(p.Cell(r, 4).AsInteger()));
        return hits;
    }
    TServicesEnv env;
};

TEST_F(CheckRules, TheCleanStayHasNoHit) { EXPECT_EQ(Hits(), std::set<std::string>{}); }

// Compares the counts, so a rule added without a row in kCases fails here.
TEST_F(CheckRules, EveryRuleHasItsCase) { EXPECT_EQ(RuleCodes().size(), std::size(kCases)); }

// Each case on a fresh clean stay: that rule's hit alone, where the rule says, with its suggestion.
TEST_F(CheckRules, EachCaseBreaksItsRuleAlone)
{
    // SetUp runs once for the whole loop, so each round empties the tables and inserts the stay
    // anew; otherwise the change of one case would leak into the next. A table that a new case
    // writes to must be among those emptied.
    for (const TRuleCase& c : kCases) {
        SCOPED_TRACE(c.Rule);
        env.Db.Exec("delete from o_CbZyBxDjZb");
        env.Db.Exec("delete from o_CbZyBxTpb");
        for (const char* t : {"o_CbZyBxDj", "s_CbZyBxDj", "p_CbNhCbNd", "p_Jbzd", "p_BxXm", "p_BxXmCap", "p_Ylfwdw"})
            env.Db.Exec(std::string("delete from ") + t);
        InsertCleanStay(env.Db);
        // The order within Change matters: the item is altered first, then kResum adds up the new
        // fees.
        for (const std::string& s : c.Change) env.Db.Exec(s);
        EXPECT_EQ(Hits(), std::set<std::string>{std::string(c.Rule) + "#" + std::to_string(c.FeeNo)});
        // There is no where clause: the check above expects exactly one hit, so this reads the
        // suggestion of that one. It also relies on Hits() having replaced the hit of the previous
        // round.
        const std::string suggested = env.Db.Scalar("select Suggested from o_CbZyCheckHit");
        // An empty text counts as 0, since std::stod would throw on it.
        EXPECT_NEAR(std::stod(suggested.empty() ? "0" : suggested), c.Suggested, 0.005);
    }
}

// A rule switched off writes nothing; the stay's old hits go when it is checked again.
TEST_F(CheckRules, ARuleSwitchedOffAndAMendedStayLeaveNoHit)
{
    env.Db.Exec("update p_BxXm set ItemClass='丙' where ItemCode='X001'");
    EXPECT_EQ(Hits(), std::set<std::string>{"R14#1"});
    // The item is still 丙 here, so the empty result comes from the switch alone. Below, the rule
    // is switched on again before the item is mended, so that the second empty result comes from
    // the mended item.
    env.Db.Exec("update p_CheckRule set Enabled='0' where RuleCode='R14'");
    EXPECT_EQ(Hits(), std::set<std::string>{});
    env.Db.Exec("update p_CheckRule set Enabled='1' where RuleCode='R14'");
    env.Db.Exec("update p_BxXm set ItemClass='甲' where ItemCode='X001'");
    EXPECT_EQ(Hits(), std::set<std::string>{});
}

}  // namespace

namespace mt {
namespace {

// The clerk's save: a rule that blocks stops it in one box with the hits as details; one that
// warns asks, and No leaves the stay unbilled, Yes makes the bill.
class SaveChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        InsertStandardFixture(env.Db);
        // One item that breaks two rules: its date lies before the stay (R05), and it has 80.00 as
        // CanFreeFee although p_BxXm classes it as 丙 (R14).
        env.Db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                                       {"CoopMedCode", "C001"},
                                       {"IDNo", 1},
                                       {"DiagNo", 1},
                                       {"FeeNo", 1},
                                       {"ItemCode", "X001"},
                                       {"ItemName", "药品"},
                                       {"Price", 10.0},
                                       {"Num", 10.0},
                                       {"Fee", 100.0},
                                       {"CanFreeFee", 80.0},
                                       {"YyDate", "2024-02-20"}});
        env.Db.Insert("p_BxXm", {{"ItemCode", "X001"}, {"ItemName", "药品"}, {"ItemClass", "丙"}});
        env.Show();
        tab.Tick("C001");
    }
    // A null becomes "-", so a stay without a bill is told apart from one with an empty code.
    std::string BillOfC001()
    {
        return env.Db.Scalar("select isnull(BillCode,'-') from o_CbZyBxDj where CoopMedCode='C001'");
    }
    // Must be declared before tab, which is constructed from it.
    TModuleEnv env;
    TBillMaking tab{env};
};

TEST_F(SaveChecks, ABlockingRuleStopsTheSaveAndAWarningAsks)
{
    tab.Click("btnSave");
    ASSERT_EQ(env.Ui.Boxes.size(), 1u);
    // The count is 1 although two rules hit: only the blocking R05 is counted, while the details
    // also list the warning R14.
    EXPECT_EQ(env.Ui.Boxes[0].Text, "制单信息有 1 处未通过检查，请改正后再制单！");
    EXPECT_NE(env.Ui.Boxes[0].Details.find("R05 费用日期不在住院期间"), std::string::npos) << env.Ui.Boxes[0].Details;
    EXPECT_NE(env.Ui.Boxes[0].Details.find("R14 丙类项目计入可报，涉及金额 80.00"), std::string::npos);
    EXPECT_EQ(BillOfC001(), "-");
    EXPECT_EQ(tab.TickOf("C001"), "1") << "the tick stays for the clerk to mend";

    // The new date lies inside the stay and clears R05. R14 remains, so the same click now leads
    // to a question.
    env.Db.Exec("update o_CbZyBxDjZb set YyDate='2024-03-02'");
    // The answer must be in place before the click, because the box is answered while the click is
    // still running.
    env.Ui.Answers = {IDNO};
    tab.Click("btnSave");
    ASSERT_EQ(env.Ui.Boxes.size(), 2u);
    EXPECT_EQ(env.Ui.Boxes[1].Text, "制单信息有 1 处需要注意，是否继续制单？");
    EXPECT_EQ(BillOfC001(), "-");
    // The row is not ticked again: the tick has to survive the No for this save to make the bill.
    env.Ui.Answers = {IDYES};
    tab.Click("btnSave");
    EXPECT_EQ(BillOfC001(), "320101");
}

}  // namespace
}  // namespace mt
