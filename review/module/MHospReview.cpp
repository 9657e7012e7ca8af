// The review library's boundary: module-wide references, the four exports and the unload order,
// as the billing module's.
#include "module/MHospReview.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "main/uReview.h"
#include "platform/OsServices.h"

// 32-bit Windows: standard calling convention, ordinals from MHospReview.def.
#if defined(_WIN32) && !defined(_WIN64)
#define MHOSP_STDCALL __stdcall
#else
#define MHOSP_STDCALL
#endif

TfrmReview* frmReview = nullptr;
std::shared_ptr<IDataCtl> DataCtl;
std::shared_ptr<IFuncStorage> FuncStorage;
std::shared_ptr<ICodeSearch> CodeSearch;
TfrmReturnReason* frmReturnReason = nullptr;
TfrmBillEvents* frmBillEvents = nullptr;

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kUnexpected = static_cast<int32_t>(0x8000FFFF);
constexpr const char* kDescriptor = "MHospReview,Check(审核管理),HReview(参合住院报销审核),2(4),";

// Windows that CreateModule made and FreeModule has not freed yet. FreeModule frees only
// these, so a second FreeModule of a window already gone does nothing.
std::vector<TfrmReview*> liveWindows;

// Unloading the library: windows the host left behind go first (their code goes with the
// library), then the service objects in the order CodeSearch, FuncStorage, DataCtl.
struct TUnload {
    ~TUnload()
    {
        while (!liveWindows.empty()) {
            delete liveWindows.back();
            liveWindows.pop_back();
        }
        frmReview = nullptr;
        CodeSearch.reset();
        FuncStorage.reset();
        DataCtl.reset();
    }
} unload;

template <class Body>
int32_t Guarded(Body body)
{
    try {
        body();
        return kOk;
    } catch (...) {
        return kUnexpected;
    }
}

}  // namespace

extern "C" {

// *windowRef receives the new window as a TForm*.
__attribute__((visibility("default"))) int32_t MHOSP_STDCALL CreateModule(void** windowRef, int32_t, int32_t,
                                                                          int32_t, int32_t, int32_t, int32_t)
{
    return Guarded([&] {
        auto* window = new TfrmReview(Application);
        liveWindows.push_back(window);
        frmReview = window;
        *windowRef = static_cast<TForm*>(window);
    });
}

__attribute__((visibility("default"))) int32_t MHOSP_STDCALL FreeModule(void** windowRef)
{
    return Guarded([&] {
        // Compared as the host holds it: nothing is read through a pointer that is not ours.
        auto* held = static_cast<TForm*>(*windowRef);
        auto live = std::find_if(liveWindows.begin(), liveWindows.end(),
                                 [held](TfrmReview* w) { return static_cast<TForm*>(w) == held; });
        if (live == liveWindows.end()) return;
        TfrmReview* window = *live;
        liveWindows.erase(live);
        delete window;
        if (frmReview == window) frmReview = nullptr;
        *windowRef = nullptr;
    });
}

__attribute__((visibility("default"))) int32_t MHOSP_STDCALL RefreshModule(int32_t, int32_t) { return kOk; }

// The caller's buffer must hold the descriptor and its terminating zero.
__attribute__((visibility("default"))) int32_t MHOSP_STDCALL GetModuleInfo(int32_t, char** buffer)
{
    return Guarded([&] {
        const std::string descriptor = Utf8ToGbk(kDescriptor);
        std::memcpy(*buffer, descriptor.c_str(), descriptor.size() + 1);
    });
}

}  // extern "C"
