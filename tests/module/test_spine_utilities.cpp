// Text splitting, the time stamp, ending processes by program name, sizing a text grid's
// columns, a control's canvas and opening a file through the shell.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/Common.h"
#include "platform/Grids.h"
#include "platform/SysUtils.h"
#include "support/ModuleTestSupport.h"

namespace {

// The third argument picks the side: true gives the text before the separator, false the text
// after it. Both sides come back trimmed, so "name = value" yields "name" and "value" without the
// blanks round the equals sign. If the separator does not occur, either side gives the whole text
// with its blanks kept. A separator of several characters is matched as one unit, so "<=>" does
// not split at its "=".
TEST(TextSplitting, SplitStringAndItemCount)
{
    TCtrlFunc f(nullptr);
    EXPECT_EQ(f.SplitString("name = value", "=", true), "name");
    EXPECT_EQ(f.SplitString("name = value", "=", false), "value");
    EXPECT_EQ(f.SplitString(" no separator ", "=", true), " no separator ");
    EXPECT_EQ(f.SplitString(" no separator ", "=", false), " no separator ");
    EXPECT_EQ(f.SplitString("aXb", "x", true), "a") << "letters found without regard to case";
    EXPECT_EQ(f.SplitString("a<=>b", "<=>", false), "b");

    // The count is not simply the separators plus one: "a,b," has two commas and counts 3, yet
    // "a," counts 1. Text without a separator counts 1, and so does the empty text. Unlike
    // SplitString, the count minds case, so "aXb" split by "x" is a single item.
    struct Case {
        const char* S;
        const char* Sep;
        int Count;
    };
    for (const Case& c : {Case{"a,b,c", ",", 3}, Case{"a,", ",", 1}, Case{"a,b,", ",", 3}, Case{" a , b ", ",", 2},
                          Case{"aXb", "x", 1}, Case{"abc", ",", 1}, Case{"", ",", 1}})
        EXPECT_EQ(f.SplitItemCount(c.S, c.Sep), c.Count) << "\"" << c.S << "\"";
}

// The index counts from 0 and each item is trimmed. Three items can be read at index 3 as well,
// because the last one is repeated at the end of the list; an index well past that, such as 9 for
// two items, raises EListError. A text that begins with the separator is handed back whole even
// for index 5, with no range error.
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

// Year, month and day are joined without padding, so 5 March 2024 starts the stamp with "202435".
// Code that cuts the stamp at fixed positions would therefore read wrong parts.
TEST(TimeStamp, DigitsOfTheLocalTimeWithoutLeadingZeros)
{
    TCtrlFunc f(nullptr);
    const std::string stamp = f.GetSysTime();
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means that the stamp begins with the date.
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
        usleep(200 * 1000);  // let both exec before they are looked for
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
    // Named after this test process, so that the same test run at once for the other engine
    // has probes of its own.
    const std::string name = "MhospProbe" + std::to_string(getpid());
    mt::TTempDir dir;
    const std::string program = dir.File(name);
    // A private copy of sleep gives the process a program file with the unique name, so that
    // ending it by name cannot hit other sleeping processes.
    std::filesystem::copy_file("/bin/sleep", program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TCtrlFunc f(nullptr);
    EXPECT_EQ(f.KillTask("mhosp-no-such-program"), 0);

    // Declared after dir and so destroyed first: the children are gone before the directory object
    // that holds their program is.
    Probes probes(program);
    // Two probes run but the answer is 1, so the result tells that something was ended and not how
    // many.
    EXPECT_EQ(f.KillTask(LowerCase(name)), 1) << "the file name, letters without regard to case";
    EXPECT_TRUE(probes.EndedBySignal(0));
    EXPECT_TRUE(probes.EndedBySignal(1));
}

// A grid of the framework's default font (宋体, 12 pixels): the fixed measure gives 6 pixels
// to an ASCII character and 12 to a Chinese one.
class GridSizing : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.SetColCount(3);
        grid.SetRowCount(2);
        grid.SetWidth(400);
        grid.SetCells(0, 0, "  ab  ");  // trimmed: 2 ASCII = 12
        grid.SetCells(0, 1, "a");
        grid.SetCells(1, 0, "病人");     // 24
        grid.SetCells(1, 1, "王一abc");  // 24 + 18 = 42
        grid.SetCells(2, 0, "x");
    }
    TCtrlFunc f{nullptr};
    TStringGrid grid{nullptr};
};

