/*
 * Takes a reviewer from the queue of bills at their level down to a bill's stays, fee items and
 * category sums, and lets them strike off amounts, pass the bill or return it. FLevel selects the
 * queue's status and the row of kLevels, so both reviews share one path. Loading follows the focus
 * from bill to stay to item. ShowBill records in FShown what was displayed; a change copies it,
 * compares it with the database inside its transaction and gives up when they differ. The bill
 * conditions built here also serve the archive tab.
 */
#include "main/uReviewCheck.h"

#include <algorithm>
#include <cmath>

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uClerkInput.h"
#include "common/uGridFill.h"
#include "common/uRights.h"
#include "dialogs/uBillEvents.h"
#include "dialogs/uReturnReason.h"
#include "main/uReview.h"
#include "module/MHospReview.h"
#include "platform/SysUtils.h"

namespace {

constexpr size_t kReasonCharacters = 100;  // o_CbZyBxDjZbReason.Reason and o_CbZyZdbEvent.Reason hold 200
constexpr const char* kBillChanged = "该单据已被其他用户修改，请重新查看后再审核！";
constexpr const char* kItemChanged = "该项目的剔除金额已被其他用户修改，请重新查看后再剔除！";

// The fee items' column struck off at a level, and the registration's review fields it fills.
struct TLevelColumns {
    // Also the name under which BillStaysSql returns the stay's sum of this column, so one name
    // serves the items and the totals.
    const char* KnockOff;
    const char* CheckerCode;
    const char* CheckerName;
    // The registration's approved amount at the level, not to be confused with the bill's sum in
    // BillFee: "CheckFee" is the second level's name for both.
    const char* CheckFee;
    const char* CheckDate;
    const char* BillFee;
    // The status a pass gives the bill. The first level's value is the one the second level's
    // queue is read by.
    const char* PassedStatus;
};

// Indexed by FLevel - 1: the first review at 0, the second at 1. Level 0 has no row, so code that
// indexes here must run only with a level chosen.
const TLevelColumns kLevels[] = {
    {"KnockOffFee1", "CheckerCode1", "CheckerName1", "CheckOneFee", "CheckDate1", "CheckFee1",
     codes::kStatusFirstReview},
    {"KnockOffFee", "CheckerCode", "CheckerName", "CheckFee", "CheckDate", "CheckFee", codes::kStatusSecondReview},
};

double MoneyOfText(const std::string& text)
{
    // Str pads its result on the left, so "          12.50" has to be trimmed before it is
    // converted; a blank or null amount counts as 0.
    const std::string trimmed = Trim(text);
    return trimmed.empty() ? 0.0 : StrToFloat(trimmed);
}

// Half a cent of tolerance absorbs the rounding of floating sums: 10.00 and 10.004 count as equal,
// 10.00 and 10.01 do not.
bool SameMoney(double a, double b) { return std::fabs(a - b) <= 0.005; }

// A review amount is whole cents: the engines would store a finer one differently.
bool WholeCents(double amount) { return std::fabs(amount * 100 - std::round(amount * 100)) < 1e-6; }

// " (select .. ) as `column`": what the stay of the registration aliased a has struck off its items.
std::string StruckOffOfStay(const char* column)
{
    // The outer statement must alias the registrations as a. A stay without items gets 0 instead
    // of null, and the result keeps the column's own name so that callers can read it through
    // kLevels.
    return std::string(" (select isnull(sum(b.") + column +
           "),0) from o_CbZyBxDjZb b where b.OrgCode=a.OrgCode"
           " and b.CoopMedCode=a.CoopMedCode and b.IDNo=a.IDNo and b.DiagNo=a.DiagNo) as " +
           column;
}

std::string StayText(TClientDataSet* rows)
{
    // The bar after each part keeps neighbours apart: "1" and "23" give "1|23|", while "12" and
    // "3" give "12|3|".
    std::string text;
    for (const char* field : {"OrgCode", "CoopMedCode", "IDNo", "DiagNo"})
        text += rows->FieldByName(field).AsString() + "|";
    return text;
}

}  // namespace

std::string BillWhere(const TBillKey& bill)
{
    // The text opens with its own space and "where", so it is appended straight to a statement
    // that has no condition yet.
    return " where BillCode=" + QuotedStr(bill.BillCode) + " and BillNo=" + bill.SqlBillNo();
}

