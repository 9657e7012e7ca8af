// The scheme's reckoning of a stay, case by case: the fee library, the fee procedure of the
// engine under test and the C++ calculation give the same answer; the rules through the code
// path of the admin tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "EngineFixture.h"
#include "common/uFeeLibrary.h"
#include "compensation/Compensation.h"
#include "engine/CompensationRules.h"
#include "engine/Schema.h"
#include "platform/ComObj.h"
#include "platform/OsServices.h"

namespace enginetest {
namespace {

// One fee line of a stay. Type is the fee category's code, Fee the whole charge and CanFreeFee the
// part of it open to reimbursement. Of the approval states used here, only "3" makes the whole fee
// count.
struct TItem {
    std::string Code, Type;
    double Fee, CanFreeFee;
    std::string Approval;  // o_CbZyBxTpb.Status, empty for none
};

// A stay as AddStay writes it. The defaults give a settled stay of March 2026 at the level 1
// organisation, so a case spells out only what differs. Family is the table prefix, "o" for
// working tables and "s" for the archive. FreeFee is the amount already paid for the stay, which
// matters for the earlier ones counted against the cap.
struct TStay {
    std::string Family = "o";
    std::string Org = "320101";
    int DiagNo = 1;
    std::string In = "2026-03-01", Out = "2026-03-08";
    std::vector<TItem> Items{};
    double FreeFee = 0;
    bool Settled = true;
};

// Deductible, ratio and cap. The deductible differs between the years so that picking the wrong
// year shows: 1200 at level 1 gives (1200 - 200) x 0.85 = 850 by the rule of 2026, but (1200 -
// 100) x 0.85 = 935 by that of 2025.
const compensation::Rule k2025Level1{100, 0.85, 3000}, k2026Level1{200, 0.85, 3000}, k2026Level2{300, 0.70, 3000};
const TItem kWesternMedicine{"X1", "01", 1200, 1200, ""};

// Rule and Earlier are stated by hand and go only to the C++ calculation. The procedure and the
// library have to find the same figures in the database, from the organisation's level, the
// discharge date and the other stays.
struct TCase {
    const char* Name;
    TStay Stay;
    std::vector<TStay> Others;  // the member's other settled stays
    compensation::Rule Rule;    // the stay's year and level
    double Earlier;             // what of the others counts
    std::string Expected;       // the amount, or the refusal's reason (empty for the member's)
    bool Member = true;
};

// Amounts are (countable fees - deductible) x ratio, held to what is left of the cap. At level 2,
// (1200 - 300) x 0.70 = 630. With 2500 already paid, 850 shrinks to 3000 - 2500 = 500. For the
// special approval 700 + 400 count and the 300 in state "1" does not, so (1100 - 200) x 0.85 =
// 765. The stay across the new year ignores the 2900 paid in 2025 and gets 850, while the one
// discharged in December 2025 has only 3000 - 2900 = 100 left.
const TCase kCases[] = {
    {"BelowTheLine", {.Items = {{"X1", "01", 150, 150, ""}}}, {}, k2026Level1, 0, "0.00"},
    {"AboveTheLine", {.Items = {kWesternMedicine}}, {}, k2026Level1, 0, "850.00"},
    {"AboveTheLineOfAHigherLevel", {.Org = "320104", .Items = {kWesternMedicine}}, {}, k2026Level2, 0, "630.00"},
    {"CapReachedByAnEarlierStayOfTheYear",
     {.DiagNo = 2, .Items = {kWesternMedicine}},
     {{.DiagNo = 1, .In = "2026-01-20", .Out = "2026-02-01", .FreeFee = 2500},
      {.DiagNo = 3, .In = "2026-04-20", .Out = "2026-05-01", .FreeFee = 1000}},  // later: not counted
     k2026Level1,
     2500,
     "500.00"},
    {"EarlierStaysInTheArchiveCountedOnce",
     {.DiagNo = 3, .Items = {kWesternMedicine}},
     {{.Family = "s", .DiagNo = 1, .In = "2026-01-02", .Out = "2026-01-10", .FreeFee = 1500},
      {.Family = "s", .DiagNo = 2, .In = "2026-02-02", .Out = "2026-02-10", .FreeFee = 1000},
      {.DiagNo = 2, .In = "2026-02-02", .Out = "2026-02-10", .FreeFee = 1000}},  // its working copy
     k2026Level1,
     2500,
     "500.00"},
    {"AStayAcrossTheNewYearByTheRulesOfItsDischarge",
     {.DiagNo = 2, .In = "2025-12-28", .Out = "2026-01-05", .Items = {kWesternMedicine}},
     {{.DiagNo = 1, .In = "2025-10-20", .Out = "2025-11-01", .FreeFee = 2900}},
     k2026Level1,
     0,
     "850.00"},
    {"AStayOfTheYearBeforeAfterAnEarlierOne",
     {.DiagNo = 2, .In = "2025-12-01", .Out = "2025-12-05", .Items = {kWesternMedicine}},
     {{.DiagNo = 1, .In = "2025-10-20", .Out = "2025-11-01", .FreeFee = 2900}},
     k2025Level1,
     2900,
     "100.00"},
    {"ACategoryNotReimbursed",
     {.Items = {{"X1", "01", 700, 700, ""}, {"M1", "08", 500, 500, ""}}},
     {},
     k2026Level1,
     0,
     "425.00"},
    {"ASpecialApproval",
     {.Items = {{"X1", "01", 700, 700, ""}, {"X2", "01", 400, 0, "3"}, {"X3", "01", 300, 0, "1"}}},
     {},
     k2026Level1,
     0,
     "765.00"},
    {"AnArchivedStay", {.Family = "s", .Items = {kWesternMedicine}}, {}, k2026Level1, 0, "850.00"},
    {"NoRulesForTheYear",
     {.In = "2024-06-01", .Out = "2024-06-05", .Items = {kWesternMedicine}},
     {},
     {},
     0,
     compensation::NoRulesText(2024, "1")},
    {"MemberNotFound", {.Items = {kWesternMedicine}}, {}, {}, 0, "", false},
    {"StayNotSettled", {.Items = {kWesternMedicine}, .Settled = false}, {}, {}, 0, compensation::kNotSettledText},
};

std::string Card(const TCase& c) { return std::string("K") + std::to_string(&c - kCases); }

// Tells a refusal from an amount by the phrase 不能计算 in Expected. A new refusal case whose text
// lacks that phrase would be treated as an amount.
bool Accepted(const TCase& c) { return c.Member && c.Expected.find("不能计算") == std::string::npos; }

// The text for an unknown member contains the card number, which is derived from the case itself,
// so it is built here instead of standing in the table.
std::string Reason(const TCase& c) { return c.Member ? c.Expected : compensation::MemberNotFoundText(Card(c), "1"); }

// What the calculation answers for the case's own figures.
std::string CalculatedAnswer(const TCase& c)
{
    if (!Accepted(c)) return compensation::RefusalAnswer(Reason(c));
    std::vector<compensation::Item> items;
    // Only the stay's own items go in; other stays enter through Earlier. The test for "08"
    // repeats what SetUp stores as IfBc '2', and the two must change together.
    for (const TItem& i : c.Stay.Items)
        items.push_back({i.Type, i.Fee, i.CanFreeFee, i.Approval == "3", i.Type != "08"});
    return compensation::Answer(compensation::Reckon(c.Rule, items, c.Earlier));
}

// Runs one case three ways. SetUp writes the case's rows, then the test compares the answer of the
// stored procedure and that of the fee library with what CalculatedAnswer makes of the same
// figures without the database.
class Compensation : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        // The engine runs a procedure only if the database's SysObjects names it, so both the
        // working and the archive form are entered.
        for (const char* proc : {"Pro_Zy_FeeInterFace", "Pro_Zy_SFeeInterFace"})
            Exec("insert into SysObjects(name) values(?)", {proc});
        Exec("insert into p_Ylfwdw(OrgCode,OrgName,OrgLevel) values(?,?,?)", {"320101", "城关镇卫生院", "1"});
        Exec("insert into p_Ylfwdw(OrgCode,OrgName,OrgLevel) values(?,?,?)", {"320104", "县人民医院", "2"});
        Exec("insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values(?,?,?)", {"01", "西药费", "1"});
        Exec("insert into p_Fylb(FeeTypeCode,FeeTypeName,IfBc) values(?,?,?)", {"08", "材料费", "2"});
        // Written through the admin tool's function, not by plain SQL, so the reckoning reads
        // rules in the form that function stores. There is none for 2024, which is what the
        // NoRulesForTheYear case relies on.
        for (const auto& [year, level, rule] : {std::tuple{2025, "1", k2025Level1}, std::tuple{2026, "1", k2026Level1},
                                                std::tuple{2026, "2", k2026Level2}})
            engine::SetCompensationRule(*db, {year, level, rule.Deductible, rule.Ratio, rule.Cap});
        const TCase& c = GetParam();
        // Leaving this row out is what makes a MemberNotFound case; its stay and items are written
        // all the same.
        if (c.Member) Exec("insert into p_CbNhGrXx(CoopMedCode,IDNo,Name) values(?,?,?)", {Card(c), 1, "参合人"});
        AddStay(c.Stay);
        for (const TStay& other : c.Others) AddStay(other);
        // The library's function has no parameter for a connection. The factory registered under
        // this ProgID hands out controls over this test's database to code that creates the object
        // by name.
        RegisterOleFactory(kProgIdDataCtl, engine::DataCtlFactory(db));
    }
    // The registration is not tied to the fixture's lifetime, so it is taken back before the next
    // case registers a factory over its own database.
    void TearDown() override { UnregisterOleFactory(kProgIdDataCtl); }

