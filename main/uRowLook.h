// The row looks that the main window's lists and the dialogs share.
#pragma once

#include <string>

#include "main/uMain.h"

// A login colour ("Color-1" ...) as the host hands it: a 0x00BBGGRR value or a system colour.
TColor LoginColor(const std::string& key);
// "Color-1", "Color-2" and "Color-5", read once so that painting asks the host nothing.
TLoginColors ReadLoginColors();

// The focused row: background "Color-1", text in the window-background colour.
void PaintFocusedRow(TdxCellDrawArgs& cell, const TLoginColors& colors);
// Even rows window-coloured, odd rows "Color-2", the text colour left to the grid; then the focus.
void PaintStripedRow(TdxCellDrawArgs& cell, const TLoginColors& colors);
