// What the submit tab and the returned-bills tab share: the tree of bill series and bills,
// the list of the focused bill with its totals, the status check, and the life-cycle commands
// (submit, cancel a bill, cancel one registration, add registrations). Each tab hands in its
// controls and statements as a TBillTab.
#include "common/Codes.h"
#include "common/uClerkInput.h"
#include "dialogs/uAddBill.h"
#include "dialogs/uDjDetail.h"
#include "main/uMain.h"
#include "common/uTransaction.h"
#include "common/uWriteScopes.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// Both tabs submit a bill while it is made or returned.
constexpr const char* kSubmittable = " '1','9' ";

constexpr const char* kBillChangedMeanwhile = "该单据已被其他用户修改，请核对后重新操作！";

TdxTreeListNode* FocusedBillNode(const TBillTab& tab)
{
    TdxTreeListNode* node = tab.Tree->FocusedNode();
    return IsBillNode(node) ? node : nullptr;
}

}  // namespace

void TfrmMain::BindBillTabs()
{
    FUpTab = {tbUp, dxTLUpOrgInfo, dxTLUpBill, CDSUpBill, pMUpBill, edtUpBillNum, dxCEUpBillTotal, dxCEUpBillFee,
              &kSubmitTabSql, BillListFields(kSubmitTabSql), &TfrmMain::RefreshUpOrgTree};
    FBackTab = {tbBack, dxTLBackOrg, dxTLBackBill, CDSBack, pMBackBill, edtBackNum, dxCEBackTotal, dxCEBackFreeFee,
                &kReturnedTabSql, BillListFields(kReturnedTabSql), &TfrmMain::RefreshBackOrgTree};

    dxTLUpOrgInfo->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLUpOrgInfoChangeNode(s, o, n);
    };
    dxTLUpBill->OnDblClick = [this](TObject* s) { dxTLUpBillDblClick(s); };
    mUpSave->OnClick = [this](TObject* s) { mUpSaveClick(s); };
    mUpCancel->OnClick = [this](TObject* s) { mUpCancelClick(s); };
    btnUpCancel->OnClick = [this](TObject* s) { btnUpCancelClick(s); };
    btnUpAdd->OnClick = [this](TObject* s) { btnUpAddClick(s); };

    dxTLBackOrg->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLBackOrgChangeNode(s, o, n);
    };
    dxTLBackBill->OnDblClick = [this](TObject* s) { dxTLBackBillDblClick(s); };
    mBackUp->OnClick = [this](TObject* s) { mBackUpClick(s); };
    mBackDelete->OnClick = [this](TObject* s) { mBackDeleteClick(s); };
    btnBackCancel->OnClick = [this](TObject* s) { btnBackCancelClick(s); };
    btnBackAdd->OnClick = [this](TObject* s) { btnBackAddClick(s); };
}

// ---- tree, list and totals

// Focusing the top node (a series node) loads nothing into the list; an empty tree empties it.
void TfrmMain::RefreshBillTree(TBillTab& tab)
{
    FSql = BillTreeSql(*tab.Sql, FOrgCode);
    OpenQuery(tab.Rows);
    FillBillTree(tab.Tree, tab.Rows, {}, tab.Sql->Status);
    if (TdxTreeListNode* top = tab.Tree->TopNode())
        tab.Tree->SetFocusedNode(top);
    else
        ShowBillOfNode(tab, nullptr);
}

void TfrmMain::ShowBillOfNode(TBillTab& tab, TdxTreeListNode* node)
{
    tab.Count->SetText("");
    tab.Total->SetValue(0);
    tab.CanFee->SetValue(0);
    // Also an emptied tree loses the menu, whose commands would find no bill.
    const bool billNode = tab.Tree->FocusedNode() && IsBillNode(node);
    tab.Tree->SetPopupMenu(billNode ? tab.Menu : nullptr);
    tab.Shown = {};
    if (!billNode) {
        TListUpdate update(tab.List);
        tab.List->ClearNodes();
        return;
    }
    FSql = BillListSql(*tab.Sql, BillKeyOf(node));
    OpenQuery(tab.Rows);
    FillListFromDataSet(tab.List, tab.Rows, tab.Fields);
    tab.Shown = SumsOfListRows(tab.Rows, node->Strings(kNodeCaption));
    tab.Count->SetText(IntToStr(tab.List->Count()));
    tab.Total->SetValue(static_cast<double>(tab.Shown.TotalCents) / 100);
    tab.CanFee->SetValue(static_cast<double>(tab.Shown.CanFeeCents) / 100);
}

void TfrmMain::ShowRegistrationOf(TBillTab& tab)
{
    if (TdxTreeListNode* row = tab.List->FocusedNode()) ShowDjDetail(RegistrationKeyOf(tab.List, row));
}