    void Exec(const std::string& sql, std::initializer_list<Variant> values)
    {
        std::vector<Variant> v(values);
        db->ExecNative(sql, v);
    }

    void AddStay(const TStay& s)
    {
        const std::string card = Card(GetParam()), p = s.Family;
        // An unsettled stay still gets its items below but no settlement row, which is the state
        // the StayNotSettled case expects to be refused.
        if (s.Settled)
            Exec("insert into " + p +
                     "_CbZyJsb(OrgCode,CoopMedCode,IDNo,DiagNo,InDate,OutDate,FreeFee) "
                     "values(?,?,?,?,?,?,?)",
                 {s.Org, card, 1, s.DiagNo, s.In, s.Out, s.FreeFee});
        // Fee lines are numbered from 1 within the stay.
        int feeNo = 0;
        for (const TItem& i : s.Items) {
            Exec("insert into " + p +
                     "_CbZyBxDjZb(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,ItemCode,FeeTypeCode,Fee,"
                     "CanFreeFee) values(?,?,?,?,?,?,?,?,?)",
                 {s.Org, card, 1, s.DiagNo, ++feeNo, i.Code, i.Type, i.Fee, i.CanFreeFee});
            // An item without an approval state gets no approval row at all, rather than a row
            // with an empty status.
            if (!i.Approval.empty())
                Exec("insert into " + p + "_CbZyBxTpb values(?,?,?,?,?,?)",
                     {s.Org, card, 1, s.DiagNo, i.Code, i.Approval});
        }
    }

