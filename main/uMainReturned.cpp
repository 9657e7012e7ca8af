// Tab 4, returned bills. Placeholder body so the library links: bodies filled by the tab work.
#include "main/uMain.h"

void TfrmMain::RefreshBackOrgTree() {}
