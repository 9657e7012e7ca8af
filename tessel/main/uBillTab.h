// The pattern of the submit tab and the returned-bills tab: a tree of bill series and their
// bills, the registrations of the focused bill with count and totals, and a popup menu on the
// tree while a bill is focused. What tells the two tabs apart is data (TBillTabSql).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/uBill.h"
#include "common/uGridFill.h"
#include "common/uRegistration.h"
#include "common/uTransaction.h"
#include "main/uMainTab.h"
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

// The letter case and blanks of each tab's statements, its status and its question.
struct TBillTabSql {
    const char* Status;               // the bills listed: "1" made, "9" returned
    const char* TreeBills;            // o_CbZyZdb as the tree statement writes it
    const char* ListRegistrations;    // o_CbZyBxDj as the list statement writes it
    const char* BeforeExpenseName;    // the blanks before "(case ExpenseKind"
    const char* CancelRegistrations;  // the tables as the batch cancel writes them
    const char* CancelBills;
    const char* CancelOneQuestion;
    const char* UnlinkOneHead;      // the single cancel's update up to the review fields
    TKeyBlanks KeyBlanks;           // of the single cancel's registration
    const char* EmptiedBillNoGlue;  // before BillNo in the delete of an emptied bill
    bool QuoteEmptiedBillNo;
    const char* InterfaceColumn;  // the list's check column "是否接口导入", after the list's name
};

extern const TBillTabSql kSubmitTabSql;
extern const TBillTabSql kReturnedTabSql;

std::string BillTreeSql(const TBillTabSql& sql, const std::string& orgCode);
std::string BillListSql(const TBillTabSql& sql, const TBillKey& bill);
// The bill's fill-in date as the tree shows it, and its registrations' amounts as the list reads them.
std::string BillWriteDateSql(const TBillKey& bill);
std::string BillAmountsSql(const TBillKey& bill);
std::string UnlinkBillSql(const TBillTabSql& sql, const TBillKey& bill);
std::string DeleteBillSql(const TBillTabSql& sql, const TBillKey& bill);
std::string UnlinkOneSql(const TBillTabSql& sql, const TRegistrationKey& key);
std::string ClearKnockOffSql(const TBillTabSql& sql, const TRegistrationKey& key);
std::string DeleteEmptiedBillSql(const TBillTabSql& sql, const TBillKey& bill);
// The bill's status unless it is one of `allowed` (" '1','9' ").
std::string BillStatusUnlessSql(const TBillKey& bill, const std::string& allowed);
std::string SubmitBillSql(const TBillKey& bill);
// The institutions of the bill's stays, as the batch cancel's table is written.
std::string BillStayOrgsSql(const TBillTabSql& sql, const TBillKey& bill);
// How many stays the bill holds: all, or that of `key`.
std::string BillStayCountSql(const TBillKey& bill);
std::string StayOnBillCountSql(const TRegistrationKey& key, const TBillKey& bill);

// The list's columns and the fields they show.
std::vector<TColumnField> BillListFields(const TBillTabSql& sql);

// What the tab showed of the focused bill: its fill-in date in the tree, the number of its
// registrations and their two sums in the list.
struct TShownBill {
    std::string WriteDate;
    int Count = 0;
    int64_t TotalCents = 0;
    int64_t CanFeeCents = 0;
    bool operator==(const TShownBill&) const = default;
};

// The count and sums of the rows of BillListSql (or any rows with its money texts).
TShownBill SumsOfListRows(TClientDataSet* rows, const std::string& writeDate);

// A bill tab's components, by what they are to it.
struct TBillTabParts {
    TTabSheet* Sheet;
    TdxTreeList* Tree;
    TdxTreeList* List;
    TdxTreeListColumn* RowNumber;  // the list's column "序"
    TLabel* Caption;               // of the vertical caption strip
    TClientDataSet* Rows;
    TPopupMenu* Menu;  // on the tree while a bill is focused
    TMenuItem* SubmitItem;
    TMenuItem* CancelItem;
    TButton* CancelOneButton;
    TButton* AddButton;
    TEdit* Count;
    TdxCurrencyEdit* Total;
    TdxCurrencyEdit* CanFee;
};

// Tabs 3 and 4: the tree, the list of the focused bill with its totals, the status check and
// the life-cycle commands (submit, cancel a bill, cancel one registration, add registrations).
class TBillTab : public TMainTab {
public:
    TBillTab(IMainWindow& window, const TBillTabParts& parts, const TBillTabSql& sql);

    TTabSheet* Sheet() const override { return UI.Sheet; }
    void Bind() override;
    void Show() override;
    // Focusing the top node (a series node) loads nothing into the list; an empty tree empties it.
    void Refresh() override;

    virtual void TreeChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node);
    void ListDblClick(TObject* sender);
    void SubmitClick(TObject* sender);
    void CancelBillClick(TObject* sender);
    void CancelOneClick(TObject* sender);
    void AddClick(TObject* sender);

protected:
    void ShowBillOfNode(TdxTreeListNode* node);
    const TBillTabParts UI;

private:
    TdxTreeListNode* FocusedBillNode() const;
    bool SubmitFocusedBill();
    bool CheckBillStatus(const TBillKey& bill, const std::string& allowed);
    void ShowRefusal(const std::string& text);
    void RefreshBillTabs();
    bool BillMovedOn(const TBillKey& bill, std::string& refusal);
    bool BillChangedSinceShown(const TBillKey& bill, std::string& refusal);
    std::vector<std::string> BillAndStayScopes(const TBillKey& bill);
    bool Committed(TTranResult result, const std::string& refusal);

    const TBillTabSql& FStatements;
    const std::vector<TColumnField> FFields;
    TShownBill FShown;  // of the focused bill node
};

// Tab 4 shows, under the totals, the reason the review gave when it last returned the bill.
class TReturnedTab : public TBillTab {
public:
    TReturnedTab(IMainWindow& window, const TBillTabParts& parts, TLabel* reason);
    void TreeChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node) override;

private:
    void ShowReturnReason(TdxTreeListNode* node);
    TLabel* LbBackReason;
};

std::string ReturnReasonSql(const TBillKey& bill);
