// Printing from the bill-making tab: the settlement sheet, the approval form with the fee
// interface, and the fee list dialog, through the window against the engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "dialogs/uPrint.h"
#include "module/MHospTessel.h"
#include "test_printing_common.h"

namespace mt {
namespace {

// The names must match the module's letter for letter. The tests expect the files in the Module
// folder of the environment, and a template not written there ends the printing with an error.
const char* const kSettlement = "结算单.rmf";
const char* const kApproval = "住院审批表.rmf";
const char* const kDailyList = "费用清单.rmf";
const char* const kTotalList = "费用清单(总).rmf";

// The fee-category variables and a few fields, as both forms' templates name them.
const std::vector<std::pair<std::string, std::string>> kCategoryLines = {
    {"T1", "[FTYPE01]"}, {"T1mixed", "[FType01]"}, {"T4", "[FTYPE04]"},
    {"C2", "[FCFee02]"}, {"U2", "[FUFee02]"},      {"F2", "[FTFee02]"},
    {"F5", "[FTFee05]"}, {"Lower", "[fTYPE01]"},   {"WrongCase", "[FCFEE01]"},
};

// P01's categories 01 to 04 were settled at 40, 30, 20 and 10, CanFreeFee 80 % of each.
void ExpectCategoryVariables(const TScriptedUi& ui)
{
    // The nth top-level category in code order; past the last one, nothing.
    EXPECT_EQ(Printed(ui, "T1"), "西药费");
    // The module fills both spellings of the type variable, FTYPE and FType. The checks at the end
    // show that this is not a general disregard of case.
    EXPECT_EQ(Printed(ui, "T1mixed"), "西药费");
    EXPECT_EQ(Printed(ui, "T4"), "治疗费");
    // Category 02 was settled at 30. FCFee is its reimbursable part, 80 % or 24, FUFee the
    // remaining 6, and FTFee the whole 30.
    EXPECT_EQ(Printed(ui, "C2"), "24");
    EXPECT_EQ(Printed(ui, "U2"), "6");
    EXPECT_EQ(Printed(ui, "F2"), "30");
    EXPECT_EQ(Printed(ui, "F5"), "") << "FTFee05 of four categories prints empty";
    EXPECT_EQ(Printed(ui, "Lower"), "") << "a small f is not the module's";
    EXPECT_EQ(Printed(ui, "WrongCase"), "");
}

// Puts a copy of `library` at `path`.
void PlaceLibrary(const std::string& library, const std::string& path)
{
    // The Module folder may not exist yet, and copy_file does not create it. Overwriting lets a
    // test replace a library it placed earlier.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(library, path, std::filesystem::copy_options::overwrite_existing);
}

// Holds one settled stay, P01. Templates are not written in SetUp: a test calls Settlement() or
// Approval() for the forms it needs, which leaves the missing template as a case of its own.
// Database rows have to be in place before env.Show() fills the list that Print picks from.
class PrintingTab2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.Db.AddInstitution("320101", "城关镇卫生院");
        AddPrintingReferences(env.Db);
        // The four category fees add up to the 100 that the settlement sheet prints as its Fee.
        AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "P01", .PatientName = "张一"},
                                .CategoryFees = {{"01", 40}, {"02", 30}, {"03", 20}, {"04", 10}}});
    }

    void Settlement(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        // Each pair is a line's name, by which Printed finds it again, and the expression the
        // report has to fill in.
        std::vector<std::pair<std::string, std::string>> lines{{"Name", "[PatientName]"},
                                                               {"HP", "[HomeProperty]"},
                                                               {"Birth", "[BirthDay]"},
                                                               {"In", "[InDate]"},
                                                               {"Fee", "[RMDBDataSet1.\"Fee\"]"}};
        lines.insert(lines.end(), extra.begin(), extra.end());
        WriteTemplate(env, kSettlement, {.Title = lines});
    }
    // The approval form's template, and the demo fee library beside the program (without a fee
    // interface the form does not print).
    void Approval()
    {
        PlaceLibrary(MHOSP_FEE_LIBRARY, env.Dir.File("Module/FeeInterFace.so"));
        std::vector<std::pair<std::string, std::string>> lines{
            {"Name", "[PatientName]"}, {"Limit", "[LimitDef]"},     {"Formula", "[ExpressionsName]"},
            {"Info", "[PrintInfo]"},   {"Total", "[TSumTotalFee]"}, {"Free", "[TSumFree]"}};
        lines.insert(lines.end(), kCategoryLines.begin(), kCategoryLines.end());
        WriteTemplate(env, kApproval, {.Title = lines});
    }
    // Works like the clerk: the row of the card is focused first, because the print buttons act on
    // the focused row and do nothing without one.
    void Print(const std::string& button, const std::string& card)
    {
        FocusCard(env, "dxTLUp", card);
        env.Find<TButton>(button)->Click();
    }
    // A procedure of that name answering `answer` to every call.
    void AnswerProcedure(const std::string& name, std::string answer)
    {
        // Registering a name again replaces the earlier answer, so a test can change it between
        // two prints. This sets only what the procedure says. Whether the window uses it is
        // settled at Show, by the entry that AddProcedure makes.
        env.Db.Db().RegisterProcedure(
            name, [answer](engine::Connection&, const engine::ProcedureCall&) { return Variant(answer); });
    }

    TModuleEnv env;
};

