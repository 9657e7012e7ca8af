// The main window: construction, start-up, query helper, money formats, row drawing, rights.
#include "main/uMain.h"

#include "common/Codes.h"
#include "common/Common.h"
#include "common/uLayout.h"
#include "common/uRights.h"
#include "module/MHospTessel.h"
#include "platform/ComObj.h"
#include "platform/SysUtils.h"

namespace {

// The first caption is for the unbilled tab; the other four tabs share the second.
constexpr const char* kUnbilledCaption = "住院登记信息表";
constexpr const char* kBillCaption = "住院报销登记表";

}  // namespace

// Hidden while its members still exist: hiding re-lays-out the host's lists, whose draw
// handlers read the window's fields.
TfrmMain::~TfrmMain() { Hide(); }

// The controls must exist before BindEvents, which dereferences them. Loading data is left to
// FormShow, which connects the services first.
TfrmMain::TfrmMain(TComponent* owner) : TForm(owner)
{
    DressModuleWindow(this);

    CreateSharedComponents();
    CreateUnbilledTab();
    CreateBillMakingTab();
    CreateSubmitTab();
    CreateReturnedTab();
    CreateHistoryTab();
    // The window opens on the bill-making page, the one F5 reloads through RefreshBillMaking.
    PageControl1->SetActivePage(TabSheet3);
    BindEvents();
    ArrangeAligned();
}

void TfrmMain::BindEvents()
{
    // The whole start-up sequence runs inside RunUserAction, as one action.
    OnShow = [this](TObject* s) { RunUserAction([&] { FormShow(s); }); };
    // The key is passed on by reference, so that FormKeyDown can clear it.
    OnKeyDown = [this](TObject* s, uint16_t& k, int sh) { FormKeyDown(s, k, sh); };

    dxTLDjOrgInfo->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLDjOrgInfoChangeNode(s, o, n);
    };
    // These draw handlers are set once here, while those of the other lists are set by DressList
    // when the window is shown.
    dxTLBxDjDetail->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) { dxTLBxDjDetailCustomDrawCell(s, c); };
    dxTLBxDjDetailID->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) {
        dxTLBxDjDetailIDCustomDrawCell(s, c);
    };
    dxTLBxDjDetail->OnDblClick = [this](TObject* s) { dxTLBxDjDetailDblClick(s); };

    dxTLUpCheck->OnToggleClick = [this](TObject* s, const std::string& t, TdxCheckBoxState st) {
        dxTLUpCheckToggleClick(s, t, st);
    };
    dxTLUp->OnDblClick = [this](TObject* s) { dxTLUpDblClick(s); };
    // The menu item and a double click on the list share one handler, so a change to
    // dxTLUpDblClick affects both.
    mFeeInfo->OnClick = [this](TObject* s) { dxTLUpDblClick(s); };
    mCheck->OnClick = [this](TObject* s) { mCheckClick(s); };
    mUnCheck->OnClick = [this](TObject* s) { mUnCheckClick(s); };
    edtOrgCode->OnKeyDown = [this](TObject* s, uint16_t& k, int sh) { edtOrgCodeKeyDown(s, k, sh); };
    btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
    btnBack->OnClick = [this](TObject* s) { btnBackClick(s); };
    btnOutFee->OnClick = [this](TObject* s) { btnOutFeeClick(s); };
    btnFeeGs->OnClick = [this](TObject* s) { btnFeeGsClick(s); };
    btnFeeInfo->OnClick = [this](TObject* s) { btnFeeInfoClick(s); };
    // The report takes its value from `v`, so it must stay a reference down to the handler.
    RMReport2->OnGetValue = [this](const std::string& n, Variant& v) { RMReport2GetValue(n, v); };

    dxTLOldOrg->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLOldOrgChangeNode(s, o, n);
    };
    dxTLOldBill->OnDblClick = [this](TObject* s) { dxTLOldBillDblClick(s); };
    mJxP->OnClick = [this](TObject* s) { mJxPClick(s); };
    mCheckP->OnClick = [this](TObject* s) { mCheckPClick(s); };
    mFeeDetail->OnClick = [this](TObject* s) { mFeeDetailClick(s); };

    btnExit->OnClick = [this](TObject* s) { btnExitClick(s); };
    btnUpExit->OnClick = [this](TObject* s) { btnUpExitClick(s); };
    btnBackExit->OnClick = [this](TObject* s) { btnBackExitClick(s); };
    // Of the submit and returned tabs, only the exit buttons are bound above; their shared
    // handlers are left to this call.
    BindBillTabs();
}

// ---- start-up

// F5 "刷新": the tab in front reloads from the database, which other clerks share.
void TfrmMain::FormKeyDown(TObject*, uint16_t& key, int shift)
{
    // F5 together with Shift, Ctrl or Alt is left alone and keeps its key code.
    if (key != VK_F5 || shift != 0) return;
    // A key of 0 tells the platform that the key has been dealt with. It is cleared before the
    // page is looked at, so F5 is used up even if no branch matches.
    key = 0;
    const TTabSheet* page = PageControl1->ActivePage();
    if (page == TabSheet1) RefreshDjOrgTree();
    else if (page == TabSheet3) RefreshBillMaking();
    else if (page == tbUp) RefreshUpOrgTree();
    else if (page == tbBack) RefreshBackOrgTree();
    else if (page == TabSheet2) RefreshOldOrgTree();
}

