// What the tests of the submit tab, the returned-bills tab and the add dialog share: a fixture
// of bills, a user working on either tab, another clerk on a second connection, and telling
// the refreshers apart in the recorded calls.
#pragma once

#include "engine/Database.h"
#include "test_billmaking_common.h"

namespace mt {

// The two bill tabs as a user finds them: their controls by name, their status and texts.
struct TBillTabCase {
    const char* Name;    // "SubmitTab", "ReturnedTab"
    const char* Status;  // of the bills it lists
    const char* Sheet;
    const char* Tree;
    const char* List;
    const char* Count;
    const char* Total;
    const char* CanFee;
    const char* Menu;
    const char* SubmitItem;
    const char* CancelItem;
    const char* CancelButton;
    const char* AddButton;
    const char* CancelOneQuestion;
    int OwnTab;  // the tab number its refresher shows as (TabOf)
};

inline const TBillTabCase kSubmitTab{"SubmitTab",
                                     "1",
                                     "tbUp",
                                     "dxTLUpOrgInfo",
                                     "dxTLUpBill",
                                     "edtUpBillNum",
                                     "dxCEUpBillTotal",
                                     "dxCEUpBillFee",
                                     "pMUpBill",
                                     "mUpSave",
                                     "mUpCancel",
                                     "btnUpCancel",
                                     "btnUpAdd",
                                     "您确认对当前记录进行取消制单操作吗？",
                                     3};
inline const TBillTabCase kReturnedTab{"ReturnedTab",
                                       "9",
                                       "tbBack",
                                       "dxTLBackOrg",
                                       "dxTLBackBill",
                                       "edtBackNum",
                                       "dxCEBackTotal",
                                       "dxCEBackFreeFee",
                                       "pMBackBill",
                                       "mBackUp",
                                       "mBackDelete",
                                       "btnBackCancel",
                                       "btnBackAdd",
                                       "确认对当前记录进行取消制单操作吗？",
                                       4};

inline void PrintTo(const TBillTabCase& c, std::ostream* os) { *os << c.Name; }
inline std::string CaseName(const ::testing::TestParamInfo<TBillTabCase>& info) { return info.param.Name; }

// A bill row; its sums are given, not computed, so that tests can see them recomputed.
inline void AddBill(TFixtureDb& db, const std::string& billCode, int billNo, const std::string& status,
                    const std::string& writeDate, double fee, double canFee)
{
    db.Insert("o_CbZyZdb", {{"BillCode", billCode},
                            {"BillNo", billNo},
                            {"BillName", "城关镇卫生院"},
                            {"WriteDate", writeDate},
                            {"Fee", fee},
                            {"CanFreeFee", canFee},
                            {"CheckFee1", 0.0},
                            {"CheckFee", 0.0},
                            {"CheckStatus", status},
                            {"PrincipalName", "张三"}});
}

// The fixture of the bill tabs, with the tab's status `s` for the bills it should list:
// 320101/1 (s, 2024-02-20): A1 100/80 and A2 250.50/200.25, A1 reviewed with fee items;
// 320101/2 (s, 2024-02-20): B1 300/240;  320101/3 (s, 2024-03-01): no registration;
// 320101/4 ("2"): D1;  320102/5 (s): E1, another institution's series;
// unbilled and discharged: U1 (320101) 120/100 and U2 (320102) 230.50/150.
inline void InsertBillTabFixture(TFixtureDb& db, const std::string& s)
{
    db.AddInstitution("320101", "城关镇卫生院");
    db.AddInstitution("320102", "东风乡卫生院");
    AddBill(db, "320101", 1, s, "2024-02-20", 350.5, 280.25);
    AddBill(db, "320101", 2, s, "2024-02-20", 300, 240);
    AddBill(db, "320101", 3, s, "2024-03-01", 0, 0);
    AddBill(db, "320101", 4, "2", "2024-03-02", 50, 40);
    AddBill(db, "320102", 5, s, "2024-03-03", 100, 80);
    AddRegistration(
        db, {.CoopMedCode = "A1", .PatientName = "甲一", .OutDate = "2024-02-10", .BillCode = "320101", .BillNo = 1});
    AddRegistration(db, {.CoopMedCode = "A2",
                         .PatientName = "甲二",
                         .OutDate = "2024-02-12",
                         .TotalFee = 250.5,
                         .CanFreeFee = 200.25,
                         .BillCode = "320101",
                         .BillNo = 1});
    AddRegistration(db, {.CoopMedCode = "B1",
                         .PatientName = "乙一",
                         .OutDate = "2024-02-15",
                         .TotalFee = 300,
                         .CanFreeFee = 240,
                         .BillCode = "320101",
                         .BillNo = 2});
    AddRegistration(db, {.CoopMedCode = "D1", .TotalFee = 50, .CanFreeFee = 40, .BillCode = "320101", .BillNo = 4});
    AddRegistration(db, {.OrgCode = "320102", .CoopMedCode = "E1", .BillCode = "320102", .BillNo = 5});
    AddRegistration(
        db, {.CoopMedCode = "U1", .PatientName = "丙一", .OutDate = "2024-03-05", .TotalFee = 120, .CanFreeFee = 100});
    AddRegistration(db, {.OrgCode = "320102",
                         .CoopMedCode = "U2",
                         .PatientName = "丁一",
                         .OutDate = "2024-03-06",
                         .TotalFee = 230.5,
                         .CanFreeFee = 150});
    db.Exec(" update o_CbZyBxDj set CheckerCode1='r1',CheckerName1='审一',CheckOneFee=90,CheckDate1='2024-02-25',"
            "Checkone='ok',CheckerCode='r2',CheckerName='审二',CheckFee=85,CheckDate='2024-02-26',"
            "CheckRemark='备注' where CoopMedCode in ('A1','A2') ");
    // Fee items of A1: deductions in the first review, in the second, in neither (nulls).
    const std::pair<int, std::pair<Variant, Variant>> items[] = {
        {1, {5.0, 0.0}}, {2, {0.0, 3.0}}, {3, {Variant(), Variant()}}};
    for (const auto& [feeNo, knockOff] : items)
        db.Insert("o_CbZyBxDjZb", {{"OrgCode", "320101"},
                                   {"CoopMedCode", "A1"},
                                   {"IDNo", 1},
                                   {"DiagNo", 1},
                                   {"FeeNo", feeNo},
                                   {"ItemCode", "X" + std::to_string(feeNo)},
                                   {"Fee", 10.0},
                                   {"KnockOffFee1", knockOff.first},
                                   {"KnockOffFee", knockOff.second}});
}

// Every row of a query, cells joined by "|" (a null as "-"), rows by "\n".
inline std::string RowsText(TFixtureDb& db, const std::string& tsql)
{
    const TDataPacket p = db.Query(tsql);
    std::string text;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        for (size_t f = 0; f < p.FieldCount(); ++f)
            text += (f ? "|" : "") + (p.Cell(r, f).IsNull() ? std::string("-") : p.Cell(r, f).AsString());
        text += "\n";
    }
    return text;
}

