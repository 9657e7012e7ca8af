// Tab 4, "退单制单": the bills the review has returned (status "9"), each with the review's reason.
#include "common/Query.h"
#include "main/uBillTab.h"
#include "platform/SysUtils.h"

std::string ReturnReasonSql(const TBillKey& bill)
{
    return " select Reason from o_CbZyZdbEvent  where BillCode=" + QuotedStr(bill.BillCode) +
           " and BillNo=" + bill.SqlBillNo() + " and ToStatus='9' order by EventNo desc ";
}

TReturnedTab::TReturnedTab(IMainWindow& window, const TBillTabParts& parts, TLabel* reason)
    : TBillTab(window, parts, kReturnedTabSql), LbBackReason(reason)
{
}

void TReturnedTab::TreeChangeNode(TObject* sender, TdxTreeListNode* oldNode, TdxTreeListNode* node)
{
    TBillTab::TreeChangeNode(sender, oldNode, node);
    ShowReturnReason(node);
}

// Read after the tab's own statements: the reason the review gave when it last returned the bill.
void TReturnedTab::ShowReturnReason(TdxTreeListNode* node)
{
    LbBackReason->SetCaption("");
    LbBackReason->SetHint("");
    if (!UI.Tree->FocusedNode() || !IsBillNode(node)) return;
    const auto rows = OpenRows(ReturnReasonSql(BillKeyOf(node)));
    if (rows->RecordCount() == 0) return;
    // A long reason runs beyond the totals' panel: its tip shows it whole.
    LbBackReason->SetCaption("退单原因：" + rows->FieldByName("Reason").AsString());
    LbBackReason->SetHint(LbBackReason->Caption());
}
