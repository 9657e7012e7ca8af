// The built library loaded as the host loads it: dlopen by absolute path, the four exports.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "module/MHospTessel.h"
#include "platform/ComObj.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "support/ModuleTestSupport.h"

// The same entry points, linked into this test from the module's objects, so that the
// module-wide references can be read.
extern "C" int32_t CreateModule(void**, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
extern "C" int32_t FreeModule(void**);

namespace {

using CreateModuleFn = int32_t (*)(void**, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using FreeModuleFn = int32_t (*)(void**);
using RefreshModuleFn = int32_t (*)(int32_t, int32_t);
using GetModuleInfoFn = int32_t (*)(int32_t, char**);

// "MHospTessel,Logic(业务管理),HTessel(参合住院报销制单),2(4)," in code page 936, and its zero.
const std::vector<uint8_t> kDescriptorGbk = {0x4d, 0x48, 0x6f, 0x73, 0x70, 0x54, 0x65, 0x73, 0x73, 0x65, 0x6c, 0x2c,
                                             0x4c, 0x6f, 0x67, 0x69, 0x63, 0x28, 0xd2, 0xb5, 0xce, 0xf1, 0xb9, 0xdc,
                                             0xc0, 0xed, 0x29, 0x2c, 0x48, 0x54, 0x65, 0x73, 0x73, 0x65, 0x6c, 0x28,
                                             0xb2, 0xce, 0xba, 0xcf, 0xd7, 0xa1, 0xd4, 0xba, 0xb1, 0xa8, 0xcf, 0xfa,
                                             0xd6, 0xc6, 0xb5, 0xa5, 0x29, 0x2c, 0x32, 0x28, 0x34, 0x29, 0x2c, 0x00};

// Service objects that log their end, so the unload order shows.
std::vector<std::string> releaseLog;

// The factory hands over a shared pointer, so the destructor logs the moment the last owner lets
// go, not the moment some reference is cleared.
struct TLoggedDataCtl : engine::TEngineDataCtl {
    using engine::TEngineDataCtl::TEngineDataCtl;
    ~TLoggedDataCtl() override { releaseLog.push_back("DataCtl"); }
};
struct TLoggedFuncStorage : mt::TFakeFuncStorage {
    ~TLoggedFuncStorage() override { releaseLog.push_back("FuncStorage"); }
};
struct TLoggedCodeSearch : mt::TFakeCodeSearch {
    ~TLoggedCodeSearch() override { releaseLog.push_back("CodeSearch"); }
};

// Owns one dlopen handle and the entry points looked up through it. The function pointers lead
// into the library's code, so they may be called only until Unload runs.
class TLoadedModule {
public:
    // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here and
    // not at its first call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    TLoadedModule() : handle_(dlopen(MHOSP_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle_) throw std::runtime_error(std::string("dlopen: ") + dlerror());
        Create = Symbol<CreateModuleFn>("CreateModule");
        Free = Symbol<FreeModuleFn>("FreeModule");
        Refresh = Symbol<RefreshModuleFn>("RefreshModule");
        Info = Symbol<GetModuleInfoFn>("GetModuleInfo");
    }
    ~TLoadedModule() { Unload(); }
    void Unload()
    {
        if (handle_) dlclose(handle_);
        // Clearing the handle lets the destructor follow an explicit Unload without closing the
        // library twice.
        handle_ = nullptr;
    }
    // dlsym matches the name alone. The type F is taken on trust from the caller and has to agree
    // with the exported function's real signature.
    template <class F> F Symbol(const char* name) const { return reinterpret_cast<F>(dlsym(handle_, name)); }

    CreateModuleFn Create;
    FreeModuleFn Free;
    RefreshModuleFn Refresh;
    GetModuleInfoFn Info;

private:
    void* handle_;
};

// Lists the library's dynamic symbol table with nm and keeps the global names. If the pipe can't
// be opened the set stays empty, which the comparison with four names reports as a failure.
std::set<std::string> ExportedFunctions(const std::string& library)
{
    std::set<std::string> names;
    std::unique_ptr<FILE, int (*)(FILE*)> out(popen(("nm -D --defined-only " + library).c_str(), "r"), pclose);
    std::array<char, 512> line;
    while (out && fgets(line.data(), line.size(), out.get())) {
        char type = 0;
        std::array<char, 400> name{};
        // A line such as "0000000000001139 T CreateModule" has its address skipped, then gives the
        // type letter and the name. The width 399 leaves room for the terminating zero in the
        // 400-byte array. Only global code (T) and data (D, B) count, so weak symbols, which nm
        // marks with other letters, are left out.
        if (sscanf(line.data(), "%*s %c %399s", &type, name.data()) == 2 && (type == 'T' || type == 'D' || type == 'B'))
            names.insert(name.data());
    }
    return names;
}

TEST(ModuleExports, ExactlyTheFourEntryPointsLeaveTheLibrary)
{
    // Comparing whole sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(ExportedFunctions(MHOSP_MODULE_LIBRARY),
              (std::set<std::string>{"CreateModule", "FreeModule", "GetModuleInfo", "RefreshModule"}));
}

TEST(ModuleExports, DescriptorRefreshAndFreeBeforeCreate)
{
    TLoadedModule module;
    // The filler byte makes a write beyond the descriptor visible. The descriptor takes 60 bytes
    // with its zero, so the byte at index 60 must still be the filler.
    std::vector<char> buffer(200, '\x5a');
    char* address = buffer.data();
    // The caller provides the buffer. The function gets the address of the pointer to it and
    // writes the bytes into the buffer itself.
    ASSERT_EQ(module.Info(7, &address), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + kDescriptorGbk.size()), kDescriptorGbk);
    EXPECT_EQ(buffer[kDescriptorGbk.size()], '\x5a') << "nothing written past the terminating zero";

    EXPECT_EQ(module.Refresh(1, 2), 0);

    const int before = Application->ComponentCount();
    void* none = nullptr;
    EXPECT_EQ(module.Free(&none), 0);
    void* stranger = reinterpret_cast<void*>(0x1000);  // never made by this library: left alone
    EXPECT_EQ(module.Free(&stranger), 0);
    EXPECT_EQ(Application->ComponentCount(), before);
}

