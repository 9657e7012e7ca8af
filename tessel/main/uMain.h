// The module's main window: five tabs, the datasets they share, start-up and display helpers.
// The layout is built in code (uMainLayout.cpp); each tab's behaviour lives in its own source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Display.h"
#include "common/Query.h"
#include "main/uBillTab.h"
#include "common/uRegistration.h"
#include "common/uTickedList.h"
#include "common/uTransaction.h"
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/RMReport.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

// Holds the controls, datasets and login fields through which a hospital stay goes from unbilled
// registration to submitted, returned or archived bill. A refresher builds a statement in FSql,
// OpenQuery loads it into a dataset, and the rows are copied into a tree or list whose focused
// node supplies the key for the next command. Commands that write do so in a transaction, then
// reload the other tabs they affect, since a stay or bill moves from one to another. The submit
// and returned-bills tabs run the same code, each through its own TBillTab. FSql and CDSTmp are
// shared by nearly all of this, so neither keeps its content across a call.
class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* owner);
    ~TfrmMain() override;

    // ---- shared non-visual components
    TImageList* ImageList1;
    TClientDataSet* CDSBxDj;
    TClientDataSet* CDSUp;
    // Serves twice: RefreshBillTree loads the tree's bills into it, then ShowBillOfNode replaces
    // them with the focused bill's registrations. The tree must therefore be filled before a node
    // gets the focus.
    TClientDataSet* CDSUpBill;
    TClientDataSet* CDSBack;
    TClientDataSet* CDSOld;
    // Scratch dataset for short reads such as a bill's status, write date or row count. The next
    // read replaces its rows, so a value is copied out first, as BillChangedSinceShown does with
    // WriteDate before it loads the amounts.
    TClientDataSet* CDSTmp;
    TClientDataSet* CDSPrint;
    TClientDataSet* CDSPrintFee;
    TClientDataSet* CDSHomeProperty;
    TRMReport* RMReport2;            // the settlement sheet and the approval form
    TRMDBDataSet* RMDBDataSet1;      // CDSPrint, the report dataset

    TPopupMenu* pMUp;
    TMenuItem* mCheck;
    TMenuItem* mUnCheck;
    TMenuItem* mFeeInfo;
    // Attached to the tree only while a bill node is focused; ShowBillOfNode detaches it on a
    // series node or an empty tree.
    TPopupMenu* pMUpBill;
    TMenuItem* mUpSave;
    TMenuItem* mUpCancel;
    TMenuItem* N1;
    TPopupMenu* pMBackBill;
    TMenuItem* mBackUp;
    TMenuItem* mBackDelete;
    TMenuItem* N2;
    TPopupMenu* pMPrint;
    TMenuItem* mJxP;
    TMenuItem* mCheckP;
    TMenuItem* mFeeDetail;

    TPageControl* PageControl1;

    // ---- tab 1: unbilled registrations
    TTabSheet* TabSheet1;
    TPanel* Panel2;                  // left: header and institution tree
    TPanel* Panel4;                  // header "医疗机构"
    TdxTreeList* dxTLDjOrgInfo;
    TdxTreeListColumn* dxTLDjOrgInfoOrgCode;
    TSplitter* Splitter1;
    TPanel* Panel1;                  // vertical caption strip
    TLabel* LbZyDjInfo;
    TdxTreeList* dxTLBxDjDetail;
    TdxTreeListColumn* dxTLBxDjDetailID;
    TdxTreeListColumn* dxTLBxDjDetailIfInToday;    // hidden: "1" when admitted today
    TdxTreeListColumn* dxTLBxDjDetailIfOutToday;   // hidden: "1" when discharged today

    // ---- tab 2: bill making
    TTabSheet* TabSheet3;
    TPanel* Panel3;
    TPanel* Panel11;                 // bill fields and buttons
    TPanel* Panel12;
    TPanel* Panel13;                 // vertical caption strip
    TLabel* LbUp;
    TPanel* Panel14;
    TdxTreeList* dxTLUp;
    // Its Index() is the column where SetAllChecked writes kTicked or kUnticked; the ticks are set
    // in the list's nodes, not in CDSUp.
    TdxTreeListCheckColumn* dxTLUpCheck;
    TdxTreeListColumn* dxTLUpID;
    TPanel* Panel15;                 // totals
    TLabel* LbUpNum;
    TEdit* edtUpNum;
    TLabel* LbUpTotal;
    TdxCurrencyEdit* dxCEUpTotal;
    TLabel* LbUpCanFee;
    TdxCurrencyEdit* dxCEUpCanFee;
    TLabel* LbUpFreeFee;
    TdxCurrencyEdit* dxCEUpFreeFee;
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

    // ---- tab 3: submit
    TTabSheet* tbUp;
    TPanel* Panel16;
    TPanel* Panel18;                 // header "医疗服务单位"
    TdxTreeList* dxTLUpOrgInfo;
    TdxTreeListColumn* dxTLUpOrgInfoColumn1;
    TSplitter* Splitter2;
    TPanel* Panel17;
    TPanel* Panel19;                 // vertical caption strip
    TLabel* LbUpBill;
    TPanel* Panel20;
    TPanel* Panel7;                  // list and totals
    TdxTreeList* dxTLUpBill;
    TdxTreeListColumn* dxTLUpBillID;
    TPanel* PnlCount;
    TLabel* LbUpBillNum;
    // Blank, not 0, when no bill is focused; otherwise the number of rows just loaded into
    // dxTLUpBill.
    TEdit* edtUpBillNum;
    TLabel* LbUpBillTotal;
    // Shown.TotalCents divided by 100, so 123456 cents appear as 1234.56.
    TdxCurrencyEdit* dxCEUpBillTotal;
    TLabel* LbUpBillFee;
    TdxCurrencyEdit* dxCEUpBillFee;
    TPanel* Panel21;                 // buttons
    TButton* btnUpCancel;
    TButton* Button1;
    TButton* btnUpAdd;
    TButton* btnUpExit;

    // ---- tab 4: returned bills
    TTabSheet* tbBack;
    TPanel* Panel22;
    TPanel* Panel24;                 // header "医疗服务单位"
    TdxTreeList* dxTLBackOrg;
    TdxTreeListColumn* dxTLBackOrgInfo;
    TSplitter* Splitter3;
    TPanel* Panel23;
    TPanel* Panel25;
    TPanel* Panel26;                 // vertical caption strip
    TLabel* LbBack;
    TPanel* Panel27;
    TPanel* Panel8;                  // list and totals
    TdxTreeList* dxTLBackBill;
    TdxTreeListColumn* dxTLBackBillID;
    TPanel* Panel9;
    TLabel* LbBackNum;
    TEdit* edtBackNum;
    TLabel* LbBackTotal;
    TdxCurrencyEdit* dxCEBackTotal;
    TLabel* LbBackFreeFee;
    TdxCurrencyEdit* dxCEBackFreeFee;
    TLabel* LbBackReason;            // "退单原因：" and the review's latest reason
    TPanel* Panel6;                  // buttons
    TButton* btnBackCancel;
    TButton* Button2;
    TButton* btnBackAdd;
    TButton* btnBackExit;

    // ---- tab 5: bill history
    TTabSheet* TabSheet2;
    TPanel* Panel10;
    TPanel* Panel28;                 // header "医疗服务单位"
    TdxTreeList* dxTLOldOrg;
    TdxTreeListColumn* dxTreeListColumn1;
    TSplitter* Splitter4;
    TPanel* Panel31;                 // vertical caption strip
    TLabel* LbOld;
    TPanel* Panel32;
    TPanel* Panel33;
    TPanel* Panel34;
    TdxTreeList* dxTLOldBill;
    TdxTreeListColumn* dxTLOldBillID;
    TPanel* Panel35;                 // totals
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

    // ---- event handlers: window and display helpers (uMain.cpp)
    void FormShow(TObject* sender);
    void FormKeyDown(TObject* sender, uint16_t& key, int shift);
    void DrawFocusedRow(TObject* sender, TdxCellDrawArgs& cell);
    void DrawStripedRow(TObject* sender, TdxCellDrawArgs& cell);
    void DrawRowNumber(TObject* sender, TdxCellDrawArgs& cell);
    void btnExitClick(TObject* sender);
    void btnUpExitClick(TObject* sender);
    void btnBackExitClick(TObject* sender);

    // ---- tab 1 (uMainUnbilled.cpp)
    void dxTLDjOrgInfoChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLBxDjDetailCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLBxDjDetailIDCustomDrawCell(TObject* sender, TdxCellDrawArgs& cell);
    void dxTLBxDjDetailDblClick(TObject* sender);

    // ---- tab 2 (uMainBillMaking.cpp)
    void dxTLUpCheckToggleClick(TObject* sender, const std::string& text, TdxCheckBoxState state);
    void dxTLUpDblClick(TObject* sender);
    void mCheckClick(TObject* sender);
    void mUnCheckClick(TObject* sender);
    // The key comes by reference because Delete and Backspace are set to 0 here, which marks them
    // as handled.
    void edtOrgCodeKeyDown(TObject* sender, uint16_t& key, int shift);
    void btnSaveClick(TObject* sender);
    void btnBackClick(TObject* sender);

    // ---- tab 3 (uMainSubmit.cpp) and tab 4 (uMainReturned.cpp), one pattern (uMainBillTabs.cpp)
    void dxTLUpOrgInfoChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLUpBillDblClick(TObject* sender);
    void mUpSaveClick(TObject* sender);
    void mUpCancelClick(TObject* sender);
    void btnUpCancelClick(TObject* sender);
    void btnUpAddClick(TObject* sender);
    void dxTLBackOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLBackBillDblClick(TObject* sender);
    void mBackUpClick(TObject* sender);
    void mBackDeleteClick(TObject* sender);
    void btnBackCancelClick(TObject* sender);
    void btnBackAddClick(TObject* sender);

    // ---- tab 5 (uMainHistory.cpp)
    void dxTLOldOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLOldBillDblClick(TObject* sender);

    // ---- printing from tabs 2 and 5 (uMainPrint.cpp)
    void btnOutFeeClick(TObject* sender);
    void btnFeeGsClick(TObject* sender);
    void btnFeeInfoClick(TObject* sender);
    void mJxPClick(TObject* sender);
    void mCheckPClick(TObject* sender);
    void mFeeDetailClick(TObject* sender);
    void RMReport2GetValue(const std::string& name, Variant& value);

    // Login fields, read by the tabs and by tests.
    const std::string& AreaCode() const { return FAreaCode; }
    const std::string& OrgCode() const { return FOrgCode; }
    const std::string& OrgName() const { return FOrgName; }
    int ConnStyle() const { return FConnStyle; }
    int FeeProcState() const { return FFeeProcState; }