std::string ItemsOfBill(const TBillKey& bill, const std::string& table)
{
    // Rows are matched through the bill's working registrations, so this finds nothing once those
    // are deleted. `table` must be the name the outer statement uses: for "a" the first comparison
    // reads r.OrgCode=a.OrgCode.
    return " where exists (select 1 from o_CbZyBxDj r where r.OrgCode=" + table +
           ".OrgCode and r.CoopMedCode=" + table + ".CoopMedCode and r.IDNo=" + table + ".IDNo and r.DiagNo=" + table +
           ".DiagNo and r.BillCode=" + QuotedStr(bill.BillCode) + " and r.BillNo=" + bill.SqlBillNo() + ")";
}

std::string BillStaysSql(const TBillKey& bill)
{
    // TotalFee and CanFreeFee come as padded text for display, the review amounts and struck-off
    // sums as numbers. ShowBill reads them accordingly, the first two through MoneyOfText and the
    // sums with AsFloat.
    return std::string(" select a.OrgCode,a.CoopMedCode,a.IDNo,a.DiagNo,a.PatientName,a.Sex,"
                       " cast(a.Age as varchar(100))+a.AgeUnit as Age,"
                       " convert(varchar(10),a.InDate,126) as InDate,convert(varchar(10),a.OutDate,126) as OutDate,"
                       " a.IllName,a.HospitalName, Str(a.TotalFee,15,2) as TotalFee,"
                       " Str(a.CanFreeFee,15,2) as CanFreeFee, isnull(a.CheckOneFee,0) as CheckOneFee,"
                       " isnull(a.CheckFee,0) as CheckFee,") +
           StruckOffOfStay("KnockOffFee1") + "," + StruckOffOfStay("KnockOffFee") +
           ", (case a.ExpenseKind when '21' then '普通住院' when '22' then '单病种住院' when '23' then"
           " '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName"
           " from o_CbZyBxDj a  where a.BillCode=" +
           QuotedStr(bill.BillCode) + " and a.BillNo=" + bill.SqlBillNo() + " order by a.OutDate ";
}

std::string FeeItemsSql(const TRegistrationKey& key, int level)
{
    // The level belongs to the join, not to the where: there it would drop the items that have no
    // reason at this level. IsTp is 1 when the same stay has an approval with Status '3' for the
    // item code, otherwise 2.
    return " select a.FeeNo,a.ItemCode,a.ItemName,a.FeeTypeName, Str(a.Fee,15,2) as Fee,"
           " Str(a.CanFreeFee,15,2) as CanFreeFee,a.IfPass, isnull(a.KnockOffFee1,0) as KnockOffFee1,"
           " isnull(a.KnockOffFee,0) as KnockOffFee,"
           " (case when exists (select 1 from o_CbZyBxTpb t where t.OrgCode=a.OrgCode and t.CoopMedCode=a.CoopMedCode"
           " and t.IDNo=a.IDNo and t.DiagNo=a.DiagNo and t.ItemCode=a.ItemCode and t.Status='3') then 1 else 2 end)"
           " as IsTp, r.Reason  from o_CbZyBxDjZb a left join o_CbZyBxDjZbReason r on r.OrgCode=a.OrgCode"
           " and r.CoopMedCode=a.CoopMedCode and r.IDNo=a.IDNo and r.DiagNo=a.DiagNo and r.FeeNo=a.FeeNo"
           " and r.CheckLevel=" +
           IntToStr(level) + " where " + KeyCondition(key, {.Alias = "a."}) + " order by a.FeeNo ";
}

std::string FeeCategoriesSql(const TRegistrationKey& key, const std::string& knockOff)
{
    // `knockOff` is put into the statement as a column name, so it has to come from kLevels and
    // not from input.
    return " select FeeTypeName, Str(sum(Fee),15,2) as Fee, Str(sum(CanFreeFee),15,2) as CanFreeFee,"
           " Str(sum(isnull(" +
           knockOff + ",0)),15,2) as KnockOff  from o_CbZyBxDjZb  where " + KeyCondition(key) +
           " group by FeeTypeName order by FeeTypeName ";
}

// ---- queue and review

