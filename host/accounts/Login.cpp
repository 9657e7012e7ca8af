/*
 * Checks a code and password against engine::Accounts, from a dialog or from a script. Both ways
 * hand LogIn this machine's name, zero their std::string of the password before looking at the
 * outcome, and take the words of a refusal from RefusalText. After a refusal the dialog holds its
 * button back by a timer, while the scripted login sleeps for the same time.
 */
#include "accounts/Login.h"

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
#include <QSysInfo>
#include <QTimer>

#include "accounts/AccountForm.h"
#include "accounts/ConnectionDialog.h"
#include "qt/peers/Look.h"

using peers::Std;

namespace {

// The zeroing comes before clear(), which would set the size to 0 and leave nothing to overwrite.
// sodium_memzero is used because a compiler may drop a plain memset of memory not read again.
void Wipe(std::string& secret)
{
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

const char* RefusalText(engine::LoginOutcome outcome)
{
    return outcome == engine::LoginOutcome::Locked ? kLoginLockedText : kLoginRefusedText;
}

std::string ThisHostName() { return Std(QSysInfo::machineHostName()); }

LoginDialog::LoginDialog(engine::Accounts& accounts, const QString& database, QWidget* parent)
    : QDialog(parent), accounts_(accounts), code_(new QLineEdit(this)), password_(new QLineEdit(this)),
      login_(new QPushButton(QStringLiteral("登录(&L)"), this)), database_(database)
{
    setWindowTitle(QStringLiteral("合作医疗管理系统 - 登录"));
    setMinimumWidth(360);
    code_->setObjectName(QStringLiteral("userCode"));
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    login_->setObjectName(QStringLiteral("login"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户代码："), code_);
    form->addRow(QStringLiteral("密码："), password_);
    auto* shown = new QLabel(database_, this);
    shown->setObjectName(QStringLiteral("database"));
    shown->setWordWrap(true);
    auto* connection = new QPushButton(QStringLiteral("连接设置(&C)..."), this);
    connection->setObjectName(QStringLiteral("connection"));
    auto* databaseRow = new QHBoxLayout;
    databaseRow->addWidget(shown, 1);
    databaseRow->addWidget(connection);
    form->addRow(QStringLiteral("数据库："), databaseRow);
    message_ = LayOutFieldsDialog(*this, form, login_);
    connect(login_, &QPushButton::clicked, this, &LoginDialog::TryLogin);
    connect(connection, &QPushButton::clicked, this, &LoginDialog::ChooseConnection);
    code_->setFocus();
}

void LoginDialog::ChooseConnection()
{
    ConnectionDialog dialog(database_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    database_ = dialog.Target();
    // accounts_ is bound for the dialog's life and cannot follow the new database, so the dialog
    // closes with a result apart from Accepted (1) and Rejected (0), and the caller takes up
    // Database().
    done(kConnectionChanged);
}

void LoginDialog::TryLogin()
{
    std::string password = Std(password_->text());
    // The code is trimmed but the password is not: blanks in a password count.
    const engine::LoginResult result = accounts_.LogIn(Std(code_->text().trimmed()), password, ThisHostName());
    Wipe(password);
    password_->clear();
    if (result.Outcome == engine::LoginOutcome::Accepted) {
        user_ = result.User;
        accept();
        return;
    }
    message_->setText(QString::fromUtf8(RefusalText(result.Outcome)));
    login_->setEnabled(false);
    // The timer keeps the window responsive during the wait. With login_ as its context the
    // callback is dropped if the button is destroyed first.
    QTimer::singleShot(kLoginRefusedDelayMs, login_, [this] { login_->setEnabled(true); });
    password_->setFocus();
}

std::string ReadScriptedPassword()
{
    // A variable that is set but empty counts as well: it gives an empty password and standard
    // input is not read.
    if (const char* env = std::getenv("MHOSP_PASSWORD")) return env;
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::cerr << "密码: " << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // With echo off the user's Enter is not shown, so the line of the prompt is ended here.
        std::cerr << '\n';
    }
    return password;
}

std::optional<HostUser> ScriptedLogin(engine::Accounts& accounts, const std::string& userCode, std::string password)
{
    const engine::LoginResult result = accounts.LogIn(userCode, password, ThisHostName());
    Wipe(password);
    if (result.Outcome == engine::LoginOutcome::Accepted) return result.User;
    std::cerr << "mhosp-host: " << RefusalText(result.Outcome) << '\n';
    std::this_thread::sleep_for(std::chrono::milliseconds(kLoginRefusedDelayMs));
    return std::nullopt;
}