TEST_F(PrintingTab2, SettlementSheetPrintsTheStayFromItsTemplate)
{
    Settlement(kCategoryLines);
    env.Show();
    Print("btnOutFee", "P01");
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    ASSERT_EQ(env.Ui.Reports.size(), 1u);
    EXPECT_EQ(env.Find<TRMReport>("RMReport2")->FileName(), env.Dir.File("Module/结算单.rmf"));
    EXPECT_EQ(Printed(env.Ui, "Name"), "张一");
    EXPECT_EQ(Printed(env.Ui, "Birth"), "1970-05-06");
    EXPECT_EQ(Printed(env.Ui, "In"), "2024-03-01");
    EXPECT_EQ(Printed(env.Ui, "Fee"), "100");
    // Without a member record the property falls back to 一般农户, the same words that stand as a
    // constant in the statement below.
    EXPECT_EQ(Printed(env.Ui, "HP"), "一般农户") << "no member record";
    ExpectCategoryVariables(env.Ui);
    const std::vector<std::string> reads = env.Data->CallsOf("OpenSql:");
    // The statement is compared whole, double spaces included, so any change to its text in the
    // module has to be repeated here.
    EXPECT_NE(std::find(reads.begin(), reads.end(),
                        "OpenSql: select CoopMedCode,HospitalName,HouseHolder,PatientName,Sex,"
                        "convert(varchar(10),BirthDay,126) as BirthDay, RelationName,Address,"
                        "convert(varchar(10),InDate,126) as InDate,convert(varchar(10),OutDate,126) as OutDate, "
                        "DayCount,PatientNo,IllName,InHosCount,Fee,CanFreeFee,FreeFee,MzFee,HosFee,"
                        "'一般农户' as HomeProperty, (select convert(varchar(10),JsDate,126) from o_CbZyBxDj "
                        " where OrgCode='320101' and CoopMedCode='P01'   and IDNo=1 and DiagNo=1) as JsDate "
                        " from o_CbZyJsb  where OrgCode='320101' and CoopMedCode='P01'   and IDNo=1 and DiagNo=1"),
              reads.end());
}

TEST_F(PrintingTab2, HouseholdPropertyInWords)
{
    Settlement();
    env.Show();
    // The codes are looked for as text inside the stored value: 1 is 贫困户, 2 is 五保户, 12 is 低保户. So
    // "1,2" gives two words, and "12" gives all three.
    const std::pair<Variant, const char*> cases[] = {
        {Variant(), "一般农户"},
        {"", "一般农户"},
        {"2", "五保户"},
        {"1,2", "贫困户/五保户"},
        {"12", "贫困户/五保户/低保户"},  // 1 and 2 occur inside 12
        {"9", ""},                       // a value without a known code
    };
    for (const auto& [property, words] : cases) {
        // The property is changed while the window stays open; each print reads it afresh, so no
        // new Show is needed.
        SetHomeProperty(env.Db, "P01", 1, property);
        Print("btnOutFee", "P01");
        EXPECT_EQ(Printed(env.Ui, "HP"), words) << property.AsString();
    }
    EXPECT_TRUE(env.Ui.Errors.empty());
}

TEST_F(PrintingTab2, CategoryStatementFollowsConnStyle)
{
    Settlement();
    Approval();
    for (const char* style : {"0", "1"}) {
        // Written before Show, as the style has to be known when the window opens. Style "1" makes
        // the statements use len, style "0" length.
        env.WriteConnStyle(style);
        env.Show();
        Print("btnOutFee", "P01");
        Print("btnFeeGs", "P01");
        const std::vector<std::string> reads = env.Data->CallsOf("OpenSql:");
        const bool len = std::string(style) == "1";
        // The two forms spell the same query differently, feetypecode here and FeeTypeCode in the
        // form's. That tells them apart in the log, and each must appear exactly once.
        const std::string sheet =
            len ? " select FeeTypeCode,FeeTypeName from p_fylb where len(feetypecode)=2 order by FeeTypeCode "
                : " select FeeTypeCode,FeeTypeName from p_fylb where length(feetypecode)=2 order by FeeTypeCode ";
        const std::string form =
            len ? " select FeeTypeCode,FeeTypeName from p_Fylb where Len(FeeTypeCode)=2 order by FeeTypeCode "
                : " select FeeTypeCode,FeeTypeName from p_Fylb where Length(FeeTypeCode)=2 order by FeeTypeCode ";
        EXPECT_EQ(std::count(reads.begin(), reads.end(), "OpenSql:" + sheet), 1) << style;
        EXPECT_EQ(std::count(reads.begin(), reads.end(), "OpenSql:" + form), 1) << style;
        // The query must also run: under both styles the fourth category still gets its name.
        EXPECT_EQ(Printed(env.Ui, "T4"), "治疗费");
        // Hidden so that the next round's Show works with the other style. The log is emptied as
        // well, or the reads of this round would spoil the counts of the next.
        env.Window().Hide();
        env.Data->Calls.clear();
    }
    EXPECT_TRUE(env.Ui.Errors.empty());
}

