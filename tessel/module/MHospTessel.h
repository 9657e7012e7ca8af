// Module-wide references: one set per loaded library, all empty at load.
#pragma once

#include <memory>

#include "platform/ComObj.h"

class TfrmMain;
class TfrmDjDetail;
class TfrmAddBill;
class TfrmDjOld;
class TfrmPrint;

// The main window that the last CreateModule made.
extern TfrmMain* frmMain;

// The host's service objects, filled anew each time the main window is shown and released
// on unload in the order CodeSearch, FuncStorage, DataCtl.
extern std::shared_ptr<IDataCtl> DataCtl;
extern std::shared_ptr<IFuncStorage> FuncStorage;
extern std::shared_ptr<ICodeSearch> CodeSearch;

// Dialogs, created on demand, shown modally and freed again.
extern TfrmDjDetail* frmDjDetail;
extern TfrmAddBill* frmAddBill;
extern TfrmDjOld* frmDjOld;
extern TfrmPrint* frmPrint;
