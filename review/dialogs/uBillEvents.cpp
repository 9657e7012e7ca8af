/*
 * Lets a user read the logged events of one bill in a modal list. ShowBillEvents puts the bill's
 * key into InBill before the dialog appears; the show event then queries the log, fills the list
 * and turns status codes into words. The constructor only builds the controls, so InBill has to be
 * set before OnShow fires. The column table, the select list and the field pairs are tied together
 * by column names alone.
 */
#include "dialogs/uBillEvents.h"

#include <vector>

#include "common/Codes.h"
#include "common/Display.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uLayout.h"
#include "common/uModalDialog.h"
#include "module/MHospReview.h"
#include "platform/SysUtils.h"

namespace {

using namespace column_table;

constexpr int kWidth = 960;

// The second entry of a row is the name by which FormShow finds the column. A column added here
// stays empty until the query selects a value and the field pairs map it.
const std::vector<TColumnDef> kEventColumns{
    {K::Text, "EventTime", "时间", 130, C, C},
    {K::Text, "Action", "操作", 50, C, C},
    {K::Text, "FromStatus", "原状态", 55, C, C},
    {K::Text, "ToStatus", "新状态", 55, C, C},
    {K::Text, "UserCode", "操作员", 60, C, C},
    {K::Text, "CoopMedCode", "合作医疗证号", 110, C, C},
    {K::Text, "PatientName", "患者姓名", 70, C, C},
    // An amount struck off: the item, the review level, the amount it holds since.
    {K::Text, "FeeNo", "项目序号", 60, C, C},
    {K::Text, "CheckLevel", "级别", 40, C, C},
    {K::Text, "Amount", "剔除金额", 70, R, C},
    {K::Text, "Reason", "原因", 220, L, C},
};

}  // namespace

TfrmBillEvents::TfrmBillEvents(TComponent* owner) : TForm(owner)
{
    DressDialog(this, "单据日志", kWidth, 360);
    SetFont(TFont{.Name = "宋体", .Height = -12, .Charset = TFontCharset::Ansi});
    Panel1 = NewPanel(this, "Panel1", this, TAlign::alBottom, 44);
    // The button starts at 960 - 75 - 8 = 877, so its 75 pixels end 8 short of the form's width.
    TPlacer buttons(kWidth - 75 - 8, 10);
    btnClose = NewButton<TButton>(this, Panel1, "btnClose", "关闭(&C)", buttons, 75);
    btnClose->OnClick = [this](TObject*) { Close(); };
    dxTLEvents = NewList(this, "dxTLEvents", this);
    AddColumns(this, dxTLEvents, kEventColumns);
    dxTLEvents->SetRowSelect(true);
    CDSEvents = NewComponent<TClientDataSet>(this, "CDSEvents");
    OnShow = [this](TObject* s) { FormShow(s); };
    ArrangeAligned();
}

// The stays' names come from the working or the archive registrations, where the stay is now.
void TfrmBillEvents::FormShow(TObject*)
{
    SetCaption("单据日志 - " + InBill.BillCode + "/" + InBill.BillNo);  // which bill, as the trees call it
    const TLoginColors colors = ReadLoginColors();
    dxTLEvents->SetColor(colors.Grid);
    // The colours are captured by value because the handler paints long after this function's
    // local variable is gone.
    dxTLEvents->OnCustomDrawCell = [colors](TObject*, TdxCellDrawArgs& c) { PaintStripedRow(c, colors); };
    // These four columns together identify a stay. Both subqueries below share the text, so both
    // must alias the registrations as r and the events as e.
    const std::string sameStay = " r.OrgCode=e.OrgCode and r.CoopMedCode=e.CoopMedCode and r.IDNo=e.IDNo and"
                                 " r.DiagNo=e.DiagNo";
    // The working registrations are asked first and the archive only when they give no name; a
    // stay found in neither leaves the name null. Amounts become text with two decimals, 12.5 as
    // "12.50", without the padding Str puts in front. The order follows EventNo, not the time
    // shown.
    OpenQueryInto(CDSEvents,
                  " select e.EventTime,e.Action,e.FromStatus,e.ToStatus,e.UserCode,e.CoopMedCode,e.Reason,e.FeeNo,"
                  " (case e.CheckLevel when 1 then '一审' when 2 then '二审' end) as CheckLevel,"
                  " ltrim(Str(e.Amount,15,2)) as Amount,"
                  " isnull((select r.PatientName from o_CbZyBxDj r where" +
                      sameStay + "),(select r.PatientName from s_CbZyBxDj r where" + sameStay +
                      ")) as PatientName  from o_CbZyZdbEvent e  where e.BillCode=" + QuotedStr(InBill.BillCode) +
                      " and e.BillNo=" + InBill.SqlBillNo() + " order by e.EventNo ");
    static const TColumnField fields[] = {
        {"EventTime", "EventTime"},     {"Action", "Action"},     {"FromStatus", "FromStatus"},
        {"ToStatus", "ToStatus"},       {"UserCode", "UserCode"}, {"CoopMedCode", "CoopMedCode"},
        {"PatientName", "PatientName"}, {"FeeNo", "FeeNo"},       {"CheckLevel", "CheckLevel"},
        {"Amount", "Amount"},           {"Reason", "Reason"},
    };
    FillListFromDataSet(dxTLEvents, CDSEvents, fields);
    // The words replace the codes in the list only, after the fill; the dataset keeps the codes.
    TListUpdate update(dxTLEvents);
    for (int i = 0; i < dxTLEvents->Count(); ++i)
        for (const char* status : {"FromStatus", "ToStatus"}) {
            const int column = ColumnIndex(dxTLEvents, status);
            dxTLEvents->Items(i)->SetValues(column, codes::CheckStatusWords(dxTLEvents->Items(i)->Strings(column)));
        }
}

void ShowBillEvents(const TBillKey& bill)
{
    ShowDialogModal(frmBillEvents, [&](TfrmBillEvents& dialog) { dialog.InBill = bill; });
}