void TCheckTab::Bind()
{
    UI.rbFirstReview->OnClick = [this](TObject* s) { rbLevelClick(s); };
    UI.rbSecondReview->OnClick = [this](TObject* s) { rbLevelClick(s); };
    UI.dxTLCheckOrg->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLCheckOrgChangeNode(s, o, n);
    };
    UI.dxTLCheckBill->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLCheckBillChangeNode(s, o, n);
    };
    UI.dxTLCheckFee->OnChangeNode = [this](TObject* s, TdxTreeListNode* o, TdxTreeListNode* n) {
        dxTLCheckFeeChangeNode(s, o, n);
    };
    UI.btnKnockOff->OnClick = [this](TObject* s) { btnKnockOffClick(s); };
    UI.btnPass->OnClick = [this](TObject* s) { btnPassClick(s); };
    UI.btnReturn->OnClick = [this](TObject* s) { btnReturnClick(s); };
    UI.btnEvents->OnClick = [this](TObject* s) { btnEventsClick(s); };
}

void TCheckTab::Dress()
{
    DressLists({UI.dxTLCheckOrg, UI.dxTLCheckBill, UI.dxTLCheckFee, UI.dxTLCheckType});
    // Items struck off at the level in the colour the history detail gives them.
    const TColor struckOff = LoginColor("Color-7");
    // This replaces the striped handler that DressLists has just set for the fee list, so it must
    // come after that call.
    UI.dxTLCheckFee->OnCustomDrawCell = [this, struckOff](TObject*, TdxCellDrawArgs& c) {
        const TRowMark marks[] = {{[this](const TdxTreeListNode& n) {
                                       // The column is looked up at each paint because the radio
                                       // buttons can change the level while the window is open.
                                       const int level = FLevel == 2 ? ColumnIndex(UI.dxTLCheckFee, "KnockOffFee")
                                                                     : ColumnIndex(UI.dxTLCheckFee, "KnockOffFee1");
                                       return n.Values(level).AsFloat() != 0;
                                   },
                                   struckOff}};
        PaintMarkedRow(c, FWindow.Colors(), marks);
    };
    // The numbering is worked out while drawing, from the node's position: index 0 shows as 1.
    UI.dxTLCheckBillID->OnCustomDrawCell = [](TObject*, TdxCellDrawArgs& c) { c.Text = IntToStr(c.Node->Index() + 1); };
}

void TCheckTab::Show()
{
    // The level must be known first, since Refresh picks the queue's status by it.
    ChooseLevel();
    Refresh();
}

// The level of the reviewer's right; one who holds both chooses with the radio buttons.
void TCheckTab::ChooseLevel()
{
    const std::string rights = FuncStorage->RightParam();
    UI.rbFirstReview->SetEnabled(HoldsRight(rights, kRightFirstReview));
    UI.rbSecondReview->SetEnabled(HoldsRight(rights, kRightSecondReview));
    // With both rights the first review is preselected; with only the second right the level is 2,
    // with neither 0.
    FLevel = UI.rbFirstReview->Enabled() ? 1 : UI.rbSecondReview->Enabled() ? 2 : 0;
    UI.rbFirstReview->SetChecked(FLevel == 1);
    UI.rbSecondReview->SetChecked(FLevel == 2);
    for (TButton* command : {UI.btnKnockOff, UI.btnPass}) command->SetEnabled(FLevel != 0);
    // Returning has a right number of its own, so holding a level does not switch the button on;
    // having no level switches it off.
    if (FLevel == 0) UI.btnReturn->SetEnabled(false);
}

void TCheckTab::rbLevelClick(TObject*)
{
    FLevel = UI.rbSecondReview->Checked() ? 2 : 1;
    Refresh();
}

// A level works on what the step before left: the first review on submitted bills, the second on
// bills the first has passed. Level 0 would also fall to submitted here, so Refresh tests for it
// before calling.
const char* TCheckTab::LevelStatus() const { return FLevel == 2 ? codes::kStatusFirstReview : codes::kStatusSubmitted; }

// ---- queue

void TCheckTab::Refresh()
{
    // When the tree comes back empty no focus change follows, so the last bill's details are
    // cleared by hand.
    if (!FillStatusTree(UI.dxTLCheckOrg, UI.CDSQueue, FLevel == 0 ? "" : LevelStatus())) ShowBill(nullptr);
}

