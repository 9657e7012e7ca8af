// What the host's settings (QSettings) give every login: the money format and the colours.
#pragma once

#include <array>
#include <map>
#include <string>

#include "platform/Graphics.h"
#include "platform/Variant.h"
#include "services/HostUser.h"

// The database a desk works in when the command line names none: a file or a postgresql:// URL.
inline constexpr const char* kDatabaseSetting = "database/file";

struct DisplaySettings {
    std::string DigitalFormat;
    std::array<TColor, 7> Colors{};  // "Color-1" .. "Color-7"
};

// Reads [display] of the host's settings; missing values get the defaults and are written
// back, so an administrator finds every key to change.
DisplaySettings LoadDisplaySettings();

// FuncStorage.CustomParam of a login: the user's institution, area, rights and the display settings.
std::map<std::string, Variant> LoginParameters(const HostUser& user, const DisplaySettings& display);