// ---- status

bool TfrmMain::CheckBillStatus(const std::string& billCode, const std::string& billNo, const std::string& allowed)
{
    if (FConnStyle != 1) return true;
    const TBillKey bill{billCode, billNo};
    FSql = " select CheckStatus from o_CbZyZdb  where BillCode=" + QuotedStr(billCode) +
           "   and BillNo=" + bill.SqlBillNo() + "   and CheckStatus not in (" + allowed + ") ";
    OpenQuery(CDSTmp);
    if (CDSTmp->RecordCount() == 0) return true;
    const std::string status = CDSTmp->FieldByName("CheckStatus").AsString();
    ShowRefusal(StatusRefusal(BillStatusName(status)));
    RefreshBillTrees();   // whatever it became, the bill no longer belongs where the tree shows it
    return false;
}

void TfrmMain::ShowRefusal(const std::string& text) { Application->MessageBox(text, "提示", MB_OK | MB_ICONQUESTION); }

void TfrmMain::RefreshBillTrees()
{
    RefreshUpOrgTree();
    RefreshBackOrgTree();
    RefreshOldOrgTree();
}

// Read inside the command's transaction: another clerk or the review may have moved the bill on
// (or removed it) since the tree was loaded.
bool TfrmMain::BillMovedOn(const TBillKey& bill, const std::string& status, std::string& refusal)
{
    const std::optional<std::string> now = ReadBillStatus(CDSTmp, bill, FSql);
    if (now && *now == status) return false;
    refusal = StatusRefusal(BillStatusName(now));
    return true;
}

// A stale tree may show a bill whose number was freed and taken again, or a bill that another
// clerk has added to or taken from: a whole-bill command acts only on the bill the user saw.
bool TfrmMain::BillChangedSinceShown(const TBillTab& tab, const TBillKey& bill, std::string& refusal)
{
    FSql = BillWriteDateSql(bill);
    OpenQuery(CDSTmp);
    const std::string writeDate = CDSTmp->RecordCount() ? CDSTmp->FieldByName("WriteDate").AsString() : "";
    FSql = BillAmountsSql(bill);
    OpenQuery(CDSTmp);
    if (SumsOfListRows(CDSTmp, writeDate) == tab.Shown) return false;
    refusal = kBillChangedMeanwhile;
    return true;
}

// A whole-bill command's scopes: the bill's and those of its stays' institutions, read before
// its transaction. A stay added meanwhile changes the bill the user saw, and the command refuses.
std::vector<std::string> TfrmMain::BillAndStayScopes(const TBillTab& tab, const TBillKey& bill)
{
    FSql = std::string(" select distinct OrgCode from ") + tab.Sql->CancelRegistrations +
           " where BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo();
    OpenQuery(CDSTmp);
    std::vector<std::string> orgCodes{bill.BillCode};
    for (CDSTmp->First(); !CDSTmp->Eof(); CDSTmp->Next()) orgCodes.push_back(CDSTmp->FieldByName("OrgCode").AsString());
    return OrgScopes(std::move(orgCodes));
}

// ---- the life cycle

// After a command's transaction: false when it wrote nothing, the failure already reported, or
// the bill moved on or changed, which the user is shown with the trees reloaded.
bool TfrmMain::Committed(TTranResult result, const std::string& refusal)
{
    if (result == TTranResult::Refused) {
        ShowRefusal(refusal);
        RefreshBillTrees();
    }
    return result == TTranResult::Committed;
}

// Also the returned-bills tab's re-submit: the bill is the focused one of the page in front,
// the tree reloaded afterwards that of the sender's tab, told apart by its name.
void TfrmMain::SubmitBill(TObject* sender)
{
    if (!Confirmed("您确认上报此笔制单记录吗？")) return;
    const auto* component = dynamic_cast<TComponent*>(sender);
    const std::string senderName = component ? component->Name() : std::string();
    if (PageControl1->ActivePage() == tbUp) SubmitBillOf(FUpTab, senderName);
    if (PageControl1->ActivePage() == tbBack) SubmitBillOf(FBackTab, senderName);
}

