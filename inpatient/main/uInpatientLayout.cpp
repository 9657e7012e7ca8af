// The desk window's components, built as the other modules' windows are.
#include <vector>

#include "common/uLayout.h"
#include "main/uInpatient.h"

namespace {

// Short names keep each column to one row of the tables below. The second alignment in a row is C
// throughout; the first varies, with R for the money columns.
constexpr TAlignment L = TAlignment::taLeftJustify;
constexpr TAlignment C = TAlignment::taCenter;
constexpr TAlignment R = TAlignment::taRightJustify;

using K = TColumnKind;

// A stay of the institution, as every list of stays shows it; the key's columns name the row.
const std::vector<TColumnDef> kStayColumns{
    {K::Text, "CoopMedCode", "合作医疗证号", 100, C, C},
    {K::Text, "IDNo", "序号", 36, C, C},
    {K::Text, "PatientName", "患者姓名", 66, C, C},
    {K::Text, "Sex", "性别", 36, C, C},
    {K::Text, "Age", "年龄", 40, C, C},
    {K::Text, "PatientNo", "住院号", 80, C, C},
    {K::Text, "DeptName", "科室", 70, L, C},
    {K::Text, "InDate", "入院日期", 80, C, C},
    {K::Text, "OutDate", "出院日期", 80, C, C},
    {K::Text, "IllName", "疾病名称", 110, L, C},
    {K::Money, "TotalFee", "总费用", 80, R, C},
    {K::Money, "CanFreeFee", "可报销费用", 80, R, C},
    {K::Money, "FreeFee", "补偿金额", 80, R, C},
    {K::Text, "DoctorName", "医生", 60, L, C},
    {K::Text, "OrgCode", "", 0, L, C, 0, false},
    {K::Text, "DiagNo", "", 0, L, C, 0, false},
};

// btnFindCardClick fills these columns by name through ColumnIndex, and btnAdmitClick reads IDNo
// and Name back from the focused row, so a renamed column must be renamed there too. The two check
// columns receive "1" or "2" from YesNo.
const std::vector<TColumnDef> kFamilyColumns{
    {K::Text, "IDNo", "序号", 40, C, C},
    {K::Text, "Name", "姓名", 70, C, C},
    {K::Text, "Sex", "性别", 40, C, C},
    {K::Text, "Age", "年龄", 50, C, C},
    {K::Text, "RelationName", "与户主关系", 80, C, C},
    {K::Check, "HouseHolder", "户主", 40, C, C},
    {K::Check, "Enrolled", "本年参合", 60, C, C},
    {K::Text, "InHospitalAt", "在院机构", 120, L, C},
};

// edtIllChange fills the rows from the disease search, and dxTLIllChangeNode reads both columns
// back when a row is chosen.
const std::vector<TColumnDef> kIllColumns{
    {K::Text, "IllCode", "疾病编码", 70, L, C},
    {K::Text, "IllName", "疾病名称", 200, L, C},
};

// Filled by edtItemChange. Only ItemCode is read back when a fee is recorded; the other columns
// help the clerk tell similar items apart.
const std::vector<TColumnDef> kItemColumns{
    {K::Text, "ItemCode", "项目编码", 70, L, C}, {K::Text, "ItemName", "项目名称", 170, L, C},
    {K::Text, "Gg", "规格", 90, L, C},           {K::Text, "Unit", "单位", 40, C, C},
    {K::Money, "Price", "单价", 70, R, C},       {K::Text, "FeeTypeName", "费用类别", 70, L, C},
};

// The names must match the field pairs in ShowFeeLines. FeeNo is also read back by
// btnCancelFeeClick, which turns its text into a number, so the column must hold nothing but the
// number. Approval is no stored field of the line: the query works it out from the requests for
// the item.
const std::vector<TColumnDef> kFeeColumns{
    {K::Text, "FeeNo", "序", 33, C, C},
    {K::Text, "ItemCode", "项目编码", 70, L, C},
    {K::Text, "ItemName", "项目名称", 150, L, C},
    {K::Text, "Unit", "单位", 40, C, C},
    {K::Money, "Price", "单价", 70, R, C},
    {K::Text, "Num", "数量", 50, R, C},
    {K::Money, "Fee", "金额", 75, R, C},
    {K::Money, "CanFreeFee", "可报销金额", 80, R, C},
    {K::Text, "FeeTypeName", "费用类别", 70, L, C},
    {K::Text, "YyDate", "用药时间", 80, C, C},
    {K::Text, "CancelsFeeNo", "冲销序", 50, C, C},
    {K::Text, "Approval", "特批", 60, C, C},
};

// One row per fee category of the chosen stay, summed by the query in ShowSettlement.
const std::vector<TColumnDef> kSettleTypeColumns{
    {K::Text, "FeeTypeName", "费用类别", 90, L, C},
    {K::Money, "Fee", "金额", 90, R, C},
    {K::Money, "CanFreeFee", "可报销金额", 90, R, C},
};

// Code is more than a label: CreateAdmitTab puts it at the end of the radio button's name, and
// btnAdmitClick cuts it out again as the admission's ExpenseKind.
struct TKind {
    const char* Code;
    const char* Caption;
};
// The order here is the order of the radio buttons, and the first entry is the one checked at the
// start. The table must not be empty, because CreateAdmitTab takes the front of the list built
// from it.
constexpr TKind kKinds[] = {
    {"21", "普通住院"}, {"22", "单病种住院"}, {"23", "正常分娩住院"}, {"29", "其他住院"}, {"90", "其他"}};

// Builds the plain lists with whole-row selection. The lists of stays come from NewBandedList
// instead, and their callers switch row selection on themselves.
TdxTreeList* NewColumnsList(TComponent* owner, const std::string& name, TControl* parent,
                            const std::vector<TColumnDef>& columns)
{
    TdxTreeList* list = NewList(owner, name, parent);
    AddColumns(owner, list, columns);
    list->SetRowSelect(true);
    return list;
}

// The prompt shown until a stay is chosen. Its text is kept nowhere else: without a stay, ShowStay
// reads the caption back from LbFeeStay and sets it again on both tabs.
TLabel* NewStayCaption(TComponent* owner, TControl* parent, const std::string& name)
{
    auto* label = NewComponent<TLabel>(owner, name);
    label->SetParent(parent);
    label->SetCaption("未选择病人：请在“在院病人”或“出院未结算”中双击病人");
    label->SetLeft(8);
    label->SetTop(6);
    return label;
}

}  // namespace

