/*
 * Answers parameter look-ups from the login session and passes the module's messages to the
 * application's message box.
 */
#include "services/FuncStorage.h"

#include "platform/Forms.h"

Variant HostFuncStorage::CustomParam(const std::string& key)
{
    // An unknown key gives an empty Variant; operator[] is no option, as the session is const.
    const auto it = session_->Parameters.find(key);
    return it == session_->Parameters.end() ? Variant() : it->second;
}

void HostFuncStorage::Alert(const std::string& text) { AlertDetailed(text, {}); }

void HostFuncStorage::AlertDetailed(const std::string& text, const std::string& details)
{
    Application->MessageBox(text, "错误", MB_OK | MB_ICONERROR, details);
}

void HostFuncStorage::ShowHint(const std::string& text)
{
    Application->MessageBox(text, "提示", MB_OK | MB_ICONINFORMATION);
}
