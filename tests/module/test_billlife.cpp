// The life cycle of a bill on the submit and returned-bills tabs: batch submit, batch cancel,
// cancelling one registration, the status check of connStyle 1, and what each does when
// another clerk or the review has changed the bill since the tree was loaded.
#include <algorithm>

#include "test_billtabs_common.h"

namespace mt {
namespace {

// A window of its own over a fresh fixture, its tab in front, for cases that each change the
// database.
struct TOwnWindow {
    // The fixture and setup.ini are in place before Show, so the start-up runs against both. Each
    // object has its own folder and database, which lets a loop change data in one case without
    // undoing it for the next.
    TOwnWindow(const TBillTabCase& tab, const std::string& connStyle = "0") : User{Env, tab}
    {
        InsertBillTabFixture(Env.Db, tab.Status);
        Env.WriteConnStyle(connStyle);
        // The comma makes Show run first and then copies the calls it recorded. Shown() takes this
        // start-up log together with the expected refreshers.
        Startup = (Env.Show(), Env.Data->Calls);
        User.Open();
    }
    // Must stay declared before User, which is constructed with a reference to it; members are
    // initialised in declaration order.
    TModuleEnv Env;
    TBillTabUser User;
    std::vector<std::string> Startup;
};

// SetUp only fills the database and leaves the window closed. A test calls Start itself, so it can
// choose the connStyle or add rows before the start-up loads anything.
class BillLife : public ::testing::TestWithParam<TBillTabCase> {
protected:
    void SetUp() override { InsertBillTabFixture(env.Db, Status()); }
    void Start(const std::string& connStyle = "0")
    {
        env.WriteConnStyle(connStyle);
        startup = (env.Show(), env.Data->Calls);
        tab.Open();
    }
    std::string Status() const { return GetParam().Status; }
    bool IsSubmitTab() const { return GetParam().OwnTab == 3; }
    std::string BillOf(const std::string& card)
    {
        return RowText(env.Db, " select BillCode,BillNo from o_CbZyBxDj where CoopMedCode='" + card + "'");
    }
    std::string StatusOf(int billNo)
    {
        return RowText(env.Db, " select CheckStatus from o_CbZyZdb where BillCode='320101' and BillNo=" +
                                   std::to_string(billNo));
    }
    std::string SumsOf(int billNo)
    {
        return RowText(env.Db, " select Str(Fee,8,2),Str(CanFreeFee,8,2) from o_CbZyZdb where BillCode='320101'"
                               " and BillNo=" +
                                   std::to_string(billNo));
    }
    // Ten values, five for the first review and then five for the second. varchar(10) cuts the ISO
    // date down to its day, as in "2024-02-25". A cleared review reads "-|-|0|-|-|-|-|0|-|-": the
    // two fees become 0 and the rest null.
    std::string ReviewOf(const std::string& card)
    {
        return RowText(env.Db, " select CheckerCode1,CheckerName1,CheckOneFee,convert(varchar(10),CheckDate1,126),"
                               "Checkone,CheckerCode,CheckerName,CheckFee,convert(varchar(10),CheckDate,126),"
                               "CheckRemark from o_CbZyBxDj where CoopMedCode='" +
                                   card + "'");
    }
    // One line per item in FeeNo order. A null deduction reads "-" and differs from 0, which shows
    // whether an item was written at all.
    std::string KnockOffsOf(const std::string& card)
    {
        return RowsText(env.Db, " select FeeNo,KnockOffFee1,KnockOffFee from o_CbZyBxDjZb where CoopMedCode='" + card +
                                    "' order by FeeNo ");
    }
    // A position in the call log. Take it after the focusing and before the command, so that
    // RefreshedSince sees just what the command reloads.
    size_t Mark() const { return env.Data->Calls.size(); }
    std::vector<int> RefreshedSince(size_t from) { return RefreshersFrom(env.Data->Calls, from); }
    std::vector<int> Expect(std::vector<int> order) { return Shown(std::move(order), startup); }
    int OwnList() const { return GetParam().OwnTab * 10; }
    // The answer is queued before the menu item is chosen, because the confirmation is asked and
    // answered within that call.
    void SubmitBill(int billNo)
    {
        tab.FocusBill(billNo);
        env.Ui.Answers = {IDYES};
        tab.Choose(GetParam().SubmitItem);
    }
    void CancelBill(int billNo)
    {
        tab.FocusBill(billNo);
        env.Ui.Answers = {IDYES};
        tab.Choose(GetParam().CancelItem);
    }
    // The bill comes first and the row second: focusing a bill leaves its list without a focused
    // row. Tests in which another clerk steps in between loading and clicking cannot use this
    // helper and spell the steps out.
    void CancelOne(int billNo, const std::string& card)
    {
        tab.FocusBill(billNo);
        tab.FocusRow(card);
        env.Ui.Answers = {IDYES};
        tab.Click(GetParam().CancelButton);
    }
    void ExpectBox(size_t index, const std::string& text, const std::string& caption, int flags)
    {
        // A failed ASSERT leaves only this helper, not the calling test, but it keeps the lines
        // below from indexing past the end of Boxes.
        ASSERT_GT(env.Ui.Boxes.size(), index);
        EXPECT_EQ(env.Ui.Boxes[index].Text, text);
        EXPECT_EQ(env.Ui.Boxes[index].Caption, caption);
        EXPECT_EQ(env.Ui.Boxes[index].Flags, flags);
    }
    // The index is normally 1, since box 0 is the confirmation that comes before the status check.
    void ExpectStatusBox(size_t index, const std::string& name)
    {
        ExpectBox(index, "该单据现在状态为:" + name, "提示", MB_OK | MB_ICONQUESTION);
    }