TEST_F(PrintingTab2, NoFocusedRowPrintsNothing)
{
    Settlement();
    Approval();
    env.Show();
    // No card was focused after Show. All three buttons return quietly, without a report and
    // without an error.
    for (const char* button : {"btnOutFee", "btnFeeGs", "btnFeeInfo"}) env.Find<TButton>(button)->Click();
    EXPECT_TRUE(env.Ui.Reports.empty());
    EXPECT_TRUE(env.Ui.Errors.empty());
}

TEST_F(PrintingTab2, MissingTemplateEndsThePrintingWithAnError)
{
    // No template was written, and the error must name the file so that the clerk knows which one
    // is absent.
    env.Show();
    Print("btnOutFee", "P01");
    ASSERT_EQ(env.Ui.Errors.size(), 1u);
    EXPECT_NE(env.Ui.Errors[0].find("结算单.rmf"), std::string::npos) << env.Ui.Errors[0];
    EXPECT_TRUE(env.Ui.Reports.empty());
}

TEST_F(PrintingTab2, ApprovalFormWithLimitWordsFormulaAndTheMembersSums)
{
    Approval();
    // The first character is the kind and the rest the amount: "15000" is kind 1, 限额, with 5000,
    // and "23000" is kind 2, 定额, with 3000. "0" alone means 不限. An empty value stays empty, and
    // "9abc", of no known kind, is printed as it stands.
    const std::pair<const char*, const char*> limits[] = {
        {"0", "不限"}, {"15000", "限额5000"}, {"23000", "定额3000"}, {"", ""}, {"9abc", "9abc"}};
    // The index goes into the card number, L0 to L4, so that the loop at the end can find the row
    // that belongs to each limit.
    for (size_t i = 0; i < std::size(limits); ++i)
        AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "L" + std::to_string(i)}, .LimitDef = limits[i].first});
    // GS99 is a formula code without an entry in p_ZyBxGs; the form must print with an empty
    // formula name.
    AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "G1"}, .ExpressionsID = "GS99"});
    // Earlier stays of P01's member: one billed in the working tables, one archived; a stay of
    // another member of the same card counts for that member only.
    AddRegistration(
        env.Db,
        {.CoopMedCode = "P01", .DiagNo = 2, .TotalFee = 200, .FreeFee = 120, .BillCode = "320101", .BillNo = 1});
    // This stay lies in the archive tables, so the sums come out right only if both families are
    // added.
    AddSettledStay(
        env.Db, {.Registration = {.CoopMedCode = "P01", .DiagNo = 3, .TotalFee = 300, .FreeFee = 150}, .Prefix = "s"});
    AddRegistration(
        env.Db, {.CoopMedCode = "P01", .IDNo = 2, .TotalFee = 1000, .FreeFee = 900, .BillCode = "320101", .BillNo = 1});
    env.Show();

    Print("btnFeeGs", "P01");
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    EXPECT_EQ(env.Find<TRMReport>("RMReport2")->FileName(), env.Dir.File("Module/住院审批表.rmf"));
    EXPECT_EQ(Printed(env.Ui, "Name"), "张一");
    EXPECT_EQ(Printed(env.Ui, "Formula"), "普通住院补偿方案");
    // The stay itself with 100, plus 200 and 300 from the earlier ones. The 1000 of the second
    // member on the card stays out.
    EXPECT_EQ(Printed(env.Ui, "Total"), "600");
    // The earlier stays bring 120 and 150; the settled stay adds the remaining 50.
    EXPECT_EQ(Printed(env.Ui, "Free"), "320");
    ExpectCategoryVariables(env.Ui);
    const std::vector<std::string> reads = env.Data->CallsOf("OpenSql:");
    EXPECT_NE(
        std::find(reads.begin(), reads.end(),
                  "OpenSql: select CoopMedCode,PatientName,HouseHolder,Sex,convert(varchar(10),BirthDay,126) as "
                  "BirthDay,  RelationName,Address,HospitalName,InHosCount,convert(varchar(10),InDate,126) as "
                  "InDate,  convert(varchar(10),OutDate,126) as OutDate,DayCount,PatientNo,'不限' as LimitDef, "
                  "IllName,Fee,CanFreeFee,FreeFee,MzFee,HosFee,'普通住院补偿方案' as ExpressionsName,'' as "
                  "PrintInfo, (select sum(TotalFee)   from (select sum(TotalFee) TotalFee from o_CbZyBxDj a    "
                  "     where a.CoopMedCode=o_CbZyJsb.CoopMedCode and a.IDNo=o_CbZyJsb.IDNo         union all  "
                  "       select sum(TotalFee) from s_CbZyBxDj a         where a.CoopMedCode=o_CbZyJsb.CoopMedCode "
                  "and a.IDNo=o_CbZyJsb.IDNo ) a) TSumTotalFee, (select sum(FreeFee)   from (select "
                  "sum(FreeFee) FreeFee from o_CbZyBxDj a         where a.CoopMedCode=o_CbZyJsb.CoopMedCode and "
                  "a.IDNo=o_CbZyJsb.IDNo         union all         select sum(FreeFee) from s_CbZyBxDj a        "
                  " where a.CoopMedCode=o_CbZyJsb.CoopMedCode and a.IDNo=o_CbZyJsb.IDNo ) a) as TSumFree ,"
                  // beside the fragments: what the passed reviews struck off, and what is left
                  " (select case when CheckerCode is not null then CanFreeFee-CheckFee when CheckerCode1 is not "
                  "null then CanFreeFee-CheckOneFee end from o_CbZyBxDj  where OrgCode='320101' and "
                  "CoopMedCode='P01'   and IDNo=1 and DiagNo=1) as StruckOffFee, (select case when CheckerCode "
                  "is not null then CheckFee when CheckerCode1 is not null then CheckOneFee end from o_CbZyBxDj  "
                  "where OrgCode='320101' and CoopMedCode='P01'   and IDNo=1 and DiagNo=1) as CheckedFee  from "
                  "o_CbZyJsb  where OrgCode='320101' and CoopMedCode='P01'   and IDNo=1 and DiagNo=1"),
        reads.end())
        << "the statement as its fragments stand";

    // The rows were in the database before Show, so they can be focused one after the other; each
    // print must carry its own stay's limit.
    for (size_t i = 0; i < std::size(limits); ++i) {
        Print("btnFeeGs", "L" + std::to_string(i));
        EXPECT_EQ(Printed(env.Ui, "Limit"), limits[i].second) << limits[i].first;
    }
    Print("btnFeeGs", "G1");
    EXPECT_EQ(Printed(env.Ui, "Formula"), "") << "a formula not in p_ZyBxGs";
    EXPECT_TRUE(env.Ui.Errors.empty());
}

