/*
 * Gives the tabs' trees and lists their shared look through paint handlers that read the login's
 * colours at each drawing; the handlers capture the tab, which must outlive them.
 */
#include "main/uMainTab.h"

#include "platform/SysUtils.h"

void TMainTab::DressTree(TdxTreeList* tree)
{
    tree->SetColor(Login().Colors.Grid);
    tree->OnCustomDrawCell = [this](TObject*, TdxCellDrawArgs& c) { PaintFocusedRow(c, Login().Colors); };
}

void TMainTab::DressList(TdxTreeList* list, TdxTreeListColumn* rowNumberColumn)
{
    list->SetColor(Login().Colors.Grid);
    list->OnCustomDrawCell = [this](TObject*, TdxCellDrawArgs& c) { DrawStripedRow(c); };
    rowNumberColumn->OnCustomDrawCell = [](TObject*, TdxCellDrawArgs& c) { DrawRowNumber(c); };
    SetCurrencyColumnFormat(list);
}

// Index counts from 0, so the first row shows 1.
void TMainTab::DrawRowNumber(TdxCellDrawArgs& cell) { cell.Text = IntToStr(cell.Node->Index() + 1); }
