// The inpatient desk's boundary, as the other modules': module-wide references, the four
// exports and the unload order.
#include "module/MHospInpatient.h"

#include "common/uModuleBoundary.h"
#include "main/uInpatient.h"

TfrmInpatient* frmInpatient = nullptr;
std::shared_ptr<IDataCtl> DataCtl;
std::shared_ptr<IFuncStorage> FuncStorage;
std::shared_ptr<ICodeSearch> CodeSearch;

// The descriptor, handed to the host in its code page (GBK).
MHOSP_MODULE_EXPORTS(TfrmInpatient, frmInpatient,
                     "MHospInpatient,Inpatient(住院管理),HInpatient(参合住院登记结算),2(4),")
