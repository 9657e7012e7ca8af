// The main window: construction, its tabs in their order, start-up, F5, the exits.
#include "main/uMain.h"

#include "common/Common.h"
#include "common/uRights.h"
#include "main/uBillTab.h"
#include "main/uMainBillMaking.h"
#include "main/uMainHistory.h"
#include "main/uMainPrint.h"
#include "main/uMainUnbilled.h"
#include "module/MHospTessel.h"
#include "platform/SysUtils.h"

// Hidden while its members still exist: hiding re-lays-out the host's lists, whose draw
// handlers read the tabs' fields.
TfrmMain::~TfrmMain() { Hide(); }

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner)
{
    DressModuleWindow(this);

    CreateSharedComponents();
    CreateTabs();
    PageControl1->SetActivePage(TabSheet3);
    BindEvents();
    ArrangeAligned();
}

// Each tab's components in page order, then the tab over them. A new tab: its parts struct in
// uMain.h, its layout in uMainLayout.cpp, its class, and its two lines here.
void TfrmMain::CreateTabs()
{
    FPrinting = std::make_unique<TMainPrinting>(*static_cast<TPrintingParts*>(this), FLogin);
    IMainWindow& window = *this;
    CreateUnbilledTab();
    FTabs.push_back(std::make_unique<TUnbilledTab>(window, *static_cast<TUnbilledParts*>(this)));
    CreateBillMakingTab();
    FTabs.push_back(std::make_unique<TBillMakingTab>(window, *static_cast<TBillMakingParts*>(this)));
    CreateSubmitTab();
    FTabs.push_back(std::make_unique<TBillTab>(window,
                                               TBillTabParts{tbUp, dxTLUpOrgInfo, dxTLUpBill, dxTLUpBillID, LbUpBill,
                                                             CDSUpBill, pMUpBill, mUpSave, mUpCancel, btnUpCancel,
                                                             btnUpAdd, edtUpBillNum, dxCEUpBillTotal, dxCEUpBillFee},
                                               kSubmitTabSql));
    CreateReturnedTab();
    FTabs.push_back(std::make_unique<TReturnedTab>(
        window,
        TBillTabParts{tbBack, dxTLBackOrg, dxTLBackBill, dxTLBackBillID, LbBack, CDSBack, pMBackBill, mBackUp,
                      mBackDelete, btnBackCancel, btnBackAdd, edtBackNum, dxCEBackTotal, dxCEBackFreeFee},
        LbBackReason));
    CreateHistoryTab();
    FTabs.push_back(std::make_unique<THistoryTab>(window, *static_cast<THistoryParts*>(this)));
}

void TfrmMain::BindEvents()
{
    OnShow = [this](TObject* s) { RunUserAction([&] { FormShow(s); }); };
    OnKeyDown = [this](TObject* s, uint16_t& k, int sh) { FormKeyDown(s, k, sh); };
    for (const auto& tab : FTabs) tab->Bind();
    btnExit->OnClick = [this](TObject* s) { btnExitClick(s); };
    btnUpExit->OnClick = [this](TObject* s) { btnUpExitClick(s); };
    btnBackExit->OnClick = [this](TObject* s) { btnBackExitClick(s); };
}

void TfrmMain::FormKeyDown(TObject*, uint16_t& key, int shift)
{
    if (key != VK_F5 || shift != 0) return;
    key = 0;
    if (TMainTab* tab = TabInFront()) tab->RefreshInPlace();
}

// The tabs show in their order, with the money formats and the rights pass over every component
// before the history tab, and the fee check last: a failing statement ends start-up where it
// stands, and what came before keeps its content.
void TfrmMain::FormShow(TObject*)
{
    ConnectServices();
    ReadLogin();
    const auto history = FTabs.begin() + static_cast<int>(TMainTabId::History);
    for (auto tab = FTabs.begin(); tab != history; ++tab) (*tab)->Show();
    SetCurrencyEditFormat(this);
    DisableCommandsWithoutRight(this);
    for (auto tab = history; tab != FTabs.end(); ++tab) (*tab)->Show();
    FPrinting->CheckFeeProcedure();
}

void TfrmMain::ReadLogin()
{
    TCtrlFunc ctrlFunc(nullptr);
    FLogin.ConnStyle = StrToInt(ctrlFunc.ReadIniStr("setup.ini", "system", "connStyle"));
    FLogin.AreaCode = FuncStorage->CustomParam("AreaCode").AsString();
    FLogin.OrgCode = FuncStorage->CustomParam("OrgCode").AsString();
    FLogin.OrgName = FuncStorage->CustomParam("OrgName").AsString();
    FLogin.Colors = ReadLoginColors();
}

int TfrmMain::FeeProcState() const { return FPrinting->FeeProcState(); }

void TfrmMain::Reload(TMainTabId tab) { FTabs.at(static_cast<size_t>(tab))->Refresh(); }

TMainTab* TfrmMain::TabInFront() const
{
    for (const auto& tab : FTabs)
        if (tab->Sheet() == PageControl1->ActivePage()) return tab.get();
    return nullptr;
}

void TfrmMain::btnExitClick(TObject*) { Close(); }
// Entered data and loaded rows outlive the close; it is the next FormShow that reloads the tabs.
void TfrmMain::btnUpExitClick(TObject*) { Close(); }
void TfrmMain::btnBackExitClick(TObject*) { Close(); }
