// What every module library does at its boundary, whatever its main window: the four exports'
// bodies, the windows that CreateModule made and FreeModule has not freed, and the unload order.
// Each library defines its own exports and references (module/) with these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/uServices.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"

// 32-bit Windows: standard calling convention, ordinals from the library's .def file.
#if defined(_WIN32) && !defined(_WIN64)
#define MHOSP_STDCALL __stdcall
#else
#define MHOSP_STDCALL
#endif
#define MHOSP_EXPORT extern "C" __attribute__((visibility("default")))

inline constexpr int32_t kModuleOk = 0;
inline constexpr int32_t kModuleUnexpected = static_cast<int32_t>(0x8000FFFF);

template <class TWindow> class TModuleBoundary {
public:
    // `current` is the module's reference to the window the last CreateModule made.
    explicit TModuleBoundary(TWindow*& current) : current_(current) {}

    // Unloading the library: windows the host left behind go first (their code goes with the
    // library), then the service objects in the order CodeSearch, FuncStorage, DataCtl.
    ~TModuleBoundary()
    {
        while (!live_.empty()) {
            delete live_.back();
            live_.pop_back();
        }
        current_ = nullptr;
        CodeSearch.reset();
        FuncStorage.reset();
        DataCtl.reset();
    }

    // *windowRef receives the new window as a TForm*.
    int32_t Create(void** windowRef)
    {
        return Guarded([&] {
            auto* window = new TWindow(Application);
            live_.push_back(window);
            current_ = window;
            *windowRef = static_cast<TForm*>(window);
        });
    }

    // Frees only a window this library made and has not freed yet, so a second FreeModule of a
    // window already gone does nothing.
    int32_t Free(void** windowRef)
    {
        return Guarded([&] {
            // Compared as the host holds it: nothing is read through a pointer that is not ours.
            auto* held = static_cast<TForm*>(*windowRef);
            auto live =
                std::find_if(live_.begin(), live_.end(), [held](TWindow* w) { return static_cast<TForm*>(w) == held; });
            if (live == live_.end()) return;
            TWindow* window = *live;
            live_.erase(live);
            delete window;
            if (current_ == window) current_ = nullptr;
            *windowRef = nullptr;
        });
    }

    // The caller's buffer must hold the descriptor (UTF-8 here, GBK there) and its terminating zero.
    static int32_t Info(char** buffer, const char* descriptor)
    {
        return Guarded([&] {
            const std::string gbk = Utf8ToGbk(descriptor);
            std::memcpy(*buffer, gbk.c_str(), gbk.size() + 1);
        });
    }

private:
    template <class Body> static int32_t Guarded(Body body)
    {
        try {
            body();
            return kModuleOk;
        } catch (...) {
            return kModuleUnexpected;
        }
    }

    TWindow*& current_;
    std::vector<TWindow*> live_;
};

// Defines the four exports of a library whose main window is `TWindow`, whose module-wide
// reference to it is `reference`, and whose descriptor (UTF-8) is `descriptor`.
#define MHOSP_MODULE_EXPORTS(TWindow, reference, descriptor)                                                           \
    namespace {                                                                                                        \
    TModuleBoundary<TWindow> boundary(reference);                                                                      \
    }                                                                                                                  \
    MHOSP_EXPORT int32_t MHOSP_STDCALL CreateModule(void** windowRef, int32_t, int32_t, int32_t, int32_t, int32_t,     \
                                                    int32_t)                                                           \
    {                                                                                                                  \
        return boundary.Create(windowRef);                                                                             \
    }                                                                                                                  \
    MHOSP_EXPORT int32_t MHOSP_STDCALL FreeModule(void** windowRef) { return boundary.Free(windowRef); }               \
    MHOSP_EXPORT int32_t MHOSP_STDCALL RefreshModule(int32_t, int32_t) { return kModuleOk; }                           \
    MHOSP_EXPORT int32_t MHOSP_STDCALL GetModuleInfo(int32_t, char** buffer)                                           \
    {                                                                                                                  \
        return TModuleBoundary<TWindow>::Info(buffer, descriptor);                                                     \
    }