    std::string ProcedureAnswer()
    {
        const TStay& s = GetParam().Stay;
        // An "S" in the name selects the archive's procedure, Pro_Zy_SFeeInterFace. The values are
        // quoted into the text because the procedure is called by text, and the result returned is
        // the one for the output parameter @Info.
        return db
            ->CallProcedure(std::string(" Pro_Zy_") + (s.Family == "s" ? "S" : "") +
                            "FeeInterFace @OrgCode=" + Q(s.Org) + ",@CoopMedCode=" + Q(Card(GetParam())) +
                            ",@IDNo='1',@DiagNo=" + Q(std::to_string(s.DiagNo)) + ",@Type='1',@Info=:Info OutPut ")
            .AsString();
    }

    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    std::shared_ptr<engine::Connection> db = test.Shared();
};

TEST_P(Compensation, TheProcedureAndTheLibraryAnswerAsTheCalculation)
{
    const TCase& c = GetParam();
    const std::string expected = CalculatedAnswer(c);
    if (Accepted(c)) {
        // Everything after this is compared with the calculation, so the calculation is first
        // pinned to the amount in the table. An accepted answer starts with "1&", then the amount
        // up to the first '#'.
        ASSERT_EQ(expected.substr(0, expected.find('#')), "1&" + c.Expected);
    }
    EXPECT_EQ(ProcedureAnswer(), expected);

    TDynLib library(MHOSP_FEE_LIBRARY);
    const auto getFreeFees = reinterpret_cast<TGetFreeFees>(library.Symbol(kFeeLibraryFunction));
    const std::string org = c.Stay.Org, card = Card(c), diagNo = std::to_string(c.Stay.DiagNo);
    // The starting values are ones a successful call would not leave: an amount still at -1 would
    // show that the library never wrote it.
    char* message = nullptr;
    double amount = -1;
    wchar_t* note = nullptr;
    const uint8_t accepted = getFreeFees(org.c_str(), card.c_str(), "1", diagNo.c_str(), &message, &amount, &note, 1);
    if (Accepted(c)) {
        EXPECT_EQ(accepted, 1);
        EXPECT_EQ(compensation::MoneyText(amount), c.Expected);
    } else {
        ASSERT_EQ(accepted, 0);
        ASSERT_NE(message, nullptr);
        // The library hands its message over in GBK, while the expected texts are UTF-8.
        EXPECT_EQ(GbkToUtf8(message), Reason(c));
    }
    // Holds for both outcomes: neither an accepted nor a refused stay sets the note.
    EXPECT_EQ(note, nullptr);
}

