// Start-up, the lists of stays, and choosing the stay the fee and settlement tabs work on.
#include "common/Common.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uRights.h"
#include "common/uServices.h"
#include "common/uTransaction.h"
#include "main/uInpatient.h"
#include "platform/SysUtils.h"

namespace {

// Pairs list columns with query fields; the names are the same on both sides, and each column of
// kStayColumns has its pair. OrgCode and DiagNo fill the hidden columns that complete the key. The
// query's Amount is left out on purpose, as it serves only the total in RefreshLists.
const TColumnField kStayFields[] = {
    {"CoopMedCode", "CoopMedCode"},
    {"IDNo", "IDNo"},
    {"PatientName", "PatientName"},
    {"Sex", "Sex"},
    {"Age", "Age"},
    {"PatientNo", "PatientNo"},
    {"DeptName", "DeptName"},
    {"InDate", "InDate"},
    {"OutDate", "OutDate"},
    {"IllName", "IllName"},
    {"TotalFee", "TotalFee"},
    {"CanFreeFee", "CanFreeFee"},
    {"FreeFee", "FreeFee"},
    {"DoctorName", "DoctorName"},
    {"OrgCode", "OrgCode"},
    {"DiagNo", "DiagNo"},
};

// The stay's discharge waiting for its settlement, joined to a stay named a.
constexpr const char* kWaiting = "(select 1 from o_CbZyCyDj c where c.OrgCode=a.OrgCode and c.CoopMedCode=a.CoopMedCode"
                                 " and c.IDNo=a.IDNo and c.DiagNo=a.DiagNo)";

}  // namespace

void TfrmInpatient::FormShow(TObject*)
{
    // Comes first because the queries, rights and messages that follow go through the services.
    ConnectServices();
    TCtrlFunc ctrlFunc(nullptr);
    // Only "1", after trimming, selects style 1; any other text gives 0. The value is kept for
    // PrintSettlementSheet.
    FConnStyle = Trim(ctrlFunc.ReadIniStr("setup.ini", "system", "connStyle")) == "1" ? 1 : 0;
    FColors = ReadLoginColors();
    for (TdxTreeList* list : {dxTLInHosp, dxTLFamily, dxTLIll, dxTLItem, dxTLFee, dxTLSettleType, dxTLOut, dxTLToday}) {
        list->SetColor(FColors.Grid);
        list->OnCustomDrawCell = [this](TObject*, TdxCellDrawArgs& c) { PaintStripedRow(c, FColors); };
        SetCurrencyColumnFormat(list);
    }
    SetCurrencyEditFormat(this);
    // The line above formats the window's currency fields as money. The quantity is one of them,
    // so its own format must be restored afterwards.
    dxCENum->SetDisplayFormat("0.####");
    for (TdxDateEdit* date : {dxDEInDate, dxDEYyDate, dxDEOutDate}) date->SetDate(Date());
    DisableCommandsWithoutRight(this);
    RefreshLists();
    ShowStay();
}

void TfrmInpatient::FormKeyDown(TObject*, uint16_t& key, int shift)
{
    // Only F5 with no shift state refreshes; combinations with it are left alone.
    if (key != VK_F5 || shift != 0) return;
    // Zero marks the key as handled, so it is not processed further.
    key = 0;
    RefreshLists();
    ShowStay();
}

desk::TClerk TfrmInpatient::Clerk() const
{
    return {FuncStorage->UserID(), FuncStorage->UserName(), FuncStorage->CustomParam("OrgCode").AsString(),
            FuncStorage->CustomParam("OrgName").AsString(), FuncStorage->CustomParam("AreaCode").AsString()};
}

// Runs a change in a transaction and reports whether it was committed. An ERefusal becomes a false
// result and its text is shown; other exceptions pass on to RunTransaction. The callback has
// finished when this returns, so callers may capture locals by reference.
bool TfrmInpatient::Change(const std::string& failureText, const std::vector<std::string>& scopes,
                           const std::function<void()>& change)
{
    std::string why;
    const TTranResult result = RunTransaction(failureText, scopes, [&] {
        try {
            change();
            return true;
        } catch (const desk::ERefusal& refusal) {
            // The text is copied because the exception object is gone once the catch block ends.
            why = refusal.what();
            return false;
        }
    });
    // The alert waits until RunTransaction has returned, so the transaction is not held open while
    // the clerk reads it.
    if (result == TTranResult::Refused) FuncStorage->Alert(why);
    return result == TTranResult::Committed;
}