TEST(ModuleExports, TwoWindowsFreedOnceEachAndSecondFreeHarmless)
{
    TLoadedModule module;
    const int before = Application->ComponentCount();
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(module.Create(&first, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(module.Create(&second, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // The cast goes from void* straight to TForm*, so the value handed out must be the address of
    // the window's TForm part.
    auto* window = static_cast<TForm*>(second);
    // The window belongs to the host's Application, which is why the component count can tell how
    // many windows are alive.
    EXPECT_EQ(window->Owner(), Application);
    EXPECT_FALSE(window->Visible()) << "CreateModule does not show the window";
    EXPECT_EQ(Application->ComponentCount(), before + 2);

    // Free clears the variable it is given, so a second variable is needed to keep the old
    // address. Passing that one shows that a stale address is recognised and not deleted again.
    void* copyOfSecond = second;
    EXPECT_EQ(module.Free(&second), 0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(module.Free(&copyOfSecond), 0) << "a window already freed is not freed again";
    EXPECT_EQ(module.Free(&first), 0);
    EXPECT_EQ(Application->ComponentCount(), before);
}

// Calls the entry points linked into the test, not the loaded library, because only their frmMain
// can be read from here.
TEST(ModuleExports, FrmMainIsTheLastWindowMadeAndFreeingClearsIt)
{
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(CreateModule(&first, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(CreateModule(&second, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(static_cast<TForm*>(frmMain), static_cast<TForm*>(second));
    // The older window goes first, while frmMain points at the newer one. Clearing frmMain on each
    // free without comparing would fail the next check.
    EXPECT_EQ(FreeModule(&first), 0);
    EXPECT_EQ(static_cast<TForm*>(frmMain), static_cast<TForm*>(second)) << "freeing another window keeps frmMain";
    EXPECT_EQ(FreeModule(&second), 0);
    EXPECT_EQ(frmMain, nullptr);
}

TEST(ModuleExports, UnloadReleasesServicesInOrderAndWindowsLeftBehind)
{
    mt::TTempDir dir;
    const std::string oldExe = Application->ExeName();
    // Settings are looked up in the folder of the host program, so the name has to point into the
    // temporary folder before setup.ini is written and the window shown.
    Application->SetExeName(dir.File("host"));
    // Start-up stops with an error when this value is not a number, and the check for no errors
    // below would then fail.
    IniWriteString(dir.File("setup.ini"), "system", "connStyle", "0");
    TScriptedUi ui;
    Application->SetDriver(&ui);
    mt::TFixtureDb db(dir.Path());
    // The lambda holds db by reference, so this factory has to be unregistered before db goes out
    // of scope.
    RegisterOleFactory(kProgIdDataCtl, [&db] { return std::make_shared<TLoggedDataCtl>(db.Shared()); });
    RegisterOleFactory(kProgIdFuncStorage, [] { return std::make_shared<TLoggedFuncStorage>(); });
    RegisterOleFactory(kProgIdCodeSearch, [] { return std::make_shared<TLoggedCodeSearch>(); });
    // The log is shared by the whole process, so entries left by earlier objects are dropped
    // first.
    releaseLog.clear();
    const int before = Application->ComponentCount();
    {
        TLoadedModule module;
        void* window = nullptr;
        ASSERT_EQ(module.Create(&window, 0, 0, 0, 0, 0, 0), 0);
        static_cast<TForm*>(window)->Show();
        ASSERT_TRUE(ui.Errors.empty()) << ui.Errors.front();
        EXPECT_TRUE(releaseLog.empty()) << "the library keeps its service objects while loaded";
        // Unload is called with the window still alive, and Free is skipped on purpose. The window
        // pointer is dead after this line.
        module.Unload();  // the window is still there: the library frees it on its way out
    }
    // The order is the reverse of the one in which start-up creates the three objects.
    EXPECT_EQ(releaseLog, (std::vector<std::string>{"CodeSearch", "FuncStorage", "DataCtl"}));
    EXPECT_EQ(Application->ComponentCount(), before);

    for (const char* id : {kProgIdDataCtl, kProgIdFuncStorage, kProgIdCodeSearch}) UnregisterOleFactory(id);
    // The driver is a local object, so Application must let go of it before the test returns.
    Application->SetDriver(nullptr);
    Application->SetExeName(oldExe);
}

}  // namespace