// ---- the fee interface, procedure mode

TEST_F(PrintingTab2, ProcedureAnswersSetThePrintTextOrRefuseAndTheFormPrintsAnyway)
{
    Approval();
    // Entered before Show, which then picks procedure mode, state 1. The fee library placed by
    // Approval() is there too, so this also shows that the procedure goes before the library.
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    env.Show();
    ASSERT_EQ(env.Window().FeeProcState(), 1);
    struct Case {
        const char* Answer;
        const char* Alert;  // "" : none
        const char* Info;
    };
    // An answer starts with "1" for accepted or "0" for refused, then "&". After an acceptance
    // come the amount, "#" and the print text; after a refusal comes the reason, which is shown as
    // an alert and not printed.
    const Case cases[] = {
        {"1&123.45#经核算给予补偿", "", "经核算给予补偿"},
        {"1&123.45#", "", ""},
        {"0&不符合补偿条件", "不符合补偿条件", ""},  // not the previous patient's text
    };
    for (const Case& c : cases) {
        // Each case first prints with another text, so that a text kept from the print before
        // would show up in Info.
        AnswerProcedure("Pro_Zy_FeeInterFace", "1&1#前一位病人的说明");
        Print("btnFeeGs", "P01");
        AnswerProcedure("Pro_Zy_FeeInterFace", c.Answer);
        env.Func->Alerts.clear();
        // Two prints happen per case, so the count is taken between them and only the second one
        // is measured.
        const size_t printed = env.Ui.Reports.size();
        Print("btnFeeGs", "P01");
        EXPECT_EQ(env.Ui.Reports.size(), printed + 1) << c.Answer;
        EXPECT_EQ(Printed(env.Ui, "Info"), c.Info) << c.Answer;
        EXPECT_EQ(env.Func->Alerts, *c.Alert ? std::vector<std::string>{c.Alert} : std::vector<std::string>{})
            << c.Answer;
    }
    // The numbers go in as quoted texts, and @Info is the output parameter that brings the answer
    // back.
    EXPECT_EQ(env.Data->CallsOf("ExecProc:").back(),
              "ExecProc: Pro_Zy_FeeInterFace @OrgCode='320101',@CoopMedCode='P01',@IDNo='1',@DiagNo='1',"
              "@Type='1',@Info=:Info OutPut ");
    EXPECT_TRUE(env.Ui.Errors.empty());
}

