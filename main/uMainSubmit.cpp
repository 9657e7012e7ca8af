// Tab 3, submit. Placeholder body so the library links: bodies filled by the tab work.
#include "main/uMain.h"

void TfrmMain::RefreshUpOrgTree() {}