// A destructor's body runs before the members are destroyed, so the window is hidden while its
// fields still exist for anything that hiding sets off.
TfrmInpatient::~TfrmInpatient() { Hide(); }

TfrmInpatient::TfrmInpatient(TComponent* owner) : TForm(owner)
{
    DressModuleWindow(this);
    // One dataset serves the lists of stays, the fee lines and the settlement tab. Each of them
    // opens its own query into it, so its rows belong to whichever query ran last and must be used
    // before the next one.
    CDSList = NewComponent<TClientDataSet>(this, "CDSList");
    // The form is passed both as owner and as the holder of the sheet's parts;
    // PrintSettlementSheet is later given the same form.
    NewSettlementSheetParts(this, *this);
    PageControl1 = NewComponent<TPageControl>(this, "PageControl1");
    PageControl1->SetParent(this);
    PageControl1->SetAlign(TAlign::alClient);

    // These calls assign the control pointers that BindEvents and the handlers use without a null
    // check, so none may be left out or moved below BindEvents.
    CreateInHospTab();
    CreateAdmitTab();
    CreateFeeTab();
    CreateSettleTab();
    CreateListTabs();
    PageControl1->SetActivePage(tbInHosp);
    // Binding waits until the controls of all the tabs exist, since it dereferences them. It also
    // means the starting values set while building, such as the quantity of 1, reach no handler
    // bound here.
    BindEvents();
    // Runs last, when the controls have their parents, alignments and fixed sizes.
    ArrangeAligned();
}

void TfrmInpatient::CreateInHospTab()
{
    tbInHosp = NewTab(this, PageControl1, "tbInHosp", "在院病人");
    PanelInHospButtons = NewPanel(this, "PanelInHospButtons", tbInHosp, TAlign::alBottom, 36);
    // One placer is handed to the fields and buttons in turn, so the order of the calls is their
    // order along the row.
    TPlacer row(8, 6);
    // Both display fields are filled by RefreshLists, the count from the list's rows and the total
    // from the query behind them.
    edtInHospNum = NewLabelledField<TEdit>(this, PanelInHospButtons, row, "LbInHospNum", "在院人数", LbInHospNum,
                                           "edtInHospNum", 60, kDisplayOnly);
    dxCEInHospTotal = NewLabelledField<TdxCurrencyEdit>(this, PanelInHospButtons, row, "LbInHospTotal", "在院总费用",
                                                        LbInHospTotal, "dxCEInHospTotal", 110, kDisplayOnly);
    // Neither button is given a right: they choose the focused stay and change the page, and write
    // nothing.
    btnToFee = NewButton<TButton>(this, PanelInHospButtons, "btnToFee", "费用录入(&F)", row, 100);
    btnToSettle = NewButton<TButton>(this, PanelInHospButtons, "btnToSettle", "出院结算(&J)", row, 100);
    dxTLInHosp = NewBandedList(this, "dxTLInHosp", tbInHosp, kStayColumns);
    dxTLInHosp->SetRowSelect(true);
}

