// Settings files and ODBC data sources of the utility class, read back by unixODBC's own tool.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Common.h"
#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "support/ModuleTestSupport.h"

namespace {

// Checks that the utility class stores settings beside the host program and writes data sources
// that odbcinst can read. Both fixtures redirect process-wide state, the program's name here and
// environment variables in the other, to a temporary folder and put the old state back afterwards.
// Values are written through the class and read back by an independent route, so a matching error
// in its own reader and writer would not go unseen.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldExe_ = Application->ExeName();
        Application->SetExeName(dir.File("host"));
    }
    void TearDown() override { Application->SetExeName(oldExe_); }
    mt::TTempDir dir;
    TCtrlFunc ctrl{nullptr};

private:
    std::string oldExe_;
};

TEST_F(Settings, IniValuesLiveInTheHostProgramsFolder)
{
    // A missing file reads as an empty string, the same as a missing key, and raises no error.
    EXPECT_EQ(ctrl.ReadIniStr("setup.ini", "system", "connStyle"), "") << "no setup.ini yet";
    ctrl.WriteIniStr("setup.ini", "system", "connStyle", "1");
    EXPECT_EQ(ctrl.ReadIniStr("setup.ini", "system", "connStyle"), "1");
    EXPECT_EQ(ctrl.ReadIniStr("setup.ini", "SYSTEM", "ConnStyle"), "1") << "names without regard to case";
    EXPECT_EQ(ctrl.ReadIniStr("setup.ini", "system", "other"), "");
    // Reads the full path directly, which proves that the relative name was resolved to the host
    // program's folder.
    EXPECT_EQ(IniReadString(dir.File("setup.ini"), "system", "connStyle"), "1");
}

// Runs a command with the environment the test set up; its standard output.
std::string RunCommand(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 256> chunk;
    while (pipe && fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    return out;
}

// Points HOME and ODBCINI at the temporary folder, so that the class and the odbcinst child
// process work on the same private file and leave the user's own data sources alone.
class OdbcSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaveAndSet("HOME", dir.Path());
        SaveAndSet("ODBCINI", dir.File(".odbc.ini"));
    }
    void TearDown() override
    {
        // A variable that did not exist before is removed again. Setting it to an empty string
        // would leave a different environment for later tests.
        for (auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    // The error output is joined in, so when odbcinst finds no such section its message shows up
    // in the failing test's text.
    std::string Section(const std::string& dsn) { return RunCommand("odbcinst -q -s -n " + dsn + " 2>&1"); }

    mt::TTempDir dir;
    TCtrlFunc ctrl{nullptr};

private:
    void SaveAndSet(const std::string& name, const std::string& value)
    {
        const char* old = getenv(name.c_str());
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer hold after the variable is changed.
        saved_.emplace_back(name, old ? std::make_optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(OdbcSources, WrittenDataSourceIsListedAndReadBackWithItsValues)
{
    // The blanks around the arguments are deliberate. The values expected below have none, so the
    // writer must trim them, the source's name included.
    ctrl.WriteODBC(" Clinic ", " sa ", " secret ", " /data/clinic.db ", "10.0.0.5", " /usr/lib/odbc/drv.so ");
    EXPECT_NE(RunCommand("odbcinst -q -s 2>&1").find("[Clinic]"), std::string::npos);

    const std::string section = Section("Clinic");
    for (const char* line :
         {"AutoStop=YES", "CommLinks=SharedMemory,TCPIP{host=10.0.0.5}", "DatabaseFile=/data/clinic.db", "Compress=NO",
          "Debug=NO", "DisableMultiRowFetch=NO", "Driver=/usr/lib/odbc/drv.so", "EngineName=Clinic", "Integrated=NO",
          "PWD=secret", "UID=sa"})
        EXPECT_NE(section.find(line), std::string::npos) << line << " missing in\n" << section;

    EXPECT_EQ(IniReadString(dir.File(".odbc.ini"), "ODBC Data Sources", "Clinic"), "Adaptive Server Anywhere 8.0");
    EXPECT_EQ(RunCommand("odbcinst -q -s 2>&1").find("[ODBC Data Sources]"), std::string::npos)
        << "the list of data sources is no data source of its own";

    struct stat st {};
    ASSERT_EQ(stat(dir.File(".odbc.ini").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which must be exactly read and
    // write for the owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the password is readable by the user alone";
}

TEST_F(OdbcSources, NoHostWritesNoCommLinksAndRewritingOverwrites)
{
    ctrl.WriteODBC("Clinic", "sa", "one", "/data/a.db", "host1", "drv");
    // The same source is written again with another password and an empty host. The password must
    // be replaced, while CommLinks keeps the host1 line from the first call.
    ctrl.WriteODBC("Clinic", "sa", "two", "/data/a.db", "", "drv");
    ctrl.WriteODBC("Other", "u", "p", "/data/b.db", "", "drv");
    const std::string section = Section("Clinic");
    EXPECT_NE(section.find("PWD=two"), std::string::npos) << section;
    EXPECT_EQ(section.find("PWD=one"), std::string::npos) << section;
    EXPECT_NE(section.find("CommLinks=SharedMemory,TCPIP{host=host1}"), std::string::npos)
        << "a value of an earlier call that this one does not write stays";
    // Other never had a host, so the absence of CommLinks here shows that an empty host writes no
    // such line.
    EXPECT_EQ(Section("Other").find("CommLinks"), std::string::npos);

    const std::string sources = RunCommand("odbcinst -q -s 2>&1");
    EXPECT_NE(sources.find("[Clinic]"), std::string::npos) << sources;
    EXPECT_NE(sources.find("[Other]"), std::string::npos) << sources;
}

}  // namespace
