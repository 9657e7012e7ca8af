// Tab 2, bill making. Placeholder bodies so the library links: bodies filled by the tab work.
// (btnExitClick lives in uMain.cpp with the other exit buttons.)
#include "main/uMain.h"

void TfrmMain::RefreshBillMaking() {}
void TfrmMain::RecalcCheckedTotals() {}
void TfrmMain::SetAllChecked(TdxTreeList*, int, bool) {}
std::string TfrmMain::GetNextBillNo(const std::string&) { return {}; }
void TfrmMain::dxTLUpCheckToggleClick(TObject*, const std::string&, TdxCheckBoxState) {}
void TfrmMain::dxTLUpDblClick(TObject*) {}
void TfrmMain::mCheckClick(TObject*) {}
void TfrmMain::mUnCheckClick(TObject*) {}
void TfrmMain::edtOrgCodeKeyDown(TObject*, uint16_t&, int) {}
void TfrmMain::btnSaveClick(TObject*) {}
void TfrmMain::btnBackClick(TObject*) {}
