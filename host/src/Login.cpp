/*
 * Checks a user code and password against UserStore, from a dialog or for a script, and yields the
 * HostUser on success. Both ways end in UserStore::Verify, and both hold up the next try after a
 * refusal by kLoginRefusedDelayMs: the dialog by disabling its button, ScriptedLogin by sleeping.
 * A script's password is read by ReadScriptedPassword first. The dialog accepts only once user_ is
 * filled, so User() is meant to be read after an accepted exec().
 */
#include "src/Login.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "qt/peers/Look.h"

using peers::Std;

namespace {

// Zeroing must come before clear(), which sets the size to 0 and leaves the characters in the
// buffer. sodium_memzero is used because an ordinary fill of a dying string may be optimised away.
void Wipe(std::string& secret)
{
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

LoginDialog::LoginDialog(UserStore& users, QWidget* parent)
    : QDialog(parent), users_(users), code_(new QLineEdit(this)), password_(new QLineEdit(this)),
      message_(new QLabel(this)), login_(new QPushButton(QStringLiteral("登录(&L)"), this))
{
    setWindowTitle(QStringLiteral("合作医疗管理系统 - 登录"));
    setMinimumWidth(360);
    code_->setObjectName(QStringLiteral("userCode"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    message_->setObjectName(QStringLiteral("message"));
    message_->setStyleSheet(QStringLiteral("color: #b00000"));
    login_->setObjectName(QStringLiteral("login"));
    login_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户代码："), code_);
    form->addRow(QStringLiteral("密码："), password_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(message_);
    layout->addLayout(buttons);

    connect(login_, &QPushButton::clicked, this, &LoginDialog::TryLogin);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LoginDialog::TryLogin()
{
    std::string password = Std(password_->text());
    user_ = users_.Verify(Std(code_->text().trimmed()), password);
    Wipe(password);
    password_->clear();
    if (user_) {
        accept();
        return;
    }
    message_->setText(QString::fromUtf8(kLoginRefusedText));
    login_->setEnabled(false);
    // With the button as the timer's context, a dialog destroyed within the delay cancels the
    // callback, so `this` is not used after its end.
    QTimer::singleShot(kLoginRefusedDelayMs, login_, [this] { login_->setEnabled(true); });
    password_->setFocus();
}

std::string ReadScriptedPassword()
{
    if (const char* env = std::getenv("MHOSP_PASSWORD")) return env;
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << "密码: " << std::flush;
        // The settings are kept whole so that exactly these can be put back after the read; only
        // ECHO is cleared.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << '\n';
    }
    return password;
}

std::optional<HostUser> ScriptedLogin(UserStore& users, const std::string& userCode, std::string password)
{
    std::optional<HostUser> user = users.Verify(userCode, password);
    Wipe(password);
    if (!user) std::this_thread::sleep_for(std::chrono::milliseconds(kLoginRefusedDelayMs));
    return user;
}