// Returns nothing after telling the clerk and moving the focus to the field, so callers just stop
// on an empty result.
std::optional<TDate> TfrmInpatient::DateOf(TdxDateEdit* edit, const std::string& refusal)
{
    TDate date;
    if (TryStrToDate(edit->Text(), date)) return date;
    FuncStorage->Alert(refusal);
    edit->SetFocus();
    return std::nullopt;
}

// ---- the lists

// The lists show what the clerk's right to look grants: nothing without it.
void TfrmInpatient::RefreshLists()
{
    const bool mayView = HoldsRight(FuncStorage->RightParam(), desk::kRightView);
    // An unsettled stay with a discharge record goes into this list, and one without goes into the
    // in-hospital list; a stay whose OutDate is set is in neither. Without the right, " and 1=0"
    // still opens the query but yields no rows.
    FillStays(dxTLOut, mayView ? std::string(" and a.OutDate is null and exists ") + kWaiting : " and 1=0");
    FillStays(dxTLToday, mayView ? " and a.JsDate=" + QuotedStr(DateToStr(Date())) : " and 1=0");
    // Must be the last of the three: the loop below totals whatever CDSList holds, which has to be
    // the in-hospital stays.
    FillStays(dxTLInHosp, mayView ? std::string(" and a.OutDate is null and not exists ") + kWaiting : " and 1=0");
    double total = 0;
    // Adds the numeric Amount rather than the formatted TotalFee text. Stays of 1200.50 and 300
    // give 1500.50, a null fee counts as 0, and an empty list gives 0.
    for (CDSList->First(); !CDSList->Eof(); CDSList->Next()) total += CDSList->FieldByName("Amount").AsFloat();
    edtInHospNum->SetText(IntToStr(dxTLInHosp->Count()));
    dxCEInHospTotal->SetValue(total);
}

// The condition is appended to the clause on OrgCode, so it must begin with " and". OutDate falls
// back to the date on the discharge record, which lets discharged but unsettled stays show one.
void TfrmInpatient::FillStays(TdxTreeList* list, const std::string& where)
{
    OpenQueryInto(
        CDSList,
        std::string(
            " select a.OrgCode,a.CoopMedCode,a.IDNo,a.DiagNo,a.PatientName,a.Sex,"
            " cast(a.Age as varchar(100))+a.AgeUnit as Age,a.PatientNo,a.DeptName,"
            " convert(varchar(10),a.InDate,126) as InDate, isnull(convert(varchar(10),a.OutDate,126),"
            " (select convert(varchar(10),c.CyDate,126) from o_CbZyCyDj c where c.OrgCode=a.OrgCode"
            " and c.CoopMedCode=a.CoopMedCode and c.IDNo=a.IDNo and c.DiagNo=a.DiagNo)) as OutDate,"
            " a.IllName, Str(a.TotalFee,15,2) as TotalFee, Str(a.CanFreeFee,15,2) as CanFreeFee,"
            " Str(a.FreeFee,15,2) as FreeFee,a.DoctorName,isnull(a.TotalFee,0) as Amount from o_CbZyBxDj a  where a.OrgCode=") +
            QuotedStr(Clerk().OrgCode) + where + " order by a.InDate,a.PatientNo ");
    FillListFromDataSet(list, CDSList, kStayFields);
}

void TfrmInpatient::ChooseStay(TdxTreeList* list)
{
    const TdxTreeListNode* node = list->FocusedNode();
    // With no row focused, the stay chosen earlier is kept.
    if (!node) {
        FuncStorage->Alert("请先选择病人！");
        return;
    }
    FStay = RegistrationKeyOf(list, node);
    ShowStay();
}

void TfrmInpatient::ListDblClick(TObject* sender)
{
    auto* list = dynamic_cast<TdxTreeList*>(sender);
    // A double click with no row focused is ignored here, before ChooseStay would raise its alert.
    if (!list || !list->FocusedNode()) return;
    ChooseStay(list);
    // A stay still in hospital most likely needs fees entered, while those in the other two lists
    // are past that and open on settlement.
    PageControl1->SetActivePage(list == dxTLInHosp ? tbFee : tbSettle);
}

void TfrmInpatient::btnToFeeClick(TObject*)
{
    ChooseStay(dxTLInHosp);
    if (FStay) PageControl1->SetActivePage(tbFee);
}

void TfrmInpatient::btnToSettleClick(TObject*)
{
    ChooseStay(dxTLInHosp);
    if (FStay) PageControl1->SetActivePage(tbSettle);
}