// The case name becomes part of the test name, so names in kCases must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Compensation, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CompensationCalculation, PrintsTheReckoningAndSharesTheAmountOverTheCategories)
{
    // The third item's category is not reimbursed, so 700 + 333.33 = 1033.33 counts. (1033.33 -
    // 200) x 0.725 = 604.16 exceeds the 3000 - 2500 = 500 left under the cap, so 500 is paid and
    // nothing remains.
    const compensation::Reckoning r = compensation::Reckon(
        {200, 0.725, 3000}, {{"01", 700, 700}, {"02", 333.33, 333.33}, {"04", 100, 100, false, false}}, 2500);
    EXPECT_EQ(compensation::PrintText(r), "可报销费用1033.33元，起付线200.00元，补偿比例72.5%，本次补偿500.00元；"
                                          "封顶线3000.00元，本年此前已补偿2500.00元，尚余0.00元。");
    ASSERT_EQ(r.Categories.size(), 3u);
    EXPECT_DOUBLE_EQ(r.Categories[0].Free, 338.71);  // 500 x 700 / 1033.33
    // 500 - 338.71 = 161.29. Giving the remainder to the last reimbursed category, instead of
    // rounding its own share, keeps the shares adding up to the amount paid. The unreimbursed
    // category listed after it does not count as the last.
    EXPECT_DOUBLE_EQ(r.Categories[1].Free, 161.29) << "the last reimbursed category takes the rest";
    EXPECT_DOUBLE_EQ(r.Categories[2].Free, 0);
    // Halves of a cent round away from zero: (1000.01 - 0) x 0.5 = 500.005.
    EXPECT_EQ(compensation::MoneyText(compensation::Reckon({0, 0.5, 9999}, {{"01", 1000.01, 1000.01}}, 0).Amount),
              "500.01");
}

