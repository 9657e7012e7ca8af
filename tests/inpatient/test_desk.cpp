// The desk clerk's day through the window: admission, fee lines, discharge and settlement with
// its printed sheet, a correction and a cancelled settlement; each refusal with its message and
// nothing written.
#include <filesystem>

#include "DeskTestSupport.h"

namespace dt {
namespace {

// SetUp copies the report templates and then opens the window, so each test starts at the shown
// desk. A refusal is tested by comparing Written() from before and after the click.
class Desk : public TDeskEnv, public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment sets the program's path to "host" in this temp folder, so Module lies
        // beside the program. The folder has to exist first, because copy_file does not create it.
        std::filesystem::create_directories(Dir.File("Module"));
        for (const auto& entry : std::filesystem::directory_iterator(MHOSP_REPORT_TEMPLATES))
            std::filesystem::copy_file(entry.path(), Dir.File("Module/" + entry.path().filename().string()));
        Show();
    }

    // Rows of the desk's tables: what a refusal must leave as it was.
    std::string Written()
    {
        // The result is one line such as "o_CbZyBxDj=1 o_CbZyBxDjZb=3 ... fees=77.5", so a failed
        // comparison shows which table changed.
        std::string rows;
        for (const char* table :
             {"o_CbZyBxDj", "o_CbZyBxDjZb", "o_CbZyBxTpb", "o_CbZyJsb", "o_CbZyJsMxb", "o_CbZyCyDj", "o_CbZyJsEvent"})
            rows += std::string(table) + "=" + Db.Scalar(std::string(" select count(*) from ") + table) + " ";
        // Row counts miss a total changed on an existing stay, and this sum catches it. With no
        // stays at all the sum is null, which isnull turns into 0.
        return rows + "fees=" + Db.Scalar(" select isnull(sum(TotalFee),0) from o_CbZyBxDj ");
    }
};

