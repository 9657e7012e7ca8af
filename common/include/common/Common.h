// TCtrlFunc: small utility operations on settings files, registry keys and ODBC data sources.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Grids.h"

// Registry roots as GetRegKeyValue takes them.
inline constexpr const char* HKEY_CURRENT_USER = "HKEY_CURRENT_USER";
inline constexpr const char* HKEY_LOCAL_MACHINE = "HKEY_LOCAL_MACHINE";

class TCtrlFunc : public TWinControl {
public:
    using TWinControl::TWinControl;

    // FileName in the host program's folder; "" when the file, section or key is missing.
    std::string ReadIniStr(const std::string& fileName, const std::string& section, const std::string& key);
    void WriteIniStr(const std::string& fileName, const std::string& section, const std::string& key,
                     const std::string& value);
    // The value names of the key, in stored order; empty when the key does not exist.
    std::vector<std::string> GetRegKeyValue(const std::string& rootKey, const std::string& keyPath);
    // Registers a user data source of the database driver: its values become the keys of the
    // DSN's section in the user's unixODBC file. Host empty: no "CommLinks".
    void WriteODBC(const std::string& dsn, const std::string& userId, const std::string& password,
                   const std::string& databaseFile, const std::string& host, const std::string& driver);

    // Local time as year, month, day, hour, minute, second, millisecond in decimal, no
    // leading zeros, no separators (neither of fixed length nor unique).
    std::string GetSysTime();
    // The part before (first) or after the first Sep, trimmed; letters a-z found without
    // regard to case. S unchanged when Sep does not occur.
    std::string SplitString(const std::string& s, const std::string& sep, bool first);
    // Items of S separated by Sep, compared exactly; right for one-character separators.
    int SplitItemCount(const std::string& s, const std::string& sep);
    // Item `index` (from 0), trimmed; EListError beyond the items. A text whose first item is
    // empty comes back unchanged.
    std::string GetAllSplitStr(const std::string& s, const std::string& sep, int index);
    // Ends every process whose program file name or path is ExeName (letters a-z without regard
    // to case); 1 when the last termination succeeded, 0 when it failed or none matched.
    int KillTask(const std::string& exeName);
    // Sizes each column of the grid whose number is in `columns` to its widest trimmed cell
    // on the grid's canvas plus 10 pixels; the other columns keep their widths. Then, when
    // `hideColumn` is not empty, hides that column (a conversion error when it is not a number)
    // and narrows the grid by its width, to no less than 100 pixels.
    void AutoColumnWidth(TStringGrid* grid, const std::set<int>& columns, const std::string& hideColumn);
    // A new canvas bound to `control`, measuring in its font; the caller owns it.
    std::unique_ptr<TControlCanvas> DrawNoCanvas(TControl* control);
    // Opens FileName as the desktop opens it; a program file runs directly with Parameters
    // as its arguments (see ShellOpen).
    void ExeFile(const std::string& fileName, const std::string& parameters);
};
