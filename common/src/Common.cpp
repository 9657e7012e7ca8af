/*
 * Collects helpers for settings, data-source entries, separated text, processes and grids. INI
 * file names are resolved against the program's folder before they reach the platform calls. The
 * splitting helpers build on one another: GetAllSplitStr takes its items with SplitString and uses
 * SplitItemCount to know how many rounds to make, so a change to one shifts the results of the
 * others. They keep no state between calls.
 */
#include "common/Common.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>

#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace {

// The driver's name under the data-source list. unixODBC lists every other section of the user
// file as a data source and skips this one, so the entry keeps the Windows list without
// showing up as a DSN of its own.
constexpr const char* kDataSourcesSection = "ODBC Data Sources";
// Written as the list entry's value only; the Driver value of the DSN itself comes from the
// caller.
constexpr const char* kDriverName = "Adaptive Server Anywhere 8.0";

std::string InExeFolder(const std::string& fileName) { return Application->ExeFolder() + fileName; }

// Position of the first `sep` in `s`, letters a-z compared without regard to case.
size_t FindText(const std::string& s, const std::string& sep)
{
    // An empty separator counts as not found; without this test it would match at position 0.
    if (sep.empty() || sep.size() > s.size()) return std::string::npos;
    for (size_t i = 0; i + sep.size() <= s.size(); ++i)
        if (SameText(s.substr(i, sep.size()), sep)) return i;
    return std::string::npos;
}

