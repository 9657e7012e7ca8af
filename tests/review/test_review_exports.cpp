// The built review library loaded as the host loads it: its descriptor in the billing module's
// layout and code page, the four exports and nothing else.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/Forms.h"
#include "platform/OsServices.h"

namespace {

TEST(ReviewLibrary, DescribesItselfAndMakesAndFreesItsWindowThroughTheFourExports)
{
    void* lib = dlopen(MHOSP_REVIEW_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto info = reinterpret_cast<int32_t (*)(int32_t, char**)>(dlsym(lib, "GetModuleInfo"));
    auto create = reinterpret_cast<int32_t (*)(void**, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        dlsym(lib, "CreateModule"));
    auto release = reinterpret_cast<int32_t (*)(void**)>(dlsym(lib, "FreeModule"));
    auto refresh = reinterpret_cast<int32_t (*)(int32_t, int32_t)>(dlsym(lib, "RefreshModule"));
    ASSERT_TRUE(info && create && release && refresh);
    for (const char* hidden : {"DataCtl", "frmReview", "ConnectServices"})
        EXPECT_EQ(dlsym(lib, hidden), nullptr) << hidden;

    char buffer[256] = {};
    char* address = buffer;
    EXPECT_EQ(info(0, &address), 0);
    EXPECT_EQ(GbkToUtf8(buffer), "MHospReview,Check(审核管理),HReview(参合住院报销审核),2(4),");
    EXPECT_EQ(std::string(buffer), Utf8ToGbk("MHospReview,Check(审核管理),HReview(参合住院报销审核),2(4),"));

    void* window = nullptr;
    EXPECT_EQ(create(&window, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_NE(window, nullptr);
    auto* form = static_cast<TForm*>(window);
    EXPECT_NE(form->FindComponent("tbCheck"), nullptr);
    EXPECT_NE(form->FindComponent("tbArchive"), nullptr);
    EXPECT_EQ(refresh(0, 0), 0);
    EXPECT_EQ(release(&window), 0);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(release(&window), 0);  // nothing of its own to free again
    dlclose(lib);
}

}  // namespace
