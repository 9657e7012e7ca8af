// Logging in: the dialog, and the scripted form for --user (password from MHOSP_PASSWORD
// or standard input, never from the command line).
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "src/UserStore.h"

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kLoginRefusedDelayMs = 1000;
inline constexpr const char* kLoginRefusedText = "用户代码或密码不正确，请重新输入。";

class LoginDialog : public QDialog {
public:
    explicit LoginDialog(UserStore& users, QWidget* parent = nullptr);
    const std::optional<HostUser>& User() const { return user_; }

private:
    void TryLogin();

    UserStore& users_;
    QLineEdit* code_;
    QLineEdit* password_;
    QLabel* message_;
    QPushButton* login_;
    std::optional<HostUser> user_;
};

// The password for a scripted login: $MHOSP_PASSWORD, else one line of standard input
// (read without echo from a terminal).
std::string ReadScriptedPassword();

// Verifies a scripted login; a refusal waits the same delay as the dialog.
std::optional<HostUser> ScriptedLogin(UserStore& users, const std::string& userCode, std::string password);