void TCheckTab::dxTLCheckOrgChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node) { ShowBill(node); }

void TCheckTab::ShowBill(TdxTreeListNode* node)
{
    UI.edtCheckNum->SetText("");
    for (TdxCurrencyEdit* edit : {UI.dxCECheckTotal, UI.dxCECheckCan, UI.dxCECheckOff}) edit->SetValue(0);
    // Resetting before the early return matters: on a series node the key stays empty, and
    // FocusedBill then refuses the commands.
    FShown = {};
    if (!UI.dxTLCheckOrg->FocusedNode() || !IsBillNode(node)) {
        for (TdxTreeList* list : {UI.dxTLCheckBill, UI.dxTLCheckFee, UI.dxTLCheckType}) {
            TListUpdate update(list);
            list->ClearNodes();
        }
        return;
    }
    FShown.Key = BillKeyOf(node);
    // This is the status the queue was read by, not one read anew. A bill that has moved on since
    // is caught by BillOvertaken when a change is tried.
    FShown.Status = LevelStatus();
    const TLevelColumns& level = kLevels[FLevel - 1];
    OpenQueryInto(UI.CDSBill, BillStaysSql(FShown.Key));
    static const TColumnField fields[] = {
        {"CoopMedCode", "CoopMedCode"},
        {"IDNo", "IDNo"},
        {"PatientName", "PatientName"},
        {"Sex", "Sex"},
        {"Age", "Age"},
        {"ExpKind", "ExpenseName"},
        {"InDate", "InDate"},
        {"OutDate", "OutDate"},
        {"IllName", "IllName"},
        {"TotalFee", "TotalFee"},
        {"CanFreeFee", "CanFreeFee"},
        {"KnockOffFee1", "KnockOffFee1"},
        {"KnockOffFee", "KnockOffFee"},
        {"CheckOneFee", "CheckOneFee"},
        {"CheckFee", "CheckFee"},
        {"HospitalName", "HospitalName"},
        {"OrgCode", "OrgCode"},
        {"DiagNo", "DiagNo"},
    };
    FillListFromDataSet(UI.dxTLCheckBill, UI.CDSBill, fields);
    // The sums run over the same rows that fill the list, so the totals, the recorded snapshot and
    // the display agree. CanFreeFee adds up directly in FShown, which was reset above.
    double total = 0, off = 0;
    for (UI.CDSBill->First(); !UI.CDSBill->Eof(); UI.CDSBill->Next()) {
        total += MoneyOfText(UI.CDSBill->FieldByName("TotalFee").AsString());
        FShown.CanFreeFee += MoneyOfText(UI.CDSBill->FieldByName("CanFreeFee").AsString());
        off += UI.CDSBill->FieldByName(level.KnockOff).AsFloat();
    }
    FShown.Registrations = UI.CDSBill->RecordCount();
    FShown.StruckOff = StruckOffByStay(UI.CDSBill);
    UI.edtCheckNum->SetText(IntToStr(FShown.Registrations));
    UI.dxCECheckTotal->SetValue(total);
    UI.dxCECheckCan->SetValue(FShown.CanFreeFee);
    UI.dxCECheckOff->SetValue(off);
    // Focusing the first stay loads its items through the change event; a bill without stays needs
    // the direct call, which clears the item and category lists.
    if (UI.dxTLCheckBill->Count() > 0)
        UI.dxTLCheckBill->SetFocusedNode(UI.dxTLCheckBill->Items(0));
    else
        ShowFeeItems();
}

void TCheckTab::dxTLCheckBillChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode*) { ShowFeeItems(); }

