/*
 * Drives the reviewer's window through its own controls, builds the bills it works on and reads
 * the database back to judge the result. AddBillWithItems inserts the rows, the focus steps go
 * from bill to stay to item, and StrikeOff or AnswerReturn acts on what is chosen. The Expect
 * functions and Story then query the tables directly, without the window, so a wrong row counts
 * even if no list shows it.
 */
#include "ReviewTestSupport.h"

#include <cmath>
#include <set>

#include "common/uServices.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace rt {

// The base TWindowEnv is constructed first, so this login takes effect after its constructor has
// run. Window services and database session get the same user, so both act as one person.
TReviewEnv::TReviewEnv(const std::string& user, const std::string& rights)
{
    Func->User = user;
    Func->UserNameText = "审核员" + user;
    Func->Rights = rights;
    Db.Db().SetSessionUser(user);  // as the host does at login
}

void TReviewEnv::FocusBill(const std::string& tree, int billNo)
{
    // Bills are the level 1 nodes, with the number as text in column 3. The walk does not stop at
    // a hit, so the last match wins: the number must be unique in the tree, whatever institution
    // it stands under.
    TdxTreeListNode* found = nullptr;
    List(tree)->ForEachNode([&](TdxTreeListNode& n) {
        if (n.Level() == 1 && n.Strings(3) == std::to_string(billNo)) found = &n;
    });
    ASSERT_NE(found, nullptr) << "no bill " << billNo << " in " << tree;
    List(tree)->FocusNode(found);
}

void TReviewEnv::FocusStay(const std::string& card)
{
    TdxTreeList* list = List("dxTLCheckBill");
    const int column = ColumnOf(list, "dxTLCheckBillCoopMedCode");
    for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i)->Strings(column) == card) return list->FocusNode(list->Items(i));
    ADD_FAILURE() << "no stay " << card;
}

void TReviewEnv::FocusItem(int feeNo)
{
    TdxTreeList* list = List("dxTLCheckFee");
    const int column = ColumnOf(list, "dxTLCheckFeeFeeNo");
    for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i)->Strings(column) == std::to_string(feeNo)) return list->FocusNode(list->Items(i));
    ADD_FAILURE() << "no item " << feeNo;
}

void TReviewEnv::FocusFirstItemOf(int billNo)
{
    // The order matters: each list is searched after the choice in the one before it. For bill 7
    // the stay is K71, the card AddBillWithItems gives its first registration.
    FocusBill("dxTLCheckOrg", billNo);
    FocusStay("K" + std::to_string(billNo) + "1");
    FocusItem(1);
}

// to_string writes six decimals, so 12.5 is typed as 12.500000; use the string overload where the
// exact text matters.
void TReviewEnv::StrikeOff(double amount, const std::string& reason) { StrikeOff(std::to_string(amount), reason); }

void TReviewEnv::StrikeOff(const std::string& typedAmount, const std::string& reason)
{
    Find<TdxCurrencyEdit>("dxCEKnockOff")->SetEditText(typedAmount);
    Find<TEdit>("edtReason")->TypeText(reason);
    Click("btnKnockOff");
}

std::vector<std::string> TReviewEnv::QueueBills()
{
    std::vector<std::string> bills;
    List("dxTLCheckOrg")->ForEachNode([&](TdxTreeListNode& n) {
        if (n.Level() == 1) bills.push_back(n.Strings(2) + "/" + n.Strings(3));
    });
    return bills;
}

void TReviewEnv::AnswerReturn(const std::string& reason)
{
    // The handler runs later, when a dialog opens, so reason is captured by value and AnswerReturn
    // must be called before the click that opens it.
    Ui.OnModal = [reason](TCustomForm& form) {
        form.FindAs<TEdit>("edtReason")->TypeText(reason);
        form.FindAs<TButton>("btnOk")->Click();
    };
}

std::shared_ptr<engine::Connection> TReviewEnv::AnotherDesk(const std::string& user) const
{
    auto other = Db.OpenAnother();
    other->SetSessionUser(user);
    return other;
}

