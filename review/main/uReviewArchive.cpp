// Tab "审核归档": bills in second review move with their registrations, fee items, special
// approvals and settlements into the archive tables, in one transaction.
#include "common/Codes.h"
#include "common/uClerkInput.h"
#include "common/uGridFill.h"
#include "main/uReview.h"
#include "module/MHospReview.h"
#include "platform/SysUtils.h"

namespace {

std::string BillName(const TBillKey& bill) { return bill.BillCode + "/" + bill.BillNo; }

}  // namespace

void TfrmReview::RefreshArchiveTree()
{
    if (!FillStatusTree(dxTLArchiveOrg, CDSArchive, codes::kStatusSecondReview)) ShowArchiveBills(nullptr);
}

void TfrmReview::dxTLArchiveOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    ShowArchiveBills(node);
}

// A series node lists every bill of the institution waiting for the archive, a bill node that bill.
void TfrmReview::ShowArchiveBills(TdxTreeListNode* node)
{
    if (!dxTLArchiveOrg->FocusedNode() || !node) {
        TListUpdate update(dxTLArchiveBill);
        dxTLArchiveBill->ClearNodes();
        return;
    }
    const std::string billCode = node->Strings(kNodeBillCode);
    FSql = std::string(" select BillCode,BillNo,BillName, convert(varchar(10),WriteDate,126) as WriteDate,"
                       " Str(Fee,15,2) as Fee,Str(CanFreeFee,15,2) as CanFreeFee,Str(CheckFee1,15,2) as CheckFee1,"
                       " Str(CheckFee,15,2) as CheckFee,PrincipalName  from o_CbZyZdb  where CheckStatus='") +
           codes::kStatusSecondReview + "' and BillCode=" + QuotedStr(billCode) +
           (IsBillNode(node) ? " and BillNo=" + BillKeyOf(node).SqlBillNo() : std::string()) +
           " order by WriteDate,BillNo ";
    OpenQuery(CDSTmp);
    static const TColumnField fields[] = {
        {"BillCode", "BillCode"}, {"BillNo", "BillNo"},       {"BillName", "BillName"},
        {"WriteDate", "WriteDate"}, {"Fee", "Fee"},           {"CanFreeFee", "CanFreeFee"},
        {"CheckFee1", "CheckFee1"}, {"CheckFee", "CheckFee"}, {"PrincipalName", "PrincipalName"},
    };
    FillListFromDataSet(dxTLArchiveBill, CDSTmp, fields);
}

void TfrmReview::dxTLArchiveBillCheckToggleClick(TObject*, const std::string& text, TdxCheckBoxState)
{
    if (TdxTreeListNode* node = dxTLArchiveBill->FocusedNode())
        node->SetValues(dxTLArchiveBillCheck->Index(), text == codes::kTicked ? codes::kTicked : codes::kUnticked);
}

void TfrmReview::btnArchiveClick(TObject*)
{
    std::vector<TBillKey> ticked;
    for (int i = 0; i < dxTLArchiveBill->Count(); ++i) {
        const TdxTreeListNode* node = dxTLArchiveBill->Items(i);
        if (node->Strings(dxTLArchiveBillCheck->Index()) == codes::kTicked)
            ticked.push_back({node->Strings(ColumnIndex(dxTLArchiveBill, "BillCode")),
                              node->Strings(ColumnIndex(dxTLArchiveBill, "BillNo"))});
    }
    if (ticked.empty()) {
        FuncStorage->Alert("没有要归档的单据，请打勾选择！");
        return;
    }
    if (!ConfirmedIrreversible("您确认归档选中的单据吗？")) return;
    ArchiveBills(ticked);
}