void TfrmInpatient::CreateAdmitTab()
{
    tbAdmit = NewTab(this, PageControl1, "tbAdmit", "入院登记");
    PanelCard = NewPanel(this, "PanelCard", tbAdmit, TAlign::alTop, 36);
    TPlacer card(8, 6);
    edtCard = NewLabelledField<TEdit>(this, PanelCard, card, "LbCard", "合作医疗证号", LbCard, "edtCard", 140, kInput);
    btnFindCard = NewButton<TButton>(this, PanelCard, "btnFindCard", "查询(&Q)", card, 80);

    // The height of 300 has to hold two rows of fields, at 8 and 38, and the disease list, which
    // starts at 66 and ends at 216.
    PanelAdmit = NewPanel(this, "PanelAdmit", tbAdmit, TAlign::alBottom, 300);
    TPlacer first(8, 8);
    dxDEInDate = NewLabelledField<TdxDateEdit>(this, PanelAdmit, first, "LbInDate", "入院日期", LbInDate, "dxDEInDate",
                                               90, kInput);
    edtPatientNo = NewLabelledField<TEdit>(this, PanelAdmit, first, "LbPatientNo", "住院号", LbPatientNo,
                                           "edtPatientNo", 100, kInput);
    edtDept = NewLabelledField<TEdit>(this, PanelAdmit, first, "LbDept", "科室", LbDept, "edtDept", 100, kInput);
    edtDoctor = NewLabelledField<TEdit>(this, PanelAdmit, first, "LbDoctor", "医生", LbDoctor, "edtDoctor", 90, kInput);
    TPlacer second(8, 38);
    edtIll = NewLabelledField<TEdit>(this, PanelAdmit, second, "LbIll", "入院诊断", LbIll, "edtIll", 140, kInput);
    // Has no caption until dxTLIllChangeNode shows the code and name of the chosen disease, which
    // is what will be admitted, rather than the text typed beside it.
    LbIllChosen = NewComponent<TLabel>(this, "LbIllChosen");
    LbIllChosen->SetParent(PanelAdmit);
    second.PlaceLabel(LbIllChosen);
    dxTLIll = NewColumnsList(this, "dxTLIll", PanelAdmit, kIllColumns);
    // Without an alignment the list keeps the bounds set on the next line; an aligned control
    // would be resized by its parent.
    dxTLIll->SetAlign(TAlign::alNone);
    dxTLIll->SetBounds(8, 66, 300, 150);
    // Radio buttons exclude each other within one parent, so the kinds get a panel of their own.
    // Any other group of radio buttons needs a different parent.
    PanelKinds = NewPanel(this, "PanelKinds", PanelAdmit, TAlign::alNone);
    // Five buttons of 90 take at least 450 of the 500, so a sixth kind needs a wider panel or
    // narrower buttons.
    PanelKinds->SetBounds(320, 66, 500, 30);
    TPlacer kinds(4, 4);
    for (const TKind& kind : kKinds) {
        // The name carries the value: code "22" gives "rbKind22", from which btnAdmitClick removes
        // the prefix. The prefix must stay the same in both places.
        auto* radio = NewComponent<TRadioButton>(this, std::string("rbKind") + kind.Code);
        radio->SetParent(PanelKinds);
        radio->SetCaption(kind.Caption);
        kinds.Place(radio, 90, 20);
        rbKinds.push_back(radio);
    }
    // One kind is checked from the start, so an admission has an expense kind even if the clerk
    // touches none of the buttons.
    rbKinds.front()->SetChecked(true);
    // Placed under the kinds panel, which ends at 66 + 30 = 96.
    TPlacer formula(320, 104);
    edtFormula = NewLabelledField<TEdit>(this, PanelAdmit, formula, "LbFormula", "补偿公式", LbFormula, "edtFormula",
                                         90, kInput);
    TPlacer admit(320, 190);
    // The last argument is the right the command needs. btnFindCard, which only reads, is made
    // without one. FormShow later calls DisableCommandsWithoutRight for the whole window.
    btnAdmit = NewButton<TButton>(this, PanelAdmit, "btnAdmit", "入院登记(&A)", admit, 110, desk::kRightAdmit);
    dxTLFamily = NewColumnsList(this, "dxTLFamily", tbAdmit, kFamilyColumns);
}