void TCheckTab::ShowFeeItems()
{
    TdxTreeListNode* row = UI.dxTLCheckBill->FocusedNode();
    if (!row) {
        for (TdxTreeList* list : {UI.dxTLCheckFee, UI.dxTLCheckType}) {
            TListUpdate update(list);
            list->ClearNodes();
        }
        return;
    }
    const TRegistrationKey key = RegistrationKeyOf(UI.dxTLCheckBill, row);
    const TLevelColumns& level = kLevels[FLevel - 1];
    OpenQueryInto(UI.CDSFee, FeeItemsSql(key, FLevel));
    static const TColumnField feeFields[] = {
        {"FeeNo", "FeeNo"},
        {"ItemCode", "ItemCode"},
        {"ItemName", "ItemName"},
        {"FeeTypeName", "FeeTypeName"},
        {"Fee", "Fee"},
        {"CanFreeFee", "CanFreeFee"},
        {"IfPass", "IfPass"},
        {"IsTp", "IsTp"},
        {"KnockOffFee1", "KnockOffFee1"},
        {"KnockOffFee", "KnockOffFee"},
        {"Reason", "Reason"},
    };
    FillListFromDataSet(UI.dxTLCheckFee, UI.CDSFee, feeFields);
    {
        // The amounts struck off as numbers, for the money format and the review colour.
        TListUpdate update(UI.dxTLCheckFee);
        // Row i of the list is taken to be record i of the dataset, so the fill must keep the
        // query's order and add one node per record.
        int i = 0;
        for (UI.CDSFee->First(); !UI.CDSFee->Eof(); UI.CDSFee->Next(), ++i)
            for (const char* field : {"KnockOffFee1", "KnockOffFee"})
                UI.dxTLCheckFee->Items(i)->SetValues(ColumnIndex(UI.dxTLCheckFee, field),
                                                     UI.CDSFee->FieldByName(field).AsFloat());
    }
    // The categories sum the column of the current level only, while the item list shows both
    // levels side by side.
    OpenQueryInto(UI.CDSType, FeeCategoriesSql(key, level.KnockOff));
    static const TColumnField typeFields[] = {
        {"FeeTypeName", "FeeTypeName"}, {"Fee", "Fee"}, {"CanFreeFee", "CanFreeFee"}, {"KnockOff", "KnockOff"}};
    FillListFromDataSet(UI.dxTLCheckType, UI.CDSType, typeFields);
    // The focus set here brings the first item's amount and reason into the edit fields.
    if (UI.dxTLCheckFee->Count() > 0) UI.dxTLCheckFee->SetFocusedNode(UI.dxTLCheckFee->Items(0));
}

// The focused item's amount at the level and its reason go into the fields to be changed.
void TCheckTab::dxTLCheckFeeChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode* node)
{
    // While the list has no focused item the fields keep their contents; btnKnockOffClick needs a
    // focused item, so they cannot be applied to nothing.
    if (!node) return;
    UI.dxCEKnockOff->SetValue(node->Values(ColumnIndex(UI.dxTLCheckFee, kLevels[FLevel - 1].KnockOff)).AsFloat());
    UI.edtReason->SetText(node->Strings(ColumnIndex(UI.dxTLCheckFee, "Reason")));
}

// ---- changes

bool TCheckTab::FocusedBill(TShownBill& bill) const
{
    // The caller gets a copy, so a reload of the display cannot alter what its transaction
    // compares against.
    if (FShown.Key.BillCode.empty() || FLevel == 0) return false;
    bill = FShown;
    return true;
}

// Inside the change's transaction: the bill must still be at the status, with the registrations
// and the reimbursable sum that the reviewer was shown.
bool TCheckTab::BillOvertaken(const TShownBill& shown, std::string& why, bool struckOff)
{
    // The checks run from cheap to detailed: status, then number of stays and reimbursable sum,
    // then, if `struckOff` is set, the amount per stay. The first difference fills `why` and ends
    // the check.
    const std::optional<std::string> status = ReadBillStatus(shown.Key);
    if (!status || *status != shown.Status) {
        why = StatusRefusal(StatusNameNow(shown.Key, status));
        return true;
    }
    const auto sums = OpenRows(" select count(*) as Cnt, isnull(sum(CanFreeFee),0) as CanFreeFee from o_CbZyBxDj " +
                               BillWhere(shown.Key));
    // With 3 stays and 1500.00 shown, 3 stays and 1500.01 now are refused, since 0.01 exceeds the
    // half cent. The count also catches a stay with no reimbursable amount that came or went.
    if (sums->FieldByName("Cnt").AsInteger() != shown.Registrations ||
        std::fabs(sums->FieldByName("CanFreeFee").AsFloat() - shown.CanFreeFee) > 0.005) {
        why = kBillChanged;
        return true;
    }
    // Only a pass asks for the rest, because it turns the struck-off sums into approved amounts.
    if (!struckOff) return false;
    const std::map<std::string, double> now = StruckOffByStay(
        OpenRows(" select a.OrgCode,a.CoopMedCode,a.IDNo,a.DiagNo," + StruckOffOfStay(kLevels[FLevel - 1].KnockOff) +
                 " from o_CbZyBxDj a " + BillWhere(shown.Key))
            .get());
    // Both maps are sorted by stay key, so equal sets line up pair by pair. Passing both ends
    // makes maps of different length unequal instead of reading past the shorter one.
    const bool same =
        std::equal(now.begin(), now.end(), shown.StruckOff.begin(), shown.StruckOff.end(),
                   [](const auto& a, const auto& b) { return a.first == b.first && SameMoney(a.second, b.second); });
    if (!same) why = kBillChanged;
    return !same;
}