// One definition of an item's reimbursable amount: a special approval counts the whole fee, an
// item of a category not reimbursed nothing, any other its CanFreeFee (nothing where IfPass is '2').
TEST(CompensationCalculation, AnItemCountsByItsApprovalItsCategoryAndItsReimbursablePart)
{
    // The third row settles precedence: the approval wins over the category, so the full 50 counts
    // although CanFreeFee is 0.
    const struct {
        const char* What;
        compensation::Item It;
        double Reimbursable;
    } cases[] = {
        {"its reimbursable part", {"01", 50, 40}, 40},
        {"category not reimbursed", {"08", 50, 40, false, false}, 0},
        {"approved in a category not reimbursed", {"08", 50, 0, true, false}, 50},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(compensation::ItemReimbursable(c.It), c.Reimbursable) << c.What;
}

TEST(CompensationRules, AreSetReplacedListedAndRefusedWhenOutOfRange)
{
    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    engine::SetCompensationRule(test.Conn(), {2026, "1", 100, 0.85, 80000});
    // Year and level together identify a rule, so this replaces the one above, and three calls
    // leave two rules.
    engine::SetCompensationRule(test.Conn(), {2026, "1", 150, 0.8, 60000});
    engine::SetCompensationRule(test.Conn(), {2025, "2", 300, 0.7, 60000});
    const auto rules = engine::CompensationRules(test.Conn());
    ASSERT_EQ(rules.size(), 2u);
    // The list is ordered by year, not by time of entry: 2025 was set last and comes first.
    EXPECT_EQ(rules[0].Year, 2025);
    EXPECT_EQ(rules[1].Deductible, 150);
    EXPECT_EQ(rules[1].Ratio, 0.8);
    // One fault apiece: a ratio above 1, an empty level, a year of 99 and a negative deductible.
    for (const engine::CompensationRule& bad :
         {engine::CompensationRule{2026, "1", 100, 1.5, 1}, engine::CompensationRule{2026, "", 100, 0.5, 1},
          engine::CompensationRule{99, "1", 100, 0.5, 1}, engine::CompensationRule{2026, "1", -1, 0.5, 1}})
        EXPECT_THROW(engine::SetCompensationRule(test.Conn(), bad), engine::ECompensationRuleError);
    EXPECT_EQ(engine::CompensationRules(test.Conn()).size(), 2u);
}

TEST(CompensationRules, AreAddedChangedAndRemovedAsListedAndNotWhereAnotherAdministratorOvertookThem)
{
    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    engine::Connection& db = test.Conn();
    const engine::CompensationRule rule2026{2026, "1", 100, 0.85, 80000}, rule2025{2025, "2", 300, 0.7, 60000};
    engine::AddCompensationRule(db, rule2026);
    engine::AddCompensationRule(db, rule2025);
    const std::vector<engine::CompensationRule> listed = engine::CompensationRules(db);
    ASSERT_EQ(listed, (std::vector{rule2025, rule2026}));

    // The second argument is the rule as the administrator last saw it, the third what it should
    // become. The write goes through only while the stored rule still equals the one seen.
    engine::ChangeCompensationRule(db, listed[1], {2026, "1", 150, 0.8, 60000});
    engine::ChangeCompensationRule(db, listed[0], {2024, "2", 300, 0.7, 60000});  // another year
    const std::vector<engine::CompensationRule> changed = engine::CompensationRules(db);
    ASSERT_EQ(changed,
              (std::vector<engine::CompensationRule>{{2024, "2", 300, 0.7, 60000}, {2026, "1", 150, 0.8, 60000}}));

    // What each write saw is no longer so: listed[1] was changed, listed[0] moved to 2024.
    const std::function<void()> overtaken[] = {
        [&] {
            // A rule for 2026 at level "1" still exists, but with a deductible of 150 where
            // listed[1] says 100. The whole rule is compared, not only its year and level.
            engine::ChangeCompensationRule(db, listed[1], {2026, "1", 200, 0.8, 60000});
        },
        [&] { engine::RemoveCompensationRule(db, listed[0]); },
        [&] {
            // Unlike SetCompensationRule, adding does not replace a rule that already holds the
            // year and level.
            engine::AddCompensationRule(db, {2024, "2", 1, 0.5, 1});
        },
        [&] {
            // What was seen is still current here; the refusal comes from the target, since 2024
            // at level "2" is taken.
            engine::ChangeCompensationRule(db, changed[1], {2024, "2", 1, 0.5, 1});
        },  // onto another rule
    };
    for (const auto& write : overtaken) EXPECT_THROW(write(), engine::ECompensationRuleOvertaken);
    // A ratio of 2 is out of range, which is reported as a rule error and not as overtaken, since
    // changed[1] is current.
    EXPECT_THROW(engine::ChangeCompensationRule(db, changed[1], {2026, "1", 1, 2, 1}), engine::ECompensationRuleError);
    EXPECT_EQ(engine::CompensationRules(db), changed) << "nothing written";

    engine::RemoveCompensationRule(db, changed[0]);
    EXPECT_EQ(engine::CompensationRules(db), (std::vector{changed[1]}));
}

// A database as version 2 left it: the current schema without what version 3 added.
void BackToVersion2(engine::Connection& db)
{
    db.ExecNative("DROP TABLE p_ZyBcFa");
    db.ExecNative("ALTER TABLE p_Ylfwdw DROP COLUMN OrgLevel");
    // These have to go as well: the upgrade test inserts into p_Ylfwdw without naming columns, and
    // its three values fit only a table of three columns.
    for (const char* later : {"BankName", "BankAccountName", "BankAccountNo"})  // version 15's
        db.ExecNative(std::string("ALTER TABLE p_Ylfwdw DROP COLUMN ") + later);
    db.ExecNative("ALTER TABLE p_Fylb DROP COLUMN IfBc");
}

TEST(CompensationUpgrade, Version3KeepsTheRowsReimbursesEveryCategoryAndReckonsByTheNewRules)
{
    TempDir dir;
    testdb::TTestDatabase test{dir.File("")};
    engine::Connection& db = test.Conn();
    BackToVersion2(db);
    db.ExecNative("insert into p_Ylfwdw values('320101','城关镇卫生院','3201')");
    db.ExecNative("insert into p_Fylb values('01','西药费')");
    db.ExecNative("insert into SysObjects(name) values('Pro_Zy_FeeInterFace')");
    db.ExecNative("insert into p_CbNhGrXx(CoopMedCode,IDNo) values('U1',1)");
    db.ExecNative(
        "insert into o_CbZyJsb(OrgCode,CoopMedCode,IDNo,DiagNo,OutDate) values('320101','U1',1,1,'2026-03-08')");

    const auto& steps = engine::SchemaUpgrades();
    // The step is found by the version it leads to, so steps added before or after it do not
    // disturb the test.
    const auto step = std::find_if(steps.begin(), steps.end(), [](const auto& s) { return s.ToVersion == 3; });
    ASSERT_NE(step, steps.end());
    db.Begin();
    for (const std::string& statement : step->Statements(db.Kind())) db.ExecNative(statement);
    db.Commit();

    // Categories that existed before the upgrade come out as reimbursed.
    EXPECT_EQ(Scalar(db, "select IfBc from p_Fylb where FeeTypeCode='01'").AsString(), "1");
    EXPECT_EQ(Scalar(db, "select OrgName from p_Ylfwdw where OrgCode='320101'").AsString(), "城关镇卫生院");
    const std::string call =
        " Pro_Zy_FeeInterFace @OrgCode='320101',@CoopMedCode='U1',@IDNo='1',@DiagNo='1',@Type='1',@Info=:Info OutPut ";
    // The upgrade adds the level column but cannot know an organisation's level, so the fee
    // procedure refuses until one is set.
    EXPECT_EQ(db.CallProcedure(call).AsString(), std::string("0&") + compensation::kNoLevelText);
    db.ExecNative("update p_Ylfwdw set OrgLevel='1'");
    engine::SetCompensationRule(db, {2026, "1", 0, 0.5, 100});
    // The stay has no fee items, so the amount is 0.00. Seven characters cover "1&0.00#", the
    // accepted mark, the amount and its separator.
    EXPECT_EQ(db.CallProcedure(call).AsString().substr(0, 7), "1&0.00#");
}

}  // namespace
}  // namespace enginetest