    TModuleEnv env;
    TBillTabUser tab{env, GetParam()};
    std::vector<std::string> startup;
};

// ---- batch submit

TEST_P(BillLife, SubmittingABillSetsStatusTwoAndReloadsOnlyItsOwnTreeAndTheHistory)
{
    Start();
    // Focused here already, so that loading the bill's list falls before the mark and is not
    // counted as a reload by the submit.
    tab.FocusBill(1);
    const size_t click = Mark();
    SubmitBill(1);
    ExpectBox(0, "您确认上报此笔制单记录吗？", "确认", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"上报制单成功！"}));
    EXPECT_EQ(env.Ui.ProcessMessagesCalls, 1);
    EXPECT_EQ(StatusOf(1), "2");
    EXPECT_EQ(BillOf("A1"), "320101|1") << "registrations stay on their bill";
    EXPECT_EQ(ReviewOf("A1"), "r1|审一|90|2024-02-25|ok|r2|审二|85|2024-02-26|备注");
    // On success just the tab's own tree and refresher 5 run. The refused cases further down
    // reload 3, 4 and 5 instead, because there the bill may have moved to any of them.
    EXPECT_EQ(RefreshedSince(click), Expect({GetParam().OwnTab, 5}));
    EXPECT_EQ(tab.TreeLines(),
              (std::vector<std::string>{"(320101)城关镇卫生院", "  2024-03-01 #3", "  2024-02-20 #2"}));
}

TEST_P(BillLife, WithConnStyleOneAMadeOrReturnedBillPassesTheCheck)
{
    Start("1");
    SubmitBill(2);
    // A single box means that only the confirmation appeared and the status check stayed silent.
    EXPECT_EQ(env.Ui.Boxes.size(), 1u);
    EXPECT_EQ(StatusOf(2), "2");
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"上报制单成功！"}));
}

struct TStatusCase {
    const char* Status;
    const char* Name;
};

// Adds nothing to BillLife but a suite name of its own, which is why it also needs its own
// instantiation at the end.
class StatusCheck : public BillLife {};

