// Module-wide references: one set per loaded library, all empty at load.
#pragma once

#include <memory>

#include "common/uServices.h"

class TfrmMain;
class TfrmDjDetail;
class TfrmAddBill;
class TfrmDjOld;
class TfrmPrint;

// The main window that the last CreateModule made.
extern TfrmMain* frmMain;

// The host's service objects (common/uServices.h), defined here for this library.

// Dialogs, created on demand, shown modally and freed again.
extern TfrmDjDetail* frmDjDetail;
extern TfrmAddBill* frmAddBill;
extern TfrmDjOld* frmDjOld;
extern TfrmPrint* frmPrint;
