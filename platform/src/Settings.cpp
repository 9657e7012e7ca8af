// Settings files, the registry stand-in and the user's ODBC data sources.
#define SI_CONVERT_ICU  // as the system's libsimpleini is built
#include <SimpleIni.h>
#include <fcntl.h>
#include <odbcinst.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace {

// Section and key names compare without regard to case, as the system's profile functions do.
using Ini = CSimpleIniA;

// Loads `path` into `ini`; a missing file is an empty one.
void LoadIni(Ini& ini, const std::string& path)
{
    if (path.empty()) throw Exception("No settings file named");
    // The reader would take a folder's size for a file's and ask for an impossible buffer.
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
        throw Exception("Cannot read settings file " + path + ": it is not a file");
    ini.SetMultiKey(false);
    const SI_Error rc = ini.LoadFile(path.c_str());
    if (rc < 0 && !(rc == SI_FILE && errno == ENOENT))
        throw Exception("Cannot read settings file " + path + ": " + std::strerror(errno));
}

void SaveIni(Ini& ini, const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ini.SaveFile(path.c_str(), false) < 0)
        throw Exception("Cannot write settings file " + path + ": " + std::strerror(errno));
}

// Section, key and value go into one line of a text file: no line breaks, no brackets in names.
void CheckEntry(const std::string& section, const std::string& key, const std::string& value)
{
    const auto hasBreak = [](const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; };
    if (section.empty() || key.empty()) throw Exception("A settings entry needs a section and a key");
    if (hasBreak(section) || hasBreak(key) || hasBreak(value) || section.find(']') != std::string::npos ||
        key.find('=') != std::string::npos)
        throw Exception("Settings entry [" + section + "] " + key + " holds characters a settings file cannot");
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    throw Exception("The user's home folder is unknown");
}

std::string RegistryFile()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string config = xdg && *xdg ? std::string(xdg) : HomeFolder() + "/.config";
    return config + "/MHospTessel/registry.ini";
}

// Keys below Software\ODBC\ODBC.INI of the current user live in the ODBC user file, one section per key.
constexpr const char* kOdbcKey = "Software\\ODBC\\ODBC.INI\\";

bool IsOdbcKey(const std::string& rootKey, const std::string& keyPath, std::string& dsn)
{
    const std::string prefix = kOdbcKey;
    if (!SameText(rootKey, "HKEY_CURRENT_USER") || keyPath.size() <= prefix.size() ||
        !SameText(keyPath.substr(0, prefix.size()), prefix))
        return false;
    dsn = keyPath.substr(prefix.size());
    return true;
}

std::string InstallerError()
{
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD length = 0;
    if (SQLInstallerError(1, &code, message, sizeof message, &length) == SQL_NO_DATA) return "unknown error";
    return message;
}

}  // namespace

std::string IniReadString(const std::string& path, const std::string& section, const std::string& key)
{
    Ini ini;
    LoadIni(ini, path);
    return ini.GetValue(section.c_str(), key.c_str(), "");
}

void IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value)
{
    CheckEntry(section, key, value);
    Ini ini;
    LoadIni(ini, path);
    ini.SetValue(section.c_str(), key.c_str(), value.c_str());
    SaveIni(ini, path);
}

std::string OdbcUserIniPath()
{
    if (const char* file = std::getenv("ODBCINI"); file && *file) return file;
    return HomeFolder() + "/.odbc.ini";
}

void OdbcWriteDsnValue(const std::string& dsn, const std::string& name, const std::string& value)
{
    CheckEntry(dsn, name, value);
    // Private before anything is written, so no password is ever readable by others, and again
    // after: unixODBC may have written the file anew.
    const std::string path = OdbcUserIniPath();
    MakeOwnerOnlyFile(path);
    SQLSetConfigMode(ODBC_USER_DSN);
    const bool written = SQLWritePrivateProfileString(dsn.c_str(), name.c_str(), value.c_str(), "ODBC.INI");
    SQLSetConfigMode(ODBC_BOTH_DSN);
    if (!written) throw Exception("Cannot write ODBC data source " + dsn + ": " + InstallerError());
    MakeOwnerOnlyFile(path);
}

void MakeOwnerOnlyFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) throw Exception("Cannot open " + path + ": " + std::strerror(errno));
    const bool protectedNow = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    const int error = errno;
    close(fd);
    if (!protectedNow) throw Exception("Cannot protect " + path + ": " + std::strerror(error));
}

std::vector<std::string> RegistryValueNames(const std::string& rootKey, const std::string& keyPath)
{
    std::string dsn;
    const bool odbc = IsOdbcKey(rootKey, keyPath, dsn);
    Ini ini;
    LoadIni(ini, odbc ? OdbcUserIniPath() : RegistryFile());
    Ini::TNamesDepend keys;
    ini.GetAllKeys((odbc ? dsn : rootKey + "\\" + keyPath).c_str(), keys);
    keys.sort(Ini::Entry::LoadOrder());
    std::vector<std::string> names;
    for (const auto& k : keys) names.emplace_back(k.pItem);
    return names;
}

void RegistryWriteString(const std::string& rootKey, const std::string& keyPath, const std::string& name,
                         const std::string& value)
{
    std::string dsn;
    if (IsOdbcKey(rootKey, keyPath, dsn)) return OdbcWriteDsnValue(dsn, name, value);
    const std::string path = RegistryFile();
    const std::string section = rootKey + "\\" + keyPath;
    CheckEntry(section, name, value);
    Ini ini;
    LoadIni(ini, path);
    ini.SetValue(section.c_str(), name.c_str(), value.c_str());
    SaveIni(ini, path);
}
