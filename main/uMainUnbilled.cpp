// Tab 1, unbilled registrations. Placeholder bodies so the library links: bodies filled by the tab work.
#include "main/uMain.h"

void TfrmMain::RefreshDjOrgTree() {}
void TfrmMain::dxTLDjOrgInfoChangeNode(TObject*, TdxTreeListNode*, TdxTreeListNode*) {}
void TfrmMain::dxTLBxDjDetailCustomDrawCell(TObject*, TdxCellDrawArgs&) {}
void TfrmMain::dxTLBxDjDetailIDCustomDrawCell(TObject*, TdxCellDrawArgs&) {}
void TfrmMain::dxTLBxDjDetailDblClick(TObject*) {}
