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

// The descriptor, handed to the host in its code page (GBK).
MHOSP_MODULE_EXPORTS(TfrmReview, frmReview, "MHospReview,Check(审核管理),HReview(参合住院报销审核),2(4),")
