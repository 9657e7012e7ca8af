// The library's boundary: module-wide references, the four exports and the unload order.
#include "module/MHospTessel.h"

#include "common/uModuleBoundary.h"
#include "main/uMain.h"

TfrmMain* frmMain = nullptr;
std::shared_ptr<IDataCtl> DataCtl;
std::shared_ptr<IFuncStorage> FuncStorage;
std::shared_ptr<ICodeSearch> CodeSearch;
TfrmDjDetail* frmDjDetail = nullptr;
TfrmAddBill* frmAddBill = nullptr;
TfrmDjOld* frmDjOld = nullptr;
TfrmPrint* frmPrint = nullptr;

// The descriptor, handed to the host in its code page (GBK).
MHOSP_MODULE_EXPORTS(TfrmMain, frmMain, "MHospTessel,Logic(业务管理),HTessel(参合住院报销制单),2(4),")