// The review or another clerk moved the bill on after the tree was loaded: whatever it became,
// the trees are rebuilt and no longer list it.
TEST_P(StatusCheck, WithConnStyleOneABillThatMovedOnIsNamedAndNothingChanges)
{
    // The empty status is named like a deleted bill, "取消".
    const TStatusCase cases[] = {{"2", "上报"}, {"3", "一级审核"}, {"4", "二级审核"}, {"", "取消"}};
    for (const TStatusCase& c : cases) {
        SCOPED_TRACE(c.Status);
        TOwnWindow own(GetParam(), "1");
        TModuleEnv& local = own.Env;
        TBillTabUser& user = own.User;
        user.FocusBill(1);
        // The change follows the focusing, so the tree still shows the bill as it was and only a
        // fresh look at the database can reveal the new status.
        AnotherClerk(local)->Exec(std::string(" update o_CbZyZdb set CheckStatus='") + c.Status +
                                  "' where BillCode='320101' and BillNo=1 ");
        const std::string before = Snapshot(local.Db);
        const size_t click = local.Data->Calls.size();
        local.Ui.Answers = {IDYES};
        user.Choose(GetParam().SubmitItem);
        ASSERT_EQ(local.Ui.Boxes.size(), 2u);
        EXPECT_EQ(local.Ui.Boxes[1].Text, std::string("该单据现在状态为:") + c.Name);
        EXPECT_EQ(local.Ui.Boxes[1].Caption, "提示");
        EXPECT_EQ(local.Ui.Boxes[1].Flags, MB_OK | MB_ICONQUESTION);
        EXPECT_EQ(Snapshot(local.Db), before);
        EXPECT_TRUE(local.Func->Hints.empty());
        // With connStyle 1 the refusal comes before any transaction is begun, not through a
        // rollback.
        EXPECT_TRUE(local.Data->CallsOf("BeginTran").empty());
        EXPECT_EQ(RefreshersFrom(local.Data->Calls, click), Shown({3, 4, 5}, own.Startup));
        // Three lines are the institution and its two remaining bills.
        EXPECT_EQ(user.TreeLines().size(), 3u) << "the bill is gone from the rebuilt tree";
    }
}

// A bill number that no statement can take: each command on the bill shows one box, opens no
// dialog and writes nothing.
TEST_P(BillLife, ABillNumberThatIsNoWholeNumberIsRefusedInOneBox)
{
    const std::string refused = "单据号“1.5”不是整数，不能用于查询！";
    for (const char* connStyle : {"0", "1"}) {
        // Two menu items and two buttons under both connStyles: eight fresh windows for each tab.
        for (const std::string command :
             {GetParam().SubmitItem, GetParam().CancelItem, GetParam().CancelButton, GetParam().AddButton}) {
            SCOPED_TRACE(std::string(connStyle) + " " + command);
            TOwnWindow own(GetParam(), connStyle);
            TModuleEnv& local = own.Env;
            own.User.FocusBill(1);
            own.User.FocusRow("A1");
            // Overwrites the number held by the tree node; the database still has its whole
            // number, so the refusal has to come from checking the node's value.
            own.User.BillNode(1)->SetValues(kNodeBillNo, "1.5");
            const std::string before = Snapshot(local.Db);
            bool dialogShown = false;
            local.Ui.OnModal = [&](TCustomForm&) { dialogShown = true; };
            local.Ui.Answers = {IDYES};
            // Button names begin with "btn" and are clicked; the other controls are menu items and
            // are chosen.
            if (command.rfind("btn", 0) == 0)
                own.User.Click(command);
            else
                own.User.Choose(command);
            EXPECT_TRUE(local.Func->Alerts.empty());
            // The whole vector is compared, so a second error from the same command would fail the
            // test as well.
            EXPECT_EQ(local.Ui.Errors, std::vector<std::string>{refused});
            EXPECT_FALSE(dialogShown);
            EXPECT_EQ(Snapshot(local.Db), before);
        }
    }
}