TEST_F(Desk, AStayFromAdmissionToItsPrintedSettlement)
{
    // Admission five days ago leaves room for fee lines four, three and two days ago and a
    // discharge yesterday, all in a valid order.
    Admit("C100", "1", "ZY001", DaysAgo(5), "FY");  // 肺炎 by its pinyin initials
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    const TRegistrationKey stay = StayOf(Db, "C100");
    EXPECT_EQ(stay.DiagNo, "1");
    EXPECT_EQ(Db.Scalar(" select IllName from o_CbZyBxDj where CoopMedCode='C100'"), "肺炎");
    EXPECT_EQ(Db.Scalar(" select InHosCount from o_CbZyBxDj where CoopMedCode='C100'"), "1");
    EXPECT_EQ(Cell(List("dxTLInHosp"), 0, "dxTLInHospPatientName"), "张大山");

    Choose("dxTLInHosp", "C100");
    RecordItem("ZSYTB", 4, DaysAgo(4));   // 注射用头孢曲松钠: 4 x 12.50
    RecordItem("J0001", 1, DaysAgo(3));   // 血常规 20.00
    RecordItem("输液器", 3, DaysAgo(3));  // 一次性输液器, a category not reimbursed: 3 x 2.50
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    EXPECT_EQ(List("dxTLFee")->Count(), 3);
    // 50.00 + 20.00 + 7.50 = 77.50. The reimbursable figure below leaves out the 7.50 of category
    // 08 and comes to 70.00.
    EXPECT_EQ(Find<TdxCurrencyEdit>("dxCEFeeTotal")->Value(), 77.5);
    EXPECT_EQ(Find<TdxCurrencyEdit>("dxCEFeeCan")->Value(), 70.0);
    // Str(x,15,2) pads on the left to 15 characters, so the expected text needs its ten leading
    // spaces.
    EXPECT_EQ(Db.Scalar(" select Str(TotalFee,15,2) from o_CbZyBxDj where CoopMedCode='C100'"), "          77.50");

    // Discharge and settlement: 70 reimbursable, below the line of 100, so nothing is paid;
    // one more line brings it over the line.
    RecordItem("X0002", 10, DaysAgo(2));  // 86.00
    Choose("dxTLInHosp", "C100");
    Find<TPageControl>("PageControl1")->SetActivePage(Find<TTabSheet>("tbSettle"));
    TypeDate("dxDEOutDate", DaysAgo(1));
    // The answer is queued before the click, because the click asks its question and finishes the
    // settlement before it returns.
    Ui.Answers.push_back(IDYES);
    Click("btnSettle");
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    // (156.00 - 100) x 0.8 = 44.80
    EXPECT_EQ(Db.Scalar(" select Str(FreeFee,15,2) from o_CbZyJsb "), "          44.80");
    EXPECT_EQ(Db.Scalar(" select Str(FreeFee,15,2) from o_CbZyBxDj "), "          44.80");
    // From five days ago to one day ago is 4 days: the days of admission and discharge do not both
    // count.
    EXPECT_EQ(Db.Scalar(" select DayCount from o_CbZyBxDj "), "4");
    // The settlement is dated on the day the clerk does it, not on the discharge date of
    // yesterday. Style 126 cut to ten characters gives the date alone, in the form DateToStr
    // writes.
    EXPECT_EQ(Db.Scalar(" select convert(varchar(10),JsDate,126) from o_CbZyBxDj "), DateToStr(Today()));
    // Four fee lines make three category rows, since X0001 and X0002 share category 01. Category
    // 08 keeps its row although nothing in it is reimbursed.
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyJsMxb "), 3) << "01, 04 and 08";
    // This must stop the test when it fails, because back() on an empty list is undefined.
    ASSERT_EQ(Ui.Reports.size(), 1u) << "the settlement sheet is printed at once";
    EXPECT_TRUE(Ui.Reports.back().Contains("44.80")) << Ui.Reports.back().Text();
    EXPECT_TRUE(Ui.Reports.back().Contains("张大山"));
    EXPECT_EQ(List("dxTLToday")->Count(), 1);
    EXPECT_EQ(List("dxTLInHosp")->Count(), 0);
    ExpectDeskInvariants(Db);

    // Cancelled while no bill holds it: back to discharged and waiting, with its event.
    Ui.Answers.push_back(IDYES);
    // The stay is not chosen again: the command acts on the one just settled.
    Click("btnCancelSettle");
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    // Cancelling deletes the settlement row instead of marking it, so the event checked below is
    // the record that remains of it.
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyJsb "), 0);
    EXPECT_EQ(List("dxTLOut")->Count(), 1);
    EXPECT_EQ(Db.Scalar(" select Action from o_CbZyJsEvent "), "取消结算");
    EXPECT_EQ(Db.Scalar(" select UserCode from o_CbZyJsEvent "), "3001");
    ExpectDeskInvariants(Db);
}

TEST_F(Desk, ACorrectionIsALineThatCancelsTheOldOne)
{
    Admit("C100", "1", "ZY002", DaysAgo(3), "I10");
    Choose("dxTLInHosp", "C100");
    RecordItem("X0001", 2, DaysAgo(2));
    // Row 0 is the only line so far, 2 x 12.50 = 25.00.
    List("dxTLFee")->FocusNode(List("dxTLFee")->Items(0));
    Ui.Answers.push_back(IDYES);
    Click("btnCancelFee");
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    // The old line stays and a second one with the opposite amount joins it: 25.00 - 25.00 brings
    // the stay's total to 0.00. CancelsFeeNo ties the new line to number 1.
    EXPECT_EQ(Db.Scalar(" select Str(Fee,15,2) from o_CbZyBxDjZb where FeeNo=2 "), "         -25.00");
    EXPECT_EQ(Db.Scalar(" select CancelsFeeNo from o_CbZyBxDjZb where FeeNo=2 "), "1");
    EXPECT_EQ(Db.Scalar(" select Str(TotalFee,15,2) from o_CbZyBxDj "), "           0.00");
    // Neither line can be cancelled again.
    for (int row : {0, 1}) {
        // Row 0 is the cancelled line and row 1 the correction, so the two refusals come in that
        // order. The comparison after the loop takes the whole alert list, which was empty before
        // it.
        List("dxTLFee")->FocusNode(List("dxTLFee")->Items(row));
        Ui.Answers.push_back(IDYES);
        Click("btnCancelFee");
    }
    EXPECT_EQ(Func->Alerts, (std::vector<std::string>{"该费用已经冲销！", "冲销记录不能再冲销！"}));
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyBxDjZb "), 2);
    // A special approval asked once.
    List("dxTLFee")->FocusNode(List("dxTLFee")->Items(0));
    Click("btnApproval");
    // The second click finds the first request still pending and answers with an alert.
    Click("btnApproval");
    EXPECT_EQ(Db.Scalar(" select Status from o_CbZyBxTpb "), "1");
    EXPECT_EQ(Func->Alerts.back(), "该项目已申请特批，等待审核！");
}

