// TCtrlFunc: small utility operations on settings files, registry keys and ODBC data sources.
#pragma once

#include <string>
#include <vector>

#include "platform/Controls.h"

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
};
