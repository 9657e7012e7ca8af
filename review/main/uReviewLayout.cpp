// The review window's components, built as the billing window's are.
#include <vector>

#include "common/uLayout.h"
#include "main/uReview.h"
#include "main/uReviewArchive.h"
#include "main/uReviewCheck.h"

namespace {

using namespace column_table;

// The bill's registrations: columns 0 to 5 in the fixed band.
const std::vector<TColumnDef> kCheckBillColumns{
    {K::Text, "ID", "序", 33, C, C},
    {K::Text, "CoopMedCode", "合作医疗证号", 100, C, C},
    {K::Text, "IDNo", "序号", 42, C, C},
    {K::Text, "PatientName", "患者姓名", 66, C, C},
    {K::Text, "Sex", "性别", 36, C, C},
    {K::Text, "Age", "年龄", 40, C, C},
    {K::Text, "ExpKind", "补偿类别", 84, L, C, 1},
    {K::Text, "InDate", "入院日期", 80, C, C, 1},
    {K::Text, "OutDate", "出院日期", 80, C, C, 1},
    {K::Text, "IllName", "疾病名称", 100, L, C, 1},
    {K::Money, "TotalFee", "总费用", 80, R, C, 1},
    {K::Money, "CanFreeFee", "可报销费用", 80, R, C, 1},
    {K::Money, "KnockOffFee1", "一级剔除金额", 90, R, C, 1},
    {K::Money, "KnockOffFee", "县市剔除金额", 90, R, C, 1},
    {K::Money, "CheckOneFee", "一审费用", 80, R, C, 1},
    {K::Money, "CheckFee", "二审费用", 80, R, C, 1},
    {K::Text, "HospitalName", "医疗服务单位名称", 120, L, C, 1},
    {K::Text, "OrgCode", "", 0, L, C, 1, false},
    {K::Text, "DiagNo", "", 0, L, C, 1, false},
};

// A registration's fee items with the amounts struck off and the reason of the reviewer's level.
const std::vector<TColumnDef> kCheckFeeColumns{
    {K::Text, "FeeNo", "序", 33, C, C},
    {K::Text, "ItemCode", "项目编码", 70, L, C},
    {K::Text, "ItemName", "项目名称", 120, L, C},
    {K::Text, "FeeTypeName", "费用类别", 70, L, C},
    {K::Money, "Fee", "金额", 70, R, C},
    {K::Money, "CanFreeFee", "可报销金额", 80, R, C},
    {K::Check, "IfPass", "是否可报", 60, C, C},
    {K::Check, "IsTp", "是否特批", 60, C, C},
    {K::Money, "KnockOffFee1", "一级剔除金额", 90, R, C},
    {K::Money, "KnockOffFee", "县市剔除金额", 90, R, C},
    {K::Text, "Reason", "剔除原因", 160, L, C},
};

// The single KnockOff column stands for whichever review level is shown, because FeeCategoriesSql
// takes that level's column as a parameter. The fee item list above has both levels side by side
// instead.
const std::vector<TColumnDef> kCheckTypeColumns{
    {K::Text, "FeeTypeName", "费用类别", 80, L, C},
    {K::Money, "Fee", "金额", 75, R, C},
    {K::Money, "CanFreeFee", "可报销金额", 80, R, C},
    {K::Money, "KnockOff", "剔除金额", 75, R, C},
};

// The first entry has to stay a K::Check column named "Check": CreateArchiveTab looks it up by
// that name and casts it to the check column class. The other columns are only displayed.
const std::vector<TColumnDef> kArchiveBillColumns{
    {K::Check, "Check", "选择", 36, C, C, 0, true, 20},
    {K::Text, "BillCode", "制单机构", 70, C, C},
    {K::Text, "BillNo", "单据号", 60, C, C},
    {K::Text, "BillName", "机构名称", 120, L, C},
    {K::Text, "WriteDate", "填表日期", 80, C, C},
    {K::Money, "Fee", "总费用", 90, R, C},
    {K::Money, "CanFreeFee", "可报销费用", 90, R, C},
    {K::Money, "CheckFee1", "一审费用", 90, R, C},
    {K::Money, "CheckFee", "二审费用", 90, R, C},
    {K::Text, "PrincipalName", "责任签名", 80, L, C},
};

// The owner and the parent are set separately: the owner is the component that frees the radio,
// the parent is the panel it is drawn in. The placer comes in by reference, so two calls with the
// same one put the buttons next to each other, each 90 by 20.
TRadioButton* NewRadio(TComponent* owner, TControl* parent, const std::string& name, const std::string& caption,
                       TPlacer& row)
{
    auto* radio = NewComponent<TRadioButton>(owner, name);
    radio->SetParent(parent);
    radio->SetCaption(caption);
    row.Place(radio, 90, 20);
    return radio;
}

}  // namespace