// Mended: without connStyle 1 the update once put a bill under review back to "2" and
// reported a deleted bill as submitted.
TEST_P(BillLife, ABillTakenByTheReviewOrDeletedMeanwhileIsNotSubmittedWhateverTheConnStyle)
{
    for (const char* connStyle : {"0", "1"}) {
        for (const char* change :
             {" update o_CbZyZdb set CheckStatus='3' where BillNo=1 ", " delete from o_CbZyZdb where BillNo=1 "}) {
            SCOPED_TRACE(std::string(connStyle) + change);
            TOwnWindow own(GetParam(), connStyle);
            TModuleEnv& local = own.Env;
            TBillTabUser& user = own.User;
            user.FocusBill(1);
            AnotherClerk(local)->Exec(change);
            const std::string before = Snapshot(local.Db);
            const size_t click = local.Data->Calls.size();
            local.Ui.Answers = {IDYES};
            user.Choose(GetParam().SubmitItem);
            // A deleted bill has no status left to read and is reported as "取消"; the other change
            // sets status 3, "一级审核".
            const bool deleted = std::string(change).find("delete") != std::string::npos;
            ASSERT_EQ(local.Ui.Boxes.size(), 2u);
            EXPECT_EQ(local.Ui.Boxes[1].Text, deleted ? "该单据现在状态为:取消" : "该单据现在状态为:一级审核");
            EXPECT_EQ(Snapshot(local.Db), before);
            EXPECT_TRUE(local.Func->Hints.empty());
            EXPECT_TRUE(local.Func->Alerts.empty());
            EXPECT_EQ(RefreshersFrom(local.Data->Calls, click), Shown({3, 4, 5}, own.Startup));
            EXPECT_EQ(user.TreeLines().size(), 3u) << "the bill is gone from the rebuilt tree";
        }
    }
}

// ---- batch cancel

TEST_P(BillLife, CancellingABillUnlinksItsRegistrationsKeepingTheirReviewAndDeletesIt)
{
    Start();
    // Kept for comparison because a batch cancel leaves the deductions alone, whereas cancelling a
    // single registration resets them.
    const std::string itemsBefore = KnockOffsOf("A1");
    tab.FocusBill(1);
    const size_t click = Mark();
    CancelBill(1);
    ExpectBox(0, "您确认取消此笔制单记录吗？", "确认", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"取消制单成功！"}));
    // An empty text means that there is no such row; a row with a null status would read "-".
    EXPECT_EQ(StatusOf(1), "");
    EXPECT_EQ(BillOf("A1"), "-|-");
    EXPECT_EQ(BillOf("A2"), "-|-");
    // B1 sits on bill 2 of the same institution, so this catches an unlink that goes by BillCode
    // without BillNo.
    EXPECT_EQ(BillOf("B1"), "320101|2");
    EXPECT_EQ(ReviewOf("A1"), "r1|审一|90|2024-02-25|ok|r2|审二|85|2024-02-26|备注");
    EXPECT_EQ(KnockOffsOf("A1"), itemsBefore);
    const std::vector<std::string> calls = CallsFrom(env.Data->Calls, click);
    // IndexOf gives the size of the list when the call is absent, so being less than the size
    // means that the commit took place.
    EXPECT_LT(IndexOf(calls, "CommitTran"), calls.size());
    EXPECT_EQ(RefreshedSince(click), Expect({1, 2, GetParam().OwnTab, 5}));
    // Every stay ties on JsDate (null), so their order is the engine's own.
    std::vector<std::string> listed = ColumnTexts(env.List("dxTLUp"), "dxTLUpCoopMedCode");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"A1", "A2", "U1", "U2"})) << "back on the bill-making tab";
}

// Mended: the cancel once deleted a bill that the review had taken meanwhile.
TEST_P(BillLife, ABillThatMovedOnIsNotCancelledAndTheTreesAreReloaded)
{
    Start();
    tab.FocusBill(1);
    AnotherClerk(env)->Exec(" update o_CbZyZdb set CheckStatus='3' where BillNo=1 ");
    const std::string before = Snapshot(env.Db);
    const size_t click = Mark();
    env.Ui.Answers = {IDYES};
    tab.Choose(GetParam().CancelItem);
    ExpectStatusBox(1, "一级审核");
    EXPECT_EQ(Snapshot(env.Db), before);
    EXPECT_TRUE(env.Func->Hints.empty());
    EXPECT_TRUE(env.Data->CallsOf("execSql:").empty());
    EXPECT_EQ(RefreshedSince(click), Expect({3, 4, 5}));
}