TEST_F(PrintingTab2, UnreadableAmountEndsThePrintingWithTheConversionError)
{
    Approval();
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    env.Show();
    // The amount is the text between "&" and "#" (from the third character without an "&").
    const std::pair<const char*, const char*> answers[] = {
        {"1&12a.5#说明", "12a.5"}, {"1&12.5", ""}, {"", ""}, {"12.5#x", ".5#x"}};
    // "1&12.5" has no "#" and yields an empty amount, and so does the empty answer. "12.5#x" has
    // no "&", so reading starts at its third character and runs to the end, which gives ".5#x"
    // with the "#" still in it.
    for (const auto& [answer, amount] : answers) {
        SCOPED_TRACE(answer);
        AnswerProcedure("Pro_Zy_FeeInterFace", answer);
        // Emptied for each answer, since the whole list is compared. The reports are not emptied:
        // none may appear in the whole loop.
        env.Ui.Errors.clear();
        Print("btnFeeGs", "P01");
        EXPECT_EQ(env.Ui.Errors,
                  (std::vector<std::string>{"'" + std::string(amount) + "' is not a valid floating point value"}));
        EXPECT_TRUE(env.Ui.Reports.empty()) << "nothing printed";
    }
    // A broken amount is an error and not a refusal, so the clerk gets no alert besides.
    EXPECT_TRUE(env.Func->Alerts.empty());
}

TEST_F(PrintingTab2, DemoProcedureAcceptsAndAnEmptyCardGoesInAsTwoQuotes)
{
    Approval();
    AddCompensationRule(env.Db, {"P01"});
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    // A different IDNo sets this stay apart from P01 in the logged call, since its card number is
    // empty.
    AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "", .IDNo = 5}});
    env.Show();
    Print("btnFeeGs", "P01");
    EXPECT_EQ(Printed(env.Ui, "Info"), kNothingReimbursableText);
    // In the statement the empty card is a pair of quotes. In library mode the same card arrives
    // as a null pointer and is refused.
    Print("btnFeeGs", "");
    EXPECT_EQ(env.Data->CallsOf("ExecProc:").back(),
              "ExecProc: Pro_Zy_FeeInterFace @OrgCode='320101',@CoopMedCode='',@IDNo='5',@DiagNo='1',"
              "@Type='1',@Info=:Info OutPut ");
    EXPECT_TRUE(env.Ui.Errors.empty());
}

// ---- the fee interface, library mode

TEST_F(PrintingTab2, DemoLibraryAcceptsAndRefusesAndItsPrintTextIsNeverThere)
{
    Approval();
    AddCompensationRule(env.Db, {"P01"});
    AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "", .IDNo = 5}});
    PlaceLibrary(MHOSP_FEE_LIBRARY, env.Dir.File("Module/FeeInterFace.so"));
    env.Show();
    // With no procedure entered in the database the window goes to library mode, state 2.
    ASSERT_EQ(env.Window().FeeProcState(), 2);

    Print("btnFeeGs", "P01");
    EXPECT_TRUE(env.Func->Alerts.empty());
    // The library accepts P01, yet Info is empty: in this mode the form gets no print text, unlike
    // in procedure mode.
    EXPECT_EQ(Printed(env.Ui, "Info"), "");
    Print("btnFeeGs", "");  // the empty card reaches the library as a null pointer
    EXPECT_EQ(env.Func->Alerts, std::vector<std::string>{"住院登记的医疗证号为空，不能计算补偿金额。"});
    EXPECT_EQ(env.Ui.Reports.size(), 2u) << "the form prints after a refusal";
    EXPECT_TRUE(env.Ui.Errors.empty());
}

// Without the procedure, and with no fee library beside the program or one without its
// function, nothing answers: the clerk is told what is missing and no form is printed.
TEST_F(PrintingTab2, WithoutAnyFeeInterfaceTheClerkIsToldWhatIsMissingAndNothingPrints)
{
    Approval();
    AddCompensationRule(env.Db, {"P01"});
    // An earlier acceptance of the procedure, before the database lost it.
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    env.Show();
    Print("btnFeeGs", "P01");
    // Makes sure that an accepted text was printed once. If it survived the change of mode, the
    // later prints could still use it.
    ASSERT_EQ(Printed(env.Ui, "Info"), kNothingReimbursableText);
    env.Window().Hide();
    // Takes the procedure's entry away. The window looks for it at Show, hence the Hide before and
    // the Show after.
    env.Db.Exec("delete from SysObjects");
    std::filesystem::remove(env.Dir.File("Module/FeeInterFace.so"));
    env.Show();
    // State 2 says only that there is no procedure. That the library is absent as well comes out
    // when the form is printed.
    ASSERT_EQ(env.Window().FeeProcState(), 2);

    Print("btnFeeGs", "P01");
    EXPECT_EQ(env.Func->Alerts,
              std::vector<std::string>{"数据库中没有费用接口存储过程Pro_Zy_FeeInterFace，程序目录下也没有"
                                       "费用接口库Module/FeeInterFace.so，未能计算补偿金额，未打印审批表。"});
    // The one report is the accepted print from the beginning.
    EXPECT_EQ(env.Ui.Reports.size(), 1u) << "no blank form";

    env.Func->Alerts.clear();
    // Put in place while the window is open, and the next click already finds it, so the library
    // is looked for at each print after a failure and not only at Show.
    PlaceLibrary(MHOSP_NO_FUNCTION_FEE_LIBRARY, env.Dir.File("Module/FeeInterFace.so"));
    Print("btnFeeGs", "P01");
    EXPECT_EQ(env.Func->Alerts,
              std::vector<std::string>{"费用接口库中没有函数GetFreeFees，未能计算补偿金额。未打印审批表。"});
    EXPECT_EQ(env.Ui.Reports.size(), 1u);
    EXPECT_TRUE(env.Ui.Errors.empty());
}

