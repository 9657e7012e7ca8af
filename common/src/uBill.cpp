/*
 * Holds what the billing screens share about a bill: its key, its tree of series and bills, its
 * status words and the statement that refreshes its sums. FillBillTree stores kind, key and hint
 * in hidden node values, and IsBillNode, BillKeyOf and BillNodeHint read them back, so the two
 * sides must agree on the columns.
 */
#include "common/uBill.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kSeriesImage = 0;
constexpr int kBillImage = 1;
constexpr int kFocusedBillImage = 2;

}  // namespace

std::string TBillKey::SqlBillNo() const { return SqlWholeNumber(BillNo, "单据号"); }

// Accepts a null node, so callers may pass the focused node of an empty tree.
bool IsBillNode(const TdxTreeListNode* node) { return node && node->Strings(kNodeKind) == codes::kNodeBill; }

// A number that no statement can take is refused here, before a command asks, opens a dialog
// or starts a transaction with it: one refusal, one box.
TBillKey BillKeyOf(const TdxTreeListNode* node)
{
    TBillKey bill{node->Strings(kNodeBillCode), node->Strings(kNodeBillNo)};
    // Called only for its check; the text it returns is dropped.
    bill.SqlBillNo();
    return bill;
}

namespace {

std::string BillTip(TClientDataSet& row, const std::string& status)
{
    const auto money = [&](const char* field) {
        const std::string text = Trim(row.FieldByName(field).AsString());
        // An amount left blank shows as 0.00, since blank text is no number to convert; 1234.5
        // shows as 1,234.50.
        return text.empty() ? std::string("0.00") : FormatFloat(",0.00", StrToFloat(text));
    };
    // The row's own status wins; the caller's status fills in for queries that do not select the
    // column.
    const int checkStatus = row.FieldIndex("CheckStatus");
    const std::string statusCode = checkStatus >= 0 ? row.Fields(checkStatus).AsString() : status;
    return "单据号 " + row.FieldByName("BillNo").AsString() + "\r\n填表日期 " +
           row.FieldByName("WriteDate").AsString() + "\r\n状态 " + codes::CheckStatusWords(statusCode) + "\r\n总费用 " +
           money("Fee") + "\r\n可报销费用 " + money("CanFreeFee");
}

}  // namespace

std::string BillNodeHint(const TdxTreeListNode& node)
{
    return IsBillNode(&node) ? node.Strings(kNodeHint) : std::string();
}

void FillBillTree(TdxTreeList* tree, TClientDataSet* rows, const TBillValues& addBillValues, const std::string& status)
{
    tree->OnGetNodeHint = BillNodeHint;
    TListUpdate update(tree);
    tree->ClearNodes();
    TdxTreeListNode* series = nullptr;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const std::string billCode = rows->FieldByName("BillCode").AsString();
        // Compares with the last series only, so the rows must arrive grouped by BillCode; a code
        // that returns after another one opens a second series node.
        if (!series || series->Strings(kNodeBillCode) != billCode) {
            series = tree->Add();
            series->SetValues(kNodeCaption, "(" + billCode + ")" + rows->FieldByName("BillName").AsString());
            series->SetValues(kNodeKind, codes::kNodeSeries);
            series->SetValues(kNodeBillCode, billCode);
            series->SetImageIndex(kSeriesImage);
            series->SetSelectedIndex(kSeriesImage);
        }
        TdxTreeListNode* bill = series->AddChild();
        bill->SetValues(kNodeCaption, rows->FieldByName("WriteDate").AsString());
        bill->SetValues(kNodeKind, codes::kNodeBill);
        bill->SetValues(kNodeBillCode, billCode);
        bill->SetValues(kNodeBillNo, rows->FieldByName("BillNo").AsString());
        bill->SetImageIndex(kBillImage);
        bill->SetSelectedIndex(kFocusedBillImage);
        // Built now, while the dataset stands on this bill, because the hint is asked for later
        // from the node alone.
        bill->SetValues(kNodeHint, BillTip(*rows, status));
        if (addBillValues) addBillValues(*bill, *rows);
    }
}

// Recomputes the totals from the bill's stays in o_CbZyBxDj. The same condition selects the stays
// and the bill row, and isnull turns the missing sum of a bill without stays into 0.
std::string BillSumsSql(const TBillKey& bill)
{
    const std::string where =
        " where BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + QuotedStr(bill.SqlBillNo());
    return " update o_CbZyZdb set Fee=a.TotalFee,CanFreeFee=a.CanFreeFee  from (select isnull(sum(TotalFee),0) as"
           " TotalFee,isnull(sum(CanFreeFee),0) as CanFreeFee        from o_CbZyBxDj       " +
           where + ") a " + where;
}

std::string BillStatusName(const std::optional<std::string>& status)
{
    // A bill that no longer exists and one with an empty status both read as cancelled.
    if (!status || status->empty()) return "取消";
    if (*status == codes::kStatusSubmitted) return "上报";
    if (*status == codes::kStatusFirstReview) return "一级审核";
    if (*status == codes::kStatusSecondReview) return "二级审核";
    const std::string words = codes::CheckStatusWords(*status);
    // A status without words is shown as its code, so the message is not left blank.
    return words.empty() ? *status : words;
}

std::string StatusRefusal(const std::string& statusName) { return "该单据现在状态为:" + statusName; }

// A returned bill may be submitted again, just like a newly made one.
bool IsSubmittable(const std::string& status)
{
    return status == codes::kStatusMade || status == codes::kStatusReturned;
}

std::optional<std::string> ReadBillStatus(const TBillKey& bill)
{
    const auto rows = OpenRows(" select CheckStatus from o_CbZyZdb  where BillCode=" + QuotedStr(bill.BillCode) +
                               "   and BillNo=" + bill.SqlBillNo());
    // Keeps a missing bill (nullopt) apart from a bill whose status is empty.
    if (rows->RecordCount() == 0) return std::nullopt;
    return rows->FieldByName("CheckStatus").AsString();
}