// Mended: a stale tree acted on whatever bill now carried the number: the highest bill cancelled
// and its number taken again by the next save, or a bill another clerk had added stays to.
TEST_P(BillLife, SubmitAndCancelActOnlyOnTheBillTheUserSaw)
{
    struct TCase {
        const char* What;
        int BillNo;
        std::string Change;
    };
    const std::string s = Status();
    // None of these changes touches the bill's status in a way the status check would see. The
    // last two do not even touch the bill's row: a stay is linked to it, or A2 goes from 250.5 to
    // 260 while the stored sums stay. Comparing the bill's row alone would therefore miss them.
    const TCase cases[] = {
        {"the number freed and taken again, same day", 3,
         " delete from o_CbZyZdb where BillCode='320101' and BillNo=3; insert into o_CbZyZdb(BillCode,BillNo,BillName,"
         "WriteDate,Fee,CanFreeFee,CheckFee1,CheckFee,CheckStatus,PrincipalName) values ('320101',3,'城关镇卫生院',"
         "'2024-03-01',120,100,0,0,'" +
             s +
             "','李四'); update o_CbZyBxDj set BillCode='320101',BillNo=3 "
             "where CoopMedCode='U1' "},
        {"the number taken again on another day", 3,
         " update o_CbZyZdb set WriteDate='2024-03-10' where BillCode='320101' and BillNo=3 "},
        {"a stay added", 1, " update o_CbZyBxDj set BillCode='320101',BillNo=1 where CoopMedCode='U1' "},
        {"an amount changed", 1, " update o_CbZyBxDj set TotalFee=260 where CoopMedCode='A2' "},
    };
    for (const TCase& c : cases) {
        // The unary plus turns each captureless lambda into a plain function pointer, giving both
        // list elements the one type that the loop needs.
        for (const char* (*control)(const TBillTabCase&) : {+[](const TBillTabCase& t) { return t.SubmitItem; },
                                                            +[](const TBillTabCase& t) { return t.CancelItem; }}) {
            SCOPED_TRACE(std::string(c.What) + ", " + control(GetParam()));
            TOwnWindow own(GetParam());
            TModuleEnv& local = own.Env;
            own.User.FocusBill(c.BillNo);
            AnotherClerk(local)->Exec(c.Change);
            const std::string before = Snapshot(local.Db);
            const size_t click = local.Data->Calls.size();
            local.Ui.Answers = {IDYES};
            own.User.Choose(control(GetParam()));
            EXPECT_EQ(Snapshot(local.Db), before);
            ASSERT_EQ(local.Ui.Boxes.size(), 2u);
            // A text different from the status box: the bill still has a status that allows the
            // command, but it is no longer the bill that was shown.
            EXPECT_EQ(local.Ui.Boxes[1].Text, "该单据已被其他用户修改，请核对后重新操作！");
            EXPECT_TRUE(local.Func->Hints.empty());
            EXPECT_TRUE(local.Func->Alerts.empty());
            EXPECT_EQ(RefreshersFrom(local.Data->Calls, click), Shown({3, 4, 5}, own.Startup));
        }
    }
}

// ---- cancelling one registration

TEST_P(BillLife, CancellingOneOfSeveralKeepsTheBillWithLowerSumsAndClearsTheRegistrationsReview)
{
    Start();
    // CancelOne does its own focusing, so the mark cannot be taken in between; the two calls which
    // that focusing records are skipped by number. Adjust the 2 if focusing ever makes more or
    // fewer calls.
    const size_t click = Mark() + 2;  // after focusing the bill and the row
    CancelOne(1, "A1");
    ExpectBox(0, GetParam().CancelOneQuestion, "确认", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(env.Func->Hints, (std::vector<std::string>{"取消制单成功！"}));
    EXPECT_EQ(BillOf("A1"), "-|-");
    EXPECT_EQ(ReviewOf("A1"), "-|-|0|-|-|-|-|0|-|-");
    // Items 1 and 2 go to 0, while item 3, which had no deduction, keeps its nulls instead of
    // being set to 0.
    EXPECT_EQ(KnockOffsOf("A1"), "1|0|0\n2|0|0\n3|-|-\n") << "items without deductions are not written";
    EXPECT_EQ(BillOf("A2"), "320101|1");
    EXPECT_EQ(ReviewOf("A2"), "r1|审一|90|2024-02-25|ok|r2|审二|85|2024-02-26|备注");
    // The bill loses the 100 and 80 of A1: 350.5 becomes 250.5 and 280.25 becomes 200.25. Str pads
    // both to eight characters, hence the two blanks.
    EXPECT_EQ(SumsOf(1), "  250.50|  200.25");
    EXPECT_EQ(StatusOf(1), Status());
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"A2"}));
    EXPECT_EQ(tab.Count(), "1");
    EXPECT_DOUBLE_EQ(tab.Total(), 250.5);
    // The bill lives on, so its list is reloaded and not the tree. When the last registration
    // goes, the next test expects the tree, OwnTab, in its place.
    EXPECT_EQ(RefreshedSince(click), (std::vector<int>{OwnList(), 1, 2}));
}

