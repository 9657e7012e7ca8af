/*
 * Lists the discharged stays that have no bill yet and adds the ticked ones to the bill named by
 * InBillCode and InBillNo. The constructor builds the controls and binds the events, and FormShow
 * loads the list. A save hands the ticked rows' condition to AddToBill inside one transaction,
 * where the bill's status and the stays are checked again before anything is written. Only a
 * committed save closes the dialog with mrOk.
 */
#include "dialogs/uAddBill.h"

#include "common/Codes.h"
#include "common/Display.h"
#include "common/Query.h"
#include "common/uBillingRights.h"
#include "common/uGridFill.h"
#include "common/uLayout.h"
#include "common/uModalDialog.h"
#include "common/uTransaction.h"
#include "common/uWriteScopes.h"
#include "main/uMainLayout.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kClientWidth = 929;
constexpr int kClientHeight = 503;
constexpr int kButtonWidth = 75;

// Thrown by AddToBill when there is nothing it may write. The work in btnSaveClick has no path
// that returns false, so this exception is what keeps a refused save from being committed.
class ENothingAdded : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

TfrmAddBill::TfrmAddBill(TComponent* owner) : TForm(owner)
{
    DressDialog(this, "添加制单", kClientWidth, kClientHeight);
    SetFont(TFont{.Name = "宋体", .Height = -12, .Charset = TFontCharset::Ansi});
    // The layout comes first, because BindEvents attaches handlers to the controls it creates.
    BuildLayout();
    BindEvents();
    ArrangeAligned();
}

void TfrmAddBill::BuildLayout()
{
    Panel1 = NewPanel(this, "Panel1", this, TAlign::alBottom, 50);
    Panel1->SetBevelOuter(TBevelCut::bvLowered);
    // Each button takes its 75 plus 8 of spacing, so the pair starts at 929 - 2 * 83 = 763, near
    // the right edge.
    TPlacer buttons(kClientWidth - 2 * (kButtonWidth + 8), 12);
    btnSave = NewButton<TButton>(this, Panel1, "btnSave", "确定(&O)", buttons, kButtonWidth);
    btnCancel = NewButton<TButton>(this, Panel1, "btnCancel", "取消(&C)", buttons, kButtonWidth);

    Panel2 = NewPanel(this, "Panel2", this, TAlign::alClient);
    Panel2->SetBevelOuter(TBevelCut::bvNone);
    LbAdd = NewCaptionStrip(this, Panel2, "Panel3", Panel3, "LbAdd");
    Panel3->SetBevelInner(TBevelCut::bvRaised);
    Panel4 = NewPanel(this, "Panel4", Panel2, TAlign::alClient);

    Panel15 = NewPanel(this, "Panel15", Panel4, TAlign::alBottom, 21);
    Panel15->SetBevelOuter(TBevelCut::bvNone);
    NewTickedTotals(this, *this, Panel15, {"添加总人次：", "添加总费用：", "添加可报销费用：", "添加报销费用："});

    dxTLUp = NewBandedList(this, "dxTLUp", Panel4, AddBillColumns());
    // Editing is on for the list and read-only is off for the check column, so that rows can be
    // ticked in place.
    dxTLUp->SetEditing(true);
    dxTLUpCheck = dynamic_cast<TdxTreeListCheckColumn*>(ListColumn(dxTLUp, "Check"));
    dxTLUpCheck->SetReadOnly(false);
    dxTLUpID = ListColumn(dxTLUp, "ID");
    CDSAdd = NewComponent<TClientDataSet>(this, "CDSAdd");
}

void TfrmAddBill::BindEvents()
{
    OnShow = [this](TObject* s) { FormShow(s); };
    dxTLUp->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) { dxTLUpCustomDrawCell(s, c); };
    dxTLUpID->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) { dxTLUpIDCustomDrawCell(s, c); };
    dxTLUpCheck->OnToggleClick = [this](TObject* s, const std::string& t, TdxCheckBoxState st) {
        dxTLUpCheckToggleClick(s, t, st);
    };
    btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
}

TTickedList TfrmAddBill::Ticks() const
{
    // Put together anew on each call from the list, its check column and the four totals, so
    // toggling and saving work on the same controls and no second record of the ticks has to be
    // kept in step.
    return {dxTLUp, dxTLUpCheck, edtUpNum, dxCEUpTotal, dxCEUpCanFee, dxCEUpFreeFee};
}

void TfrmAddBill::FormShow(TObject*)
{
    ShowVerticalCaption(LbAdd, "住院报销登记表");
    FColors = ReadLoginColors();
    dxTLUp->SetColor(FColors.Grid);
    SetCurrencyColumnFormat(dxTLUp);
    LoadList();
}

