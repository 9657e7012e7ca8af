// The review module's main window: the queue of submitted bills at the reviewer's level with a
// bill's registrations, a registration's fee items and category sums, the amounts struck off,
// passing and returning a bill (tab "报销审核"), and the archive of reviewed bills ("审核归档").
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Display.h"
#include "common/Query.h"
#include "common/uBill.h"
#include "common/uRegistration.h"
#include "common/uTransaction.h"
#include "common/uWindowTab.h"
#include "common/uWriteScopes.h"
#include "pay/uReviewTime.h"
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

// ---- the components of each tab, by their given names

struct TCheckParts {
    TClientDataSet* CDSQueue;
    TClientDataSet* CDSBill;
    TClientDataSet* CDSFee;
    TClientDataSet* CDSType;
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
};

struct TArchiveParts {
    TClientDataSet* CDSArchive;
    TClientDataSet* CDSTmp;  // the bills of the list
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
};

// The tabs in the window's order.
enum class TReviewTabId { Check, Archive };

class IReviewWindow {
public:
    virtual const TLoginColors& Colors() const = 0;
    virtual void Reload(TReviewTabId tab) = 0;

protected:
    ~IReviewWindow() = default;
};

// A tab of the review window: dressed in the login's colours before the money formats and the
// rights pass, shown after them.
class TReviewTab : public TWindowTab {
public:
    explicit TReviewTab(IReviewWindow& window) : FWindow(window) {}
    virtual void Dress() = 0;

protected:
    // Every list striped in the login's colours, its money columns in the login's format.
    void DressLists(std::initializer_list<TdxTreeList*> lists);

    IReviewWindow& FWindow;
};

class TfrmReview : public TForm, public TCheckParts, public TArchiveParts, private IReviewWindow {
public:
    explicit TfrmReview(TComponent* owner);
    ~TfrmReview() override;

    TImageList* ImageList1;
    TPageControl* PageControl1;

    void FormShow(TObject* sender);
    void btnExitClick(TObject* sender);

    // 1 first review (bills in status "2"), 2 second review ("3"); 0 the user holds neither right.
    int Level() const;

private:
    // ---- layout (uReviewLayout.cpp)
    void CreateCheckTab();
    void CreateArchiveTab();
    void BindEvents();

    const TLoginColors& Colors() const override { return FColors; }
    void Reload(TReviewTabId tab) override { FTabs.at(static_cast<size_t>(tab))->Refresh(); }

    TLoginColors FColors;
    // In TReviewTabId's order.
    std::vector<std::unique_ptr<TReviewTab>> FTabs;
};

// Every institution's bills in `status` into `tree` through `rows`, its top node focused; false
// when there are none.
bool FillStatusTree(TdxTreeList* tree, TClientDataSet* rows, const std::string& status);
std::string StatusTreeSql(const std::string& status);
// BillStatusName, or "归档" for a bill that left the working tables for the archive.
std::string StatusNameNow(const TBillKey& bill, const std::optional<std::string>& status);

// " where BillCode='..' and BillNo=n": the bill's own rows.
std::string BillWhere(const TBillKey& bill);
// " where exists (...)": the rows of `table` (named or aliased so in the statement) that belong to
// a registration of the bill.
std::string ItemsOfBill(const TBillKey& bill, const std::string& table);