// Builds the window from the inside out: datasets and page control first, then the components of
// both tabs, then the tab objects that work on them. Event binding and the final arrangement come
// last, when there is something to bind and arrange.
TfrmReview::TfrmReview(TComponent* owner) : TForm(owner)
{
    DressModuleWindow(this);

    ImageList1 = NewComponent<TImageList>(this, "ImageList1");
    // The datasets are created by name and then fetched by name into their fields, so a name has
    // to be the same in this list and in its FindAs call below.
    for (const char* name : {"CDSQueue", "CDSBill", "CDSFee", "CDSType", "CDSArchive", "CDSTmp"})
        NewComponent<TClientDataSet>(this, name);
    CDSQueue = FindAs<TClientDataSet>("CDSQueue");
    CDSBill = FindAs<TClientDataSet>("CDSBill");
    CDSFee = FindAs<TClientDataSet>("CDSFee");
    CDSType = FindAs<TClientDataSet>("CDSType");
    CDSArchive = FindAs<TClientDataSet>("CDSArchive");
    CDSTmp = FindAs<TClientDataSet>("CDSTmp");
    PageControl1 = NewComponent<TPageControl>(this, "PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetAlign(TAlign::alClient);

    // tbCheck and tbArchive are assigned in these two calls, so they must run before the page is
    // activated and before the tab objects are used.
    CreateCheckTab();
    CreateArchiveTab();
    PageControl1->SetActivePage(tbCheck);
    // The form plays two roles for its tabs: the window they call back through IReviewWindow, and
    // the holder of their components through TCheckParts and TArchiveParts. TCheckTab keeps a
    // reference to its parts, not a copy, so it sees the pointers assigned here and must not
    // outlive the form.
    IReviewWindow& window = *this;
    FTabs.push_back(std::make_unique<TCheckTab>(window, *static_cast<TCheckParts*>(this)));
    FTabs.push_back(std::make_unique<TArchiveTab>(window, *static_cast<TArchiveParts*>(this)));
    BindEvents();
    // Runs last because the panels and lists must already have their parents, alignments and sizes
    // when the aligned controls are laid out.
    ArrangeAligned();
}

// The institution tree and its splitter take the side, and PanelCheck the rest. Inside PanelCheck
// the level row (28), the buttons (72) and the item lists (210) have fixed heights, 310 in all,
// and the bill with its totals fills what remains, so resizing the window vertically changes only
// the bill's area.
void TfrmReview::CreateCheckTab()
{
    tbCheck = NewTab(this, PageControl1, "tbCheck", "报销审核");
    PanelCheckSide = NewTreeSide(this, tbCheck, "PanelCheckSide", kTreePanelWidth, "PanelCheckHeader", "医疗服务单位",
                                 PanelCheckHeader, "SplitterCheck", SplitterCheck);
    dxTLCheckOrg = NewOrgTree(this, "dxTLCheckOrg", PanelCheckSide, ImageList1, "dxTLCheckOrgColumn1", kOrgColumnWidth,
                              dxTLCheckOrgColumn1);
    PanelCheck = NewPanel(this, "PanelCheck", tbCheck, TAlign::alClient);

    // Both radios share PanelLevel as their parent, which makes them exclude each other. Neither
    // is checked here, since the level depends on the reviewer's right and is chosen when the tab
    // is shown.
    PanelLevel = NewPanel(this, "PanelLevel", PanelCheck, TAlign::alTop, 28);
    TPlacer levels(8, 4);
    rbFirstReview = NewRadio(this, PanelLevel, "rbFirstReview", "一级审核", levels);
    rbSecondReview = NewRadio(this, PanelLevel, "rbSecondReview", "二级审核", levels);

    // Two placers divide the 72 high panel into two rows: the strike-off inputs with their button
    // start at 6, the actions on the whole bill at 38.
    PanelCheckButtons = NewPanel(this, "PanelCheckButtons", PanelCheck, TAlign::alBottom, 72);
    TPlacer inputs(8, 6);
    dxCEKnockOff = NewLabelledField<TdxCurrencyEdit>(this, PanelCheckButtons, inputs, "LbKnockOff", "剔除金额",
                                                     LbKnockOff, "dxCEKnockOff", 100, kInput);
    edtReason = NewLabelledField<TEdit>(this, PanelCheckButtons, inputs, "LbReason", "原因", LbReason, "edtReason", 320,
                                        kInput);
    btnKnockOff = NewButton<TButton>(this, PanelCheckButtons, "btnKnockOff", "剔除(&D)", inputs, 90);
    TPlacer buttons(8, 38);
    btnPass = NewButton<TButton>(this, PanelCheckButtons, "btnPass", "审核通过(&P)", buttons, 110);
    // Of the buttons on this panel only this one is created with a right, kRightReturn.
    btnReturn = NewButton<TButton>(this, PanelCheckButtons, "btnReturn", "退单(&B)", buttons, 90, kRightReturn);
    btnEvents = NewButton<TButton>(this, PanelCheckButtons, "btnEvents", "单据日志(&L)", buttons, 110);
    btnCheckExit = NewButton<TButton>(this, PanelCheckButtons, "btnCheckExit", "退出(&X)", buttons, 90);

    // The category list is moved to the right edge with a fixed width of 260, which leaves the
    // remaining width of the panel to the fee items.
    PanelCheckItems = NewPanel(this, "PanelCheckItems", PanelCheck, TAlign::alBottom, 210);
    dxTLCheckType = NewList(this, "dxTLCheckType", PanelCheckItems);
    dxTLCheckType->SetAlign(TAlign::alRight);
    dxTLCheckType->SetWidth(260);
    AddColumns(this, dxTLCheckType, kCheckTypeColumns);
    dxTLCheckFee = NewList(this, "dxTLCheckFee", PanelCheckItems);
    AddColumns(this, dxTLCheckFee, kCheckFeeColumns);
    // Selecting whole rows fits how the tab works: a strike-off applies to the focused fee item,
    // not to a single cell.
    dxTLCheckFee->SetRowSelect(true);

    // The totals sit inside the bill's own panel, so they stay directly under the bill list and
    // apart from the fee items below. Their fields are display only; the tab fills them.
    PanelCheckBill = NewPanel(this, "PanelCheckBill", PanelCheck, TAlign::alClient);
    PanelCheckTotals = NewPanel(this, "PanelCheckTotals", PanelCheckBill, TAlign::alBottom, 24);
    TPlacer totals(8, 2);
    edtCheckNum = NewLabelledField<TEdit>(this, PanelCheckTotals, totals, "LbCheckNum", "总人次", LbCheckNum,
                                          "edtCheckNum", 80, kDisplayOnly);
    dxCECheckTotal = NewLabelledField<TdxCurrencyEdit>(this, PanelCheckTotals, totals, "LbCheckTotal", "总费用",
                                                       LbCheckTotal, "dxCECheckTotal", 100, kDisplayOnly);
    dxCECheckCan = NewLabelledField<TdxCurrencyEdit>(this, PanelCheckTotals, totals, "LbCheckCan", "可报销费用",
                                                     LbCheckCan, "dxCECheckCan", 100, kDisplayOnly);
    dxCECheckOff = NewLabelledField<TdxCurrencyEdit>(this, PanelCheckTotals, totals, "LbCheckOff", "已剔除金额",
                                                     LbCheckOff, "dxCECheckOff", 100, kDisplayOnly);
    dxTLCheckBill = NewBandedList(this, "dxTLCheckBill", PanelCheckBill, kCheckBillColumns);
    dxTLCheckBill->SetRowSelect(true);
    // A column's component name is the list's name followed by the field name: "dxTLCheckBill" and
    // "ID" give "dxTLCheckBillID". Renaming the list or the ID entry in kCheckBillColumns means
    // changing this lookup too.
    dxTLCheckBillID = dxTLCheckBill->ColumnByName("dxTLCheckBillID");
}

// Has the same side layout as the check tab but its own tree, so the institution chosen here is
// independent of the one under review. Both trees share ImageList1, which the constructor creates
// beforehand.
void TfrmReview::CreateArchiveTab()
{
    tbArchive = NewTab(this, PageControl1, "tbArchive", "审核归档");
    PanelArchiveSide = NewTreeSide(this, tbArchive, "PanelArchiveSide", kTreePanelWidth, "PanelArchiveHeader",
                                   "医疗服务单位", PanelArchiveHeader, "SplitterArchive", SplitterArchive);
    dxTLArchiveOrg = NewOrgTree(this, "dxTLArchiveOrg", PanelArchiveSide, ImageList1, "dxTLArchiveOrgColumn1",
                                kOrgColumnWidth, dxTLArchiveOrgColumn1);
    PanelArchive = NewPanel(this, "PanelArchive", tbArchive, TAlign::alClient);
    PanelArchiveButtons = NewPanel(this, "PanelArchiveButtons", PanelArchive, TAlign::alBottom, 44);
    TPlacer row(8, 10);
    dxDEArchive = NewLabelledField<TdxDateEdit>(this, PanelArchiveButtons, row, "LbArchiveDate", "截止填表日期",
                                                LbArchiveDate, "dxDEArchive", 90, kInput);
    // Both archive buttons carry kRightArchive, while the exit button carries no right.
    btnArchive =
        NewButton<TButton>(this, PanelArchiveButtons, "btnArchive", "归档选中单据(&A)", row, 130, kRightArchive);
    btnArchiveAll = NewButton<TButton>(this, PanelArchiveButtons, "btnArchiveAll", "归档本机构截止日前单据(&L)", row,
                                       190, kRightArchive);
    btnArchiveExit = NewButton<TButton>(this, PanelArchiveButtons, "btnArchiveExit", "退出(&X)", row, 90);
    dxTLArchiveBill = NewBandedList(this, "dxTLArchiveBill", PanelArchive, kArchiveBillColumns);
    // Editing is switched on for the list so that bills can be ticked, and the check column is
    // then the one column made writable. The cast gives null for a column of another class, and
    // the next line uses the pointer at once, so the definition must remain K::Check.
    dxTLArchiveBill->SetEditing(true);
    dxTLArchiveBillCheck = dynamic_cast<TdxTreeListCheckColumn*>(dxTLArchiveBill->ColumnByName("dxTLArchiveBillCheck"));
    dxTLArchiveBillCheck->SetReadOnly(false);
}
