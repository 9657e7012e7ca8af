#include "app/SystemCommands.h"

#include <memory>

#include <QAction>

#include "accounts/ChangePassword.h"
#include "accounts/CompensationRulesDialog.h"
#include "accounts/UserAdminDialog.h"
#include "app/Shell.h"

void AddSystemCommands(Shell& shell, engine::Connection& db, const HostUser& user)
{
    auto accounts = std::make_shared<engine::Accounts>(db);
    QAction* change = shell.AddSystemCommand("changePassword", QStringLiteral("修改密码(&P)"));
    QObject::connect(change, &QAction::triggered, &shell, [accounts, user] { ChangePassword(*accounts, user); });
    if (!user.Administrator) return;
    QAction* manage = shell.AddSystemCommand("manageUsers", QStringLiteral("用户管理(&U)"));
    QObject::connect(manage, &QAction::triggered, &shell, [&db, &shell] { ManageUsers(db, shell); });
    QAction* rules = shell.AddSystemCommand("compensationRules", QStringLiteral("补偿方案(&R)"));
    QObject::connect(rules, &QAction::triggered, &shell, [&db, &shell] {
        CompensationRulesDialog dialog(db, &shell);
        dialog.exec();
    });
}
