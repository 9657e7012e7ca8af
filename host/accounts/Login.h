// Logging in: the dialog, and the scripted form for --user (password from MHOSP_PASSWORD
// or standard input, never from the command line).
#pragma once

#include <optional>
#include <string>

#include <QDialog>

#include "services/HostUser.h"

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kLoginRefusedDelayMs = 1000;
inline constexpr const char* kLoginRefusedText = "用户代码或密码不正确，请重新输入。";
inline constexpr const char* kLoginLockedText = "该用户代码连续登录失败次数过多，已锁定5分钟，请稍后再试。";

// What a refused login tells the user: the same whether the code holds a user or not.
const char* RefusalText(engine::LoginOutcome outcome);
// This machine's name, for the login log.
std::string ThisHostName();

class LoginDialog : public QDialog {
public:
    // What exec() gives when the user chose and saved another database (连接设置): Database().
    static constexpr int kConnectionChanged = 2;

    // `database`: the file or URL the accounts are read from, shown in the dialog.
    explicit LoginDialog(engine::Accounts& accounts, const QString& database = {}, QWidget* parent = nullptr);
    const std::optional<HostUser>& User() const { return user_; }
    const QString& Database() const { return database_; }

private:
    void TryLogin();
    void ChooseConnection();

    engine::Accounts& accounts_;
    QLineEdit* code_;
    QLineEdit* password_;
    QLabel* message_;
    QPushButton* login_;
    std::optional<HostUser> user_;
    QString database_;
};

// The password for a scripted login: $MHOSP_PASSWORD, else one line of standard input
// (read without echo from a terminal).
std::string ReadScriptedPassword();

// Verifies a scripted login; a refusal waits the same delay as the dialog and says why on standard error.
std::optional<HostUser> ScriptedLogin(engine::Accounts& accounts, const std::string& userCode, std::string password);
