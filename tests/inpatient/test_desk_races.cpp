// Two desks at once: each change re-checks inside its transaction what the clerk was shown, and
// the invariants hold after each race.
#include <latch>
#include <thread>

#include "DeskTestSupport.h"
#include "common/uTickedList.h"
#include "engine/Connection.h"

namespace dt {
namespace {

// Only the first test runs two threads. The others play the overlap step by step, putting the
// second desk's call between what the window has read and what it then does, so their outcome does
// not depend on timing.
class DeskRaces : public TDeskEnv, public ::testing::Test {
protected:
    void SetUp() override { Show(); }

    void ShowSettlementOf(const std::string& card)
    {
        // The refresh comes before the choice, so the form shows the fee lines of this moment. A
        // settlement is refused when the fees have changed since the clerk was shown them.
        RefreshByShowingAgain();
        Choose("dxTLInHosp", card);
        Find<TPageControl>("PageControl1")->SetActivePage(Find<TTabSheet>("tbSettle"));
        TypeDate("dxDEOutDate", Today());
    }
    void RefreshByShowingAgain() { Window().KeyDown(VK_F5); }
    // A clerk of a different institution, which shows that the rule of one open stay holds for the
    // member everywhere and not just within one hospital.
    desk::TClerk Clerk320102() const { return {"3002", "陈立", "320102", "东山镇卫生院", "3201"}; }
};

TEST_F(DeskRaces, TwoDesksAdmittingOneMemberAtOnceLeaveOneStay)
{
    // Both threads open their connection first and then wait here for each other, so the time
    // taken to connect does not decide the race.
    std::latch start(2);
    // Sized in advance so that each thread writes only its own element. That needs no lock, and
    // the results are read after both joins.
    std::vector<std::string> outcomes(2);
    auto admitAt = [&](int desk, const desk::TClerk& clerk, const std::string& patientNo) {
        auto db = AnotherDesk();
        start.arrive_and_wait();
        try {
            desk::Admit(*db, clerk, {"C100", "1", Today(), patientNo, "", "", "I10"}, Today());
            outcomes[desk] = "admitted";
        } catch (const desk::ERefusal& refusal) {
            outcomes[desk] = refusal.what();
        }
    };
    // The hospital numbers differ, so the loser cannot be refused for a used number, only for the
    // member's open stay.
    std::thread first(admitAt, 0, Clerk(), "ZY100");
    std::thread second(admitAt, 1, Clerk320102(), "DS100");
    first.join();
    second.join();
    // Counted without an institution, since the two admissions are at different ones.
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyBxDj where CoopMedCode='C100' and IDNo=1 "), 1);
    const int admitted = (outcomes[0] == "admitted") + (outcomes[1] == "admitted");
    EXPECT_EQ(admitted, 1) << outcomes[0] << " / " << outcomes[1];
    // Either desk may win, so the refusal is taken from whichever one was not admitted.
    const std::string& refused = outcomes[0] == "admitted" ? outcomes[1] : outcomes[0];
    EXPECT_NE(refused.find("正在"), std::string::npos) << refused;
    ExpectDeskInvariants(Db);
}

// The window looked the family up before another desk admitted the member; the database's own
// index refuses what no check could see, too.
TEST_F(DeskRaces, AnAdmissionOvertakenByAnotherDeskIsRefusedWithItsReason)
{
    FindMember("C100", "1");
    desk::Admit(*AnotherDesk(), Clerk320102(), {"C100", "1", Today(), "DS200", "", "", "I10"}, Today());
    Admit("C100", "1", "ZY200", Today(), "I10");
    ASSERT_EQ(Func->Alerts.size(), 1u);
    // The message names the other desk's institution and hospital number, details that come from
    // the stay just written there.
    EXPECT_EQ(Func->Alerts.front(), "张大山正在东山镇卫生院住院（住院号DS200），不能重复登记入院！");
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyBxDj "), 1);
    // This insert goes around the desk's checks. DiagNo 9 is unused, so the row does not fail as a
    // repeated number; it fails as a second open stay of the same member.
    EXPECT_THROW(Db.Exec(" insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,InDate) values('320101','C100',1,9,"
                         "'" +
                         DateToStr(Today()) + "')"),
                 std::exception);
    ExpectDeskInvariants(Db);
}

TEST_F(DeskRaces, AnItemRecordedWhileTheStayIsBeingSettledIsCountedOrRefused)
{
    Admit("C100", "1", "ZY300", DaysAgo(2), "I10");
    const TRegistrationKey stay = StayOf(Db, "C100");
    desk::RecordFee(*Data, Clerk(), stay, {"X0002", 20, DaysAgo(1)}, Today());  // 172.00
    // The window now shows 172.00 as the sum to be settled.
    ShowSettlementOf("C100");
    // The second desk adds 20.00, making 192.00 in the database while the window still holds
    // 172.00.
    desk::RecordFee(*AnotherDesk(), Clerk(), stay, {"J0001", 1, Today()}, Today());  // after the clerk looked
    Ui.Answers.push_back(IDYES);
    Click("btnSettle");
    ASSERT_EQ(Func->Alerts.size(), 1u);
    EXPECT_EQ(Func->Alerts.front(), "该病人的费用已被其他用户修改，请重新核对后再结算！");
    // The refusal comes before anything is settled, so the stay remains open and can be settled
    // below.
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyJsb "), 0);
    // Shown again, the settlement counts both lines; a line after it is refused.
    Func->Alerts.clear();
    // Choosing the stay again reads both lines, so the sums shown and stored agree: 172.00 + 20.00
    // = 192.00.
    ShowSettlementOf("C100");
    Ui.Answers.push_back(IDYES);
    Click("btnSettle");
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    EXPECT_EQ(Db.Scalar(" select Str(Fee,15,2) from o_CbZyJsb "), "         192.00");
    EXPECT_THROW(desk::RecordFee(*AnotherDesk(), Clerk(), stay, {"J0001", 1, Today()}, Today()), desk::ERefusal);
    // Still the two lines from before the settlement: the refused third one left no row.
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyBxDjZb "), 2);
    ExpectDeskInvariants(Db);
}

// Whatever order a member's stays are settled in, the year's cap counts every other one: a stay
// discharged later but settled first leaves this one only what the cap has left.
TEST_F(DeskRaces, TheYearsCapCountsEveryOtherSettledStayOfTheMember)
{
    // This other stay is discharged today, later than the tested one, but is already settled. Its
    // 79,990 leaves 10 of the cap of 80,000.
    AddRegistration(Db, {.OrgCode = "320102",
                         .CoopMedCode = "C100",
                         .IDNo = 1,
                         .DiagNo = 1,
                         .PatientName = "张大山",
                         .InDate = DateToStr(DaysAgo(1)),
                         .OutDate = DateToStr(Today()),
                         .TotalFee = 100000,
                         .CanFreeFee = 100000,
                         .FreeFee = 79990});
    // The settlement and its single category row repeat the 79,990 of the stay, because the
    // invariants checked at the end cover this stay too.
    Db.Insert("o_CbZyJsb", {{"OrgCode", "320102"},
                            {"CoopMedCode", "C100"},
                            {"IDNo", 1},
                            {"DiagNo", 1},
                            {"InDate", DateToStr(DaysAgo(1))},
                            {"OutDate", DateToStr(Today())},
                            {"FreeFee", 79990.0}});
    Db.Insert("o_CbZyJsMxb", {{"OrgCode", "320102"},
                              {"CoopMedCode", "C100"},
                              {"IDNo", 1},
                              {"DiagNo", 1},
                              {"FeeTypeCode", "04"},
                              {"Fee", 0.0},
                              {"CanFreeFee", 0.0},
                              {"FreeFee", 79990.0}});
    // A legacy stay settled elsewhere keeps no stay open: this desk admits the member.
    Db.Exec(" update o_CbZyBxDj set JsDate=OutDate ");
    Admit("C100", "1", "ZY400", DaysAgo(3), "I10");
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    const TRegistrationKey stay = StayOf(Db, "C100");
    // The member's first stay is at 320102, yet this one at 320101 gets number 2: the numbering
    // runs on across institutions.
    EXPECT_EQ(stay.DiagNo, "2");
    desk::RecordFee(*Data, Clerk(), stay, {"J0001", 60, DaysAgo(2)}, Today());  // 1,200.00
    // Discharge is yesterday, before the other stay's. The sums are read just before the call, so
    // they match the stored lines and the settlement is not refused for changed fees.
    const desk::TSettlement settled =
        desk::Settle(*AnotherDesk(), Clerk(), stay, DaysAgo(1), desk::ReadStaySums(*Data, stay), Today());
    EXPECT_DOUBLE_EQ(settled.FreeFee, 10.0) << "(1200 - 100) x 0.8 = 880, the cap leaves 10";
    ExpectDeskInvariants(Db);
}

TEST_F(DeskRaces, ASettlementCancelledWhileAClerkBillsItLeavesOneOfThem)
{
    Admit("C100", "1", "ZY500", DaysAgo(2), "I10");
    const TRegistrationKey stay = StayOf(Db, "C100");
    desk::RecordFee(*Data, Clerk(), stay, {"X0001", 10, DaysAgo(1)}, Today());
    // Settled without the window, which is why it has to be refreshed before the stay appears in
    // today's list.
    desk::Settle(*Data, Clerk(), stay, Today(), desk::ReadStaySums(*Data, stay), Today());
    RefreshByShowingAgain();
    Choose("dxTLToday", "C100");

    // The billing clerk's save takes the stay first: the cancel is refused.
    TSelectionCondition ticked;
    // The billing clerk's selection names the stay by key only. Whether it may still be billed is
    // decided later, by the condition inside the update.
    ticked.Add(stay);
    auto billing = AnotherDesk();
    // The bill and its mark on the stay are written in one transaction, so neither can be seen
    // without the other.
    billing->BeginTranFor({"org:320101"});
    billing->execSql(" insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,CheckFee,"
                     "CheckStatus,PrincipalName) values('320101',1,'城关镇卫生院','" +
                     DateToStr(Today()) + "',125,125,0,0,'1','王建国')");
    billing->execSql(" update o_CbZyBxDj  set BillCode ='320101',BillNo=1 where " + StillDischargedAndUnbilled(ticked));
    billing->CommitTran();
    // The window still shows the stay as it was before the bill, so the refusal has to come from
    // reading it again during the cancel.
    Ui.Answers.push_back(IDYES);
    Click("btnCancelSettle");
    ASSERT_EQ(Func->Alerts.size(), 1u);
    EXPECT_EQ(Func->Alerts.front(), "该住院登记已制单（单据320101/1），不能取消结算！");
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyJsb "), 1);
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyJsEvent "), 0);

    // The cancel first: the save that comes after takes nothing.
    Db.Exec(" update o_CbZyBxDj set BillCode=null,BillNo=null ");
    Db.Exec(" delete from o_CbZyZdb ");
    Func->Alerts.clear();
    Ui.Answers.push_back(IDYES);
    Click("btnCancelSettle");
    ASSERT_TRUE(Func->Alerts.empty()) << Func->Alerts.front();
    // The key still matches, but the stay is no longer settled, so the condition selects no row.
    // Such an update succeeds without an error, which is why the count below is what proves it.
    billing->execSql(" update o_CbZyBxDj  set BillCode ='320101',BillNo=2 where " + StillDischargedAndUnbilled(ticked));
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyBxDj where BillNo is not null "), 0);
    EXPECT_EQ(Count(Db, " select count(*) from o_CbZyJsEvent "), 1);
    ExpectDeskInvariants(Db);
}

}  // namespace
}  // namespace dt
