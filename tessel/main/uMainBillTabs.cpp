// What the submit tab and the returned-bills tab share: the tree of bill series and bills,
// the list of the focused bill with its totals, the status check, and the life-cycle commands
// (submit, cancel a bill, cancel one registration, add registrations). What tells the tabs
// apart is their components and statements (TBillTabParts, TBillTabSql).
#include "common/Codes.h"
#include "common/Query.h"
#include "common/uClerkInput.h"
#include "common/uWriteScopes.h"
#include "dialogs/uAddBill.h"
#include "dialogs/uDjDetail.h"
#include "main/uBillTab.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// Both tabs submit a bill while it is made or returned.
constexpr const char* kSubmittable = " '1','9' ";

constexpr const char* kBillChangedMeanwhile = "该单据已被其他用户修改，请核对后重新操作！";

}  // namespace

TBillTab::TBillTab(IMainWindow& window, const TBillTabParts& parts, const TBillTabSql& sql)
    : TMainTab(window), UI(parts), FStatements(sql), FFields(BillListFields(sql))
{
}

void TBillTab::Bind()
{
    UI.Tree->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) { TreeChangeNode(s, o, n); };
    UI.List->OnDblClick = [this](TObject* s) { ListDblClick(s); };
    UI.SubmitItem->OnClick = [this](TObject* s) { SubmitClick(s); };
    UI.CancelItem->OnClick = [this](TObject* s) { CancelBillClick(s); };
    UI.CancelOneButton->OnClick = [this](TObject* s) { CancelOneClick(s); };
    UI.AddButton->OnClick = [this](TObject* s) { AddClick(s); };
}

void TBillTab::Show()
{
    Refresh();
    ShowVerticalCaption(UI.Caption, kBillCaption);
    DressTree(UI.Tree);
    DressList(UI.List, UI.RowNumber);
}

// ---- tree, list and totals

void TBillTab::Refresh()
{
    OpenQueryInto(UI.Rows, BillTreeSql(FStatements, Login().OrgCode));
    FillBillTree(UI.Tree, UI.Rows, {}, FStatements.Status);
    if (TdxTreeListNode* top = UI.Tree->TopNode())
        UI.Tree->SetFocusedNode(top);
    else
        ShowBillOfNode(nullptr);
}

void TBillTab::TreeChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node) { ShowBillOfNode(node); }

void TBillTab::ShowBillOfNode(TdxTreeListNode* node)
{
    UI.Count->SetText("");
    UI.Total->SetValue(0);
    UI.CanFee->SetValue(0);
    // Also an emptied tree loses the menu, whose commands would find no bill.
    const bool billNode = UI.Tree->FocusedNode() && IsBillNode(node);
    UI.Tree->SetPopupMenu(billNode ? UI.Menu : nullptr);
    FShown = {};
    if (!billNode) {
        TListUpdate update(UI.List);
        UI.List->ClearNodes();
        return;
    }
    OpenQueryInto(UI.Rows, BillListSql(FStatements, BillKeyOf(node)));
    FillListFromDataSet(UI.List, UI.Rows, FFields);
    FShown = SumsOfListRows(UI.Rows, node->Strings(kNodeCaption));
    UI.Count->SetText(IntToStr(UI.List->Count()));
    UI.Total->SetValue(static_cast<double>(FShown.TotalCents) / 100);
    UI.CanFee->SetValue(static_cast<double>(FShown.CanFeeCents) / 100);
}

void TBillTab::ListDblClick(TObject*)
{
    if (TdxTreeListNode* row = UI.List->FocusedNode()) ShowDjDetail(RegistrationKeyOf(UI.List, row));
}

TdxTreeListNode* TBillTab::FocusedBillNode() const
{
    TdxTreeListNode* node = UI.Tree->FocusedNode();
    return IsBillNode(node) ? node : nullptr;
}

// ---- status

bool TBillTab::CheckBillStatus(const TBillKey& bill, const std::string& allowed)
{
    if (Login().ConnStyle != 1) return true;
    const auto rows = OpenRows(BillStatusUnlessSql(bill, allowed));
    if (rows->RecordCount() == 0) return true;
    const std::string status = rows->FieldByName("CheckStatus").AsString();
    ShowRefusal(StatusRefusal(BillStatusName(status)));
    RefreshBillTabs();  // whatever it became, the bill no longer belongs where the tree shows it
    return false;
}

void TBillTab::ShowRefusal(const std::string& text) { Application->MessageBox(text, "提示", MB_OK | MB_ICONQUESTION); }

void TBillTab::RefreshBillTabs()
{
    Reload(TMainTabId::Submit);
    Reload(TMainTabId::Returned);
    Reload(TMainTabId::History);
}

// Read inside the command's transaction: another clerk or the review may have moved the bill on
// (or removed it) since the tree was loaded.
bool TBillTab::BillMovedOn(const TBillKey& bill, std::string& refusal)
{
    const std::optional<std::string> now = ReadBillStatus(bill);
    if (now && *now == FStatements.Status) return false;
    refusal = StatusRefusal(BillStatusName(now));
    return true;
}

// A stale tree may show a bill whose number was freed and taken again, or a bill that another
// clerk has added to or taken from: a whole-bill command acts only on the bill the user saw.
bool TBillTab::BillChangedSinceShown(const TBillKey& bill, std::string& refusal)
{
    const auto dates = OpenRows(BillWriteDateSql(bill));
    const std::string writeDate = dates->RecordCount() ? dates->FieldByName("WriteDate").AsString() : "";
    if (SumsOfListRows(OpenRows(BillAmountsSql(bill)).get(), writeDate) == FShown) return false;
    refusal = kBillChangedMeanwhile;
    return true;
}