// A stay without its settlement row would print both forms with their particulars blank.
TEST_F(PrintingTab2, AStayWithoutASettlementRowPrintsNeitherFormAndSaysWhy)
{
    Settlement();
    Approval();
    AddCompensationRule(env.Db, {"P01"});
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    // Only the settlement row goes; the registration stays, so P01 is still in the list and can be
    // focused.
    env.Db.Exec("delete from o_CbZyJsb where CoopMedCode='P01'");
    env.Show();
    Print("btnOutFee", "P01");
    EXPECT_EQ(env.Func->Alerts,
              std::vector<std::string>{"该住院登记没有出院结算记录，未打印出院结算单。请先办理出院结算。"});
    env.Func->Alerts.clear();
    Print("btnFeeGs", "P01");
    // Two messages in this order: first the procedure refuses to calculate, then the form itself
    // finds no settlement row. A refusal alone would not stop the form, but the absent row does.
    EXPECT_EQ(env.Func->Alerts,
              (std::vector<std::string>{"该住院登记尚未出院结算，不能计算补偿金额。",
                                        "该住院登记没有出院结算记录，未打印审批表。请先办理出院结算。"}));
    EXPECT_TRUE(env.Ui.Reports.empty());
    EXPECT_TRUE(env.Ui.Errors.empty());
}

// A refusal without a reason, from the library (an empty message, or none) or the procedure.
TEST_F(PrintingTab2, RefusalWithoutAReasonSaysSoInsteadOfAnEmptyBox)
{
    const std::string refusedWithoutReason = "费用接口拒绝计算本次补偿金额，未说明原因。";
    Approval();
    AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "", .IDNo = 2, .PatientName = "无证"}});
    // Replaces the demo library that Approval() has just put at the same path.
    PlaceLibrary(MHOSP_SILENT_REFUSAL_FEE_LIBRARY, env.Dir.File("Module/FeeInterFace.so"));
    env.Show();
    ASSERT_EQ(env.Window().FeeProcState(), 2);
    Print("btnFeeGs", "P01");
    Print("btnFeeGs", "");
    // Has no effect yet, as the window is in library mode. Only the entry made below and the new
    // Show bring the procedure into use. Its answer is a refusal with nothing after the "&".
    AnswerProcedure("Pro_Zy_FeeInterFace", "0&");
    env.Window().Hide();
    env.Db.AddProcedure("Pro_Zy_FeeInterFace");
    env.Show();
    Print("btnFeeGs", "P01");
    // Two prints through the library and one through the procedure must give the same sentence,
    // three alerts in all.
    EXPECT_EQ(env.Func->Alerts, std::vector<std::string>(3, refusedWithoutReason));
    EXPECT_EQ(env.Ui.Reports.size(), 3u) << "the form prints anyway";
    EXPECT_TRUE(env.Ui.Errors.empty());
}

// Runs in a current folder that holds a planted library under every name it could be found by.
class PlantedLibrary : public PrintingTab2 {
protected:
    // The base SetUp runs first, since P01 and the reference rows are needed here as well. The
    // planted copies go into a folder apart from env.Dir, the one beside the program.
    void SetUp() override
    {
        PrintingTab2::SetUp();
        for (const char* name : {"FeeInterFace.so", "FeeInterFace.dll", "Module/FeeInterFace.so",
                                 "Module/FeeInterFace.dll", "Module\\FeeInterFace.dll"})
            PlaceLibrary(MHOSP_PLANTED_FEE_LIBRARY, planted.File(name));
        // Remembered before the change, because TearDown needs it to go back.
        oldFolder = std::filesystem::current_path();
        std::filesystem::current_path(planted.Path());
        // The test takes this variable as the sign that the planted library ran, so a value
        // inherited from outside must be gone first.
        unsetenv("MHOSP_PLANTED_FEE_LIBRARY");
    }
    // The current folder belongs to the whole process; without this, the tests that follow would
    // run inside the planted one.
    void TearDown() override { std::filesystem::current_path(oldFolder); }

    TTempDir planted;
    std::filesystem::path oldFolder;
};

TEST_F(PlantedLibrary, IsNeverLoadedFromTheCurrentFolder)
{
    Approval();
    // Approval() put the demo library there. With it gone, the planted copies are the only ones
    // that could be found.
    std::filesystem::remove(env.Dir.File("Module/FeeInterFace.so"));
    env.Show();
    Print("btnFeeGs", "P01");
    ASSERT_EQ(env.Func->Alerts.size(), 1u) << "no library beside the host: nothing runs";
    EXPECT_NE(env.Func->Alerts[0].find("程序目录下也没有费用接口库"), std::string::npos) << env.Func->Alerts[0];
    env.Func->Alerts.clear();
    EXPECT_EQ(std::getenv("MHOSP_PLANTED_FEE_LIBRARY"), nullptr);

    AddSettledStay(env.Db, {.Registration = {.CoopMedCode = "", .IDNo = 5}});
    PlaceLibrary(MHOSP_FEE_LIBRARY, env.Dir.File("Module/FeeInterFace.so"));
    env.Window().Hide();
    env.Show();
    // The empty card is used because the demo library answers it with a sentence of its own, which
    // proves that this library was the one called.
    Print("btnFeeGs", "");
    EXPECT_EQ(env.Func->Alerts, std::vector<std::string>{"住院登记的医疗证号为空，不能计算补偿金额。"})
        << "the library beside the host answers";
    EXPECT_EQ(std::getenv("MHOSP_PLANTED_FEE_LIBRARY"), nullptr);
    EXPECT_EQ(env.Ui.Reports.size(), 1u) << "only the form the library answered for";
}

