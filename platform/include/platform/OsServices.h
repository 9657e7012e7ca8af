// Operating-system services the module's utilities lean on, adapted to this platform.
#pragma once

#include <memory>
#include <string>
#include <vector>

// Settings files with Windows semantics: section and key names without regard to case,
// a missing file/section/key reads as "". Writing creates what is missing; failure raises
// Exception naming the file.
std::string IniReadString(const std::string& path, const std::string& section, const std::string& key);
void IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);

// UTF-8 <-> the system's 8-bit code page (GBK, code page 936) through iconv;
// EConvertError for text that cannot be converted.
std::string Utf8ToGbk(const std::string& utf8);
std::string GbkToUtf8(const std::string& gbk);

// Creates `path` when missing, and makes it (also an older file) readable and writable by its
// owner alone, before anything is written into it; Exception naming the file on failure.
void MakeOwnerOnlyFile(const std::string& path);

// The ODBC data sources of the user: unixODBC's user file (~/.odbc.ini or the file ODBCINI
// names), written through unixODBC's profile functions, readable by the user alone.
void OdbcWriteDsnValue(const std::string& dsn, const std::string& name, const std::string& value);
std::string OdbcUserIniPath();

// Registry keys other than ODBC data sources: an ini file in the user's configuration folder
// (XDG_CONFIG_HOME or ~/.config) whose sections are key paths.
std::vector<std::string> RegistryValueNames(const std::string& rootKey, const std::string& keyPath);
void RegistryWriteString(const std::string& rootKey, const std::string& keyPath, const std::string& name,
                         const std::string& value);

// Processes from /proc.
struct TProcessInfo {
    int Pid = 0;
    std::string ExePath;
};
std::vector<TProcessInfo> ListProcesses();
bool TerminateProcess(int pid);  // SIGTERM; true when the signal was delivered

// The shell's open verb, never through a shell line. A program file (executable, not a
// folder) starts directly, `parameters` split into its arguments as a Windows command line
// splits them: blanks separate, double quotes group. Anything else goes to xdg-open, which
// hands no parameters to what it opens, so non-empty parameters for it raise Exception.
void ShellOpen(const std::string& file, const std::string& parameters);

// Dynamic libraries, always by an absolute path (never searched in the current folder).
class TDynLib {
public:
    explicit TDynLib(const std::string& absolutePath);  // Exception when it is not absolute or cannot be loaded
    ~TDynLib();
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;
    void* Symbol(const std::string& name) const;  // nullptr when absent
    static bool TryLoad(const std::string& absolutePath, std::unique_ptr<TDynLib>& out);

private:
    void* handle_ = nullptr;
};
