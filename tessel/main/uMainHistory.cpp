#include "main/uMainHistory.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uPaidBill.h"
#include "dialogs/uDjOld.h"
#include "main/uMain.h"
#include "main/uMainPrint.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

// Values of the bill nodes beyond the key (uBillTab.h): the bill's amounts, its table family
// and its status.
constexpr int kFee = 4;
constexpr int kCanFreeFee = 5;
constexpr int kCheckFee1 = 6;
constexpr int kCheckFee = 7;
constexpr int kType = 8;
constexpr int kCheckStatus = 9;

constexpr TColumnField kOldBillFields[] = {
    {"CoopMedCode", "CoopMedCode"},
    {"IDNo", "IDNo"},
    {"DiagNo", "DiagNo"},
    {"PatientName", "PatientName"},
    {"HouseHolder", "HouseHolder"},
    {"Sex", "Sex"},
    {"Age", "Age"},
    {"ExpKind", "ExpenseName"},
    {"OrgCode", "OrgCode"},
    {"InDate", "InDate"},
    {"IllCode", "IllCode"},
    {"IllName", "IllName"},
    {"TotalFee", "TotalFee"},
    {"CanFreeFee", "CanFreeFee"},
    {"FreeFee", "FreeFee"},
    {"DoctName", "DoctorName"},
    {"InputerCode", "InputerCode"},
    {"InputerName", "InputerName"},
    {"HospitalCode", "HospitalCode"},
    {"HospitalName", "HospitalName"},
    {"InterferIn", "InterfaceIn"},
    {"AreaCode", "AreaCode"},
    {"OutDate", "OutDate"},
    {"DayCount", "DayCount"},
    {"PatientNo", "PatientNo"},
    {"ExpressionsID", "ExpressionsID"},
    {"LimitDef", "LimitDef"},
    {"PayBatchNo", "PayBatchNo"},
    {"PayDate", "PayDate"},
};

// The fill-in date with the status words, the amounts, the family and the status.
void AddHistoryValues(TdxTreeListNode& bill, TClientDataSet& row)
{
    const std::string status = row.FieldByName("CheckStatus").AsString();
    bill.SetValues(kNodeCaption,
                   row.FieldByName("WriteDate").AsString() + "【" + codes::CheckStatusWords(status) + "】");
    bill.SetValues(kFee, row.FieldByName("Fee").AsFloat());
    bill.SetValues(kCanFreeFee, row.FieldByName("CanFreeFee").AsFloat());
    bill.SetValues(kCheckFee1, row.FieldByName("CheckFee1").AsFloat());
    bill.SetValues(kCheckFee, row.FieldByName("CheckFee").AsFloat());
    bill.SetValues(kType, row.FieldByName("Type").AsString());
    bill.SetValues(kCheckStatus, status);
}

// A bill node's key with its family: an archived bill and its working copy are two nodes.
std::string HistoryNodeKey(const TdxTreeListNode& bill)
{
    return bill.Strings(kNodeBillCode) + "/" + bill.Strings(kNodeBillNo) + "/" + bill.Strings(kType);
}

}  // namespace

// Only bills that cover at least one registration of their own family.
std::string OldBillsSql(const std::string& orgCode)
{
    return std::string(" select * from (  select a.BillCode,a.BillName,a.BillNo,convert(varchar(10),WriteDate,126)"
                       " as WriteDate,CheckStatus,1 as Type,  a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee "
                       " from o_CbZyZdb a,o_CbZyBxDj b  where a.BillCode=b.BillCode and a.BillNo=b.BillNo "
                       "   and a.BillCode=") +
           QuotedStr(orgCode) +
           " group by a.BillCode,a.BillName,a.BillNo,a.WriteDate,CheckStatus,a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee " +
           " union all " +
           " select a.BillCode,a.BillName,a.BillNo,convert(varchar(10),WriteDate,126) as WriteDate,CheckStatus,2 as Type, " +
           " a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee " + " from s_CbZyZdb a,s_CbZyBxDj b " +
           " where a.BillCode=b.BillCode and a.BillNo=b.BillNo " + "   and a.BillCode=" + QuotedStr(orgCode) +
           " group by a.BillCode,a.BillName,a.BillNo,a.WriteDate,CheckStatus,a.Fee,a.CanFreeFee,a.CheckFee1,a.CheckFee ) a" +
           " order by a.BillCode,a.BillNo desc ";
}

std::string OldBillRegistrationsSql(const std::string& table, const TBillKey& bill)
{
    return " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
           " cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName,"
           " Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,"
           "DoctorName,CheckOneFee,Checkone,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1'"
           " end) as isCheck,InputerCode,InputerName,  (case ExpenseKind when '21' then '普通住院' when '22' then"
           " '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as"
           " ExpenseName,ExpressionsID,LimitDef," +
           PaidColumnsSql(table) + " from " + table + " where BillCode=" + QuotedStr(bill.BillCode) +
           " and BillNo=" + bill.SqlBillNo() + " order by OutDate ";
}

TTabSheet* THistoryTab::Sheet() const { return UI.TabSheet2; }

