/*
 * Turns login colours into cell colours: ReadLoginColors fetches them through FuncStorage and the
 * painters work from that copy, with stripes set first so that the focused row's colours replace
 * them.
 */
#include "main/uRowLook.h"

#include "module/MHospTessel.h"

TColor LoginColor(const std::string& key) { return static_cast<TColor>(FuncStorage->CustomParam(key).AsInteger()); }

TLoginColors ReadLoginColors() { return {LoginColor("Color-1"), LoginColor("Color-2"), LoginColor("Color-5")}; }

void PaintFocusedRow(TdxCellDrawArgs& cell, const TLoginColors& colors)
{
    if (!cell.Selected) return;
    cell.Color = colors.Focused;
    cell.FontColor = clWindow;
}

void PaintStripedRow(TdxCellDrawArgs& cell, const TLoginColors& colors)
{
    cell.Color = cell.Node->Index() % 2 == 0 ? clWindow : colors.OddRow;
    cell.FontColor = clNone;
    PaintFocusedRow(cell, colors);
}
