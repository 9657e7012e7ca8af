// mhosp-sql as the administrator runs it: input that would make it do something else than
// asked is refused with exit status and message.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/Schema.h"

using namespace enginetest;

namespace {

struct TRun {
    int Status;
    std::string Err;
};

class AdminTool : public ::testing::Test {
protected:
    // Runs the shell command `args` after the tool's path, standard error caught.
    TRun Run(const std::string& args)
    {
        const std::string err = dir.File("stderr");
        const int raw = std::system((std::string(MHOSP_SQL) + " " + args + " 2>" + err + " >/dev/null").c_str());
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
    }
    std::string Db() { return dir.File("scheme.db"); }
    TempDir dir;
};

TEST_F(AdminTool, InitSaysTheSchemaIsReady)
{
    const std::string said = Db() + " holds the scheme's tables (version " + std::to_string(engine::kSchemaVersion) + ")";
    for (int run = 0; run < 2; ++run) {   // a new file, then the same file again
        const TRun init = Run(Db() + " --init");
        EXPECT_EQ(init.Status, 0);
        EXPECT_NE(init.Err.find(said), std::string::npos) << init.Err;
    }
}

TEST_F(AdminTool, AStatementWithANulIsRefusedAndNothingAfterItRuns)
{
    ASSERT_EQ(Run(Db() + " --init").Status, 0);
    std::ofstream(dir.File("input.sql")) << std::string("select 1\0; drop table o_CbZyZdb;\n", 34);
    const TRun run = Run(Db() + " < " + dir.File("input.sql"));
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("NUL character"), std::string::npos) << run.Err;
    EXPECT_EQ(Run(Db() + " -c 'select count(*) from o_CbZyZdb'").Status, 0) << "the table is still there";
}

TEST_F(AdminTool, NumbersOutOfRangeAreRefusedNotWrapped)
{
    const std::pair<const char*, const char*> cases[] = {
        {"--demo --scale 4294967297", "--scale needs a whole number from 1 to 100000"},
        {"--demo --scale 0", "--scale needs a whole number from 1 to 100000"},
        {"--demo --seed 99999999999999999999", "--seed needs a whole number from 0 to 9223372036854775807"},
        {"--demo --seed -1", "--seed needs a whole number"},
    };
    for (const auto& [options, message] : cases) {
        const TRun run = Run(Db() + " " + options);
        EXPECT_EQ(run.Status, 2) << options;
        EXPECT_NE(run.Err.find(message), std::string::npos) << options << ": " << run.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(Db()));
}

TEST_F(AdminTool, AMistypedFileIsNamedAndNotCreated)
{
    const TRun run = Run(Db() + " -c 'select 1'");
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("\"" + Db() + "\" does not exist"), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Db()));
}

}  // namespace