std::map<std::string, double> TCheckTab::StruckOffByStay(TClientDataSet* rows) const
{
    std::map<std::string, double> struck;
    // The rows must hold the four key columns and the level's struck-off sum under its own name.
    // BillStaysSql and the shorter query in BillOvertaken both do, which makes their maps
    // comparable.
    for (rows->First(); !rows->Eof(); rows->Next())
        struck[StayText(rows)] = rows->FieldByName(kLevels[FLevel - 1].KnockOff).AsFloat();
    return struck;
}

bool TCheckTab::ItemOvertaken(const std::string& itemWhere, TdxTreeListNode* item, std::string& why)
{
    const char* column = kLevels[FLevel - 1].KnockOff;
    // `itemWhere` must bring its own "where" and use the alias a, as it follows directly after the
    // join.
    const auto now =
        OpenRows(std::string(" select isnull(a.") + column +
                 ",0) as KnockOff, r.Reason  from o_CbZyBxDjZb a"
                 " left join o_CbZyBxDjZbReason r on r.OrgCode=a.OrgCode and r.CoopMedCode=a.CoopMedCode and"
                 " r.IDNo=a.IDNo and r.DiagNo=a.DiagNo and r.FeeNo=a.FeeNo and r.CheckLevel=" +
                 IntToStr(FLevel) + itemWhere);
    // The missing row is tested first, so the fields are read only when the item still exists.
    // Amount and reason are compared with what the list shows, not with what the user has typed.
    const bool changed = now->RecordCount() == 0 ||
                         !SameMoney(now->FieldByName("KnockOff").AsFloat(),
                                    item->Values(ColumnIndex(UI.dxTLCheckFee, column)).AsFloat()) ||
                         now->FieldByName("Reason").AsString() != item->Strings(ColumnIndex(UI.dxTLCheckFee, "Reason"));
    if (changed) why = kItemChanged;
    return changed;
}

void TCheckTab::RefuseOvertaken(const std::string& why)
{
    FuncStorage->Alert(why);
    Refresh();
}