namespace {

// Fee is set 10 above the reimbursable amount, so the first stay's items come to 70 + 30 = 100 and
// the second stay's item to 60, the totals of their registrations.
void AddItem(TFixtureDb& db, const std::string& card, int feeNo, double canFree)
{
    db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                               {"CoopMedCode", card},
                               {"IDNo", 1},
                               {"DiagNo", 1},
                               {"FeeNo", feeNo},
                               {"ItemCode", "X00" + std::to_string(feeNo)},
                               {"ItemName", "项目" + std::to_string(feeNo)},
                               {"IfPass", "1"},
                               {"Fee", canFree + 10},
                               {"CanFreeFee", canFree},
                               {"FeeTypeCode", "01"},
                               {"FeeTypeName", feeNo == 1 ? "西药费" : "检查费"},
                               {"KnockOffFee1", 0.0},
                               {"KnockOffFee", 0.0}});
}

}  // namespace

void AddBillWithItems(TFixtureDb& db, int billNo, const std::string& status, const std::string& writeDate)
{
    const std::string first = "K" + std::to_string(billNo) + "1";
    const std::string second = "K" + std::to_string(billNo) + "2";
    // The figures must agree at each level: the bill's 160 and 130 are the stays' 100 + 60 and 80
    // + 50, and 80 is the items' 60 + 20. Change them together.
    db.Insert("o_CbZyZdb", {{"BillCode", "320101"},
                            {"BillNo", billNo},
                            {"BillName", "城关镇卫生院"},
                            {"WriteDate", writeDate},
                            {"Fee", 160.0},
                            {"CanFreeFee", 130.0},
                            {"CheckFee1", 0.0},
                            {"CheckFee", 0.0},
                            {"CheckStatus", status},
                            {"PrincipalName", "张三"}});
    AddRegistration(db,
                    {.CoopMedCode = first, .TotalFee = 100, .CanFreeFee = 80, .BillCode = "320101", .BillNo = billNo});
    AddRegistration(db,
                    {.CoopMedCode = second, .TotalFee = 60, .CanFreeFee = 50, .BillCode = "320101", .BillNo = billNo});
    AddItem(db, first, 1, 60);
    AddItem(db, first, 2, 20);
    AddItem(db, second, 1, 50);
    // X002 is the code AddItem builds for fee number 2, which ties this approval to the first
    // stay's second item.
    db.Insert("o_CbZyBxTpb", {{"OrgCode", "320101"},
                              {"CoopMedCode", first},
                              {"IDNo", 1},
                              {"DiagNo", 1},
                              {"ItemCode", "X002"},
                              {"Status", "3"}});
    db.Insert("o_CbZyJsb", {{"OrgCode", "320101"},
                            {"CoopMedCode", first},
                            {"IDNo", 1},
                            {"DiagNo", 1},
                            {"PatientName", "病人"},
                            {"Fee", 100.0},
                            {"CanFreeFee", 80.0}});
}

