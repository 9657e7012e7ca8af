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

namespace {

constexpr const char* kDescriptor = "MHospTessel,Logic(业务管理),HTessel(参合住院报销制单),2(4),";

TModuleBoundary<TfrmMain> boundary(frmMain);

}  // namespace

MHOSP_EXPORT int32_t MHOSP_STDCALL CreateModule(void** windowRef, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return boundary.Create(windowRef);
}

MHOSP_EXPORT int32_t MHOSP_STDCALL FreeModule(void** windowRef) { return boundary.Free(windowRef); }

MHOSP_EXPORT int32_t MHOSP_STDCALL RefreshModule(int32_t, int32_t) { return kModuleOk; }

MHOSP_EXPORT int32_t MHOSP_STDCALL GetModuleInfo(int32_t, char** buffer)
{
    return TModuleBoundary<TfrmMain>::Info(buffer, kDescriptor);
}