// What a command may change: bills, registrations with their bill keys and review fields, fee items.
inline std::string Snapshot(TFixtureDb& db)
{
    return RowsText(db, " select * from o_CbZyZdb order by BillCode,BillNo ") +
           RowsText(db, " select * from o_CbZyBxDj order by OrgCode,CoopMedCode ") +
           RowsText(db, " select * from o_CbZyBxDjZb order by CoopMedCode,FeeNo ");
}

// A second connection to the window's database file: another clerk, or the review.
inline std::shared_ptr<engine::Connection> AnotherClerk(TModuleEnv& env) { return env.Db.OpenAnother(); }

// The user on one of the bill tabs of a shown window.
struct TBillTabUser {
    TModuleEnv& Env;
    const TBillTabCase& Tab;

    TdxTreeList* Tree() { return Env.List(Tab.Tree); }
    TdxTreeList* List() { return Env.List(Tab.List); }
    void Open() { Env.Find<TPageControl>("PageControl1")->SelectPage(Env.Find<TTabSheet>(Tab.Sheet)); }
    // The tree as shown: series captions, bills indented by two blanks with their number.
    std::vector<std::string> TreeLines()
    {
        std::vector<std::string> lines;
        Tree()->ForEachNode([&](TdxTreeListNode& n) {
            lines.push_back(n.Level() == 0 ? n.Strings(0) : "  " + n.Strings(0) + " #" + n.Strings(3));
        });
        return lines;
    }
    TdxTreeListNode* BillNode(int billNo)
    {
        TdxTreeListNode* found = nullptr;
        Tree()->ForEachNode([&](TdxTreeListNode& n) {
            if (n.Level() == 1 && n.Strings(3) == std::to_string(billNo)) found = &n;
        });
        EXPECT_NE(found, nullptr) << "no bill " << billNo << " in " << Tab.Tree;
        return found;
    }
    void FocusBill(int billNo) { Tree()->FocusNode(BillNode(billNo)); }
    std::vector<std::string> Cards() { return ColumnTexts(List(), std::string(Tab.List) + "CoopMedCode"); }
    void FocusRow(const std::string& card)
    {
        List()->FocusNode(RowWith(List(), std::string(Tab.List) + "CoopMedCode", card));
    }
    std::string Count() { return Env.Find<TEdit>(Tab.Count)->Text(); }
    double Total() { return Env.Find<TdxCurrencyEdit>(Tab.Total)->Value(); }
    double CanFee() { return Env.Find<TdxCurrencyEdit>(Tab.CanFee)->Value(); }
    // The user right-clicks the tree and chooses the entry; fails when the menu is not there.
    void Choose(const std::string& item)
    {
        ASSERT_EQ(Tree()->PopupMenu(), Env.Find<TPopupMenu>(Tab.Menu)) << "no menu on " << Tab.Tree;
        Env.Find<TMenuItem>(item)->Click();
    }
    void Click(const std::string& button) { Env.Find<TButton>(button)->Click(); }
};

