// The review module's main window: the queue of submitted bills at the reviewer's level with a
// bill's registrations, a registration's fee items and category sums, the amounts struck off,
// passing and returning a bill (tab "报销审核"), and the archive of reviewed bills ("审核归档").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Display.h"
#include "common/Query.h"
#include "common/uBill.h"
#include "common/uRegistration.h"
#include "common/uTransaction.h"
#include "common/uWriteScopes.h"
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

// Right numbers of the review's commands.
inline constexpr int kRightFirstReview = 11;
inline constexpr int kRightSecondReview = 12;
inline constexpr int kRightReturn = 13;
inline constexpr int kRightArchive = 14;

// What a bill looked like when the reviewer loaded it: a change that finds it otherwise was
// overtaken by another reviewer or by the clinic.
struct TShownBill {
    TBillKey Key;
    std::string Status;
    int Registrations = 0;
    double CanFreeFee = 0;
    // Each stay's amount struck off at the level, by its key as StayText gives it: what a pass approves.
    std::map<std::string, double> StruckOff;
};

class TfrmReview : public TForm {
public:
    explicit TfrmReview(TComponent* owner);
    ~TfrmReview() override;

    TImageList* ImageList1;
    TClientDataSet* CDSQueue;
    TClientDataSet* CDSBill;
    TClientDataSet* CDSFee;
    TClientDataSet* CDSType;
    TClientDataSet* CDSArchive;
    TClientDataSet* CDSTmp;
    TPageControl* PageControl1;

    // ---- tab "报销审核"
    TTabSheet* tbCheck;
    TPanel* PanelCheckSide;
    TPanel* PanelCheckHeader;
    TdxTreeList* dxTLCheckOrg;
    TdxTreeListColumn* dxTLCheckOrgColumn1;
    TSplitter* SplitterCheck;
    TPanel* PanelCheck;
    TPanel* PanelLevel;
    TRadioButton* rbFirstReview;
    TRadioButton* rbSecondReview;
    TPanel* PanelCheckBill;
    TdxTreeList* dxTLCheckBill;
    TdxTreeListColumn* dxTLCheckBillID;
    TPanel* PanelCheckTotals;
    TLabel* LbCheckNum;
    TEdit* edtCheckNum;
    TLabel* LbCheckTotal;
    TdxCurrencyEdit* dxCECheckTotal;
    TLabel* LbCheckCan;
    TdxCurrencyEdit* dxCECheckCan;
    TLabel* LbCheckOff;
    TdxCurrencyEdit* dxCECheckOff;
    TPanel* PanelCheckItems;
    TdxTreeList* dxTLCheckFee;
    TdxTreeList* dxTLCheckType;
    TPanel* PanelCheckButtons;
    TLabel* LbKnockOff;
    TdxCurrencyEdit* dxCEKnockOff;
    TLabel* LbReason;
    TEdit* edtReason;
    TButton* btnKnockOff;
    TButton* btnPass;
    TButton* btnReturn;
    TButton* btnEvents;
    TButton* btnCheckExit;

    // ---- tab "审核归档"
    TTabSheet* tbArchive;
    TPanel* PanelArchiveSide;
    TPanel* PanelArchiveHeader;
    TdxTreeList* dxTLArchiveOrg;
    TdxTreeListColumn* dxTLArchiveOrgColumn1;
    TSplitter* SplitterArchive;
    TPanel* PanelArchive;
    TdxTreeList* dxTLArchiveBill;
    TdxTreeListCheckColumn* dxTLArchiveBillCheck;
    TPanel* PanelArchiveButtons;
    TLabel* LbArchiveDate;
    TdxDateEdit* dxDEArchive;
    TButton* btnArchive;
    TButton* btnArchiveAll;
    TButton* btnArchiveExit;

    // ---- event handlers
    void FormShow(TObject* sender);
    void rbLevelClick(TObject* sender);
    void dxTLCheckOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLCheckBillChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLCheckFeeChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void btnKnockOffClick(TObject* sender);
    void btnPassClick(TObject* sender);
    void btnReturnClick(TObject* sender);
    void btnEventsClick(TObject* sender);
    void dxTLArchiveOrgChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void dxTLArchiveBillCheckToggleClick(TObject* sender, const std::string& text, TdxCheckBoxState state);
    void btnArchiveClick(TObject* sender);
    void btnArchiveAllClick(TObject* sender);
    void btnExitClick(TObject* sender);

    // 1 first review (bills in status "2"), 2 second review ("3"); 0 the user holds neither right.
    int Level() const { return FLevel; }

private:
    // ---- layout (uReviewLayout.cpp)
    void CreateCheckTab();
    void CreateArchiveTab();
    void BindEvents();

    // ---- queue and review (uReviewCheck.cpp)
    void ChooseLevel();
    const char* LevelStatus() const;
    void RefreshQueue();
    // Every institution's bills in `status` into `tree`, its top node focused; false when there are none.
    bool FillStatusTree(TdxTreeList* tree, TClientDataSet* rows, const std::string& status);
    void ShowBill(TdxTreeListNode* node);
    void ShowFeeItems();
    bool FocusedBill(TShownBill& bill) const;
    // `struckOff`: also when the amounts struck off its stays differ from those shown (a pass).
    bool BillOvertaken(const TShownBill& shown, std::string& why, bool struckOff = false);
    // The stays' amounts struck off at the level, by stay, from `rows` (read by StruckOffOfStays).
    std::map<std::string, double> StruckOffByStay(TClientDataSet* rows) const;
    // Inside the strike-off's transaction: the item must still hold the amount and reason shown.
    bool ItemOvertaken(const std::string& itemWhere, TdxTreeListNode* item, std::string& why);
    // The bill shown afresh with the same stay and item focused.
    void ShowBillAgain(int rowIndex, int itemIndex);
    // BillStatusName, or "归档" for a bill that left the working tables for the archive.
    std::string StatusNameNow(const TBillKey& bill, const std::optional<std::string>& status);
    void RefuseOvertaken(const std::string& why);
    void WriteReviewedAmounts(const TBillKey& bill);
    void CarryToSecondReview(const TBillKey& bill);

    // ---- archive (uReviewArchive.cpp)
    void RefreshArchiveTree();
    void ShowArchiveBills(TdxTreeListNode* node);
    void ArchiveBills(const std::vector<TBillKey>& bills);
    bool ArchiveBill(const TBillKey& bill, std::string& leftOut);

    void OpenQuery(TClientDataSet* dataSet) { OpenQueryInto(dataSet, FSql); }

    std::string FSql;
    int FLevel = 0;
    TLoginColors FColors;
    TShownBill FShown;
};

// " where BillCode='..' and BillNo=n": the bill's own rows.
std::string BillWhere(const TBillKey& bill);
// " where exists (...)": the rows of `table` (named or aliased so in the statement) that belong to
// a registration of the bill.
std::string ItemsOfBill(const TBillKey& bill, const std::string& table);

// The local time as the review's reasons record it: yyyy-mm-dd hh:mm:ss.
std::string ReviewTime();