TEST_P(BillLife, CancellingTheLastRegistrationDeletesTheBillAndRebuildsTheTree)
{
    Start();
    const size_t click = Mark() + 2;
    // B1 is the only registration on bill 2, so this cancel has to delete the bill too.
    CancelOne(2, "B1");
    EXPECT_EQ(StatusOf(2), "");
    EXPECT_EQ(BillOf("B1"), "-|-");
    EXPECT_EQ(RefreshedSince(click), (std::vector<int>{GetParam().OwnTab, 1, 2}));
    EXPECT_EQ(tab.TreeLines(),
              (std::vector<std::string>{"(320101)城关镇卫生院", "  2024-03-01 #3", "  2024-02-20 #1"}));
    EXPECT_EQ(tab.List()->Count(), 0);
}

// A cancel names the bill's institution and those of the stays it frees, so that on a server it
// waits for their clerks rather than overtaking them.
TEST_P(BillLife, ACancelNamesTheScopesOfTheBillAndOfTheStaysItFrees)
{
    // A stay of 320102 on a bill of 320101, so the bill's institution and the stay's differ and
    // both must be named. It goes in before the window opens.
    AddRegistration(
        env.Db, {.OrgCode = "320102", .CoopMedCode = "F1", .OutDate = "2024-02-10", .BillCode = "320101", .BillNo = 1});
    Start();
    CancelOne(1, "F1");
    EXPECT_EQ(BillOf("F1"), "-|-");
    // The last entry belongs to the latest transaction. The scopes are compared as an ordered list
    // without repeats, the bill's institution first.
    EXPECT_EQ(env.Data->TranScopes.back(), (std::vector<std::string>{"org:320101", "org:320102"}));
    CancelBill(2);
    EXPECT_EQ(StatusOf(2), "");
    // B1 and its bill share the institution 320101, which is then named once.
    EXPECT_EQ(env.Data->TranScopes.back(), (std::vector<std::string>{"org:320101"}));
    AddRegistration(
        env.Db, {.OrgCode = "320102", .CoopMedCode = "F2", .OutDate = "2024-02-10", .BillCode = "320101", .BillNo = 1});
    CancelBill(1);
    // The batch cancel names the institution of F2 although the user never picked that row.
    EXPECT_EQ(env.Data->TranScopes.back(), (std::vector<std::string>{"org:320101", "org:320102"}));
}

// Mended: whether the bill goes was read from the rows loaded earlier, not from the database.
TEST_P(BillLife, ARegistrationAddedMeanwhileKeepsTheBillAlive)
{
    Start();
    tab.FocusBill(2);
    tab.FocusRow("B1");
    // Comes between the focusing and the click: the loaded list holds B1 alone and would call it
    // the last one, while the database already has U1 on the bill as well.
    AnotherClerk(env)->Exec(" update o_CbZyBxDj set BillCode='320101',BillNo=2 where CoopMedCode='U1' ");
    env.Ui.Answers = {IDYES};
    tab.Click(GetParam().CancelButton);
    EXPECT_EQ(StatusOf(2), Status());
    // What remains is U1 alone, 120 and 100, so the sums follow the database and not the loaded
    // rows.
    EXPECT_EQ(SumsOf(2), "  120.00|  100.00");
    EXPECT_EQ(tab.Cards(), (std::vector<std::string>{"U1"}));
}