void TfrmInpatient::CreateFeeTab()
{
    tbFee = NewTab(this, PageControl1, "tbFee", "费用录入");
    PanelFeeStay = NewPanel(this, "PanelFeeStay", tbFee, TAlign::alTop, 28);
    // This label is also the source of the prompt for both tabs while no stay is chosen; see
    // ShowStay.
    LbFeeStay = NewStayCaption(this, PanelFeeStay, "LbFeeStay");
    PanelItemSearch = NewPanel(this, "PanelItemSearch", tbFee, TAlign::alTop, 36);
    TPlacer search(8, 6);
    edtItem = NewLabelledField<TEdit>(this, PanelItemSearch, search, "LbItem", "项目（编码/名称/拼音）", LbItem,
                                      "edtItem", 140, kInput);
    dxCENum =
        NewLabelledField<TdxCurrencyEdit>(this, PanelItemSearch, search, "LbNum", "数量", LbNum, "dxCENum", 70, kInput);
    // Shows up to four decimals without trailing zeros: 1 stays "1" and 2.5 stays "2.5". FormShow
    // has to set it again after formatting the window's currency fields.
    dxCENum->SetDisplayFormat("0.####");
    dxCENum->SetValue(1);
    dxDEYyDate = NewLabelledField<TdxDateEdit>(this, PanelItemSearch, search, "LbYyDate", "用药时间", LbYyDate,
                                               "dxDEYyDate", 90, kInput);
    btnAddFee = NewButton<TButton>(this, PanelItemSearch, "btnAddFee", "录入(&I)", search, 80, desk::kRightRecordFees);
    dxTLItem = NewColumnsList(this, "dxTLItem", tbFee, kItemColumns);
    // A fixed height at the top keeps the search results under the search field and leaves the
    // remaining space to the fee lines.
    dxTLItem->SetAlign(TAlign::alTop);
    dxTLItem->SetHeight(150);
    PanelFeeButtons = NewPanel(this, "PanelFeeButtons", tbFee, TAlign::alBottom, 36);
    TPlacer row(8, 6);
    // ShowFeeLines takes both sums from ReadStaySums; they are not added up from the rounded texts
    // in the list.
    dxCEFeeTotal = NewLabelledField<TdxCurrencyEdit>(this, PanelFeeButtons, row, "LbFeeTotal", "总费用", LbFeeTotal,
                                                     "dxCEFeeTotal", 100, kDisplayOnly);
    dxCEFeeCan = NewLabelledField<TdxCurrencyEdit>(this, PanelFeeButtons, row, "LbFeeCan", "可报销费用", LbFeeCan,
                                                   "dxCEFeeCan", 100, kDisplayOnly);
    // Cancelling and asking for approval both act on the focused row of dxTLFee, and share one
    // right with recording a fee.
    btnCancelFee =
        NewButton<TButton>(this, PanelFeeButtons, "btnCancelFee", "冲销(&C)", row, 90, desk::kRightRecordFees);
    btnApproval =
        NewButton<TButton>(this, PanelFeeButtons, "btnApproval", "申请特批(&T)", row, 100, desk::kRightRecordFees);
    dxTLFee = NewColumnsList(this, "dxTLFee", tbFee, kFeeColumns);
}