// ---- fee list

class FeeList : public PrintingTab2 {
protected:
    // Adds a catalogue, six items of P01 around the dates of the stay, and both list templates.
    // The items are laid out so that each border of the selection and the sort order has a row
    // that would show a mistake.
    void SetUp() override
    {
        PrintingTab2::SetUp();
        env.Db.Insert("p_BxXm", {{"ItemCode", "X1"}, {"ItemName", "青霉素"}, {"Gg", "80万单位"}});
        env.Db.Insert("p_BxXm", {{"ItemCode", "X2"}, {"ItemName", "血常规"}, {"Gg", ""}});
        SetHomeProperty(env.Db, "P01", 1, "");
        // Admitted 2024-03-01, discharged 2024-03-08.
        AddItem(1, "X1", "2024-03-01", "1");
        // IfPass "2" is printed as 否, "1" as 是.
        AddItem(2, "X2", "2024-03-05", "2");
        // On the very day of discharge, so it is listed only if the end date is included.
        AddItem(3, "X1", "2024-03-08", "1");
        AddItem(4, "X1", "2024-03-09", "1");  // after the discharge
        AddItem(5, "X9", "2024-03-05", "1");  // not in the catalogue
        // The highest number but the first day: it must come second in the list, ahead of items 2
        // and 5, because the date sorts before the number.
        AddItem(6, "X2", "2024-03-01", "1");
        // The three spellings of the user name variable must all be filled, unlike the category
        // variables, where some spellings stay empty.
        TTemplateLines lines{.Title = {{"Name", "[RMDBDataSetMain.\"PatientName\"]"},
                                       {"Age", "[RMDBDataSetMain.\"Age\"]"},
                                       {"Address", "[RMDBDataSetMain.\"Address\"]"},
                                       {"U1", "[username]"},
                                       {"U2", "[UserName]"},
                                       {"U3", "[USERNAME]"}},
                             .DetailDataset = "RMDBDataSetDetail",
                             .Detail = {{"Item", "[RMDBDataSetDetail.\"YyDate\"] [RMDBDataSetDetail.\"ItemName\"] "
                                                 "[RMDBDataSetDetail.\"Gg\"] [RMDBDataSetDetail.\"IfPass\"]"}}};
        // Both forms get the same lines, so that one expected list can be held against either of
        // them.
        WriteTemplate(env, kDailyList, lines);
        WriteTemplate(env, kTotalList, lines);
    }
    // The item's own name, 项目X1, differs on purpose from the catalogue's 青霉素. The printed list
    // shows that the name comes from the item row and only the strength from the catalogue.
    void AddItem(int feeNo, const char* item, const char* date, const char* ifPass)
    {
        env.Db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                                       {"CoopMedCode", "P01"},
                                       {"IDNo", 1},
                                       {"DiagNo", 1},
                                       {"FeeNo", feeNo},
                                       {"ItemCode", item},
                                       {"ItemName", std::string("项目") + item},
                                       {"IfPass", ifPass},
                                       {"Unit", "支"},
                                       {"Price", 2.5},
                                       {"Num", 2.0},
                                       {"Fee", 5.0},
                                       {"YyDate", date}});
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        // A printed line reads name, "=", text. Those that begin with "Item=" are kept, and the
        // five characters of that prefix are cut off.
        for (const std::string& line : PrintedLines(env.Ui))
            if (line.rfind("Item=", 0) == 0) items.push_back(line.substr(5));
        return items;
    }
    // Opens the dialog for P01; `act` works inside it while it is shown.
    void OpenDialog(const std::function<void(TfrmPrint&)>& act)
    {
        // The handler holds `act` by reference, so it serves only the dialog that the click in
        // this call opens and closes.
        env.Ui.OnModal = [&](TCustomForm& form) { act(dynamic_cast<TfrmPrint&>(form)); };
        Print("btnFeeInfo", "P01");
    }
};

