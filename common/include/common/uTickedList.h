// A list with the tick column "选择" and its four totals fields: the bill-making tab and the
// add-registrations dialog tick and recount the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/uGridFill.h"
#include "common/uRegistration.h"
#include "platform/DBClient.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

// The rows a command on the ticked registrations acts on, and the condition that selects them.
struct TTickedRows {
    std::vector<TRegistrationKey> Keys;
    TSelectionCondition Condition;
};

struct TTickedList {
    TdxTreeList* List;
    TdxTreeListCheckColumn* Tick;
    TEdit* Count;
    TdxCurrencyEdit* Total;
    TdxCurrencyEdit* CanFee;
    TdxCurrencyEdit* FreeFee;

    // Stores the toggled value ("1" ticked, "2" not) in the focused row, then recounts.
    void Toggle(const std::string& text) const;
    // Nothing on an empty list; otherwise the count of ticked rows and the sums of their
    // money columns (list name + "TotalFee", "CanFee", "FreeFee"), each cell read as text.
    void Recount() const;
    // The registration keys of the ticked rows, from the top.
    std::vector<TRegistrationKey> Ticked() const;
    // The opening of a command on the ticked rows: none on an empty list, and none after the
    // alert `noneTicked` when no row is ticked.
    std::optional<TTickedRows> TickedRows(const std::string& noneTicked) const;
};

// Stays that a bill may take: ticked, still discharged and on no bill. Another clerk may have
// billed a stay or undone its discharge since the list was loaded.
std::string StillDischargedAndUnbilled(const TSelectionCondition& condition);
// How many of them the database holds now.
size_t CountStillDischargedAndUnbilled(const TSelectionCondition& condition);

// `success`, then "\r\n" + `done` + "N 条记录。", and how many of the ticked stays were left out and why.
std::string TickedOutcome(const std::string& success, const std::string& done, size_t taken, size_t ticked);

// The columns of a ticked list and the fields they show, those both lists share.
std::vector<TColumnField> TickedListFields();