// An admission that has to fail. An empty Message means the text contains the current year; those
// two texts are built and compared after the loop.
struct TRefusedAdmission {
    const char* Name;
    const char* Card;
    const char* IDNo;
    int DaysBefore;  // the admission date, from today (-1: tomorrow)
    const char* PatientNo;
    const char* Message;
};

// Each refusal says why and writes nothing. ZY900 is taken this year by 李秀兰's stay.
TEST_F(Desk, RefusedAdmissionsSayWhyAndWriteNothing)
{
    // This stay is made directly through desk::Admit, not the window, and sets up two of the
    // cases: its member is in hospital already, and its hospital number is taken when 张大山 tries to
    // use it.
    desk::Admit(*Data, Clerk(), {"C100", "2", DaysAgo(2), "ZY900", "", "", "J18.9"}, Today());
    const TRefusedAdmission cases[] = {
        {"not enrolled this year", "C200", "1", 1, "ZY901", ""},
        {"in hospital already", "C100", "2", 1, "ZY902",
         "李秀兰正在城关镇卫生院住院（住院号ZY900），不能重复登记入院！"},
        {"admitted tomorrow", "C100", "1", -1, "ZY903", "入院日期不能晚于今天！"},
        {"hospital number used this year", "C100", "1", 1, "ZY900", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string before = Written();
        // Alerts pile up over the test, so they are emptied before each attempt to let the count
        // of exactly one hold.
        Func->Alerts.clear();
        Admit(c.Card, c.IDNo, c.PatientNo, DaysAgo(c.DaysBefore), "I10");
        ASSERT_EQ(Func->Alerts.size(), 1u);
        EXPECT_EQ(Written(), before);
        if (*c.Message) {
            EXPECT_EQ(Func->Alerts.front(), c.Message);
        }
    }
    int year, month, day;
    DecodeDate(Today(), year, month, day);
    Func->Alerts.clear();
    // Admission is today here, so the year in the message equals the one decoded above even on 1
    // January, when yesterday belongs to the year before.
    Admit("C200", "1", "ZY904", DaysAgo(0), "I10");
    EXPECT_EQ(Func->Alerts.front(), "王小二未参加" + std::to_string(year) + "年度合作医疗，不能登记入院！");
    Func->Alerts.clear();
    Admit("C100", "1", "ZY900", DaysAgo(0), "I10");
    EXPECT_EQ(Func->Alerts.front(), "住院号ZY900在本机构" + std::to_string(year) + "年已经使用，请重新输入！");
    ExpectDeskInvariants(Db);
}

TEST_F(Desk, RefusedLinesAndSettlementsSayWhyAndWriteNothing)
{
    Admit("C100", "1", "ZY010", DaysAgo(3), "I10");
    const TRegistrationKey stay = StayOf(Db, "C100");
    Choose("dxTLInHosp", "C100");
    // An empty Message stands for the date range text, which is built in the loop because it names
    // the admission date and today.
    struct TCase {
        const char* Typed;
        double Num;
        int DaysBefore;
        const char* Message;
    } lines[] = {
        {"X0001", 0, 1, "数量应大于0且不超过99999！"},
        {"X0001", 1, 5, ""},   // before the admission
        {"X0001", 1, -1, ""},  // tomorrow
    };
    // With admission three days ago, a line of five days ago falls before the range and one of day
    // -1 after it. The zero quantity has a valid date, so only the quantity can be refused.
    for (const auto& c : lines) {
        const std::string before = Written();
        Func->Alerts.clear();
        RecordItem(c.Typed, c.Num, DaysAgo(c.DaysBefore));
        ASSERT_EQ(Func->Alerts.size(), 1u) << c.Typed << " " << c.DaysBefore;
        EXPECT_EQ(Written(), before);
        if (*c.Message) {
            EXPECT_EQ(Func->Alerts.front(), c.Message);
        } else
            EXPECT_EQ(Func->Alerts.front(),
                      "费用日期应在" + DateToStr(DaysAgo(3)) + "至" + DateToStr(Today()) + "之间！");
    }
    // This line bypasses the window, so the stay is chosen again to load it. Settling on the
    // earlier sums could be refused for changed fees instead of for the date.
    desk::RecordFee(*Data, Clerk(), stay, {"X0001", 1, DaysAgo(1)}, Today());
    Choose("dxTLInHosp", "C100");
    Find<TPageControl>("PageControl1")->SetActivePage(Find<TTabSheet>("tbSettle"));
    // Only the first pair spells out its type, from which the list is deduced; the others convert
    // to it. Discharge four days ago precedes the admission, day -1 is tomorrow, and two days ago
    // precedes yesterday's fee line.
    for (const auto& [days, message] :
         {std::pair{4, "出院日期不能早于入院日期" + DateToStr(DaysAgo(3)) + "！"},
          {-1, std::string("出院日期不能晚于今天！")},
          {2, "有费用日期（" + DateToStr(DaysAgo(1)) + "）晚于出院日期，请先核对费用！"}}) {
        const std::string before = Written();
        Func->Alerts.clear();
        TypeDate("dxDEOutDate", DaysAgo(days));
        Ui.Answers.push_back(IDYES);
        Click("btnSettle");
        ASSERT_EQ(Func->Alerts.size(), 1u);
        EXPECT_EQ(Func->Alerts.front(), message);
        EXPECT_EQ(Written(), before);
    }
    // No rule for the year of discharge: the calculation's reason.
    Db.Exec(" delete from p_ZyBcFa ");
    // Discharge today passes all three date checks above, so the settlement gets as far as the
    // calculation, which then finds no rule.
    TypeDate("dxDEOutDate", Today());
    Ui.Answers.push_back(IDYES);
    const std::string before = Written();
    Func->Alerts.clear();
    Click("btnSettle");
    ASSERT_EQ(Func->Alerts.size(), 1u);
    EXPECT_NE(Func->Alerts.front().find("住院补偿方案"), std::string::npos) << Func->Alerts.front();
    EXPECT_EQ(Written(), before);
}

TEST_F(Desk, WithoutTheirRightsTheCommandsAreOffAndWithoutViewingTheListsEmpty)
{
    // A second environment with its own database, because the fixture's window was already opened
    // in SetUp. The rights are changed before Show so that the window opens under them.
    TDeskEnv viewer;
    // A stay does exist, so the empty list below comes from the missing right and not from an
    // empty table.
    desk::Admit(*viewer.Data, Clerk(), {"C100", "1", DaysAgo(3), "ZY020", "", "", "I10"}, Today());
    viewer.Func->Rights = "22";
    viewer.Show();
    for (const char* button : {"btnAdmit", "btnSettle", "btnDischarge", "btnCancelSettle"})
        EXPECT_FALSE(viewer.Find<TButton>(button)->Enabled()) << button;
    EXPECT_TRUE(viewer.Find<TButton>("btnAddFee")->Enabled());
    EXPECT_EQ(viewer.List("dxTLInHosp")->Count(), 0);
}

}  // namespace
}  // namespace dt