TEST_P(BillLife, TheLastRegistrationLeavingMeanwhileTakesTheBillWithTheOneCancelled)
{
    Start();
    tab.FocusBill(1);
    tab.FocusRow("A1");
    // The opposite case: the loaded list still shows two rows, but in the database A1 is already
    // the last one, so the bill must go with it.
    AnotherClerk(env)->Exec(" update o_CbZyBxDj set BillCode=null,BillNo=null where CoopMedCode='A2' ");
    env.Ui.Answers = {IDYES};
    tab.Click(GetParam().CancelButton);
    EXPECT_EQ(StatusOf(1), "") << "no bill is left without registrations";
    EXPECT_EQ(BillOf("A1"), "-|-");
}

// Two different refusals. If the bill has moved on, the status box names its state; if only the
// registration has left, an alert says so and the list is reloaded without it.
TEST_P(BillLife, ASingleCancelOfABillThatMovedOnOrOfARegistrationThatLeftItWritesNothing)
{
    struct TCase {
        const char* Change;
        const char* Alert;  // "" : the status box
    };
    const TCase cases[] = {
        {" update o_CbZyZdb set CheckStatus='2' where BillNo=1 ", ""},
        {" update o_CbZyBxDj set BillCode='320101',BillNo=2 where CoopMedCode='A1' ",
         "当前记录已不在此单据中，未取消制单！"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Change);
        TOwnWindow own(GetParam());
        TModuleEnv& local = own.Env;
        TBillTabUser& user = own.User;
        user.FocusBill(1);
        user.FocusRow("A1");
        AnotherClerk(local)->Exec(c.Change);
        const std::string before = Snapshot(local.Db);
        local.Ui.Answers = {IDYES};
        user.Click(GetParam().CancelButton);
        EXPECT_EQ(Snapshot(local.Db), before);
        EXPECT_TRUE(local.Func->Hints.empty());
        if (*c.Alert) {
            EXPECT_EQ(local.Func->Alerts, (std::vector<std::string>{c.Alert}));
            EXPECT_EQ(user.Cards(), (std::vector<std::string>{"A2"})) << "the list is reloaded";
        } else {
            ASSERT_EQ(local.Ui.Boxes.size(), 2u);
            EXPECT_EQ(local.Ui.Boxes[1].Text, "该单据现在状态为:上报");
        }
    }
}

TEST_P(BillLife, WithoutAFocusedRowTheSingleCancelDoesNothing)
{
    Start();
    tab.FocusBill(3);
    const size_t click = Mark();
    env.Ui.Answers = {IDYES};
    tab.Click(GetParam().CancelButton);
    // Not one database call may follow the click, not even a reload, although the answer Yes was
    // ready.
    EXPECT_EQ(Mark(), click);
}

// ---- every command: No, and a failure inside its transaction

struct TCommand {
    const char* Name;
    // Brings the window to the state in which the command can be given. It runs before the log
    // position is taken, so its loads are not counted.
    void (*Arrange)(TBillTabUser&);
    const char* (*Control)(const TBillTabCase&);
    // The first line of the alert when the transaction fails; the error's own text follows it.
    const char* Failure;
};

// The single cancel is listed twice because its transaction differs: taking A1 off bill 1 leaves a
// bill to keep, while taking B1 off bill 2 leaves none and deletes the bill. Both paths need their
// failures tried.
const TCommand kCommands[] = {
    {"Submit", [](TBillTabUser& u) { u.FocusBill(1); }, [](const TBillTabCase& t) { return t.SubmitItem; },
     "上报制单失败！"},
    {"CancelBill", [](TBillTabUser& u) { u.FocusBill(1); }, [](const TBillTabCase& t) { return t.CancelItem; },
     "取消制单失败！"},
    {"CancelOne", [](TBillTabUser& u) { u.FocusBill(1), u.FocusRow("A1"); },
     [](const TBillTabCase& t) { return t.CancelButton; }, "取消制单失败！"},
    {"CancelLast", [](TBillTabUser& u) { u.FocusBill(2), u.FocusRow("B1"); },
     [](const TBillTabCase& t) { return t.CancelButton; }, "取消制单失败！"},
};