void THistoryTab::Bind()
{
    UI.dxTLOldOrg->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLOldOrgChangeNode(s, o, n);
    };
    UI.dxTLOldBill->OnDblClick = [this](TObject* s) { dxTLOldBillDblClick(s); };
    UI.mJxP->OnClick = [this](TObject* s) { mJxPClick(s); };
    UI.mCheckP->OnClick = [this](TObject* s) { mCheckPClick(s); };
    UI.mFeeDetail->OnClick = [this](TObject* s) { mFeeDetailClick(s); };
}

void THistoryTab::Show()
{
    Refresh();
    ShowVerticalCaption(UI.LbOld, kBillCaption);
    DressTree(UI.dxTLOldOrg);
    DressList(UI.dxTLOldBill, UI.dxTLOldBillID);
}

// The tree anew, then the list empty: a change that reloads the tab leaves no bill focused.
void THistoryTab::Refresh()
{
    OpenQueryInto(UI.CDSOld, OldBillsSql(FuncStorage->CustomParam("OrgCode").AsString()));
    FillBillTree(UI.dxTLOldOrg, UI.CDSOld, AddHistoryValues);
    dxTLOldOrgChangeNode(nullptr, nullptr, UI.dxTLOldOrg->TopNode());
}

// F5 comes back to the bill and the stay that were focused, where they are still there.
void THistoryTab::RefreshInPlace()
{
    const TdxTreeListNode* focused = UI.dxTLOldOrg->FocusedNode();
    const std::optional<std::string> bill =
        IsBillNode(focused) ? std::optional(HistoryNodeKey(*focused)) : std::nullopt;
    const TdxTreeListNode* row = UI.dxTLOldBill->FocusedNode();
    const std::optional<TRegistrationKey> stay =
        row ? std::optional(RegistrationKeyOf(UI.dxTLOldBill, row)) : std::nullopt;
    Refresh();
    TdxTreeListNode* again = nullptr;
    UI.dxTLOldOrg->ForEachNode([&](TdxTreeListNode& n) {
        if (bill && !again && IsBillNode(&n) && HistoryNodeKey(n) == *bill) again = &n;
    });
    if (!again) return;
    UI.dxTLOldOrg->SetFocusedNode(again);
    for (int i = 0; stay && i < UI.dxTLOldBill->Count(); ++i)
        if (RegistrationKeyOf(UI.dxTLOldBill, UI.dxTLOldBill->Items(i)) == *stay)
            UI.dxTLOldBill->SetFocusedNode(UI.dxTLOldBill->Items(i));
}

// The totals are the bill's own amounts, not sums over the rows.
void THistoryTab::dxTLOldOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    TdxTreeList* dxTLOldBill = UI.dxTLOldBill;
    UI.edtOldNum->SetText("");
    for (TdxCurrencyEdit* total : {UI.dxCEOldTotal, UI.dxCEOldCan, UI.dxCEOldOne, UI.dxCEOldTwo}) total->SetValue(0);
    if (!node || !UI.dxTLOldOrg->FocusedNode()) {
        TListUpdate update(dxTLOldBill);
        dxTLOldBill->ClearNodes();
        dxTLOldBill->SetPopupMenu(nullptr);
        return;
    }
    dxTLOldBill->SetPopupMenu(UI.pMPrint);
    TListUpdate update(dxTLOldBill);
    dxTLOldBill->ClearNodes();
    if (!IsBillNode(node)) return;
    const std::string table = codes::Table(codes::FamilyOfType(node->Strings(kType)), codes::kRegistrations);
    OpenQueryInto(UI.CDSOld, OldBillRegistrationsSql(table, BillKeyOf(node)));
    FillListFromDataSet(dxTLOldBill, UI.CDSOld, kOldBillFields);
    UI.edtOldNum->SetText(IntToStr(dxTLOldBill->Count()));
    UI.dxCEOldTotal->SetValue(node->Values(kFee).AsFloat());
    UI.dxCEOldCan->SetValue(node->Values(kCanFreeFee).AsFloat());
    UI.dxCEOldOne->SetValue(node->Values(kCheckFee1).AsFloat());
    UI.dxCEOldTwo->SetValue(node->Values(kCheckFee).AsFloat());
}

void THistoryTab::dxTLOldBillDblClick(TObject*)
{
    TdxTreeListNode* row = UI.dxTLOldBill->FocusedNode();
    TdxTreeListNode* bill = UI.dxTLOldOrg->FocusedNode();
    if (!row || !bill) return;
    ShowDjOld(RegistrationKeyOf(UI.dxTLOldBill, row), bill->Strings(kType), bill->Strings(kCheckStatus));
}

// A series node has no Type, and reading it would only raise a conversion error.
std::optional<int> THistoryTab::HistoryBillType() const
{
    const TdxTreeListNode* node = UI.dxTLOldOrg->FocusedNode();
    if (!node || !UI.dxTLOldBill->FocusedNode()) return std::nullopt;
    return StrToInt(node->Strings(kType));
}

void THistoryTab::mJxPClick(TObject*)
{
    if (const auto type = HistoryBillType()) FWindow.Printing().PrintSettlementSheet(UI.dxTLOldBill, *type);
}

void THistoryTab::mCheckPClick(TObject*)
{
    if (const auto type = HistoryBillType()) FWindow.Printing().PrintApprovalForm(UI.dxTLOldBill, *type);
}

void THistoryTab::mFeeDetailClick(TObject*)
{
    if (const auto type = HistoryBillType()) FWindow.Printing().PrintFeeList(UI.dxTLOldBill, *type);
}
