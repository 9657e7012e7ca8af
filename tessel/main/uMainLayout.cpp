// The main window's components, built as the designer would have laid them out.
#include <span>
#include <vector>

#include "common/uLayout.h"
#include "main/uMain.h"
#include "main/uMainLayout.h"

namespace {

using namespace column_table;

// Tab 1: one band, every header centred.
const std::vector<TColumnDef> kBxDjDetailColumns{
    {K::Text, "ID", "序", 35, C, C},
    {K::Text, "Coop", "合作医疗证号", 89, C, C},
    {K::Text, "IDNo", "序号", 39, C, C},
    {K::Text, "Patient", "患者姓名", 72, C, C},
    {K::Text, "House", "户主姓名", 69, C, C},
    {K::Text, "Sex", "性别", 41, C, C},
    {K::Text, "Age", "年龄", 41, C, C},
    {K::Text, "ExpKind", "补偿类别", 83, L, C},
    {K::Text, "InDate", "入院日期", 70, C, C},
    {K::Text, "OutDate", "出院日期", 68, C, C},
    {K::Check, "IsZy", "是否在院", 66, L, C},
    {K::Text, "IllCode", "疾病编码", 67, C, C},
    {K::Text, "IllName", "疾病名称", 105, L, C},
    {K::Money, "TotalFee", "总费用", 65, R, C},
    {K::Money, "CanFree", "可报销费用", 73, R, C},
    {K::Money, "FreeFee", "核销费用", 74, R, C},
    {K::Text, "DocName", "医生姓名", 67, L, C},
    {K::Text, "OrgCode", "医疗服务单位代码", 110, L, C},
    {K::Text, "OrgName", "医疗服务单位名称", 111, L, C},
    {K::Check, "IsInterface", "是否接口导入", 87, L, C},
    {K::Text, "InputCode", "录入人员代码", 96, L, C},
    {K::Text, "InputName", "录入人员姓名", 92, L, C},
    {K::Text, "IfInToday", "", 0, L, C, 0, false},
    {K::Text, "IfOutToday", "", 0, L, C, 0, false},
    {K::Text, "DiagNo", "", 0, L, C, 0, false},
};

// Tab 2: columns 0 to 7 in the fixed band.
const std::vector<TColumnDef> kUpColumns{
    {K::Check, "Check", "选择", 36, C, C, 0, true, 20},
    {K::Text, "ID", "序", 28, C, C},
    {K::Text, "CoopMedCode", "合作医疗证号", 84, C, C},
    {K::Text, "IDNo", "序号", 35, C, C},
    {K::Text, "PatientName", "患者姓名", 63, C, C},
    {K::Text, "HouseHolder", "户主姓名", 61, C, C},
    {K::Text, "Sex", "性别", 37, C, C},
    {K::Text, "Age", "年龄", 36, C, C},
    {K::Text, "ExpKind", "补偿类别", 83, L, C, 1},
    {K::Text, "InDate", "就诊时间", 68, C, C, 1},
    {K::Text, "IllCode", "疾病代码", 58, L, C, 1},
    {K::Text, "IllName", "疾病名称", 69, L, C, 1},
    {K::Money, "TotalFee", "总费用", 80, R, C, 1},
    {K::Money, "CanFee", "可报销费用", 72, R, C, 1},
    {K::Money, "FreeFee", "报销费用", 77, R, C, 1},
    {K::Text, "DoctName", "医生姓名", 57, L, C, 1},
    {K::Text, "InputerCode", "录入人代码", 83, L, C, 1},
    {K::Text, "InputerName", "录入人姓名", 74, L, C, 1},
    {K::Text, "HospCode", "医疗服务单位代码", 109, L, C, 1},
    {K::Text, "HospName", "医疗服务单位名称", 104, L, L, 1},
    {K::Check, "Interface", "是否接口导入", 80, L, C, 1, true, 20},
    {K::Text, "AreaCode", "行政区划", 72, L, C, 1},
    {K::Text, "OutDate", "出院时间", 69, L, C, 1},
    {K::Text, "DayCount", "住院天数", 56, R, C, 1},
    {K::Text, "PatientNo", "住院号", 47, L, C, 1},
    {K::Text, "DiagNo", "", 0, L, L, 1, false},
    {K::Text, "OrgCode", "当前医疗机构", 0, C, C, 1, false},
    {K::Text, "ExpressionsID", "报销公式", 0, L, C, 1, false},
    {K::Text, "LimitDef", "限额定义", 0, L, C, 1, false},
    {K::Text, "Ke", "扣额", 0, L, C, 1, false},
};

// Tab 3; tabs 4 and 5 follow it with the differences below. Columns 0 to 6 in the fixed band.
const std::vector<TColumnDef> kUpBillColumns{
    {K::Text, "ID", "序", 33, C, C},
    {K::Text, "CoopMedCode", "合作医疗证号", 84, C, C},
    {K::Text, "IDNo", "序号", 42, C, C},
    {K::Text, "PatientName", "患者姓名", 61, C, C},
    {K::Text, "HouseHolder", "户主姓名", 58, C, C},
    {K::Text, "Sex", "性别", 36, C, C},
    {K::Text, "Age", "年龄", 36, C, C},
    {K::Text, "ExpKind", "补偿类别", 0, L, C, 1},
    {K::Text, "InDate", "就诊时间", 67, C, C, 1},
    {K::Text, "IllCode", "疾病代码", 62, L, C, 1},
    {K::Text, "IllName", "疾病名称", 94, L, C, 1},
    {K::Money, "TotalFee", "总费用", 74, R, C, 1},
    {K::Money, "CanFreeFee", "可报销费用", 73, R, C, 1},
    {K::Money, "FreeFee", "报销费用", 64, R, C, 1},
    {K::Text, "DoctName", "医生姓名", 66, L, C, 1},
    {K::Text, "InputerCode", "录入人代码", 92, L, C, 1},
    {K::Text, "InputerName", "录入人姓名", 88, L, C, 1},
    {K::Text, "HospitalCode", "医疗服务单位代码", 108, L, C, 1},
    {K::Text, "HospitalName", "医疗服务单位名称", 104, L, C, 1},
    {K::Check, "InterfaceIn", "是否接口导入", 90, L, C, 1, true, 20},
    {K::Text, "AreaCode", "行政区划", 77, L, C, 1},
    {K::Text, "OutDate", "出院时间", 63, L, C, 1},
    {K::Text, "DayCount", "住院天数", 61, R, C, 1},
    {K::Text, "PatientNo", "住院号", 51, L, C, 1},
    {K::Text, "DiagNo", "就医次序", 91, L, L, 1, false},
    {K::Text, "OrgCode", "当前医疗机构", 82, C, C, 1, false},
};

// Field must match a column of the list being changed, since ColumnOf finds the column by it.
struct TWidthChange {
    const char* Field;
    int Width;
};

const TWidthChange kBackBillWidths[]{
    {"TotalFee", 66},   {"CanFreeFee", 75}, {"FreeFee", 69}, {"InputerCode", 0},
    {"InputerName", 0}, {"DiagNo", 94},     {"OrgCode", 83},
};

// The returned-bills list: the submit list with its own widths and check-column name.
std::vector<TColumnDef> BackBillColumns()
{
    // A copy, so the submit list keeps its own widths. Columns without an entry are inherited
    // unchanged: CoopMedCode stays 84 while TotalFee goes from 74 to 66.
    std::vector<TColumnDef> columns = kUpBillColumns;
    for (const auto& change : kBackBillWidths) ColumnOf(columns, change.Field).Width = change.Width;
    // From here on the column answers only to the new name, which OldBillColumns and
    // kOldBillFields both use. Renaming it in one place alone would break the lookups in the
    // others.
    ColumnOf(columns, "InterfaceIn").Field = "InterferIn";
    return columns;
}

// The history list: the returned-bills list with a wider row number and a check column of
// the grid's minimum width, the registration's institution code shown plain, and the two
// values the approval form needs.
std::vector<TColumnDef> OldBillColumns()
{
    std::vector<TColumnDef> columns = BackBillColumns();
    ColumnOf(columns, "ID").Width = 35;
    ColumnOf(columns, "InterferIn").MinWidth = 0;
    TColumnDef& orgCode = ColumnOf(columns, "OrgCode");
    orgCode.Alignment = L;
    orgCode.HeaderAlignment = L;
    columns.push_back({K::Text, "ExpressionsID", "公式ID", 0, L, L, 1, false});
    columns.push_back({K::Text, "LimitDef", "限额定义", 0, L, L, 1, false});
    // The scheme office's payment of the bill, once a confirmed batch holds it.
    columns.push_back({K::Text, "PayBatchNo", "拨付批次", 60, L, L, 1});
    columns.push_back({K::Text, "PayDate", "拨付日期", 80, L, L, 1});
    return columns;
}

}  // namespace

