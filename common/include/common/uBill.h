// A bill as every window shows it: its key, the tree of bill series and their bills, the names
// of its statuses, and the statements on a bill as a whole.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/DBClient.h"
#include "platform/dxTL.h"

// A bill's key as a bill node holds it (values 2 and 3).
struct TBillKey {
    std::string BillCode;
    std::string BillNo;

    // BillNo as it goes unquoted into a statement (see SqlWholeNumber).
    std::string SqlBillNo() const;
};

// Values of the tree's nodes, by index.
inline constexpr int kNodeCaption = 0;
inline constexpr int kNodeKind = 1;
inline constexpr int kNodeBillCode = 2;
inline constexpr int kNodeBillNo = 3;
inline constexpr int kNodeHint = 20;  // beyond what any tab keeps in its bill nodes

// The tip over a bill node: its number, fill-in date, status and sums, so that two bills of
// one day tell apart (the node's text stays the date).
std::string BillNodeHint(const TdxTreeListNode& node);

bool IsBillNode(const TdxTreeListNode* node);
TBillKey BillKeyOf(const TdxTreeListNode* node);

// Rebuilds `tree` from rows of BillCode, BillName, BillNo and WriteDate ordered by series:
// one series node per BillCode, its bills under it in the rows' order. `addBillValues`, when
// given, adds to each bill node what a tab shows beyond that, from the bill's row.
using TBillValues = std::function<void(TdxTreeListNode& bill, TClientDataSet& row)>;
// Each bill node's tip comes from its row (BillNo, WriteDate, Fee, CanFreeFee, and CheckStatus
// where the rows have it, else `status`).
void FillBillTree(TdxTreeList* tree, TClientDataSet* rows, const TBillValues& addBillValues = {},
                  const std::string& status = {});

// Recomputes the bill's two fee sums from its registrations.
std::string BillSumsSql(const TBillKey& bill);

// The name of a status in the refusal "该单据现在状态为:" + name; no status (or no bill) is "取消".
std::string BillStatusName(const std::optional<std::string>& status);
// "该单据现在状态为:" + the name.
std::string StatusRefusal(const std::string& statusName);
bool IsSubmittable(const std::string& status);  // "1" or "9": made or returned

// The bill's status as the database holds it now; none when the bill does not exist.
std::optional<std::string> ReadBillStatus(const TBillKey& bill);