// Each chosen column becomes its widest trimmed text plus 10 pixels: column 1 is 42 + 10 = 52.
// Number 7 in the set has no column and is passed over without an error. With no column hidden,
// the grid's own width stays as it was.
TEST_F(GridSizing, ColumnsInTheSetFitTheirWidestTrimmedCellAndTheOthersKeepTheirWidths)
{
    f.AutoColumnWidth(&grid, {0, 1, 7}, "");
    EXPECT_EQ(grid.ColWidths(0), 12 + 10);
    EXPECT_EQ(grid.ColWidths(1), 42 + 10);
    EXPECT_EQ(grid.ColWidths(2), grid.DefaultColWidth()) << "not in the set";
    EXPECT_EQ(grid.Width(), 400);

    // Twice the height doubles the measure: two Chinese characters at 24 and three letters at 12
    // make 84.
    grid.SetFont(TFont{.Name = "宋体", .Height = -24});
    f.AutoColumnWidth(&grid, {1}, "");
    EXPECT_EQ(grid.ColWidths(1), 84 + 10) << "measured in the grid's current font";
}

// The last argument gives the column to hide as text. That column is fitted first, then its 52
// pixels are taken off the grid and its width is set to -1. A second call finds it hidden already
// and takes nothing more off.
TEST_F(GridSizing, HiddenColumnNarrowsTheGridNotBelowOneHundredPixels)
{
    f.AutoColumnWidth(&grid, {0, 1, 2}, "1");
    EXPECT_EQ(grid.ColWidths(1), -1);
    EXPECT_EQ(grid.Width(), 400 - 52);
    f.AutoColumnWidth(&grid, {}, "1");
    EXPECT_EQ(grid.Width(), 400 - 52) << "a hidden column takes no room";

    // 120 - 64 would leave 56, so the lower limit of 100 applies.
    grid.SetWidth(120);
    grid.SetColWidths(0, 64);
    f.AutoColumnWidth(&grid, {}, "0");
    EXPECT_EQ(grid.Width(), 100);

    // The hidden column is checked more strictly than the set: text that is no number and a column
    // that does not exist both raise an error.
    EXPECT_THROW(f.AutoColumnWidth(&grid, {}, "one"), EConvertError);
    EXPECT_THROW(f.AutoColumnWidth(&grid, {}, "9"), EListError);
}

// The caller owns the canvas, which refers to the label without owning it. While the label lives,
// measuring uses its current font: 16 pixels at first, giving 8 per letter and 16 per Chinese
// character, then 20 pixels. Once the label is deleted the canvas reports no control and goes back
// to the 16 pixel font of its binding, so "a" measures 8 and not 10.
TEST(ControlCanvas, MeasuresInTheControlsFontAndOutlivesTheControl)
{
    TCtrlFunc f(nullptr);
    auto* label = new TControl(nullptr);
    label->SetFont(TFont{.Name = "宋体", .Height = -16});
    std::unique_ptr<TControlCanvas> canvas = f.DrawNoCanvas(label);
    EXPECT_EQ(canvas->Control(), label);
    EXPECT_EQ(canvas->TextWidth("ab结算"), 2 * 8 + 2 * 16);
    label->SetFont(TFont{.Name = "宋体", .Height = -20});
    EXPECT_EQ(canvas->TextWidth("a"), 10) << "follows the control's font";
    EXPECT_EQ(canvas->TextHeight(), 20);

    delete label;
    EXPECT_EQ(canvas->Control(), nullptr);
    EXPECT_EQ(canvas->TextWidth("a"), 8) << "keeps the font it had when it was bound";
}

// Waits up to five seconds for a file that another process writes.
std::string ReadWhenWritten(const std::string& path)
{
    // Polls for the ".done" marker rather than the file itself, which exists from the moment the
    // shell opens it and may still be incomplete. When the time runs out the file is read as it
    // stands, and a missing one gives an empty text.
    for (int i = 0; i < 100 && !std::filesystem::exists(path + ".done"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExeFile, ProgramRunsWithItsParametersAndADocumentTakesNone)
{
    mt::TTempDir dir;
    const std::string script = dir.File("echo args.sh");
    {
        // The inner block closes the stream before the script is started. That writes out its
        // buffer, and Linux refuses to execute a file that is still open for writing.
        std::ofstream out(script);
        // Each parameter is written in brackets on its own line, so the split is visible: blanks
        // separate parameters, double quotes hold "two words" together and are removed. The marker
        // is touched last, once all the lines are written.
        out << "#!/bin/sh\nout=\"$(dirname \"$0\")/args\"\nfor a in \"$@\"; do echo \"[$a]\"; done > \"$out\"\n"
               "touch \"$out.done\"\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    TCtrlFunc f(nullptr);
    f.ExeFile(script, " -p  \"two words\" 结算单 ");
    EXPECT_EQ(ReadWhenWritten(dir.File("args")), "[-p]\n[two words]\n[结算单]\n");

    const std::string document = dir.File("sheet.pdf");
    std::ofstream(document) << "%PDF";
    EXPECT_THROW(f.ExeFile(document, "-x"), Exception) << "the desktop's opener takes no parameters";
}

}  // namespace
