/*
 * Moves bills that passed the second review from the working tables into the archive tables.
 * Focusing a node of the tree lists the waiting bills of its series or the one bill; the user then
 * ticks some, or takes the whole series up to a date, and both ways end in ArchiveBills. There one
 * transaction covers the batch, and a bill is checked again just before its rows move, or is named
 * as left out. The tree is read again after a commit.
 */
#include "main/uReviewArchive.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uClerkInput.h"
#include "common/uGridFill.h"
#include "main/uReview.h"
#include "module/MHospReview.h"
#include "platform/SysUtils.h"

namespace {

std::string BillName(const TBillKey& bill) { return bill.BillCode + "/" + bill.BillNo; }

}  // namespace

std::string ArchiveListSql(const std::string& billCode, const std::string& billNo)
{
    // The amounts come as text with two decimals, ready for display. `billNo` goes into the
    // statement without quotes, so it has to be empty or a number already prepared for SQL, as
    // SqlBillNo gives it.
    return std::string(" select BillCode,BillNo,BillName, convert(varchar(10),WriteDate,126) as WriteDate,"
                       " Str(Fee,15,2) as Fee,Str(CanFreeFee,15,2) as CanFreeFee,Str(CheckFee1,15,2) as CheckFee1,"
                       " Str(CheckFee,15,2) as CheckFee,PrincipalName  from o_CbZyZdb  where CheckStatus='") +
           codes::kStatusSecondReview + "' and BillCode=" + QuotedStr(billCode) +
           (billNo.empty() ? std::string() : " and BillNo=" + billNo) + " order by WriteDate,BillNo ";
}

std::vector<std::string> ArchiveBillSqls(const TBillKey& bill)
{
    std::vector<std::string> sqls;
    // These tables go before the registrations because ItemsOfBill finds their rows through
    // o_CbZyBxDj. Were the registrations deleted first, the condition would match nothing and the
    // rows would stay behind.
    for (const char* table :
         {codes::kFeeItems, codes::kSpecialApprovals, codes::kSettlements, codes::kSettlementAmounts}) {
        const std::string working = codes::Table(codes::kWorking, table);
        // The insert names no columns, so the archive table must have the same columns in the same
        // order as the working one. It has to run before the delete, which removes its source.
        sqls.push_back(" insert into " + codes::Table(codes::kArchive, table) + " select a.* from " + working + " a " +
                       ItemsOfBill(bill, "a"));
        // The delete has no alias, so the condition is built on the table's full name.
        sqls.push_back(" delete from " + working + ItemsOfBill(bill, working));
    }
    // Both tables carry the bill's key themselves, so BillWhere is enough. With four tables above
    // and two here, a bill takes 6 x 2 = 12 statements, which must run in this order.
    for (const char* table : {"CbZyBxDj", "CbZyZdb"}) {
        sqls.push_back(std::string(" insert into s_") + table + " select * from o_" + table + " " + BillWhere(bill));
        sqls.push_back(std::string(" delete from o_") + table + " " + BillWhere(bill));
    }
    return sqls;
}

void TArchiveTab::Bind()
{
    UI.dxTLArchiveOrg->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLArchiveOrgChangeNode(s, o, n);
    };
    UI.dxTLArchiveBillCheck->OnToggleClick = [this](TObject* s, const std::string& t, TdxCheckBoxState st) {
        dxTLArchiveBillCheckToggleClick(s, t, st);
    };
    UI.btnArchive->OnClick = [this](TObject* s) { btnArchiveClick(s); };
    UI.btnArchiveAll->OnClick = [this](TObject* s) { btnArchiveAllClick(s); };
}

void TArchiveTab::Dress()
{
    DressLists({UI.dxTLArchiveOrg, UI.dxTLArchiveBill});
    UI.dxDEArchive->SetDate(Date());
}

void TArchiveTab::Refresh()
{
    // With bills in the tree, the focus set by FillStatusTree loads the list through the change
    // event; an empty tree needs the list cleared here.
    if (!FillStatusTree(UI.dxTLArchiveOrg, UI.CDSArchive, codes::kStatusSecondReview)) ShowArchiveBills(nullptr);
}

void TArchiveTab::dxTLArchiveOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    ShowArchiveBills(node);
}

// A series node lists every bill of the institution waiting for the archive, a bill node that bill.
void TArchiveTab::ShowArchiveBills(TdxTreeListNode* node)
{
    // Without a node the list is emptied, so it cannot offer bills of a node that is gone for
    // ticking.
    if (!UI.dxTLArchiveOrg->FocusedNode() || !node) {
        TListUpdate update(UI.dxTLArchiveBill);
        UI.dxTLArchiveBill->ClearNodes();
        return;
    }
    // A bill node numbered 12 adds " and BillNo=12" to the query; a series node passes no number
    // and gets the whole series.
    OpenQueryInto(UI.CDSTmp, ArchiveListSql(node->Strings(kNodeBillCode),
                                            IsBillNode(node) ? BillKeyOf(node).SqlBillNo() : std::string()));
    static const TColumnField fields[] = {
        {"BillCode", "BillCode"},   {"BillNo", "BillNo"},     {"BillName", "BillName"},
        {"WriteDate", "WriteDate"}, {"Fee", "Fee"},           {"CanFreeFee", "CanFreeFee"},
        {"CheckFee1", "CheckFee1"}, {"CheckFee", "CheckFee"}, {"PrincipalName", "PrincipalName"},
    };
    FillListFromDataSet(UI.dxTLArchiveBill, UI.CDSTmp, fields);
}