void TCheckTab::btnKnockOffClick(TObject*)
{
    TShownBill bill;
    TdxTreeListNode* row = UI.dxTLCheckBill->FocusedNode();
    TdxTreeListNode* item = UI.dxTLCheckFee->FocusedNode();
    if (!FocusedBill(bill) || !row || !item) return;
    const double amount = UI.dxCEKnockOff->Value();
    const std::string reason = Trim(UI.edtReason->Text());
    const double canFree = MoneyOfText(item->Strings(ColumnIndex(UI.dxTLCheckFee, "CanFreeFee")));
    // An item with 80.00 reimbursable accepts 80.00 and refuses 80.01, which is above 80.005. Zero
    // is allowed: it takes an earlier amount back.
    if (amount < 0 || amount > canFree + 0.005) {
        FuncStorage->Alert("剔除金额不能小于0，也不能大于该项目的可报销金额！");
        UI.dxCEKnockOff->SetFocus();
        return;
    }
    // 12.34 gives 1234 hundredths and passes; 12.345 gives 1234.5, half a unit from a whole
    // number, and is refused.
    if (!WholeCents(amount)) {
        FuncStorage->Alert("剔除金额只能精确到分！");
        UI.dxCEKnockOff->SetFocus();
        return;
    }
    // A zero amount needs no reason, and the transaction below then sends an empty one in its
    // place.
    if (amount > 0 && reason.empty()) {
        FuncStorage->Alert("请填写剔除原因！");
        UI.edtReason->SetFocus();
        return;
    }
    if (CharacterCount(reason) > kReasonCharacters) {
        FuncStorage->Alert("原因不能超过100个字！");
        UI.edtReason->SetFocus();
        return;
    }
    const TRegistrationKey key = RegistrationKeyOf(UI.dxTLCheckBill, row);
    const std::string feeNo = SqlWholeNumber(item->Strings(ColumnIndex(UI.dxTLCheckFee, "FeeNo")), "序");
    const TLevelColumns& level = kLevels[FLevel - 1];
    std::string why;
    // Tells the two kinds of refusal apart afterwards: a changed item reloads the same bill at the
    // same place, other refusals reload the whole queue.
    bool itemChanged = false;
    const TTranResult result = RunTransaction("剔除失败！", BillScopes({bill.Key}), [&] {
        if (BillOvertaken(bill, why)) return false;
        // Two forms of the same condition are needed: the update and the plain select use bare
        // column names, the joined query in ItemOvertaken the alias a.
        const std::string itemWhere = " where " + KeyCondition(key) + " and FeeNo=" + feeNo;
        if (ItemOvertaken(" where " + KeyCondition(key, {.Alias = "a."}) + " and a.FeeNo=" + feeNo, item, why)) {
            itemChanged = true;
            return false;
        }
        // The limit is checked again against the stored item, because BillOvertaken compares only
        // the sum held in the registrations and the list may show an older value for this item.
        if (amount >
            OpenRows(" select CanFreeFee from o_CbZyBxDjZb " + itemWhere)->FieldByName("CanFreeFee").AsFloat() +
                0.005) {
            why = "剔除金额不能大于该项目的可报销金额！";
            return false;
        }
        // The reason first: the engine writes it, and the event of the new amount, from there.
        OpenRows(" select mhosp_reason(" + IntToStr(FLevel) + "," + QuotedStr(amount > 0 ? reason : "") +
                 ") as Level ");
        // The amount is written with exactly two decimals, 12.5 as 12.50, and only into the
        // current level's column.
        DataCtl->execSql(std::string(" update o_CbZyBxDjZb set ") + level.KnockOff + "=" + FormatFloat("0.00", amount) +
                         itemWhere);
        return true;
    });
    // The positions are taken now because reloading clears the lists, after which the two node
    // pointers must not be used.
    const int rowIndex = row->Index();
    const int itemIndex = item->Index();
    if (result == TTranResult::Refused && itemChanged) {
        FuncStorage->Alert(why);
        return ShowBillAgain(rowIndex, itemIndex);
    }
    if (result == TTranResult::Refused) return RefuseOvertaken(why);
    if (result != TTranResult::Committed) return;
    FuncStorage->ShowHint("剔除成功！");
    ShowBillAgain(rowIndex, itemIndex);
}

void TCheckTab::ShowBillAgain(int rowIndex, int itemIndex)
{
    // The stay is focused before the item, since focusing a stay reloads the fee list and moves
    // its focus to the first item. A position beyond the end, after rows have gone, leaves the
    // first row focused.
    ShowBill(UI.dxTLCheckOrg->FocusedNode());
    if (rowIndex < UI.dxTLCheckBill->Count()) UI.dxTLCheckBill->SetFocusedNode(UI.dxTLCheckBill->Items(rowIndex));
    if (itemIndex < UI.dxTLCheckFee->Count()) UI.dxTLCheckFee->SetFocusedNode(UI.dxTLCheckFee->Items(itemIndex));
}