// The money columns hold numbers here, the other cells texts.
void TfrmAddBill::LoadList()
{
    FSql = " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex,"
           " cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName,"
           " TotalFee,CanFreeFee,FreeFee,DoctorName,CheckOneFee,InputerCode,InputerName,InterfaceIn,AreaCode,"
           " (case when CheckerCode1 is null then '2' else '1' end) as isCheck  from o_cbzybxdj "
           " where BillNo is null and OutDate is not null ";
    // This extends the where clause, so it has to be appended before the order by.
    if (BillsOnlyGrantedOrgs()) FSql += GrantedOrgsClause(22, 24);
    FSql += " order by OutDate ";
    OpenQueryInto(CDSAdd, FSql);
    static const std::vector<TColumnField> fields = TickedListFields();
    FillListFromDataSet(dxTLUp, CDSAdd, fields);
    const std::pair<const char*, const char*> money[] = {
        {"TotalFee", "TotalFee"}, {"CanFee", "CanFreeFee"}, {"FreeFee", "FreeFee"}};
    TListUpdate update(dxTLUp);
    int row = 0;
    // A second pass over the same data set. It relies on the list having one row per record in the
    // data set's order: record 0 goes to row 0, and so on. Sorting or filtering between the fill
    // and this loop would put amounts on the wrong stays.
    for (CDSAdd->First(); !CDSAdd->Eof(); CDSAdd->Next(), ++row)
        for (const auto& [column, field] : money)
            dxTLUp->Items(row)->SetValues(ColumnIndex(dxTLUp, column), CDSAdd->FieldByName(field).AsFloat());
}

void TfrmAddBill::dxTLUpCustomDrawCell(TObject*, TdxCellDrawArgs& cell) { PaintStripedRow(cell, FColors); }

void TfrmAddBill::dxTLUpIDCustomDrawCell(TObject*, TdxCellDrawArgs& cell)
{
    // The number is worked out from the row's position while drawing, so the first row shows 1 and
    // nothing is stored.
    cell.Text = IntToStr(cell.Node->Index() + 1);
}

void TfrmAddBill::dxTLUpCheckToggleClick(TObject*, const std::string& text, TdxCheckBoxState) { Ticks().Toggle(text); }

// Only registrations still discharged and without a bill are taken, and only while the bill is
// made or returned: another clerk may have billed a stay or undone its discharge, or the review
// taken the bill, since the list was loaded.
size_t TfrmAddBill::AddToBill(const TSelectionCondition& condition)
{
    const TBillKey bill{InBillCode, InBillNo};
    const std::optional<std::string> status = ReadBillStatus(bill);
    // A bill that no longer exists has no status and is refused in the same way as one whose
    // status does not allow changes.
    if (!status || !IsSubmittable(*status)) throw ENothingAdded(StatusRefusal(BillStatusName(status)));
    // Counted before the update, because the update fills BillNo and the same rows would then no
    // longer match. Both use the same condition: with three stays ticked and one billed meanwhile
    // by another clerk, taken is 2 and the update touches those two.
    const size_t taken = CountStillDischargedAndUnbilled(condition);
    if (taken == 0) throw ENothingAdded("当前选择记录均已被制单或退单，没有可添加的记录！");
    FSql = " update o_CbZyBxDj  set BillCode =" + QuotedStr(bill.BillCode) + ",BillNo=" + bill.SqlBillNo() + " where " +
           StillDischargedAndUnbilled(condition);
    DataCtl->execSql(FSql);
    // The two sums are recomputed from all stays of the bill instead of being increased, so this
    // must run after the stays have received the bill's number. A bill with stays of 100 and 250
    // that takes one of 50 gets Fee 400.
    FSql = " update o_CbZyZdb set o_CbZyZdb.Fee=a.TotalFee,o_CbZyZdb.CanFreeFee=a.CanFreeFee  from      ( select"
           " sum(TotalFee) as TotalFee,sum(CanFreeFee) as CanFreeFee        from o_CbZyBxDj a        where"
           " a.BillCode=" +
           QuotedStr(bill.BillCode) + " and a.BillNo=" + bill.SqlBillNo() + ") a" +
           " where o_CbZyZdb.BillCode=" + QuotedStr(bill.BillCode) + " and o_CbZyZdb.BillNo=" + bill.SqlBillNo();
    DataCtl->execSql(FSql);
    return taken;
}

void TfrmAddBill::btnSaveClick(TObject*)
{
    const std::optional<TTickedRows> ticked = Ticks().TickedRows("没有要制单的记录，请打勾选择！");
    if (!ticked) return;
    // Declared outside the work because the hint after the commit needs it.
    size_t taken = 0;
    const TTranResult result = RunTransaction("添加制单失败！", StayScopes(ticked->Keys, InBillCode), [&] {
        taken = AddToBill(ticked->Condition);
        return true;
    });
    // The dialog stays open here, and taken must not be used: it may hold the count of a change
    // that was rolled back.
    if (result != TTranResult::Committed) return;
    // Gets both the number taken and the number ticked, which differ when some stays were
    // overtaken.
    FuncStorage->ShowHint(TickedOutcome("添加制单成功！", "本次共添加 ", taken, ticked->Keys.size()));
    SetModalResult(mrOk);
}

void TfrmAddBill::btnCancelClick(TObject*) { Close(); }

void ShowAddBill(const TBillKey& bill)
{
    ShowDialogModal(frmAddBill, [&](TfrmAddBill& dialog) {
        dialog.InBillCode = bill.BillCode;
        dialog.InBillNo = bill.BillNo;
    });
}
