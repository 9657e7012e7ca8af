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
#include "platform/ComCtrls.h"
#include "platform/DBClient.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

class TfrmMain;

// The letter case and blanks of each tab's statements, its status and its question.
struct TBillTabSql {
    const char* Status;                // the bills listed: "1" made, "9" returned
    const char* TreeBills;             // o_CbZyZdb as the tree statement writes it
    const char* ListRegistrations;     // o_CbZyBxDj as the list statement writes it
    const char* BeforeExpenseName;     // the blanks before "(case ExpenseKind"
    const char* CancelRegistrations;   // the tables as the batch cancel writes them
    const char* CancelBills;
    const char* CancelOneQuestion;
    const char* UnlinkOneHead;         // the single cancel's update up to the review fields
    TKeyBlanks KeyBlanks;              // of the single cancel's registration
    const char* EmptiedBillNoGlue;     // before BillNo in the delete of an emptied bill
    bool QuoteEmptiedBillNo;
    const char* InterfaceColumn;       // the list's check column "是否接口导入", after the list's name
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

// A tab's controls and data, as the shared handlers use them.
struct TBillTab {
    TTabSheet* Sheet = nullptr;
    TdxTreeList* Tree = nullptr;
    TdxTreeList* List = nullptr;
    TClientDataSet* Rows = nullptr;
    TPopupMenu* Menu = nullptr;
    TEdit* Count = nullptr;
    TdxCurrencyEdit* Total = nullptr;
    TdxCurrencyEdit* CanFee = nullptr;
    const TBillTabSql* Sql = nullptr;
    std::vector<TColumnField> Fields;
    void (TfrmMain::*Refresh)() = nullptr;   // the tab's own refresher
    TShownBill Shown{};                       // of the focused bill node
};