// The bill-making list of tab 2 without four of its columns, which takes it from 30 to 26. It
// works on a copy, keeps the tick column and the remaining order, and stands outside the unnamed
// namespace so that other units can call it.
std::vector<TColumnDef> AddBillColumns()
{
    std::vector<TColumnDef> columns = kUpColumns;
    std::erase_if(columns, [](const TColumnDef& c) {
        // Field is a plain character pointer, so the comparison goes through string_view;
        // comparing the pointers themselves would test addresses, not text.
        for (const char* field : {"ExpKind", "ExpressionsID", "LimitDef", "Ke"})
            if (std::string_view(c.Field) == field) return true;
        return false;
    });
    // Narrower than the 80 of tab 2, and set on the copy only.
    ColumnOf(columns, "TotalFee").Width = 73;
    return columns;
}

// ---- the window

void TfrmMain::CreateSharedComponents()
{
    ImageList1 = NewComponent<TImageList>(this, "ImageList1");
    ImageList1->SetSize(16, 16);
    ImageList1->SetCount(3);
    for (auto [dataSet, name] : {std::pair{&CDSBxDj, "CDSBxDj"},
                                 {&CDSUp, "CDSUp"},
                                 {&CDSUpBill, "CDSUpBill"},
                                 {&CDSBack, "CDSBack"},
                                 {&CDSOld, "CDSOld"}})
        *dataSet = NewComponent<TClientDataSet>(this, name);
    NewSettlementSheetParts(this, *this);

    pMUp = NewComponent<TPopupMenu>(this, "pMUp");
    mCheck = NewMenuItem(this, pMUp, "mCheck", "全部选定");
    mUnCheck = NewMenuItem(this, pMUp, "mUnCheck", "全部取消");
    mFeeInfo = NewMenuItem(this, pMUp, "mFeeInfo", "查看费用信息");

    pMUpBill = NewComponent<TPopupMenu>(this, "pMUpBill");
    mUpSave = NewMenuItem(this, pMUpBill, "mUpSave", "整批上报制单", 3);
    mUpCancel = NewMenuItem(this, pMUpBill, "mUpCancel", "整批取消制单", 4);
    N1 = NewMenuItem(this, pMUpBill, "N1", "整批数据上传");
    N1->SetEnabled(false);  // no upload is configured

    pMBackBill = NewComponent<TPopupMenu>(this, "pMBackBill");
    mBackUp = NewMenuItem(this, pMBackBill, "mBackUp", "整批上报制单", 6);
    mBackDelete = NewMenuItem(this, pMBackBill, "mBackDelete", "整批取消制单", 7);
    N2 = NewMenuItem(this, pMBackBill, "N2", "整批数据上传");
    N2->SetEnabled(false);

    pMPrint = NewComponent<TPopupMenu>(this, "pMPrint");
    mJxP = NewMenuItem(this, pMPrint, "mJxP", "补打出院结算表");
    mCheckP = NewMenuItem(this, pMPrint, "mCheckP", "补打审批表");
    mFeeDetail = NewMenuItem(this, pMPrint, "mFeeDetail", "补打费用清单");

    PageControl1 = NewComponent<TPageControl>(this, "PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetAlign(TAlign::alClient);
}

void TfrmMain::CreateUnbilledTab()
{
    TabSheet1 = NewTab(this, PageControl1, "TabSheet1", "未制单病人查询");
    Panel2 = NewTreeSide(this, TabSheet1, "Panel2", 241, "Panel4", "医疗机构", Panel4, "Splitter1", Splitter1);
    dxTLDjOrgInfo =
        NewOrgTree(this, "dxTLDjOrgInfo", Panel2, ImageList1, "dxTLDjOrgInfoOrgCode", 230, dxTLDjOrgInfoOrgCode);
    LbZyDjInfo = NewCaptionStrip(this, TabSheet1, "Panel1", Panel1, "LbZyDjInfo");

    dxTLBxDjDetail = NewList(this, "dxTLBxDjDetail", TabSheet1);
    dxTLBxDjDetail->SetRowSelect(true);
    dxTLBxDjDetail->SetShowFooter(true);
    dxTLBxDjDetail->SetHint("绿色表示当天入院记录；红色表示当天出院记录");
    dxTLBxDjDetail->SetShowHint(true);
    AddColumns(this, dxTLBxDjDetail, kBxDjDetailColumns);
    dxTLBxDjDetailID = dxTLBxDjDetail->ColumnByName("dxTLBxDjDetailID");
    dxTLBxDjDetailIfInToday = dxTLBxDjDetail->ColumnByName("dxTLBxDjDetailIfInToday");
    dxTLBxDjDetailIfOutToday = dxTLBxDjDetail->ColumnByName("dxTLBxDjDetailIfOutToday");
}

void TfrmMain::CreateBillMakingTab()
{
    TabSheet3 = NewTab(this, PageControl1, "TabSheet3", "报销制单");
    Panel3 = NewPanel(this, "Panel3", TabSheet3, TAlign::alClient);
    Panel3->SetBevelOuter(TBevelCut::bvNone);
    Panel11 = NewPanel(this, "Panel11", Panel3, TAlign::alBottom, 77);
    Panel11->SetBevelOuter(TBevelCut::bvLowered);
    Panel12 = NewPanel(this, "Panel12", Panel3, TAlign::alClient);
    Panel12->SetBevelInner(TBevelCut::bvLowered);
    LbUp = NewCaptionStrip(this, Panel12, "Panel13", Panel13, "LbUp");
    Panel13->SetBevelInner(TBevelCut::bvRaised);
    Panel14 = NewPanel(this, "Panel14", Panel12, TAlign::alClient);

    Panel15 = NewPanel(this, "Panel15", Panel14, TAlign::alBottom, 22);
    Panel15->SetBevelOuter(TBevelCut::bvNone);
    NewTickedTotals(this, *this, Panel15, {"报销总人次：", "报销总费用：", "可报销费用：", "报销费用："});

    dxTLUp = NewBandedList(this, "dxTLUp", Panel14, kUpColumns);
    dxTLUp->SetEditing(true);
    dxTLUp->SetPopupMenu(pMUp);
    dxTLUpCheck = dynamic_cast<TdxTreeListCheckColumn*>(dxTLUp->ColumnByName("dxTLUpCheck"));
    dxTLUpCheck->SetReadOnly(false);
    dxTLUpID = dxTLUp->ColumnByName("dxTLUpID");

    TPlacer inputs(8, 10);
    dxDEWirte =
        NewLabelledField<TdxDateEdit>(this, Panel11, inputs, "LbWirte", "填表日期", LbWirte, "dxDEWirte", 89, kInput);
    edtPrincipal = NewLabelledField<TEdit>(this, Panel11, inputs, "LbPrincipal", "责任签名", LbPrincipal,
                                           "edtPrincipal", 89, kInput);
    edtOrgCode = NewLabelledField<TEdit>(this, Panel11, inputs, "LbOrg", "制单机构", LbOrg, "edtOrgCode", 91, kInput);
    edtOrgCode->SetEnabled(false);
    inputs.CloseGap();
    edtOrgName = NewComponent<TEdit>(this, "edtOrgName");
    edtOrgName->SetParent(Panel11);
    inputs.Place(edtOrgName, 219, 20);
    edtOrgName->SetEnabled(false);
    edtOrgName->SetColor(clBtnFace);

    TPlacer buttons(8, 42);
    btnBack = NewButton<TBitBtn>(this, Panel11, "btnBack", "退单(&B)", buttons, 90, 2);
    btnBack->SetHint("将当前单据退回为未出院状态");
    btnBack->SetShowHint(true);
    btnOutFee = NewButton<TBitBtn>(this, Panel11, "btnOutFee", "出院结算单(&Q)", buttons, 120);
    btnFeeGs = NewButton<TBitBtn>(this, Panel11, "btnFeeGs", "医药费补偿审批表(&P)", buttons, 160);
    btnFeeInfo = NewButton<TBitBtn>(this, Panel11, "btnFeeInfo", "费用清单(&Q)", buttons, 110);
    btnSave = NewButton<TBitBtn>(this, Panel11, "btnSave", "保存制单(&S)", buttons, 110, 1);
    btnExit = NewButton<TBitBtn>(this, Panel11, "btnExit", "退出(&X)", buttons, 90);
}

namespace {

// Where the builder of a bill tab puts a component, and the name it gives it.
template <class T> struct TPart {
    // Member is a pointer to a member, not to a component, so the constant tables can name a place
    // in the form before any form exists. Keep combines it with a real form later. Name and Member
    // should agree, since the component is looked up by the one and used through the other.
    const char* Name;
    T* TfrmMain::*Member;
};

struct TLabelledPart {
    // Label holds the label's component name and its place in the form; Caption is the text the
    // user reads.
    TPart<TLabel> Label;
    const char* Caption;
};

// Tabs 3 and 4 share one layout; this is everything in which they differ.
struct TBillTabLayout {
    TPart<TTabSheet> Sheet;
    const char* SheetCaption;
    TPart<TPanel> TreeSide;
    TPart<TPanel> TreeHeader;
    TPart<TdxTreeList> Tree;
    TPart<TdxTreeListColumn> TreeColumn;
    TPart<TSplitter> Splitter;
    TPart<TPanel> RightSide;
    TPart<TPanel> CaptionHolder;  // Name "": the right side holds the caption strip itself
    TPart<TPanel> Strip;
    TPart<TLabel> StripLabel;
    TPart<TPanel> ListAndButtons;
    TPart<TPanel> Buttons;
    TPart<TPanel> ListPanel;
    TPart<TPanel> Totals;
    int TotalsHeight;
    bool TotalsRaised;  // raised inner bevel, else the panel's default
    int TotalsTop;
    TLabelledPart CountLabel;
    TPart<TEdit> Count;
    TLabelledPart TotalLabel;
    TPart<TdxCurrencyEdit> Total;
    TLabelledPart CanFeeLabel;
    TPart<TdxCurrencyEdit> CanFee;
    TPart<TdxTreeList> List;
    TdxTreeListColumn* TfrmMain::*RowNumber;  // the list's column "序", named list name + "ID"
    std::vector<TColumnDef> (*Columns)();
    bool QuietList;  // no Tab stop, hints shown
    TPart<TButton> CancelButton;
    int CancelTag;
    TPart<TButton> UploadButton;
    TPart<TButton> AddButton;
    int AddTag;
    TPart<TButton> ExitButton;
};

// Gives the submit columns the function form that TBillTabLayout::Columns asks for.
std::vector<TColumnDef> UpBillColumns() { return kUpBillColumns; }

const TBillTabLayout kSubmitTab{
    {"tbUp", &TfrmMain::tbUp},
    "上报制单",
    {"Panel16", &TfrmMain::Panel16},
    {"Panel18", &TfrmMain::Panel18},
    {"dxTLUpOrgInfo", &TfrmMain::dxTLUpOrgInfo},
    {"dxTLUpOrgInfoColumn1", &TfrmMain::dxTLUpOrgInfoColumn1},
    {"Splitter2", &TfrmMain::Splitter2},
    {"Panel17", &TfrmMain::Panel17},
    {"", nullptr},
    {"Panel19", &TfrmMain::Panel19},
    {"LbUpBill", &TfrmMain::LbUpBill},
    {"Panel20", &TfrmMain::Panel20},
    {"Panel21", &TfrmMain::Panel21},
    {"Panel7", &TfrmMain::Panel7},
    {"PnlCount", &TfrmMain::PnlCount},
    22,
    true,
    1,
    {{"LbUpBillNum", &TfrmMain::LbUpBillNum}, "上报总人次"},
    {"edtUpBillNum", &TfrmMain::edtUpBillNum},
    {{"LbUpBillTotal", &TfrmMain::LbUpBillTotal}, "上报总费用"},
    {"dxCEUpBillTotal", &TfrmMain::dxCEUpBillTotal},
    {{"LbUpBillFee", &TfrmMain::LbUpBillFee}, "上报可报销费用"},
    {"dxCEUpBillFee", &TfrmMain::dxCEUpBillFee},
    {"dxTLUpBill", &TfrmMain::dxTLUpBill},
    &TfrmMain::dxTLUpBillID,
    UpBillColumns,
    false,
    {"btnUpCancel", &TfrmMain::btnUpCancel},
    4,
    {"Button1", &TfrmMain::Button1},
    {"btnUpAdd", &TfrmMain::btnUpAdd},
    5,
    {"btnUpExit", &TfrmMain::btnUpExit},
};

const TBillTabLayout kReturnedTab{
    {"tbBack", &TfrmMain::tbBack},
    "退单制单",
    {"Panel22", &TfrmMain::Panel22},
    {"Panel24", &TfrmMain::Panel24},
    {"dxTLBackOrg", &TfrmMain::dxTLBackOrg},
    {"dxTLBackOrgInfo", &TfrmMain::dxTLBackOrgInfo},
    {"Splitter3", &TfrmMain::Splitter3},
    {"Panel23", &TfrmMain::Panel23},
    {"Panel25", &TfrmMain::Panel25},
    {"Panel26", &TfrmMain::Panel26},
    {"LbBack", &TfrmMain::LbBack},
    {"Panel27", &TfrmMain::Panel27},
    {"Panel6", &TfrmMain::Panel6},
    {"Panel8", &TfrmMain::Panel8},
    {"Panel9", &TfrmMain::Panel9},
    24,
    false,
    2,
    {{"LbBackNum", &TfrmMain::LbBackNum}, "上报总人次"},
    {"edtBackNum", &TfrmMain::edtBackNum},
    {{"LbBackTotal", &TfrmMain::LbBackTotal}, "上报总费用"},
    {"dxCEBackTotal", &TfrmMain::dxCEBackTotal},
    {{"LbBackFreeFee", &TfrmMain::LbBackFreeFee}, "上报可报销费用"},
    {"dxCEBackFreeFee", &TfrmMain::dxCEBackFreeFee},
    {"dxTLBackBill", &TfrmMain::dxTLBackBill},
    &TfrmMain::dxTLBackBillID,
    BackBillColumns,
    true,
    {"btnBackCancel", &TfrmMain::btnBackCancel},
    7,
    {"Button2", &TfrmMain::Button2},
    {"btnBackAdd", &TfrmMain::btnBackAdd},
    8,
    {"btnBackExit", &TfrmMain::btnBackExit},
};

// The upload commands have no handler: no upload is configured, and they say so.
void ShowNoUpload(TButton* button)
{
    button->SetEnabled(false);
    button->SetHint("未配置数据上传，不能上传。");
    button->SetShowHint(true);
}

template <class T> T* Keep(TfrmMain& form, const TPart<T>& part, T* component)
{
    form.*part.Member = component;
    return component;
}

void CreateBillTab(TfrmMain& form, const TBillTabLayout& t)
{
    TTabSheet* sheet = Keep(form, t.Sheet, NewTab(&form, form.PageControl1, t.Sheet.Name, t.SheetCaption));
    TPanel* side = Keep(form, t.TreeSide,
                        NewTreeSide(&form, sheet, t.TreeSide.Name, kTreePanelWidth, t.TreeHeader.Name, "医疗服务单位",
                                    form.*t.TreeHeader.Member, t.Splitter.Name, form.*t.Splitter.Member));
    Keep(form, t.Tree,
         NewOrgTree(&form, t.Tree.Name, side, form.ImageList1, t.TreeColumn.Name, kOrgColumnWidth,
                    form.*t.TreeColumn.Member));
    TPanel* right = Keep(form, t.RightSide, NewPanel(&form, t.RightSide.Name, sheet, TAlign::alClient));
    TPanel* captionHolder = *t.CaptionHolder.Name ? Keep(form, t.CaptionHolder,
                                                         NewPanel(&form, t.CaptionHolder.Name, right, TAlign::alClient))
                                                  : right;
    Keep(form, t.StripLabel,
         NewCaptionStrip(&form, captionHolder, t.Strip.Name, form.*t.Strip.Member, t.StripLabel.Name));
    TPanel* listAndButtons =
        Keep(form, t.ListAndButtons, NewPanel(&form, t.ListAndButtons.Name, captionHolder, TAlign::alClient));
    TPanel* buttonBar = Keep(form, t.Buttons, NewPanel(&form, t.Buttons.Name, listAndButtons, TAlign::alBottom, 50));
    TPanel* listPanel = Keep(form, t.ListPanel, NewPanel(&form, t.ListPanel.Name, listAndButtons, TAlign::alClient));

    TPanel* totals = Keep(form, t.Totals, NewPanel(&form, t.Totals.Name, listPanel, TAlign::alBottom, t.TotalsHeight));
    if (t.TotalsRaised) totals->SetBevelInner(TBevelCut::bvRaised);
    TPlacer row(8, t.TotalsTop);
    Keep(form, t.Count,
         NewLabelledField<TEdit>(&form, totals, row, t.CountLabel.Label.Name, t.CountLabel.Caption,
                                 form.*t.CountLabel.Label.Member, t.Count.Name, 80, kDisplayOnly));
    Keep(form, t.Total,
         NewLabelledField<TdxCurrencyEdit>(&form, totals, row, t.TotalLabel.Label.Name, t.TotalLabel.Caption,
                                           form.*t.TotalLabel.Label.Member, t.Total.Name, 110, kDisplayOnly));
    Keep(form, t.CanFee,
         NewLabelledField<TdxCurrencyEdit>(&form, totals, row, t.CanFeeLabel.Label.Name, t.CanFeeLabel.Caption,
                                           form.*t.CanFeeLabel.Label.Member, t.CanFee.Name, 110, kDisplayOnly));

    TdxTreeList* list = Keep(form, t.List, NewBandedList(&form, t.List.Name, listPanel, t.Columns()));
    list->SetRowSelect(true);
    form.*t.RowNumber = list->ColumnByName(t.List.Name + std::string("ID"));
    if (t.QuietList) {
        list->SetTabStop(false);
        list->SetShowHint(true);
    }

    TPlacer buttons(8, 12);
    Keep(form, t.CancelButton,
         NewButton<TButton>(&form, buttonBar, t.CancelButton.Name, "单笔取消制单(&C)", buttons, 130, t.CancelTag));
    TButton* upload = Keep(form, t.UploadButton,
                           NewButton<TButton>(&form, buttonBar, t.UploadButton.Name, "单笔数据上传(&U)", buttons, 130));
    ShowNoUpload(upload);
    Keep(form, t.AddButton,
         NewButton<TButton>(&form, buttonBar, t.AddButton.Name, "添加单据(&A)", buttons, 110, t.AddTag));
    Keep(form, t.ExitButton, NewButton<TButton>(&form, buttonBar, t.ExitButton.Name, "退出(&E)", buttons, 90));
}

}  // namespace

void TfrmMain::CreateSubmitTab() { CreateBillTab(*this, kSubmitTab); }

void TfrmMain::CreateReturnedTab()
{
    // Has to come first: the lines below use Panel9 and dxCEBackFreeFee, which are set by this
    // call through kReturnedTab.
    CreateBillTab(*this, kReturnedTab);
    // The latest return reason of the focused bill, after the totals.
    LbBackReason = NewComponent<TLabel>(this, "LbBackReason");
    LbBackReason->SetParent(Panel9);
    // Placed 16 to the right of the last amount box, measured from where the placer left it. A box
    // at left 500 that is 110 wide puts the label at 626. At top 6 and height 14 it ends at 20,
    // within the 24 of Panel9.
    LbBackReason->SetBounds(dxCEBackFreeFee->Left() + dxCEBackFreeFee->Width() + 16, 6, 420, 14);
}

void TfrmMain::CreateHistoryTab()
{
    TabSheet2 = NewTab(this, PageControl1, "TabSheet2", "历史制单查询");
    Panel10 = NewTreeSide(this, TabSheet2, "Panel10", kTreePanelWidth, "Panel28", "医疗服务单位", Panel28, "Splitter4",
                          Splitter4);
    dxTLOldOrg =
        NewOrgTree(this, "dxTLOldOrg", Panel10, ImageList1, "dxTreeListColumn1", kOrgColumnWidth, dxTreeListColumn1);
    LbOld = NewCaptionStrip(this, TabSheet2, "Panel31", Panel31, "LbOld");
    Panel32 = NewPanel(this, "Panel32", TabSheet2, TAlign::alClient);
    Panel33 = NewPanel(this, "Panel33", Panel32, TAlign::alBottom, 50);
    Panel34 = NewPanel(this, "Panel34", Panel32, TAlign::alClient);

    Panel35 = NewPanel(this, "Panel35", Panel34, TAlign::alBottom, 24);
    TPlacer totals(8, 2);
    edtOldNum =
        NewLabelledField<TEdit>(this, Panel35, totals, "LbOldNum", "总人次", LbOldNum, "edtOldNum", 80, kDisplayOnly);
    dxCEOldTotal = NewLabelledField<TdxCurrencyEdit>(this, Panel35, totals, "LbOldTotal", "总费用", LbOldTotal,
                                                     "dxCEOldTotal", 95, kDisplayOnly);
    dxCEOldCan = NewLabelledField<TdxCurrencyEdit>(this, Panel35, totals, "LbOldCan", "可报销费用", LbOldCan,
                                                   "dxCEOldCan", 95, kDisplayOnly);
    dxCEOldOne = NewLabelledField<TdxCurrencyEdit>(this, Panel35, totals, "LbOldOne", "一审费用", LbOldOne,
                                                   "dxCEOldOne", 95, kDisplayOnly);
    dxCEOldTwo = NewLabelledField<TdxCurrencyEdit>(this, Panel35, totals, "LbOldTwo", "二审费用", LbOldTwo,
                                                   "dxCEOldTwo", 95, kDisplayOnly);

    dxTLOldBill = NewBandedList(this, "dxTLOldBill", Panel34, OldBillColumns());
    dxTLOldBill->SetRowSelect(true);
    dxTLOldBill->SetEditing(true);
    dxTLOldBill->SetTabStop(false);
    dxTLOldBill->SetShowHint(true);
    dxTLOldBill->SetPopupMenu(pMPrint);
    dxTLOldBillID = dxTLOldBill->ColumnByName("dxTLOldBillID");
    dxTLOldBillID->SetSorted(TdxSortOrder::soAscending);
}
