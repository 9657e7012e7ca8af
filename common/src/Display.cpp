/*
 * Applies the login's colours and number format to lists and edits. The row painters build on each
 * other: PaintStripedRow is PaintMarkedRow without marks, and that one ends with PaintFocusedRow.
 * The parameters are read from FuncStorage, which must be connected first.
 */
#include "common/Display.h"

#include <typeinfo>

#include "common/uServices.h"
#include "platform/dxEditors.h"

namespace {

std::string DigitalFormat() { return FuncStorage->CustomParam("DigitalFormat").AsString(); }

}  // namespace

TColor LoginColor(const std::string& key) { return static_cast<TColor>(FuncStorage->CustomParam(key).AsInteger()); }

TLoginColors ReadLoginColors() { return {LoginColor("Color-1"), LoginColor("Color-2"), LoginColor("Color-5")}; }

void PaintFocusedRow(TdxCellDrawArgs& cell, const TLoginColors& colors)
{
    // Leaves other rows as they are, so it can follow any other painting.
    if (!cell.Selected) return;
    cell.Color = colors.Focused;
    cell.FontColor = clWindow;
}

void PaintStripedRow(TdxCellDrawArgs& cell, const TLoginColors& colors) { PaintMarkedRow(cell, colors, {}); }

void PaintMarkedRow(TdxCellDrawArgs& cell, const TLoginColors& colors, std::span<const TRowMark> marks)
{
    cell.Color = cell.Node->Index() % 2 == 0 ? clWindow : colors.OddRow;
    // The marks are tried in order and the last one that holds sets the colour.
    for (const TRowMark& mark : marks)
        if (mark.Holds(*cell.Node)) cell.Color = mark.Color;
    cell.FontColor = clNone;
    // Has to come last, so that the focus colours cover stripe and marks.
    PaintFocusedRow(cell, colors);
}

void SetCurrencyColumnFormat(TdxTreeList* list)
{
    for (int i = 0; i < list->ColumnCount(); ++i) {
        TdxTreeListColumn* column = list->Columns(i);
        // An exact type match: columns of a class derived from the currency column are passed
        // over, while the edits below are matched with their derived classes.
        if (typeid(*column) == typeid(TdxTreeListCurrencyColumn))
            static_cast<TdxTreeListCurrencyColumn*>(column)->SetDisplayFormat(DigitalFormat());
    }
}

void SetCurrencyEditFormat(TComponent* owner)
{
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TdxCurrencyEdit*>(owner->Components(i))) edit->SetDisplayFormat(DigitalFormat());
}