// The refreshers' statements by what only each sends: 1, 2, 5 as TabOf; the trees of tabs 3
// and 4 as 3 and 4; the list of the focused bill of tab 3 and 4 as 30 and 40.
inline int RefresherOf(const std::string& call)
{
    if (call.find("as ExpenseName from o_CbZyBxDj  where BillCode=") != std::string::npos) return 30;
    if (call.find("as ExpenseName from o_cbzybxdj  where BillCode=") != std::string::npos) return 40;
    if (call.find("where CheckStatus='9'") != std::string::npos) return 4;
    return TabOf(call);
}

inline std::vector<int> RefreshersFrom(const std::vector<std::string>& calls, size_t from)
{
    std::vector<int> found;
    for (size_t i = from; i < calls.size(); ++i) {
        const int r = calls[i].rfind("OpenSql:", 0) == 0 ? RefresherOf(calls[i]) : 0;
        if (r != 0 && (found.empty() || found.back() != r)) found.push_back(r);
    }
    return found;
}

// `order` without the history tab when its refresher sent nothing at start-up.
inline std::vector<int> Shown(std::vector<int> order, const std::vector<std::string>& startupCalls)
{
    const std::vector<int> sending = TabsRefreshed(startupCalls, 0);
    if (std::find(sending.begin(), sending.end(), 5) == sending.end()) std::erase(order, 5);
    return order;
}

inline std::vector<std::string> CallsFrom(const std::vector<std::string>& calls, size_t from)
{
    return {calls.begin() + static_cast<std::ptrdiff_t>(from), calls.end()};
}

}  // namespace mt
