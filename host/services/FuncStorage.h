// "Quillan.FuncStorage": the logged-in user, the login parameters, and the message boxes.
#pragma once

#include <map>

#include "platform/ComObj.h"
#include "services/HostUser.h"

struct LoginSession {
    HostUser User;
    std::map<std::string, Variant> Parameters;  // CustomParam
};

class HostFuncStorage : public IFuncStorage {
public:
    explicit HostFuncStorage(std::shared_ptr<const LoginSession> session) : session_(std::move(session)) {}
    Variant CustomParam(const std::string& key) override;
    std::string UserID() override { return session_->User.UserCode; }
    std::string UserName() override { return session_->User.UserName; }
    std::string RightParam() override { return session_->User.RightParam; }
    // The look-up's search mode: match codes and names alike.
    Variant GetSRM() override { return Variant(0); }
    void Alert(const std::string& text) override;
    void AlertDetailed(const std::string& text, const std::string& details) override;
    void ShowHint(const std::string& text) override;

private:
    std::shared_ptr<const LoginSession> session_;
};