// The part of `s` after the character at `position`, trimmed.
std::string TrimmedAfter(const std::string& s, size_t position, size_t count = std::string::npos)
{
    // The start is clamped to the length because substr throws beyond it; a separator at the very
    // end therefore gives an empty string.
    return Trim(s.substr(std::min(position + 1, s.size()), count));
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string FileNamePart(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

std::string TCtrlFunc::ReadIniStr(const std::string& fileName, const std::string& section, const std::string& key)
{
    return IniReadString(InExeFolder(fileName), section, key);
}

void TCtrlFunc::WriteIniStr(const std::string& fileName, const std::string& section, const std::string& key,
                            const std::string& value)
{
    IniWriteString(InExeFolder(fileName), section, key, value);
}

std::vector<std::string> TCtrlFunc::GetRegKeyValue(const std::string& rootKey, const std::string& keyPath)
{
    return RegistryValueNames(rootKey, keyPath);
}

void TCtrlFunc::WriteODBC(const std::string& dsn, const std::string& userId, const std::string& password,
                          const std::string& databaseFile, const std::string& host, const std::string& driver)
{
    // The trimmed name is at once the section, the EngineName and the key in the data-source list,
    // so the three agree.
    const std::string name = Trim(dsn);
    std::vector<std::pair<const char*, std::string>> values{
        {"AutoStop", "YES"},
        {"DatabaseFile", Trim(databaseFile)},
        {"Compress", "NO"},
        {"Debug", "NO"},
        {"DisableMultiRowFetch", "NO"},
        {"Driver", Trim(driver)},
        {"EngineName", name},
        {"Integrated", "NO"},
        {"PWD", Trim(password)},
        {"UID", Trim(userId)},
    };
    // Only a given host adds CommLinks, placed second, after AutoStop. Host "db1" gives
    // "SharedMemory,TCPIP{host=db1}".
    if (!host.empty()) values.insert(values.begin() + 1, {"CommLinks", "SharedMemory,TCPIP{host=" + host + "}"});
    for (const auto& [key, value] : values) OdbcWriteDsnValue(name, key, value);
    OdbcWriteDsnValue(kDataSourcesSection, name, kDriverName);
}

std::string TCtrlFunc::GetSysTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    // Fills a local tm, so no static buffer is shared between threads.
    localtime_r(&seconds, &local);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::string stamp;
    // The parts are joined without leading zeros: 5 March 2024, 09:07:02.045 gives "20243597245".
    // The length of the stamp therefore varies.
    for (int64_t part : {int64_t{local.tm_year + 1900}, int64_t{local.tm_mon + 1}, int64_t{local.tm_mday},
                         int64_t{local.tm_hour}, int64_t{local.tm_min}, int64_t{local.tm_sec}, int64_t{millis}})
        stamp += IntToStr(part);
    return stamp;
}

std::string TCtrlFunc::SplitString(const std::string& s, const std::string& sep, bool first)
{
    const size_t at = FindText(s, sep);
    // Without the separator both halves are the whole text, untrimmed; GetAllSplitStr meets this
    // when only one item is left.
    if (at == std::string::npos) return s;
    return first ? Trim(s.substr(0, at)) : Trim(s.substr(at + sep.size()));
}

int TCtrlFunc::SplitItemCount(const std::string& s, const std::string& sep)
{
    // Counts items by exact match of the separator, while SplitString ignores the case of letters.
    // "a;b;c" finds the first ";", starts at 2 with "b;c" left, and the loop raises it to 3.
    const std::string text = Trim(s);
    const size_t at = sep.empty() ? std::string::npos : text.find(sep);
    if (at == std::string::npos) return 1;
    // As the original counts: one character skipped after each separator.
    std::string rest = TrimmedAfter(text, at, s.size() - std::min(s.size(), at + 1));
    if (rest.empty()) return 1;
    int count = 2;
    // Each round removes at least one character, so the text's length is enough rounds to reach
    // the end.
    for (size_t round = 0; round < text.size(); ++round) {
        const size_t next = rest.find(sep);
        if (next == std::string::npos) break;
        rest = TrimmedAfter(rest, next);
        ++count;
    }
    return count;
}

std::string TCtrlFunc::GetAllSplitStr(const std::string& s, const std::string& sep, int index)
{
    // Blank text answers with an empty string before the index is looked at, so it raises no index
    // error.
    if (Trim(s).empty()) return {};
    const std::string first = Trim(SplitString(s, sep, true));
    // A text that begins with the separator has an empty first item and comes back whole, whatever
    // the index.
    if (first.empty()) return s;
    std::vector<std::string> items{first};
    std::string rest = SplitString(s, sep, false);
    const int count = SplitItemCount(rest, sep);
    for (int i = 0; i < count; ++i) {
        items.push_back(SplitString(rest, sep, true));
        // Must be taken before rest is cut. With exactly two items left, the cut leaves the final
        // one, which is stored at once: "1;2;3" puts 2 and then 3 after the first item.
        const bool lastPair = SplitItemCount(rest, sep) == 2;
        rest = Trim(SplitString(rest, sep, false));
        if (lastPair) items.push_back(rest);
    }
    if (index < 0 || index >= static_cast<int>(items.size()))
        throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return Trim(items[index]);
}

int TCtrlFunc::KillTask(const std::string& exeName)
{
    // The result belongs to the last matching process: 1 when it was ended, 0 when that failed or
    // nothing matched. The name may be a bare file name or a full path.
    int outcome = 0;
    for (const TProcessInfo& process : ListProcesses())
        if (SameText(FileNamePart(process.ExePath), exeName) || SameText(process.ExePath, exeName))
            outcome = TerminateProcess(process.Pid) ? 1 : 0;
    return outcome;
}

void TCtrlFunc::AutoColumnWidth(TStringGrid* grid, const std::set<int>& columns, const std::string& hideColumn)
{
    for (int col : columns) {
        // Column numbers outside the grid are skipped, so one set can serve grids of different
        // widths.
        if (col < 0 || col >= grid->ColCount()) continue;
        int widest = 0;
        for (int row = 0; row < grid->RowCount(); ++row)
            widest = std::max(widest, grid->Canvas()->TextWidth(Trim(grid->Cells(col, row))));
        // Ten more than the widest trimmed text leaves a margin beside it.
        grid->SetColWidths(col, widest + 10);
    }
    if (hideColumn.empty()) return;
    // Read before the column is hidden, since the grid gives up exactly that width but keeps at
    // least 100: a grid of 400 with a column of 60 becomes 340.
    const int hidden = StrToInt(hideColumn);
    // A column hidden already takes no room.
    grid->SetWidth(std::max(grid->Width() - std::max(grid->ColWidths(hidden), 0), 100));
    grid->SetColWidths(hidden, -1);
}

std::unique_ptr<TControlCanvas> TCtrlFunc::DrawNoCanvas(TControl* control)
{
    return std::make_unique<TControlCanvas>(control);
}

void TCtrlFunc::ExeFile(const std::string& fileName, const std::string& parameters) { ShellOpen(fileName, parameters); }