// The order counts: the services are connected before FuncStorage and DataCtl are used, and
// ReadLoginFields fills FOrgCode and FColors before the tabs are filled and coloured. As closing
// only hides the window, each new show runs all of this again on the same controls.
void TfrmMain::FormShow(TObject*)
{
    ConnectServices();
    ReadConnStyle();
    ReadLoginFields();
    ShowUnbilledTab();
    ShowBillMakingTab();
    ShowBillTab(&TfrmMain::RefreshUpOrgTree, LbUpBill, dxTLUpOrgInfo, dxTLUpBill, dxTLUpBillID);
    ShowBillTab(&TfrmMain::RefreshBackOrgTree, LbBack, dxTLBackOrg, dxTLBackBill, dxTLBackBillID);
    // This call and the next take the whole window rather than one tab, so they stand outside the
    // tab steps.
    SetCurrencyEditFormat(this);
    DisableCommandsWithoutRight(this);
    ShowBillTab(&TfrmMain::RefreshOldOrgTree, LbOld, dxTLOldOrg, dxTLOldBill, dxTLOldBillID);
    CheckFeeProcedure();
}

void TfrmMain::ReadConnStyle()
{
    TCtrlFunc ctrlFunc(nullptr);
    // The setting has to be a whole number, since StrToInt is given no default to fall back on.
    FConnStyle = StrToInt(ctrlFunc.ReadIniStr("setup.ini", "system", "connStyle"));
}

void TfrmMain::ReadLoginFields()
{
    FAreaCode = FuncStorage->CustomParam("AreaCode").AsString();
    FOrgCode = FuncStorage->CustomParam("OrgCode").AsString();
    FOrgName = FuncStorage->CustomParam("OrgName").AsString();
    FColors = ReadLoginColors();
}

void TfrmMain::ShowUnbilledTab()
{
    RefreshDjOrgTree();
    ShowVerticalCaption(LbZyDjInfo, kUnbilledCaption);
    DressTree(dxTLDjOrgInfo);
    // DressList is not used for this list: it would replace the draw handlers that BindEvents gave
    // to the list and its number column.
    dxTLBxDjDetail->SetColor(FColors.Grid);
    SetCurrencyColumnFormat(dxTLBxDjDetail);
}

void TfrmMain::ShowBillMakingTab()
{
    RefreshBillMaking();
    ShowVerticalCaption(LbUp, kBillCaption);
    // The bill fields before the money format, in the order the host is asked.
    edtPrincipal->SetText(FuncStorage->UserName());
    edtOrgCode->SetText(FOrgCode);
    edtOrgName->SetText(FOrgName);
    // The fill-in date is set to today at each show, which replaces a date entered earlier.
    dxDEWirte->SetDate(Date());
    DressList(dxTLUp, dxTLUpID);
}

// The refresher is passed as a member pointer, so that showing the window and pressing F5 load a
// tab through the same method.
void TfrmMain::ShowBillTab(void (TfrmMain::*refresh)(), TLabel* caption, TdxTreeList* tree, TdxTreeList* list,
                           TdxTreeListColumn* rowNumberColumn)
{
    (this->*refresh)();
    ShowVerticalCaption(caption, kBillCaption);
    DressTree(tree);
    DressList(list, rowNumberColumn);
}

void TfrmMain::DressTree(TdxTreeList* tree)
{
    tree->SetColor(FColors.Grid);
    // Assigning replaces the earlier handler, so showing the window again does not add a second
    // one.
    tree->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) { DrawFocusedRow(s, c); };
}

void TfrmMain::DressList(TdxTreeList* list, TdxTreeListColumn* rowNumberColumn)
{
    list->SetColor(FColors.Grid);
    list->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) { DrawStripedRow(s, c); };
    // The number column gets a handler of its own, because its text is made while painting and
    // does not come from a field.
    rowNumberColumn->OnCustomDrawCell = [this](TObject* s, TdxCellDrawArgs& c) { DrawRowNumber(s, c); };
    SetCurrencyColumnFormat(list);
}

void TfrmMain::CheckFeeProcedure()
{
    // The lookup goes by name alone and does not check the object's type. FFeeProcState becomes 1
    // when a row is found and 2 when none is.
    FSql = std::string(" select name from SysObjects where name ='") + codes::kFeeProcedure + "' ";
    CDSTmp->SetData(DataCtl->OpenSql(FSql));
    FFeeProcState = CDSTmp->RecordCount() > 0 ? 1 : 2;
}

// Runs whatever FSql holds at that moment. The field is shared by the window's methods, so it must
// be set right before the call.
void TfrmMain::OpenQuery(TClientDataSet* dataSet) { OpenQueryInto(dataSet, FSql); }

// ---- row drawing

void TfrmMain::DrawFocusedRow(TObject*, TdxCellDrawArgs& cell) { PaintFocusedRow(cell, FColors); }
// FColors is read at each painting, so colours read again by a later FormShow take effect without
// binding anew.
void TfrmMain::DrawStripedRow(TObject*, TdxCellDrawArgs& cell) { PaintStripedRow(cell, FColors); }

// Index counts from 0, so the first row shows 1. The number follows the row's place in the list
// and is not stored with the data.
void TfrmMain::DrawRowNumber(TObject*, TdxCellDrawArgs& cell) { cell.Text = IntToStr(cell.Node->Index() + 1); }

// ---- exits: the window only hides; FreeModule destroys it

void TfrmMain::btnExitClick(TObject*) { Close(); }
// Entered data and loaded rows outlive the close; it is the next FormShow that reloads the tabs.
void TfrmMain::btnUpExitClick(TObject*) { Close(); }
void TfrmMain::btnBackExitClick(TObject*) { Close(); }