void ExpectReviewInvariants(TFixtureDb& db)
{
    // A passed registration's review amount is its reimbursable fees less its items' deductions.
    for (const auto& [amount, knockOff] :
         {std::pair{"CheckOneFee", "KnockOffFee1"}, std::pair{"CheckFee", "KnockOffFee"}}) {
        // Each amount has its own checker column; a non-null checker marks the registration as
        // passed at that level, so unreviewed rows are left out.
        const std::string checker = std::string(amount) == "CheckOneFee" ? "CheckerCode1" : "CheckerCode";
        for (const char* family : {"o", "s"}) {
            // Counts the rows that break the rule, so 0 means it holds. With 80 reimbursable and 5
            // struck off, the amount must be 75. Nulls count as zero, and 0.005 absorbs
            // floating-point noise below half a cent.
            const std::string off = std::string(" select count(*) from ") + family + "_CbZyBxDj r where r." + checker +
                                    " is not null and abs(isnull(r." + amount +
                                    ",0)-(isnull(r.CanFreeFee,0)-(select "
                                    "isnull(sum(b." +
                                    knockOff + "),0) from " + family +
                                    "_CbZyBxDjZb b where b.OrgCode=r.OrgCode and b.CoopMedCode=r.CoopMedCode and "
                                    "b.IDNo=r.IDNo and b.DiagNo=r.DiagNo)))>0.005 ";
            EXPECT_EQ(db.Scalar(off), "0") << amount << " of " << family;
        }
    }
    // A bill's review amounts are its registrations' (once the level passed it).
    for (const char* family : {"o", "s"}) {
        const std::string bills = std::string(" select count(*) from ") + family +
                                  "_CbZyZdb z where z.CheckStatus in ('3','4') and abs(isnull(z.CheckFee1,0)-(select "
                                  "isnull(sum(CheckOneFee),0) from " +
                                  family + "_CbZyBxDj r where r.BillCode=z.BillCode and r.BillNo=z.BillNo))>0.005 ";
        EXPECT_EQ(db.Scalar(bills), "0") << "CheckFee1 of " << family;
    }
    EXPECT_EQ(db.Scalar(" select count(*) from o_CbZyZdb o where exists (select 1 from s_CbZyZdb s where "
                        "s.BillCode=o.BillCode and s.BillNo=o.BillNo) "),
              "0");
    // The match uses the stay's key without FeeNo, so in the item table a single item left behind
    // fails the check even when the archived ones are different items.
    for (const char* table : {"_CbZyBxDj", "_CbZyBxDjZb", "_CbZyJsb"}) {
        const std::string both = std::string(" select count(*) from o") + table + " o where exists (select 1 from s" +
                                 table +
                                 " s where s.OrgCode=o.OrgCode and s.CoopMedCode=o.CoopMedCode and "
                                 "s.IDNo=o.IDNo and s.DiagNo=o.DiagNo) ";
        EXPECT_EQ(db.Scalar(both), "0") << table;
    }
}

std::vector<std::string> Story(TFixtureDb& db, int billNo)
{
    // Concatenation with a null yields null, so an event lacking a level, fee number or amount
    // gets no KnockOff text. Level 1, item 2 and 12.5 give "1#2 12.50". The institution is fixed
    // to 320101, the one AddBillWithItems uses.
    const TDataPacket p = db.Query(" select Action,FromStatus,ToStatus,UserCode,Reason,CoopMedCode,"
                                   " cast(CheckLevel as varchar(2))+'#'+cast(FeeNo as varchar(10))+' '+"
                                   "ltrim(Str(Amount,15,2)) as KnockOff from o_CbZyZdbEvent "
                                   " where BillCode='320101' and BillNo=" +
                                   std::to_string(billNo) + " order by EventNo ");
    std::vector<std::string> story;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        std::string line = p.Cell(r, 0).AsString() + " " + p.Cell(r, 1).AsString() + ">" + p.Cell(r, 2).AsString() +
                           " " + p.Cell(r, 3).AsString();
        if (!p.Cell(r, 5).AsString().empty()) line += " " + p.Cell(r, 5).AsString();
        if (!p.Cell(r, 6).AsString().empty()) line += " " + p.Cell(r, 6).AsString();
        if (!p.Cell(r, 4).AsString().empty()) line += " " + p.Cell(r, 4).AsString();
        story.push_back(line);
    }
    return story;
}

void ExpectOnlyLifeCycleSteps(TFixtureDb& db)
{
    // An empty side means no status before or after the event. Pairs such as 2>2 admit events that
    // leave the status alone, while 4>3 is absent, so a bill stepping back from 4 fails the test.
    static const std::set<std::string> steps = {">1",  ">2", ">3", ">4",  "1>2", "9>2", "2>3", "3>4", "2>9",
                                                "3>9", "1>", "9>", "4>4", "1>1", "2>2", "3>3", "9>9", "4>4"};
    const TDataPacket p = db.Query(" select FromStatus,ToStatus from o_CbZyZdbEvent order by EventNo ");
    for (size_t r = 0; r < p.RowCount(); ++r) {
        const std::string step = p.Cell(r, 0).AsString() + ">" + p.Cell(r, 1).AsString();
        EXPECT_TRUE(steps.count(step)) << "status step " << step;
    }
}

}  // namespace rt