// Each registration's review amount is its reimbursable fees less what the level struck off its
// items; the bill's is the sum of its registrations'. The first review's amounts and reasons are
// where the second review starts from.
void TCheckTab::WriteReviewedAmounts(const TBillKey& bill)
{
    const TLevelColumns& level = kLevels[FLevel - 1];
    if (FLevel == 1) CarryToSecondReview(bill);
    // A stay with 500.00 reimbursable and items struck off at 30.00 and 20.00 gets 450.00. The
    // database does the sum from the stored items, and missing amounts count as 0 on both sides.
    DataCtl->execSql(
        std::string(" update o_CbZyBxDj set ") + level.CheckerCode + "=" + QuotedStr(FuncStorage->UserID()) + "," +
        level.CheckerName + "=" + QuotedStr(FuncStorage->UserName()) + "," + level.CheckDate + "=" +
        QuotedStr(DateToStr(Date())) + "," + level.CheckFee + "=isnull(CanFreeFee,0)-(select isnull(sum(b." +
        level.KnockOff +
        "),0) from o_CbZyBxDjZb b where b.OrgCode=o_CbZyBxDj.OrgCode and"
        " b.CoopMedCode=o_CbZyBxDj.CoopMedCode and b.IDNo=o_CbZyBxDj.IDNo and b.DiagNo=o_CbZyBxDj.DiagNo)" +
        BillWhere(bill));
    // This has to follow the registrations' update, whose column it sums: stays of 450.00 and
    // 300.00 give the bill 750.00. The status changes in the same statement, which takes the bill
    // out of this level's queue.
    DataCtl->execSql(std::string(" update o_CbZyZdb set ") + level.BillFee + "=(select isnull(sum(" + level.CheckFee +
                     "),0) from o_CbZyBxDj " + BillWhere(bill) + "),CheckStatus='" + level.PassedStatus + "'" +
                     BillWhere(bill));
}

// The engine carries each item's first-review reason to the second review with its amount.
void TCheckTab::CarryToSecondReview(const TBillKey& bill)
{
    // All items of the bill are overwritten, so a second-review amount left from an earlier round
    // is replaced, and an item with nothing struck off gets 0 instead of null.
    DataCtl->execSql(" update o_CbZyBxDjZb set KnockOffFee=isnull(KnockOffFee1,0)" + ItemsOfBill(bill, "o_CbZyBxDjZb"));
}

void TCheckTab::btnPassClick(TObject*)
{
    TShownBill bill;
    // The copy is taken before the question is asked, so the pass is checked against what the
    // reviewer saw when answering.
    if (!FocusedBill(bill)) return;
    if (!Confirmed("您确认此笔单据审核通过吗？")) return;
    std::string why;
    const TTranResult result = RunTransaction("审核失败！", BillScopes({bill.Key}), [&] {
        // The strict form of the check is used: an amount struck off by someone else since the
        // bill was loaded stops the pass.
        if (BillOvertaken(bill, why, true)) return false;
        WriteReviewedAmounts(bill.Key);
        return true;
    });
    if (result == TTranResult::Refused) return RefuseOvertaken(why);
    if (result != TTranResult::Committed) return;
    FuncStorage->ShowHint("审核成功！");
    Refresh();
    // A bill that passed the second review now waits for the archive, so the other tab's tree has
    // to be read again.
    FWindow.Reload(TReviewTabId::Archive);
}

// The bill goes back to the clinic with its registrations and the amounts struck off so far;
// the reason goes with the event the engine writes for the change.
void TCheckTab::btnReturnClick(TObject*)
{
    TShownBill bill;
    if (!FocusedBill(bill)) return;
    std::string reason;
    if (!AskReturnReason(reason)) return;
    // The dialog is already closed here, so a reason that is too long ends the action and the user
    // has to start the return again.
    if (CharacterCount(reason) > kReasonCharacters) {
        FuncStorage->Alert("原因不能超过100个字！");
        return;
    }
    std::string why;
    const TTranResult result = RunTransaction("退单失败！", BillScopes({bill.Key}), [&] {
        if (BillOvertaken(bill, why)) return false;
        // The reason is handed over before the status changes, because the event that carries it
        // arises from that update. Level 0 sets it apart from the reasons for items, which are
        // sent with 1 or 2.
        OpenRows(" select mhosp_reason(0," + QuotedStr(reason) + ") as Level ");
        DataCtl->execSql(std::string(" update o_CbZyZdb set CheckStatus='") + codes::kStatusReturned + "'" +
                         BillWhere(bill.Key));
        return true;
    });
    if (result == TTranResult::Refused) return RefuseOvertaken(why);
    if (result != TTranResult::Committed) return;
    FuncStorage->ShowHint("退单成功！");
    Refresh();
}

void TCheckTab::btnEventsClick(TObject*)
{
    TShownBill bill;
    // The log is only read, so neither a transaction nor a check for other users' changes is
    // needed.
    if (FocusedBill(bill)) ShowBillEvents(bill.Key);
}
