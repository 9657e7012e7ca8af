/*
 * Checks the services that stand in for Windows ones: a registry of object factories, ini files,
 * ODBC and registry settings kept in such files, GBK text, processes, opening of files and shared
 * libraries. Tests that write files run in a new folder each, which is removed afterwards. The
 * factory registry and the environment variables belong to the whole process, so tests that change
 * them put them back at their end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/ComObj.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed afterwards.
class TempFolder : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X, so this must be an array that can be
        // changed, not a pointer to a literal.
        char pattern[] = "/tmp/platform-test-XXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string File(const std::string& name) const { return (dir / name).string(); }
    // Returns the whole file with its line ends; a file that cannot be opened gives an empty text.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

// Gives fixed answers. It implements IFuncStorage and not IDataCtl, which the registry test uses
// to ask for the wrong interface.
class FakeFuncStorage : public IFuncStorage {
public:
    Variant CustomParam(const std::string&) override { return "1"; }
    std::string UserID() override { return "u1"; }
    std::string UserName() override { return "张三"; }
    std::string RightParam() override { return "12"; }
    Variant GetSRM() override { return {}; }
    void Alert(const std::string&) override {}
    void ShowHint(const std::string&) override {}
};

TEST(OleRegistry, CreatesANewObjectPerCallFromTheRegisteredFactory)
{
    RegisterOleFactory(kProgIdFuncStorage, [] { return std::make_shared<FakeFuncStorage>(); });
    // The identifier is found whatever its case.
    auto a = CreateOleObjectAs<IFuncStorage>("quillan.funcstorage");
    auto b = CreateOleObjectAs<IFuncStorage>(kProgIdFuncStorage);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->UserName(), "张三");
    try {
        // The factory runs and makes an object, but that object lacks this interface. The error
        // must name the identifier asked for.
        CreateOleObjectAs<IDataCtl>(kProgIdFuncStorage);
        ADD_FAILURE();
    } catch (const EOleError& e) {
        EXPECT_NE(e.Message().find("Quillan.FuncStorage"), std::string::npos);
    }
    // Leaves the shared registry as it was found; after this the identifier is unknown again.
    UnregisterOleFactory(kProgIdFuncStorage);
    EXPECT_THROW(CreateOleObject(kProgIdFuncStorage), EOleError);
}

TEST(OleRegistry, UnknownIdentifiersAndEmptyFactoriesAreNamed)
{
    try {
        CreateOleObject("Quillan.Nothing");
        ADD_FAILURE();
    } catch (const EOleError& e) {
        EXPECT_NE(e.Message().find("\"Quillan.Nothing\""), std::string::npos);
    }
    // A factory that returns nothing is accepted here and fails when an object is created. A
    // missing factory is refused at once, on registration.
    RegisterOleFactory("Quillan.Null", [] { return OleObjectPtr(); });
    EXPECT_THROW(CreateOleObject("Quillan.Null"), EOleError);
    UnregisterOleFactory("Quillan.Null");
    EXPECT_THROW(CreateOleObject(""), EOleError);
    EXPECT_THROW(RegisterOleFactory("Quillan.X", nullptr), EOleError);
}

using IniFiles = TempFolder;

// A missing file, section or key reads as an empty text, not as an error. Names match without
// regard to case, and the blanks around "=" are dropped, so "ConnStyle = 1" gives "1".
TEST_F(IniFiles, ReadWithWindowsSemantics)
{
    const std::string ini = File("setup.ini");
    EXPECT_EQ(IniReadString(ini, "system", "connStyle"), "");  // no file
    std::ofstream(ini) << "[System]\nConnStyle = 1\nName=卫生院\n";
    EXPECT_EQ(IniReadString(ini, "system", "connstyle"), "1");
    EXPECT_EQ(IniReadString(ini, "SYSTEM", "Name"), "卫生院");
    EXPECT_EQ(IniReadString(ini, "system", "missing"), "");
    EXPECT_EQ(IniReadString(ini, "other", "connStyle"), "");
}

// The folder "sub" does not exist yet, so the first write has to make it. The second write finds
// the same entry under another spelling and changes only its value.
TEST_F(IniFiles, WriteCreatesWhatIsMissingAndReplacesWithoutRegardToCase)
{
    const std::string ini = File("sub/setup.ini");
    IniWriteString(ini, "system", "connStyle", "1");
    IniWriteString(ini, "SYSTEM", "CONNSTYLE", "2");
    IniWriteString(ini, "system", "other", "x");
    EXPECT_EQ(IniReadString(ini, "system", "connStyle"), "2");
    EXPECT_EQ(IniReadString(ini, "system", "other"), "x");
    const std::string text = Read(ini);
    EXPECT_EQ(text.find("CONNSTYLE"), std::string::npos) << text;  // the first spelling stays
}

// A line break in a value would begin a new line of the file, "]" would end the section name early
// and "=" would end the key early. Empty names and an empty path are refused as well.
TEST_F(IniFiles, RefusesEntriesThatWouldChangeTheFilesShape)
{
    const std::string ini = File("setup.ini");
    EXPECT_THROW(IniWriteString(ini, "system", "connStyle", "1\n[evil]"), Exception);
    EXPECT_THROW(IniWriteString(ini, "sys]tem", "connStyle", "1"), Exception);
    EXPECT_THROW(IniWriteString(ini, "system", "a=b", "1"), Exception);
    EXPECT_THROW(IniWriteString(ini, "", "key", "1"), Exception);
    EXPECT_THROW(IniReadString("", "system", "key"), Exception);
    // Makes setup.ini a plain file, so that no folder of that name can be created for the path
    // below.
    std::ofstream(ini) << "";
    EXPECT_THROW(IniWriteString(ini + "/inside.ini", "s", "k", "v"), Exception);  // a file is no folder
}

TEST_F(IniFiles, AFileThatCannotBeReadIsAnErrorNamingIt)
{
    const std::string notAFile = File("setup.ini");
    // A folder under the file's name exists but cannot be read as a file. That must not pass for a
    // missing file, which reads as empty.
    fs::create_directory(notAFile);
    try {
        IniReadString(notAFile, "system", "connStyle");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(notAFile), std::string::npos) << e.Message();
    }
}

using UserFiles = TempFolder;

TEST_F(UserFiles, OdbcDataSourcesGoToTheUsersOdbcFileReadableByTheUserAlone)
{
    const std::string odbcIni = File("odbc.ini");
    // Points the ODBC functions at a file in the test folder instead of the user's own.
    setenv("ODBCINI", odbcIni.c_str(), 1);
    EXPECT_EQ(OdbcUserIniPath(), odbcIni);
    OdbcWriteDsnValue("mhosp", "Driver", "FreeTDS");
    // The registry path of a data source leads to the same file as OdbcWriteDsnValue, so both
    // values end in the section mhosp.
    RegistryWriteString("HKEY_CURRENT_USER", "Software\\ODBC\\ODBC.INI\\mhosp", "UID", "clerk");
    OdbcWriteDsnValue("ODBC Data Sources", "mhosp", "Adaptive Server Anywhere 8.0");
    unsetenv("ODBCINI");
    struct stat st {};
    ASSERT_EQ(stat(odbcIni.c_str(), &st), 0);
    // Owner may read and write, group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(IniReadString(odbcIni, "mhosp", "Driver"), "FreeTDS");
    EXPECT_EQ(IniReadString(odbcIni, "ODBC Data Sources", "mhosp"), "Adaptive Server Anywhere 8.0");
    // Set again because the registry function finds the file through this variable.
    setenv("ODBCINI", odbcIni.c_str(), 1);
    EXPECT_EQ(RegistryValueNames("HKEY_CURRENT_USER", "Software\\ODBC\\ODBC.INI\\mhosp"),
              (std::vector<std::string>{"Driver", "UID"}));
    EXPECT_THROW(OdbcWriteDsnValue("mh]osp", "UID", "x"), Exception);
    EXPECT_THROW(OdbcWriteDsnValue("mhosp", "PWD", "x\ny=z"), Exception);
    unsetenv("ODBCINI");
}

TEST_F(UserFiles, OtherRegistryKeysLiveInAnIniFileOfTheConfigFolder)
{
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_TRUE(RegistryValueNames("HKEY_LOCAL_MACHINE", "Software\\Quillan").empty());
    RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\Quillan", "Zeta", "1");
    RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\Quillan", "Alpha", "2");
    // The key matches in another case, and the names come back in the order written, not sorted.
    EXPECT_EQ(RegistryValueNames("HKEY_LOCAL_MACHINE", "software\\quillan"),
              (std::vector<std::string>{"Zeta", "Alpha"}));
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(fs::exists(dir / "MHospTessel" / "registry.ini"));
}

TEST(CodePages, Gbk)
{
    const std::string utf8 = "MHospTessel,Logic(业务管理),HTessel(参合住院报销制单),2(4),";
    const std::string gbk = Utf8ToGbk(utf8);
    EXPECT_EQ(Utf8ToGbk("业"), "\xD2\xB5");
    // The text has 12 Chinese characters of three bytes in UTF-8 and two in GBK, so it shrinks by
    // 12 bytes; the ASCII part keeps its length.
    EXPECT_EQ(gbk.size(), utf8.size() - 12 * 3 + 12 * 2);
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_EQ(Utf8ToGbk(""), "");
    EXPECT_THROW(Utf8ToGbk("\xFF\xFE"), EConvertError);  // not UTF-8
    EXPECT_THROW(Utf8ToGbk("😀"), EConvertError);         // no GBK character
    EXPECT_THROW(GbkToUtf8("\xD2"), EConvertError);      // cut off inside a character
}

// The process list must hold the running test program itself, whose path contains platform_tests.
TEST(Processes, ListsThisProcessAndRefusesGroupSignals)
{
    const auto list = ListProcesses();
    const auto self = std::find_if(list.begin(), list.end(), [](const TProcessInfo& p) { return p.Pid == getpid(); });
    ASSERT_NE(self, list.end());
    EXPECT_NE(self->ExePath.find("platform_tests"), std::string::npos);
    // For kill, 0 means the caller's whole process group and -1 every process it may signal, so
    // neither may get through as a process number.
    EXPECT_THROW(TerminateProcess(0), Exception);
    EXPECT_THROW(TerminateProcess(-1), Exception);
}

TEST(Processes, TerminatesAChildBySignal)
{
    const pid_t child = fork();
    if (child == 0) {
        // The child waits here for a signal. It would leave by _exit, which skips the exit
        // handlers copied from the test program.
        pause();
        _exit(0);
    }
    EXPECT_TRUE(TerminateProcess(child));
    int status = 0;
    // Collects the ended child and the signal that ended it.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

TEST(Shell, OpenNeedsAFileAndTakesNoParameters)
{
    EXPECT_THROW(ShellOpen("", ""), Exception);
    EXPECT_THROW(ShellOpen("/tmp/a.pdf", "-x"), Exception);
}

// Bare and relative names throw even from TryLoad. Only an absolute path to a missing file gives
// the plain answer false.
TEST(DynLibs, LoadOnlyByAbsolutePath)
{
    EXPECT_THROW(TDynLib("libm.so.6"), Exception);
    EXPECT_THROW(TDynLib("./FeeInterFace.dll"), Exception);
    std::unique_ptr<TDynLib> lib;
    EXPECT_FALSE(TDynLib::TryLoad("/nonexistent/FeeInterFace.so", lib));
    EXPECT_THROW(TDynLib::TryLoad("FeeInterFace.so", lib), Exception);
    const std::string platform = Application->ExeFolder() + "libmhosp_platform.so";
    ASSERT_TRUE(TDynLib::TryLoad(platform, lib));
    EXPECT_NE(lib->Symbol("Application"), nullptr);
    // An unknown symbol is a null pointer, not an exception, so callers have to test for it.
    EXPECT_EQ(lib->Symbol("NoSuchExport"), nullptr);
}

}  // namespace