// Tells the two kinds of control apart by the prefix "btn", so a command's Control can return
// either a button or a menu item.
void Act(TBillTabUser& user, const TCommand& command)
{
    const std::string control = command.Control(user.Tab);
    if (control.rfind("btn", 0) == 0)
        user.Click(control);
    else
        user.Choose(control);
}

TEST_P(BillLife, NoAtEveryConfirmationWritesNothing)
{
    for (const TCommand& command : kCommands) {
        SCOPED_TRACE(command.Name);
        TOwnWindow own(GetParam());
        TModuleEnv& local = own.Env;
        TBillTabUser& user = own.User;
        command.Arrange(user);
        const std::string before = Snapshot(local.Db);
        const size_t click = local.Data->Calls.size();
        local.Ui.Answers = {IDNO};
        Act(user, command);
        EXPECT_EQ(local.Ui.Boxes.size(), 1u);
        // The question is asked before the database is touched, so a No leaves the call log
        // exactly as long as it was.
        EXPECT_EQ(local.Data->Calls.size(), click);
        EXPECT_EQ(Snapshot(local.Db), before);
        EXPECT_TRUE(local.Func->Hints.empty());
    }
}

// Mended: the batch cancel showed its success hint before the commit, so a failing commit
// followed "取消制单成功！".
TEST_P(BillLife, AFailureInsideEachTransactionRollsEverythingBackAndShowsTheError)
{
    // Each command is run once successfully to learn its calls, then once more for every call from
    // BeginTran to CommitTran, with that call failing. A statement added to a transaction is
    // therefore covered without editing this test.
    for (const TCommand& command : kCommands) {
        // Where the transaction begins and ends, from a run that succeeds.
        std::vector<std::string> run;
        {
            TOwnWindow own(GetParam());
            TModuleEnv& dry = own.Env;
            TBillTabUser& user = own.User;
            command.Arrange(user);
            const size_t click = dry.Data->Calls.size();
            dry.Ui.Answers = {IDYES};
            Act(user, command);
            run = CallsFrom(dry.Data->Calls, click);
        }
        const size_t begin = IndexOf(run, "BeginTran");
        const size_t commit = IndexOf(run, "CommitTran");
        // From BeginTran itself: a database busy with another writer fails there.
        for (size_t failing = begin; failing <= commit; ++failing) {
            SCOPED_TRACE(std::string(command.Name) + " failing at " + run[failing]);
            // A fresh window for each failure gives the same starting state as the successful run,
            // so the calls line up with `run`.
            TOwnWindow own(GetParam());
            TModuleEnv& local = own.Env;
            TBillTabUser& user = own.User;
            command.Arrange(user);
            const std::string before = Snapshot(local.Db);
            // `failing` counts from 0 and FailAt from 1, hence the extra 1: with 40 calls before
            // the click and BeginTran at run[2], it is call 43 that must fail.
            local.Data->FailAt = static_cast<int>(local.Data->Calls.size() + failing + 1);
            local.Ui.Answers = {IDYES};
            Act(user, command);
            ASSERT_EQ(local.Func->Alerts.size(), 1u);
            // The full text is compared, so this also checks that the command made the same call
            // at this position as in the successful run.
            EXPECT_EQ(local.Func->Alerts[0], std::string(command.Failure) + "\r\nscripted failure of call " +
                                                 std::to_string(local.Data->FailAt) + ": " + run[failing]);
            // Holds for a failing BeginTran as well: RollbackTran is called even though no
            // transaction was opened.
            EXPECT_EQ(local.Data->Calls.back(), "RollbackTran");
            EXPECT_TRUE(local.Func->Hints.empty());
            EXPECT_EQ(Snapshot(local.Db), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, BillLife, ::testing::Values(kSubmitTab, kReturnedTab), CaseName);
// Instantiating BillLife does not cover a suite derived from it. This line runs just the tests
// declared with StatusCheck and does not repeat the inherited suite's.
INSTANTIATE_TEST_SUITE_P(Tabs, StatusCheck, ::testing::Values(kSubmitTab, kReturnedTab), CaseName);

}  // namespace
}  // namespace mt
