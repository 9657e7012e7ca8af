// The display helpers that the main window and the dialogs share: the login's colours, the
// rows painted with them, and the login's money format.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "platform/Graphics.h"
#include "platform/dxTL.h"

// Colours of the login, read once so that painting asks the host nothing.
struct TLoginColors {
    TColor Focused = clHighlight;  // "Color-1"
    TColor OddRow = clWindow;      // "Color-2"
    TColor Grid = clWindow;        // "Color-5"
};

// A login colour ("Color-1" ...) as the host hands it: a 0x00BBGGRR value or a system colour.
TColor LoginColor(const std::string& key);
// "Color-1", "Color-2" and "Color-5", read once so that painting asks the host nothing.
TLoginColors ReadLoginColors();

// The focused row: background "Color-1", text in the window-background colour.
void PaintFocusedRow(TdxCellDrawArgs& cell, const TLoginColors& colors);
// Even rows window-coloured, odd rows "Color-2", the text colour left to the grid; then the focus.
void PaintStripedRow(TdxCellDrawArgs& cell, const TLoginColors& colors);

// A background that a row takes when its values say so.
struct TRowMark {
    std::function<bool(const TdxTreeListNode& node)> Holds;
    TColor Color = clNone;
};
// Striped, then each mark that holds, a later one over an earlier, then the focus over all.
void PaintMarkedRow(TdxCellDrawArgs& cell, const TLoginColors& colors, std::span<const TRowMark> marks);

// Gives every money column of exactly the money column class (not a derived one) the
// host's "DigitalFormat".
void SetCurrencyColumnFormat(TdxTreeList* list);
// Gives every money edit owned by `owner` the host's "DigitalFormat".
void SetCurrencyEditFormat(TComponent* owner);
