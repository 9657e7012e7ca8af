// The module's main window: five tabs, each an object of its own (main/uMainTab.h) that holds
// its components and handlers. The window keeps every component by the name it is given (tests,
// print routines and the host's peers find them so), builds them (uMainLayout.cpp), and binds,
// shows and reloads the tabs in their order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/uLayout.h"
#include "common/uSettlementSheet.h"
#include "main/uMainTab.h"
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/RMReport.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

// ---- the components of each tab, by their given names

// Tab 1: unbilled registrations.
struct TUnbilledParts {
    TClientDataSet* CDSBxDj;
    TTabSheet* TabSheet1;
    TPanel* Panel2;  // left: header and institution tree
    TPanel* Panel4;  // header "医疗机构"
    TdxTreeList* dxTLDjOrgInfo;
    TdxTreeListColumn* dxTLDjOrgInfoOrgCode;
    TSplitter* Splitter1;
    TPanel* Panel1;  // vertical caption strip
    TLabel* LbZyDjInfo;
    TdxTreeList* dxTLBxDjDetail;
    TdxTreeListColumn* dxTLBxDjDetailID;
    TdxTreeListColumn* dxTLBxDjDetailIfInToday;   // hidden: "1" when admitted today
    TdxTreeListColumn* dxTLBxDjDetailIfOutToday;  // hidden: "1" when discharged today
};

// Tab 2: bill making; its totals row (TTickedTotals) is the add dialog's too.
struct TBillMakingParts : TTickedTotals {
    TClientDataSet* CDSUp;
    TPopupMenu* pMUp;
    TMenuItem* mCheck;
    TMenuItem* mUnCheck;
    TMenuItem* mFeeInfo;
    TTabSheet* TabSheet3;
    TPanel* Panel3;
    TPanel* Panel11;  // bill fields and buttons
    TPanel* Panel12;
    TPanel* Panel13;  // vertical caption strip
    TLabel* LbUp;
    TPanel* Panel14;
    TdxTreeList* dxTLUp;
    TdxTreeListCheckColumn* dxTLUpCheck;
    TdxTreeListColumn* dxTLUpID;
    TPanel* Panel15;  // totals
    TLabel* LbWirte;
    TdxDateEdit* dxDEWirte;
    TLabel* LbPrincipal;
    TEdit* edtPrincipal;
    TLabel* LbOrg;
    TEdit* edtOrgCode;
    TEdit* edtOrgName;
    TBitBtn* btnBack;
    TBitBtn* btnOutFee;
    TBitBtn* btnFeeGs;
    TBitBtn* btnFeeInfo;
    TBitBtn* btnSave;
    TBitBtn* btnExit;
};

// Tab 3: submit.
struct TSubmitParts {
    TClientDataSet* CDSUpBill;
    TPopupMenu* pMUpBill;
    TMenuItem* mUpSave;
    TMenuItem* mUpCancel;
    TMenuItem* N1;
    TTabSheet* tbUp;
    TPanel* Panel16;
    TPanel* Panel18;  // header "医疗服务单位"
    TdxTreeList* dxTLUpOrgInfo;
    TdxTreeListColumn* dxTLUpOrgInfoColumn1;
    TSplitter* Splitter2;
    TPanel* Panel17;
    TPanel* Panel19;  // vertical caption strip
    TLabel* LbUpBill;
    TPanel* Panel20;
    TPanel* Panel7;  // list and totals
    TdxTreeList* dxTLUpBill;
    TdxTreeListColumn* dxTLUpBillID;
    TPanel* PnlCount;
    TLabel* LbUpBillNum;
    TEdit* edtUpBillNum;
    TLabel* LbUpBillTotal;
    TdxCurrencyEdit* dxCEUpBillTotal;
    TLabel* LbUpBillFee;
    TdxCurrencyEdit* dxCEUpBillFee;
    TPanel* Panel21;  // buttons
    TButton* btnUpCancel;
    TButton* Button1;
    TButton* btnUpAdd;
    TButton* btnUpExit;
};