// A whole-bill command's scopes: the bill's and those of its stays' institutions, read before
// its transaction. A stay added meanwhile changes the bill the user saw, and the command refuses.
std::vector<std::string> TBillTab::BillAndStayScopes(const TBillKey& bill)
{
    const auto rows = OpenRows(BillStayOrgsSql(FStatements, bill));
    std::vector<std::string> orgCodes{bill.BillCode};
    for (rows->First(); !rows->Eof(); rows->Next()) orgCodes.push_back(rows->FieldByName("OrgCode").AsString());
    return OrgScopes(std::move(orgCodes));
}

// ---- the life cycle

// After a command's transaction: false when it wrote nothing, the failure already reported, or
// the bill moved on or changed, which the user is shown with the trees reloaded.
bool TBillTab::Committed(TTranResult result, const std::string& refusal)
{
    if (result == TTranResult::Refused) {
        ShowRefusal(refusal);
        RefreshBillTabs();
    }
    return result == TTranResult::Committed;
}

// Also the returned-bills tab's re-submit: the bill is the focused one of the page in front;
// the tree reloaded afterwards is that of the tab whose menu was chosen.
void TBillTab::SubmitClick(TObject*)
{
    if (!Confirmed("您确认上报此笔制单记录吗？")) return;
    auto* inFront = dynamic_cast<TBillTab*>(FWindow.TabInFront());
    if (!inFront || !inFront->SubmitFocusedBill()) return;
    Refresh();
    Reload(TMainTabId::History);
}

bool TBillTab::SubmitFocusedBill()
{
    TdxTreeListNode* node = FocusedBillNode();
    if (!node) return false;
    const TBillKey bill = BillKeyOf(node);
    if (!CheckBillStatus(bill, kSubmittable)) return false;
    std::string refusal;
    const TTranResult result = RunTransaction("上报制单失败！", BillScopes({bill}), [&] {
        const std::optional<std::string> now = ReadBillStatus(bill);
        if (!now || !IsSubmittable(*now)) {
            refusal = StatusRefusal(BillStatusName(now));
            return false;
        }
        if (BillChangedSinceShown(bill, refusal)) return false;
        DataCtl->execSql(SubmitBillSql(bill));
        return true;
    });
    if (!Committed(result, refusal)) return false;
    FuncStorage->ShowHint("上报制单成功！");
    Application->ProcessMessages();
    return true;
}

void TBillTab::CancelBillClick(TObject*)
{
    if (!Confirmed("您确认取消此笔制单记录吗？")) return;
    TdxTreeListNode* node = FocusedBillNode();
    if (!node) return;
    const TBillKey bill = BillKeyOf(node);
    std::string refusal;
    const TTranResult result = RunTransaction("取消制单失败！", BillAndStayScopes(bill), [&] {
        if (BillMovedOn(bill, refusal) || BillChangedSinceShown(bill, refusal)) return false;
        DataCtl->execSql(UnlinkBillSql(FStatements, bill));
        DataCtl->execSql(DeleteBillSql(FStatements, bill));
        return true;
    });
    if (!Committed(result, refusal)) return;
    FuncStorage->ShowHint("取消制单成功！");
    Application->ProcessMessages();
    Reload(TMainTabId::Unbilled);
    Reload(TMainTabId::BillMaking);
    Refresh();
    Reload(TMainTabId::History);
}

// The bill goes with its last registration, counted in the database, not in the list loaded earlier.
void TBillTab::CancelOneClick(TObject*)
{
    if (!Confirmed(FStatements.CancelOneQuestion)) return;
    TdxTreeListNode* node = FocusedBillNode();
    TdxTreeListNode* row = UI.List->FocusedNode();
    if (!node || !row) return;
    const TBillKey bill = BillKeyOf(node);
    const TRegistrationKey key = RegistrationKeyOf(UI.List, row);
    std::string refusal;
    bool leftTheBill = false;
    bool billDeleted = false;
    const TTranResult result = RunTransaction("取消制单失败！", StayScopes({key}, bill.BillCode), [&] {
        if (BillMovedOn(bill, refusal)) return false;
        if (OpenRows(StayOnBillCountSql(key, bill))->FieldByName("Cnt").AsInteger() == 0) {
            leftTheBill = true;
            return false;
        }
        DataCtl->execSql(UnlinkOneSql(FStatements, key));
        DataCtl->execSql(ClearKnockOffSql(FStatements, key));
        DataCtl->execSql(BillSumsSql(bill));
        billDeleted = OpenRows(BillStayCountSql(bill))->FieldByName("Cnt").AsInteger() == 0;
        if (billDeleted) DataCtl->execSql(DeleteEmptiedBillSql(FStatements, bill));
        return true;
    });
    if (leftTheBill) {
        FuncStorage->Alert("当前记录已不在此单据中，未取消制单！");
        ShowBillOfNode(UI.Tree->FocusedNode());
        return;
    }
    if (!Committed(result, refusal)) return;
    FuncStorage->ShowHint("取消制单成功！");
    if (billDeleted)
        Refresh();
    else
        ShowBillOfNode(UI.Tree->FocusedNode());
    Reload(TMainTabId::Unbilled);
    Reload(TMainTabId::BillMaking);
}

// Whenever a bill is focused: after a reload no row of its list is.
void TBillTab::AddClick(TObject*)
{
    TdxTreeListNode* node = FocusedBillNode();
    if (!node) return;
    ShowAddBill(BillKeyOf(node));
    Reload(TMainTabId::Unbilled);
    Reload(TMainTabId::BillMaking);
    ShowBillOfNode(UI.Tree->FocusedNode());
}