TEST_F(FeeList, DialogOpensOnTheStaysDatesAndPrintsBothFormsFromItsOwnServices)
{
    env.Show();
    // The window has made services of its own by now. Counting from here leaves only those that
    // the dialog makes.
    const size_t services = env.Log.size();
    OpenDialog([&](TfrmPrint& dialog) {
        EXPECT_EQ(DateToStr(dialog.dtpBegDate->Date()), "2024-03-01");
        EXPECT_EQ(DateToStr(dialog.dtpEndDate->Date()), "2024-03-08");
        EXPECT_TRUE(dialog.rbDate->Checked());
        EXPECT_EQ(dialog.Caption(), "打印费用清单");
        dialog.btnPrint->Click();
        // The button must be usable again after a print; the second one below depends on it.
        EXPECT_TRUE(dialog.btnPrint->Enabled());
        EXPECT_EQ(dialog.RMReport1->FileName(), env.Dir.File("Module/费用清单.rmf"));
        // rbAll changes to the total form. The daily form printed before it because rbDate is
        // checked when the dialog opens.
        dialog.rbAll->Choose();
        dialog.btnPrint->Click();
        EXPECT_EQ(dialog.RMReport1->FileName(), env.Dir.File("Module/费用清单(总).rmf"));
        dialog.btnExit->Click();
    });
    ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
    EXPECT_EQ(frmPrint, nullptr) << "freed when it closed";
    // One set of services serves both prints.
    EXPECT_EQ((std::vector<std::string>(env.Log.begin() + services, env.Log.end())),
              (std::vector<std::string>{"create DataCtl", "create FuncStorage"}));
    ASSERT_EQ(env.Ui.Reports.size(), 2u);
    // Both ends of the stay included, by date and item number; X9, not in the catalogue, with what
    // its own row holds (its strength column empty), so that the list adds up to the stay.
    const std::vector<std::string> expected{"2024-03-01 项目X1 80万单位 是", "2024-03-01 项目X2  是",
                                            "2024-03-05 项目X2  否", "2024-03-05 项目X9  是",
                                            "2024-03-08 项目X1 80万单位 是"};
    // Item 4, a day after the discharge, is missing. Items 1 and 6 share the first day and follow
    // their numbers, as do 2 and 5 on 03-05.
    EXPECT_EQ(Items(), expected);
    // The lines are read from the last report. With the total form taken out, the daily form is
    // the one that is looked at.
    env.Ui.Reports.erase(env.Ui.Reports.begin() + 1);
    EXPECT_EQ(Items(), expected) << "the daily form prints the same items";
    EXPECT_EQ(Printed(env.Ui, "Name"), "张一");
    EXPECT_EQ(Printed(env.Ui, "Age"), "40岁");
    EXPECT_EQ(Printed(env.Ui, "Address"), "东街1号");
    // The user name is the logged-in clerk's, 张三, not the patient's, 张一.
    for (const char* variable : {"U1", "U2", "U3"}) EXPECT_EQ(Printed(env.Ui, variable), "张三") << variable;
}

TEST_F(FeeList, BeginAfterEndListsNoItems)
{
    env.Show();
    OpenDialog([&](TfrmPrint& dialog) {
        // Both dates lie within the stay and two items fall on 03-05, so the list would not be
        // empty if the dialog swapped the ends.
        dialog.dtpBegDate->ChooseDate(EncodeDate(2024, 3, 6));
        dialog.dtpEndDate->ChooseDate(EncodeDate(2024, 3, 5));
        dialog.btnPrint->Click();
    });
    ASSERT_EQ(env.Ui.Reports.size(), 1u);
    EXPECT_TRUE(Items().empty());
    // The heading is filled all the same; an empty range empties only the detail rows.
    EXPECT_EQ(Printed(env.Ui, "Name"), "张一");
}

TEST_F(FeeList, PrintButtonIsEnabledAgainAfterAnError)
{
    // Only the daily template goes; the total one stays for the second print.
    std::filesystem::remove(env.Dir.File("Module/费用清单.rmf"));
    env.Show();
    OpenDialog([&](TfrmPrint& dialog) {
        dialog.btnPrint->Click();
        ASSERT_EQ(env.Ui.Errors.size(), 1u);
        EXPECT_NE(env.Ui.Errors[0].find("费用清单.rmf"), std::string::npos) << env.Ui.Errors[0];
        // After the error the button must not stay disabled, or the clerk could not go on to the
        // other form without closing the dialog.
        EXPECT_TRUE(dialog.btnPrint->Enabled());
        dialog.rbAll->Choose();
        dialog.btnPrint->Click();
    });
    EXPECT_EQ(env.Ui.Reports.size(), 1u) << "the total form still prints";
}

TEST_F(FeeList, AnAdmissionTextThatIsNoDateEndsBeforeTheDialogShows)
{
    env.Show();
    TdxTreeList* list = env.List("dxTLUp");
    // The text is changed in the shown list and not in the database, because the dialog takes its
    // starting dates from the focused row.
    RowWith(list, "dxTLUpCoopMedCode", "P01")->SetValues(ColumnOf(list, "dxTLUpInDate"), "三月一日");
    bool shown = false;
    OpenDialog([&](TfrmPrint&) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(env.Ui.Errors.size(), 1u);
    // The failure comes before the dialog shows, and the global pointer must still be null
    // afterwards, so that the next click starts afresh.
    EXPECT_EQ(frmPrint, nullptr);
}

}  // namespace
}  // namespace mt