// Tab 4: returned bills.
struct TReturnedParts {
    TClientDataSet* CDSBack;
    TPopupMenu* pMBackBill;
    TMenuItem* mBackUp;
    TMenuItem* mBackDelete;
    TMenuItem* N2;
    TTabSheet* tbBack;
    TPanel* Panel22;
    TPanel* Panel24;  // header "医疗服务单位"
    TdxTreeList* dxTLBackOrg;
    TdxTreeListColumn* dxTLBackOrgInfo;
    TSplitter* Splitter3;
    TPanel* Panel23;
    TPanel* Panel25;
    TPanel* Panel26;  // vertical caption strip
    TLabel* LbBack;
    TPanel* Panel27;
    TPanel* Panel8;  // list and totals
    TdxTreeList* dxTLBackBill;
    TdxTreeListColumn* dxTLBackBillID;
    TPanel* Panel9;
    TLabel* LbBackNum;
    TEdit* edtBackNum;
    TLabel* LbBackTotal;
    TdxCurrencyEdit* dxCEBackTotal;
    TLabel* LbBackFreeFee;
    TdxCurrencyEdit* dxCEBackFreeFee;
    TLabel* LbBackReason;  // "退单原因：" and the review's latest reason
    TPanel* Panel6;        // buttons
    TButton* btnBackCancel;
    TButton* Button2;
    TButton* btnBackAdd;
    TButton* btnBackExit;
};

// Tab 5: bill history.
struct THistoryParts {
    TClientDataSet* CDSOld;
    TPopupMenu* pMPrint;
    TMenuItem* mJxP;
    TMenuItem* mCheckP;
    TMenuItem* mFeeDetail;
    TTabSheet* TabSheet2;
    TPanel* Panel10;
    TPanel* Panel28;  // header "医疗服务单位"
    TdxTreeList* dxTLOldOrg;
    TdxTreeListColumn* dxTreeListColumn1;
    TSplitter* Splitter4;
    TPanel* Panel31;  // vertical caption strip
    TLabel* LbOld;
    TPanel* Panel32;
    TPanel* Panel33;
    TPanel* Panel34;
    TdxTreeList* dxTLOldBill;
    TdxTreeListColumn* dxTLOldBillID;
    TPanel* Panel35;  // totals
    TLabel* LbOldNum;
    TEdit* edtOldNum;
    TLabel* LbOldTotal;
    TdxCurrencyEdit* dxCEOldTotal;
    TLabel* LbOldCan;
    TdxCurrencyEdit* dxCEOldCan;
    TLabel* LbOldOne;
    TdxCurrencyEdit* dxCEOldOne;
    TLabel* LbOldTwo;
    TdxCurrencyEdit* dxCEOldTwo;
};

// The printing of tabs 2 and 5: the report, its datasets and the fee categories it reads.
// The settlement sheet's parts serve the approval form too.
struct TPrintingParts : TSettlementSheetParts {};

class TfrmMain : public TForm,
                 public TUnbilledParts,
                 public TBillMakingParts,
                 public TSubmitParts,
                 public TReturnedParts,
                 public THistoryParts,
                 public TPrintingParts,
                 private IMainWindow {
public:
    explicit TfrmMain(TComponent* owner);
    ~TfrmMain() override;

    TImageList* ImageList1;
    TPageControl* PageControl1;

    void FormShow(TObject* sender);
    // F5 "刷新": the tab in front reloads from the database, which other clerks share.
    void FormKeyDown(TObject* sender, uint16_t& key, int shift);
    // The exits: the window only hides; FreeModule destroys it.
    void btnExitClick(TObject* sender);
    void btnUpExitClick(TObject* sender);
    void btnBackExitClick(TObject* sender);

    // Login fields, read by the tabs and by tests.
    const std::string& AreaCode() const { return FLogin.AreaCode; }
    const std::string& OrgCode() const { return FLogin.OrgCode; }
    const std::string& OrgName() const { return FLogin.OrgName; }
    int ConnStyle() const { return FLogin.ConnStyle; }
    int FeeProcState() const;

private:
    // ---- layout (uMainLayout.cpp), in the order the components are created
    void CreateSharedComponents();
    void CreateUnbilledTab();
    void CreateBillMakingTab();
    void CreateSubmitTab();
    void CreateReturnedTab();
    void CreateHistoryTab();

    void CreateTabs();
    void BindEvents();
    void ReadLogin();

    // ---- what the tabs ask of the window
    const TMainLogin& Login() const override { return FLogin; }
    void Reload(TMainTabId tab) override;
    TMainTab* TabInFront() const override;
    TMainPrinting& Printing() override { return *FPrinting; }

    TMainLogin FLogin;
    std::unique_ptr<TMainPrinting> FPrinting;
    // In TMainTabId's order, which is the pages' (CreateTabs).
    std::vector<std::unique_ptr<TMainTab>> FTabs;
};