private:
    // ---- layout (uMainLayout.cpp)
    void CreateSharedComponents();
    void CreateUnbilledTab();
    void CreateBillMakingTab();
    void CreateSubmitTab();
    void CreateReturnedTab();
    void CreateHistoryTab();
    void BindEvents();

    // ---- start-up steps (uMain.cpp)
    void ReadConnStyle();
    void ReadLoginFields();
    void ShowUnbilledTab();
    void ShowBillMakingTab();
    void ShowBillTab(void (TfrmMain::*refresh)(), TLabel* caption, TdxTreeList* tree, TdxTreeList* list,
                     TdxTreeListColumn* rowNumberColumn);
    void CheckFeeProcedure();
    void DressTree(TdxTreeList* tree);
    void DressList(TdxTreeList* list, TdxTreeListColumn* rowNumberColumn);

    // Runs FSql through DataCtl into `dataSet`, then ends the query.
    void OpenQuery(TClientDataSet* dataSet);

    // ---- refreshers, one per tab
    void RefreshDjOrgTree();      // uMainUnbilled.cpp
    void RefreshBillMaking();     // uMainBillMaking.cpp
    // BindBillTabs stores this and RefreshBackOrgTree as member pointers in TBillTab::Refresh,
    // which lets the shared cancel commands reload the tree of the tab they were called for.
    void RefreshUpOrgTree();      // uMainSubmit.cpp
    void RefreshBackOrgTree();    // uMainReturned.cpp
    void ShowReturnReason(TdxTreeListNode* node);
    void RefreshOldOrgTree();     // uMainHistory.cpp

    // ---- tab 2 helpers (uMainBillMaking.cpp)
    TTickedList BillMakingTicks() const;
    void RecalcCheckedTotals();
    void SetAllChecked(TdxTreeList* list, int column, bool checked);
    std::string GetNextBillNo(const std::string& billCode);
    // Saving a bill and undoing a discharge (uMainSave.cpp)
    bool CheckBillFields();
    bool FitTheirColumns();   // the bill's typed texts against their columns' widths
    bool LeaveOutChangedMeanwhile(TSelectionCondition& condition, const std::string& sqlHead,
                                  const std::string& sqlTail, const std::string& question);
    bool DischargedAfterWriteDate(const TSelectionCondition& condition);
    size_t MakeBill(const TSelectionCondition& condition, std::string& billNo);
    void UndoDischarge(const TRegistrationKey& key);

    // ---- tabs 3 and 4 (uMainBillTabs.cpp)
    void BindBillTabs();
    void RefreshBillTree(TBillTab& tab);
    // Clears totals and Shown first, so that a series node leaves nothing of the previous bill.
    // For a bill node it keeps the sums and the node's caption in Shown. The caption must be the
    // same text as the bill's WriteDate, because BillChangedSinceShown compares the two and would
    // otherwise refuse an unchanged bill.
    void ShowBillOfNode(TBillTab& tab, TdxTreeListNode* node);
    void ShowRegistrationOf(TBillTab& tab);
    // Queries only when FConnStyle is 1, otherwise returns true. `allowed` goes unquoted into a
    // "not in" list, so it must be ready SQL such as '1','9'. A bill that no longer exists also
    // gives true; SubmitBillOf catches that case in its transaction. A refusal reloads all three
    // bill trees, so take the key from a node before calling, not after.
    bool CheckBillStatus(const std::string& billCode, const std::string& billNo, const std::string& allowed);
    void ShowRefusal(const std::string& text);
    void RefreshBillTrees();
    // True means stop, with `refusal` filled. A bill that can't be found counts as moved on, just
    // like one in another status.
    bool BillMovedOn(const TBillKey& bill, const std::string& status, std::string& refusal);
    // Compares the write date and the sums in cents with tab.Shown. If another clerk adds a stay
    // of 120.00, the total is 12000 cents higher than the one shown and the command is refused.
    bool BillChangedSinceShown(const TBillTab& tab, const TBillKey& bill, std::string& refusal);
    // The bill's own code goes in first, followed by the distinct codes of its stays: a bill of H1
    // with stays from H1 and H2 hands H1, H1, H2 to OrgScopes.
    std::vector<std::string> BillAndStayScopes(const TBillTab& tab, const TBillKey& bill);
    // The transaction body must fill `refusal` before it returns false, since that text is shown.
    // CancelRegistration handles a stay that has left the bill before calling this, because no
    // refusal text is set then.
    bool Committed(TTranResult result, const std::string& refusal);
    // Reloads the submit or returned tree only if the sender's name is that of mUpSave or mBackUp;
    // with any other sender the bill is still submitted but only the history tree is reloaded.
    void SubmitBill(TObject* sender);
    // The status is tested again inside the transaction, because the first check is skipped unless
    // FConnStyle is 1 and may be outdated by then.
    void SubmitBillOf(TBillTab& tab, const std::string& senderName);
    // Unlinks the stays before deleting the bill, both in one transaction, so a failure can't
    // leave stays pointing to a deleted bill.
    void CancelBill(TBillTab& tab);
    // Confirms the stay is still in the bill, unlinks it, recomputes the bill's sums, then counts
    // what is left. From two stays one remains and the bill lives on with new sums; from one stay
    // none remains and the bill is deleted.
    void CancelRegistration(TBillTab& tab);
    void AddToBill(TBillTab& tab);

    // ---- printing (uMainPrint.cpp); Type 1 reads the working tables, 2 the archive
    std::optional<int> HistoryBillType() const;
    void PrintSettlementSheet(TdxTreeList* list, int type);
    void PrintApprovalForm(TdxTreeList* list, int type);
    void PrintFeeList(TdxTreeList* list, int type);
    std::string HomePropertyWords(const TRegistrationKey& key);
    void OpenSettledFees(const std::string& prefix, const TRegistrationKey& key);
    std::string ApprovalSettlementSql(const std::string& prefix, const TRegistrationKey& key,
                                      const std::string& limitDef, const std::string& expressionsName) const;
    void ApplyFilter(TClientDataSet* dataSet, const std::string& filter);

    // ---- fee interface (uMainFee.cpp): clears FPrintInfo, then asks the procedure (FFeeProcState
    // 1) or the fee library; a refusal is shown and the caller goes on.
    void GetFreeFee(const TRegistrationKey& key, int type);
    // Type 2 calls Pro_Zy_SFeeInterFace, other types Pro_Zy_FeeInterFace. An answer starting with
    // 0 is a refusal whose text begins at the third character. Otherwise the amount lies between &
    // and #, and the print text follows: 1&350.50#ok has & at 2 and # at 9, which gives six
    // characters, 350.50, and then ok.
    void AskFeeProcedure(const TRegistrationKey& key, int type);
    // Passes empty key parts as null and leaves FPrintInfo empty, so this route yields no print
    // text.
    void AskFeeLibrary(const TRegistrationKey& key);

    // OpenQuery runs whatever this holds, and helpers such as BillMovedOn overwrite it, so build a
    // statement immediately before running it.
    std::string FSql;
    std::string FAreaCode;
    std::string FOrgCode;
    std::string FOrgName;
    int FConnStyle = 0;
    int FFeeProcState = 0;
    std::string FDjOrgCode;
    std::string FPrintInfo;
    TLoginColors FColors;
    // Its Shown member is the bill as the user last saw it, against which whole-bill commands are
    // checked.
    TBillTab FUpTab;
    TBillTab FBackTab;
};