// Every bill of the focused institution in second review filled in up to the date.
void TfrmReview::btnArchiveAllClick(TObject*)
{
    TdxTreeListNode* node = dxTLArchiveOrg->FocusedNode();
    if (!node) return;
    TDate upTo;
    try {
        upTo = dxDEArchive->Date();
    } catch (const EConvertError&) {
        FuncStorage->Alert("请输入正确的截止填表日期！");
        dxDEArchive->SetFocus();
        return;
    }
    const std::string billCode = node->Strings(kNodeBillCode);   // a series node holds no bill number
    if (!ConfirmedIrreversible("您确认归档机构" + billCode + "在" + DateToStr(upTo) + "及以前填表的全部二审单据吗？")) return;
    FSql = std::string(" select BillCode,BillNo from o_CbZyZdb  where CheckStatus='") + codes::kStatusSecondReview +
           "' and BillCode=" + QuotedStr(billCode) + " and WriteDate<=" + QuotedStr(DateToStr(upTo)) +
           " order by BillNo ";
    OpenQuery(CDSTmp);
    std::vector<TBillKey> bills;
    for (CDSTmp->First(); !CDSTmp->Eof(); CDSTmp->Next())
        bills.push_back({CDSTmp->FieldByName("BillCode").AsString(), CDSTmp->FieldByName("BillNo").AsString()});
    if (bills.empty()) {
        FuncStorage->Alert("没有可归档的单据！");
        return;
    }
    ArchiveBills(bills);
}

void TfrmReview::ArchiveBills(const std::vector<TBillKey>& bills)
{
    int archived = 0;
    std::string leftOut;
    const TTranResult result = RunTransaction("归档失败！", BillScopes(bills), [&] {
        archived = 0;
        leftOut.clear();
        for (const TBillKey& bill : bills) archived += ArchiveBill(bill, leftOut) ? 1 : 0;
        return true;
    });
    if (result != TTranResult::Committed) return;
    std::string hint = "归档成功！共归档 " + IntToStr(archived) + " 张单据。";
    if (!leftOut.empty()) hint += "\r\n未归档：" + leftOut;
    if (archived == 0) FuncStorage->Alert("没有归档任何单据。\r\n未归档：" + leftOut);
    else FuncStorage->ShowHint(hint);
    RefreshArchiveTree();
}

// Inside the archive's transaction; false, with the reason added to `leftOut`, for a bill no
// longer in second review or whose key the archive holds already.
bool TfrmReview::ArchiveBill(const TBillKey& bill, std::string& leftOut)
{
    const std::optional<std::string> status = ReadBillStatus(bill);
    if (!status || *status != codes::kStatusSecondReview) {
        leftOut += BillName(bill) + " 现在状态为:" + StatusNameNow(bill, status) + "；";
        return false;
    }
    FSql = " select count(*) as Cnt from s_CbZyZdb " + BillWhere(bill);
    OpenQuery(CDSTmp);
    const int billsArchived = CDSTmp->FieldByName("Cnt").AsInteger();
    FSql = " select count(*) as Cnt from s_CbZyBxDj " + ItemsOfBill(bill, "s_CbZyBxDj");
    OpenQuery(CDSTmp);
    if (billsArchived > 0 || CDSTmp->FieldByName("Cnt").AsInteger() > 0) {
        leftOut += BillName(bill) + " 已有同号的归档记录；";
        return false;
    }
    for (const char* table : {codes::kFeeItems, codes::kSpecialApprovals, codes::kSettlements, codes::kSettlementAmounts}) {
        const std::string working = codes::Table(codes::kWorking, table);
        FSql = " insert into " + codes::Table(codes::kArchive, table) + " select a.* from " + working + " a " +
               ItemsOfBill(bill, "a");
        DataCtl->execSql(FSql);
        FSql = " delete from " + working + ItemsOfBill(bill, working);
        DataCtl->execSql(FSql);
    }
    FSql = " insert into s_CbZyBxDj select * from o_CbZyBxDj " + BillWhere(bill);
    DataCtl->execSql(FSql);
    FSql = " delete from o_CbZyBxDj " + BillWhere(bill);
    DataCtl->execSql(FSql);
    FSql = " insert into s_CbZyZdb select * from o_CbZyZdb " + BillWhere(bill);
    DataCtl->execSql(FSql);
    FSql = " delete from o_CbZyZdb " + BillWhere(bill);
    DataCtl->execSql(FSql);
    return true;
}
