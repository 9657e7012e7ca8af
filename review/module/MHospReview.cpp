// The review library's boundary, as the billing module's: module-wide references, the four
// exports and the unload order.
#include "module/MHospReview.h"

#include "common/uModuleBoundary.h"
#include "main/uReview.h"

TfrmReview* frmReview = nullptr;
std::shared_ptr<IDataCtl> DataCtl;
std::shared_ptr<IFuncStorage> FuncStorage;
std::shared_ptr<ICodeSearch> CodeSearch;
TfrmReturnReason* frmReturnReason = nullptr;
TfrmBillEvents* frmBillEvents = nullptr;

namespace {

constexpr const char* kDescriptor = "MHospReview,Check(审核管理),HReview(参合住院报销审核),2(4),";

TModuleBoundary<TfrmReview> boundary(frmReview);

}  // namespace

MHOSP_EXPORT int32_t MHOSP_STDCALL CreateModule(void** windowRef, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return boundary.Create(windowRef);
}

MHOSP_EXPORT int32_t MHOSP_STDCALL FreeModule(void** windowRef) { return boundary.Free(windowRef); }

MHOSP_EXPORT int32_t MHOSP_STDCALL RefreshModule(int32_t, int32_t) { return kModuleOk; }

MHOSP_EXPORT int32_t MHOSP_STDCALL GetModuleInfo(int32_t, char** buffer)
{
    return TModuleBoundary<TfrmReview>::Info(buffer, kDescriptor);
}
