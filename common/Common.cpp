#include "common/Common.h"

#include <utility>

#include "platform/Forms.h"
#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace {

// The driver's name under the data-source list. unixODBC lists every other section of the user
// file as a data source and skips this one, so the entry keeps the Windows list without
// showing up as a DSN of its own.
constexpr const char* kDataSourcesSection = "ODBC Data Sources";
constexpr const char* kDriverName = "Adaptive Server Anywhere 8.0";

std::string InExeFolder(const std::string& fileName) { return Application->ExeFolder() + fileName; }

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
    if (!host.empty()) values.insert(values.begin() + 1, {"CommLinks", "SharedMemory,TCPIP{host=" + host + "}"});
    for (const auto& [key, value] : values) OdbcWriteDsnValue(name, key, value);
    OdbcWriteDsnValue(kDataSourcesSection, name, kDriverName);
}