void TfrmMain::SubmitBillOf(TBillTab& tab, const std::string& senderName)
{
    TdxTreeListNode* node = FocusedBillNode(tab);
    if (!node) return;
    const TBillKey bill = BillKeyOf(node);
    if (!CheckBillStatus(bill.BillCode, bill.BillNo, kSubmittable)) return;
    std::string refusal;
    const TTranResult result = RunTransaction("上报制单失败！", BillScopes({bill}), [&] {
        const std::optional<std::string> now = ReadBillStatus(CDSTmp, bill, FSql);
        if (!now || !IsSubmittable(*now)) {
            refusal = StatusRefusal(BillStatusName(now));
            return false;
        }
        if (BillChangedSinceShown(tab, bill, refusal)) return false;
        FSql = " update o_cbzyzdb    set CheckStatus='2'  where BillCode=" + QuotedStr(bill.BillCode) +
               "   and BillNo=" + bill.SqlBillNo();
        DataCtl->execSql(FSql);
        return true;
    });
    if (!Committed(result, refusal)) return;
    FuncStorage->ShowHint("上报制单成功！");
    Application->ProcessMessages();
    if (senderName == mUpSave->Name()) RefreshUpOrgTree();
    if (senderName == mBackUp->Name()) RefreshBackOrgTree();
    RefreshOldOrgTree();
}

void TfrmMain::CancelBill(TBillTab& tab)
{
    if (!Confirmed("您确认取消此笔制单记录吗？")) return;
    TdxTreeListNode* node = FocusedBillNode(tab);
    if (!node) return;
    const TBillKey bill = BillKeyOf(node);
    std::string refusal;
    const TTranResult result = RunTransaction("取消制单失败！", BillAndStayScopes(tab, bill), [&] {
        if (BillMovedOn(bill, tab.Sql->Status, refusal) || BillChangedSinceShown(tab, bill, refusal)) return false;
        FSql = UnlinkBillSql(*tab.Sql, bill);
        DataCtl->execSql(FSql);
        FSql = DeleteBillSql(*tab.Sql, bill);
        DataCtl->execSql(FSql);
        return true;
    });
    if (!Committed(result, refusal)) return;
    FuncStorage->ShowHint("取消制单成功！");
    Application->ProcessMessages();
    RefreshDjOrgTree();
    RefreshBillMaking();
    (this->*tab.Refresh)();
    RefreshOldOrgTree();
}

// The bill goes with its last registration, counted in the database, not in the list loaded earlier.
void TfrmMain::CancelRegistration(TBillTab& tab)
{
    if (!Confirmed(tab.Sql->CancelOneQuestion)) return;
    TdxTreeListNode* node = FocusedBillNode(tab);
    TdxTreeListNode* row = tab.List->FocusedNode();
    if (!node || !row) return;
    const TBillKey bill = BillKeyOf(node);
    const TRegistrationKey key = RegistrationKeyOf(tab.List, row);
    std::string refusal;
    bool leftTheBill = false;
    bool billDeleted = false;
    const TTranResult result = RunTransaction("取消制单失败！", StayScopes({key}, bill.BillCode), [&] {
        if (BillMovedOn(bill, tab.Sql->Status, refusal)) return false;
        FSql = " select count(*) as Cnt from o_CbZyBxDj  where " + TSelectionCondition::Term(key) +
               " and BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo();
        OpenQuery(CDSTmp);
        if (CDSTmp->FieldByName("Cnt").AsInteger() == 0) {
            leftTheBill = true;
            return false;
        }
        FSql = UnlinkOneSql(*tab.Sql, key);
        DataCtl->execSql(FSql);
        FSql = ClearKnockOffSql(*tab.Sql, key);
        DataCtl->execSql(FSql);
        FSql = BillSumsSql(bill);
        DataCtl->execSql(FSql);
        FSql = " select count(*) as Cnt from o_CbZyBxDj  where BillCode=" + QuotedStr(bill.BillCode) +
               " and BillNo=" + bill.SqlBillNo();
        OpenQuery(CDSTmp);
        billDeleted = CDSTmp->FieldByName("Cnt").AsInteger() == 0;
        if (billDeleted) {
            FSql = DeleteEmptiedBillSql(*tab.Sql, bill);
            DataCtl->execSql(FSql);
        }
        return true;
    });
    if (leftTheBill) {
        FuncStorage->Alert("当前记录已不在此单据中，未取消制单！");
        ShowBillOfNode(tab, tab.Tree->FocusedNode());
        return;
    }
    if (!Committed(result, refusal)) return;
    FuncStorage->ShowHint("取消制单成功！");
    if (billDeleted)
        (this->*tab.Refresh)();
    else
        ShowBillOfNode(tab, tab.Tree->FocusedNode());
    RefreshDjOrgTree();
    RefreshBillMaking();
}

// Whenever a bill is focused: after a reload no row of its list is.
void TfrmMain::AddToBill(TBillTab& tab)
{
    TdxTreeListNode* node = FocusedBillNode(tab);
    if (!node) return;
    ShowAddBill(BillKeyOf(node));
    RefreshDjOrgTree();
    RefreshBillMaking();
    ShowBillOfNode(tab, tab.Tree->FocusedNode());
}
