// Text splitting, the time stamp and ending processes by program name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/Common.h"
#include "platform/SysUtils.h"
#include "support/ModuleTestSupport.h"

namespace {

TEST(TextSplitting, SplitStringAndItemCount)
{
    TCtrlFunc f(nullptr);
    EXPECT_EQ(f.SplitString("name = value", "=", true), "name");
    EXPECT_EQ(f.SplitString("name = value", "=", false), "value");
    EXPECT_EQ(f.SplitString(" no separator ", "=", true), " no separator ");
    EXPECT_EQ(f.SplitString(" no separator ", "=", false), " no separator ");
    EXPECT_EQ(f.SplitString("aXb", "x", true), "a") << "letters found without regard to case";
    EXPECT_EQ(f.SplitString("a<=>b", "<=>", false), "b");

    struct Case {
        const char* S;
        const char* Sep;
        int Count;
    };
    for (const Case& c : {Case{"a,b,c", ",", 3}, Case{"a,", ",", 1}, Case{"a,b,", ",", 3}, Case{" a , b ", ",", 2},
                          Case{"aXb", "x", 1}, Case{"abc", ",", 1}, Case{"", ",", 1}})
        EXPECT_EQ(f.SplitItemCount(c.S, c.Sep), c.Count) << "\"" << c.S << "\"";
}

TEST(TextSplitting, GetAllSplitStr)
{
    TCtrlFunc f(nullptr);
    EXPECT_EQ(f.GetAllSplitStr("a, b ,c", ",", 0), "a");
    EXPECT_EQ(f.GetAllSplitStr("a, b ,c", ",", 1), "b");
    EXPECT_EQ(f.GetAllSplitStr("a, b ,c", ",", 2), "c");
    EXPECT_EQ(f.GetAllSplitStr("a, b ,c", ",", 3), "c") << "the trailing duplicate of the last item";
    EXPECT_EQ(f.GetAllSplitStr(",a,b", ",", 5), ",a,b") << "first item empty: the text unchanged";
    EXPECT_EQ(f.GetAllSplitStr("   ", ",", 0), "");
    EXPECT_EQ(f.GetAllSplitStr("single", ",", 0), "single");
    EXPECT_THROW(f.GetAllSplitStr("a,b", ",", 9), EListError);
}

TEST(TimeStamp, DigitsOfTheLocalTimeWithoutLeadingZeros)
{
    TCtrlFunc f(nullptr);
    const std::string stamp = f.GetSysTime();
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    EXPECT_EQ(stamp.rfind(IntToStr(year) + IntToStr(month) + IntToStr(day), 0), 0u) << stamp;
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
}

// Two processes of a program with a name no other process has.
class Probes {
public:
    explicit Probes(const std::string& program)
    {
        for (pid_t& pid : pids) {
            pid = fork();
            if (pid == 0) {
                execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
                _exit(127);
            }
        }
        usleep(200 * 1000);   // let both exec before they are looked for
    }
    ~Probes()
    {
        for (pid_t pid : pids)
            if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    }
    bool EndedBySignal(int i)
    {
        int status = 0;
        if (waitpid(pids[i], &status, 0) != pids[i]) return false;
        pids[i] = -1;
        return WIFSIGNALED(status);
    }
    pid_t pids[2] = {-1, -1};
};

TEST(KillTask, EndsEveryProcessOfTheProgramAndAnswersZeroForNone)
{
    mt::TTempDir dir;
    const std::string program = dir.File("MhospProbe");
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TCtrlFunc f(nullptr);
    EXPECT_EQ(f.KillTask("mhosp-no-such-program"), 0);

    Probes probes(program);
    EXPECT_EQ(f.KillTask("mhospprobe"), 1) << "the file name, letters without regard to case";
    EXPECT_TRUE(probes.EndedBySignal(0));
    EXPECT_TRUE(probes.EndedBySignal(1));
}

}  // namespace