void TfrmInpatient::CreateSettleTab()
{
    tbSettle = NewTab(this, PageControl1, "tbSettle", "出院结算");
    PanelSettleStay = NewPanel(this, "PanelSettleStay", tbSettle, TAlign::alTop, 28);
    LbSettleStay = NewStayCaption(this, PanelSettleStay, "LbSettleStay");
    // Two rows share this panel, the sums at 6 and the buttons at 38, hence twice the height of
    // the other button panels.
    PanelSettleButtons = NewPanel(this, "PanelSettleButtons", tbSettle, TAlign::alBottom, 72);
    TPlacer sums(8, 6);
    // ShowSettlement fills in the recorded discharge date, or today if there is none. Discharge
    // and settlement both read this one field.
    dxDEOutDate = NewLabelledField<TdxDateEdit>(this, PanelSettleButtons, sums, "LbOutDate", "出院日期", LbOutDate,
                                                "dxDEOutDate", 90, kInput);
    dxCESettleTotal = NewLabelledField<TdxCurrencyEdit>(this, PanelSettleButtons, sums, "LbSettleTotal", "总费用",
                                                        LbSettleTotal, "dxCESettleTotal", 100, kDisplayOnly);
    dxCESettleCan = NewLabelledField<TdxCurrencyEdit>(this, PanelSettleButtons, sums, "LbSettleCan", "可报销费用",
                                                      LbSettleCan, "dxCESettleCan", 100, kDisplayOnly);
    dxCESettleFree = NewLabelledField<TdxCurrencyEdit>(this, PanelSettleButtons, sums, "LbSettleFree", "补偿金额",
                                                       LbSettleFree, "dxCESettleFree", 100, kDisplayOnly);
    TPlacer buttons(8, 38);
    btnDischarge =
        NewButton<TButton>(this, PanelSettleButtons, "btnDischarge", "出院登记(&O)", buttons, 100, desk::kRightSettle);
    btnSettle =
        NewButton<TButton>(this, PanelSettleButtons, "btnSettle", "出院结算(&J)", buttons, 100, desk::kRightSettle);
    btnPrintSheet = NewButton<TButton>(this, PanelSettleButtons, "btnPrintSheet", "打印结算单(&P)", buttons, 110);
    // Cancelling has a right of its own, so a clerk may be allowed to settle without being allowed
    // to undo a settlement.
    btnCancelSettle = NewButton<TButton>(this, PanelSettleButtons, "btnCancelSettle", "取消结算(&U)", buttons, 100,
                                         desk::kRightCancelSettlement);
    dxTLSettleType = NewColumnsList(this, "dxTLSettleType", tbSettle, kSettleTypeColumns);
}

// Both lists use the same columns as the in-hospital list because FillStays fills all three, and
// because ChooseStay reads the stay's key from the row of whichever list it is given.
void TfrmInpatient::CreateListTabs()
{
    tbOut = NewTab(this, PageControl1, "tbOut", "出院未结算");
    dxTLOut = NewBandedList(this, "dxTLOut", tbOut, kStayColumns);
    dxTLOut->SetRowSelect(true);
    tbToday = NewTab(this, PageControl1, "tbToday", "今日结算");
    dxTLToday = NewBandedList(this, "dxTLToday", tbToday, kStayColumns);
    dxTLToday->SetRowSelect(true);
}

void TfrmInpatient::BindEvents()
{
    OnShow = [this](TObject* s) { RunUserAction([&] { FormShow(s); }); };
    OnKeyDown = [this](TObject* s, uint16_t& k, int sh) { FormKeyDown(s, k, sh); };
    btnFindCard->OnClick = [this](TObject* s) { btnFindCardClick(s); };
    edtIll->OnChange = [this](TObject* s) { edtIllChange(s); };
    // The list passes the old and the new node; the handler uses only the new one, which may be
    // null.
    dxTLIll->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) { dxTLIllChangeNode(s, o, n); };
    btnAdmit->OnClick = [this](TObject* s) { btnAdmitClick(s); };
    edtItem->OnChange = [this](TObject* s) { edtItemChange(s); };
    btnAddFee->OnClick = [this](TObject* s) { btnAddFeeClick(s); };
    btnCancelFee->OnClick = [this](TObject* s) { btnCancelFeeClick(s); };
    btnApproval->OnClick = [this](TObject* s) { btnApprovalClick(s); };
    btnDischarge->OnClick = [this](TObject* s) { btnDischargeClick(s); };
    btnSettle->OnClick = [this](TObject* s) { btnSettleClick(s); };
    btnPrintSheet->OnClick = [this](TObject* s) { btnPrintSheetClick(s); };
    btnCancelSettle->OnClick = [this](TObject* s) { btnCancelSettleClick(s); };
    // The three lists share one handler, which tells them apart by the sender and picks the page
    // to open from it.
    for (TdxTreeList* list : {dxTLInHosp, dxTLOut, dxTLToday})
        list->OnDblClick = [this](TObject* s) { ListDblClick(s); };
    btnToFee->OnClick = [this](TObject* s) { btnToFeeClick(s); };
    btnToSettle->OnClick = [this](TObject* s) { btnToSettleClick(s); };
}