void TArchiveTab::dxTLArchiveBillCheckToggleClick(TObject*, const std::string& text, TdxCheckBoxState)
{
    // Text other than the ticked code is stored as unticked, so btnArchiveClick can compare for
    // one exact value.
    if (TdxTreeListNode* node = UI.dxTLArchiveBill->FocusedNode())
        node->SetValues(UI.dxTLArchiveBillCheck->Index(), text == codes::kTicked ? codes::kTicked : codes::kUnticked);
}

void TArchiveTab::btnArchiveClick(TObject*)
{
    std::vector<TBillKey> ticked;
    for (int i = 0; i < UI.dxTLArchiveBill->Count(); ++i) {
        const TdxTreeListNode* node = UI.dxTLArchiveBill->Items(i);
        if (node->Strings(UI.dxTLArchiveBillCheck->Index()) == codes::kTicked)
            ticked.push_back({node->Strings(ColumnIndex(UI.dxTLArchiveBill, "BillCode")),
                              node->Strings(ColumnIndex(UI.dxTLArchiveBill, "BillNo"))});
    }
    if (ticked.empty()) {
        FuncStorage->Alert("没有要归档的单据，请打勾选择！");
        return;
    }
    if (!ConfirmedIrreversible("您确认归档选中的单据吗？")) return;
    ArchiveBills(ticked);
}

// Every bill of the focused institution in second review filled in up to the date.
void TArchiveTab::btnArchiveAllClick(TObject*)
{
    TdxTreeListNode* node = UI.dxTLArchiveOrg->FocusedNode();
    if (!node) return;
    TDate upTo;
    try {
        // Text that is no date makes Date() throw; the user is sent back to the field before
        // anything is asked or read.
        upTo = UI.dxDEArchive->Date();
    } catch (const EConvertError&) {
        FuncStorage->Alert("请输入正确的截止填表日期！");
        UI.dxDEArchive->SetFocus();
        return;
    }
    const std::string billCode = node->Strings(kNodeBillCode);  // a series node holds no bill number
    if (!ConfirmedIrreversible("您确认归档机构" + billCode + "在" + DateToStr(upTo) + "及以前填表的全部二审单据吗？"))
        return;
    // The bills are read from the database, not taken from the list, so ticks play no part and
    // bills that passed since the list was loaded are included. With a bill node focused, its
    // whole series is still meant.
    const auto rows = OpenRows(std::string(" select BillCode,BillNo from o_CbZyZdb  where CheckStatus='") +
                               codes::kStatusSecondReview + "' and BillCode=" + QuotedStr(billCode) +
                               " and WriteDate<=" + QuotedStr(DateToStr(upTo)) + " order by BillNo ");
    std::vector<TBillKey> bills;
    for (rows->First(); !rows->Eof(); rows->Next())
        bills.push_back({rows->FieldByName("BillCode").AsString(), rows->FieldByName("BillNo").AsString()});
    if (bills.empty()) {
        FuncStorage->Alert("没有可归档的单据！");
        return;
    }
    ArchiveBills(bills);
}

void TArchiveTab::ArchiveBills(const std::vector<TBillKey>& bills)
{
    int archived = 0;
    std::string leftOut;
    const TTranResult result = RunTransaction("归档失败！", BillScopes(bills), [&] {
        // Both results are reset inside the body, so running it again would not count a bill twice
        // or repeat a reason.
        archived = 0;
        leftOut.clear();
        for (const TBillKey& bill : bills) archived += ArchiveBill(bill, leftOut) ? 1 : 0;
        // A bill left out does not undo the others: of five bills with one returned meanwhile,
        // four are committed and the fifth is named in the message.
        return true;
    });
    if (result != TTranResult::Committed) return;
    std::string hint = "归档成功！共归档 " + IntToStr(archived) + " 张单据。";
    if (!leftOut.empty()) hint += "\r\n未归档：" + leftOut;
    if (archived == 0)
        FuncStorage->Alert("没有归档任何单据。\r\n未归档：" + leftOut);
    else
        FuncStorage->ShowHint(hint);
    // The tree is read again even when no bill was moved, since the ones left out may no longer be
    // in second review.
    Refresh();
}

// Inside the archive's transaction; false, with the reason added to `leftOut`, for a bill no
// longer in second review or whose key the archive holds already.
bool TArchiveTab::ArchiveBill(const TBillKey& bill, std::string& leftOut)
{
    // No status means that the bill has no working row; StatusNameNow then looks whether the
    // archive holds it.
    const std::optional<std::string> status = ReadBillStatus(bill);
    if (!status || *status != codes::kStatusSecondReview) {
        leftOut += BillName(bill) + " 现在状态为:" + StatusNameNow(bill, status) + "；";
        return false;
    }
    const int billsArchived =
        OpenRows(" select count(*) as Cnt from s_CbZyZdb " + BillWhere(bill))->FieldByName("Cnt").AsInteger();
    // This looks for archived stays with the same key as the bill's working registrations,
    // whatever bill they were archived under. BillWhere would miss a stay archived under another
    // number.
    const int staysArchived = OpenRows(" select count(*) as Cnt from s_CbZyBxDj " + ItemsOfBill(bill, "s_CbZyBxDj"))
                                  ->FieldByName("Cnt")
                                  .AsInteger();
    if (billsArchived > 0 || staysArchived > 0) {
        leftOut += BillName(bill) + " 已有同号的归档记录；";
        return false;
    }
    // Both refusals come before the first statement, so a bill that is left out has none of its
    // rows moved.
    for (const std::string& sql : ArchiveBillSqls(bill)) DataCtl->execSql(sql);
    return true;
}
