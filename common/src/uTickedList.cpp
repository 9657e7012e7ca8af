/*
 * Keeps the tick column of a tree list in step with the count and money totals shown for it, and
 * turns the ticked rows into keys and a selection condition for SQL. Toggle writes one tick and
 * then has Recount add up the list; TickedRows builds on Ticked. The free functions below work
 * from that condition: they narrow it to registrations still open for billing, count these, and
 * word the result once some have been taken.
 */
#include "common/uTickedList.h"

#include "common/Codes.h"
#include "common/Query.h"
#include "common/uGridFill.h"
#include "common/uServices.h"
#include "platform/SysUtils.h"

namespace {

// A registration without an amount has an empty money text; it adds nothing.
double MoneyOf(const TdxTreeListNode* node, int column)
{
    // Trimmed first, so a cell holding only blanks also counts as 0 and does not reach StrToFloat.
    const std::string text = Trim(node->Strings(column));
    return text.empty() ? 0.0 : StrToFloat(text);
}

}  // namespace

void TTickedList::Toggle(const std::string& text) const
{
    TdxTreeListNode* node = List->FocusedNode();
    if (!node) return;
    // Any text other than kTicked is stored as kUnticked, so this method writes only these two
    // values.
    node->SetValues(Tick->Index(), text == codes::kTicked ? codes::kTicked : codes::kUnticked);
    Recount();
}

// Adds up the ticked rows afresh instead of adjusting by the changed row, so the result does not
// depend on what was shown before.
void TTickedList::Recount() const
{
    if (List->Count() == 0) return;
    const int tick = Tick->Index();
    const int totalFee = ColumnIndex(List, "TotalFee");
    const int canFee = ColumnIndex(List, "CanFee");
    const int freeFee = ColumnIndex(List, "FreeFee");
    int count = 0;
    double total = 0, canFree = 0, free = 0;
    for (int i = 0; i < List->Count(); ++i) {
        const TdxTreeListNode* node = List->Items(i);
        if (node->Strings(tick) != codes::kTicked) continue;
        ++count;
        total += MoneyOf(node, totalFee);
        canFree += MoneyOf(node, canFee);
        free += MoneyOf(node, freeFee);
    }
    Count->SetText(IntToStr(count));
    Total->SetValue(total);
    CanFee->SetValue(canFree);
    FreeFee->SetValue(free);
}

std::vector<TRegistrationKey> TTickedList::Ticked() const
{
    std::vector<TRegistrationKey> keys;
    const int tick = Tick->Index();
    for (int i = 0; i < List->Count(); ++i) {
        const TdxTreeListNode* node = List->Items(i);
        if (node->Strings(tick) == codes::kTicked) keys.push_back(RegistrationKeyOf(List, node));
    }
    return keys;
}

// An empty list returns nullopt silently; a list without ticks shows noneTicked first. Rows that
// are returned hold at least one key.
std::optional<TTickedRows> TTickedList::TickedRows(const std::string& noneTicked) const
{
    if (List->Count() == 0) return std::nullopt;
    TTickedRows rows{Ticked(), {}};
    if (rows.Keys.empty()) {
        FuncStorage->Alert(noneTicked);
        return std::nullopt;
    }
    for (const TRegistrationKey& key : rows.Keys) rows.Condition.Add(key);
    return rows;
}

// The parentheses keep both tests on the whole condition: "and" binds tighter than "or" in SQL, so
// alternatives in the text would otherwise escape them.
std::string StillDischargedAndUnbilled(const TSelectionCondition& condition)
{
    return "(" + condition.Text() + ") and BillNo is null and OutDate is not null";
}

// A count(*) without grouping gives one row even when nothing matches, so the field is read
// without a row check.
size_t CountStillDischargedAndUnbilled(const TSelectionCondition& condition)
{
    const auto rows =
        OpenRows(" select count(*) as Cnt from o_CbZyBxDj where " + StillDischargedAndUnbilled(condition));
    return static_cast<size_t>(rows->FieldByName("Cnt").AsInteger());
}

std::string TickedOutcome(const std::string& success, const std::string& done, size_t taken, size_t ticked)
{
    std::string text = success + "\r\n" + done + std::to_string(taken) + " 条记录。";
    // With 5 ticked and 3 taken the second sentence reports 2. The test also keeps the unsigned
    // subtraction from wrapping.
    if (taken < ticked)
        text += "\r\n另有 " + std::to_string(ticked - taken) + " 条打勾记录已被其他用户制单或退单，未作处理。";
    return text;
}

// The first name of a pair is the list column, as Recount looks up "CanFee"; the second name can
// differ, as "CanFreeFee" does.
std::vector<TColumnField> TickedListFields()
{
    return {
        {"CoopMedCode", "CoopMedCode"},
        {"IDNo", "IDNo"},
        {"PatientName", "PatientName"},
        {"HouseHolder", "HouseHolder"},
        {"Sex", "Sex"},
        {"Age", "Age"},
        {"OrgCode", "OrgCode"},
        {"InDate", "InDate"},
        {"IllCode", "IllCode"},
        {"IllName", "IllName"},
        {"TotalFee", "TotalFee"},
        {"CanFee", "CanFreeFee"},
        {"FreeFee", "FreeFee"},
        {"DoctName", "DoctorName"},
        {"InputerCode", "InputerCode"},
        {"InputerName", "InputerName"},
        {"HospCode", "HospitalCode"},
        {"HospName", "HospitalName"},
        {"Interface", "InterfaceIn"},
        {"AreaCode", "AreaCode"},
        {"OutDate", "OutDate"},
        {"DayCount", "DayCount"},
        {"PatientNo", "PatientNo"},
        {"DiagNo", "DiagNo"},
    };
}
