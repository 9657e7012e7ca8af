/*
 * Fills the shell's system menu and ties each command to its dialog or box. The menu order is the
 * order of the AddSystemCommand calls. The handlers have the shell as their context, so they end
 * with it, but they hold the connection by reference, which must therefore outlive the shell. User
 * and target are copied into the handlers that need them, so the caller's own may go.
 */
#include "app/SystemCommands.h"

#include <memory>

#include <QAction>

#include "accounts/ChangePassword.h"
#include "accounts/CompensationRulesDialog.h"
#include "accounts/UserAdminDialog.h"
#include "app/Shell.h"
#include "engine/Accounts.h"
#include "platform/Forms.h"

namespace {

// The program, the database it works in, who works and the modules they have.
std::string AboutText(const Shell& shell, engine::Connection& db, const std::string& target, const HostUser& user)
{
    std::string modules;
    for (size_t i = 0; i < shell.ModuleCount(); ++i) {
        const ModuleDescriptor& d = shell.Module(i).Descriptor();
        // Each module starts a new indented line, so an empty string afterwards means that there
        // are none.
        modules += "\n    " + d.FunctionCaption + "（" + d.Name + "）";
    }
    const char* engine = db.Kind() == engine::EngineKind::Postgres ? "PostgreSQL 服务器" : "SQLite 数据库文件";
    return std::string("合作医疗管理系统 ") + MHOSP_VERSION + "\n数据库：" + target + "（" + engine + "，版本 " +
           std::to_string(db.SchemaVersion()) + "）\n操作员：" + user.UserName + "（" + user.UserCode + "），" +
           user.OrgName + "\n功能模块：" + (modules.empty() ? std::string("无") : modules) + "\n程序目录：" +
           Application->ExeFolder();
}

}  // namespace

void AddSystemCommands(Shell& shell, engine::Connection& db, const std::string& target, const HostUser& user)
{
    // Shared because the handler outlives this function: its copy of the pointer keeps the
    // accounts alive.
    auto accounts = std::make_shared<engine::Accounts>(db);
    QAction* change = shell.AddSystemCommand("changePassword", QStringLiteral("修改密码(&P)"));
    QObject::connect(change, &QAction::triggered, &shell, [accounts, user] { ChangePassword(*accounts, user); });
    QAction* switchUser = shell.AddSystemCommand("switchUser", QStringLiteral("注销/切换用户(&L)"));
    QObject::connect(switchUser, &QAction::triggered, &shell, [&shell] {
        if (Application->MessageBox("注销当前用户，回到登录窗口吗？", "确认", MB_YESNO | MB_ICONQUESTION) == IDYES)
            shell.LogOut();
    });
    QAction* about = shell.AddSystemCommand("about", QStringLiteral("关于(&A)"));
    // The text is put together at each click, so it shows the schema version of that moment.
    QObject::connect(about, &QAction::triggered, &shell, [&shell, &db, target, user] {
        Application->MessageBox(AboutText(shell, db, target, user), "关于", MB_OK | MB_ICONINFORMATION);
    });
    // Commands added below this line are for administrators only; those for everyone belong above
    // it.
    if (!user.Administrator) return;
    QAction* manage = shell.AddSystemCommand("manageUsers", QStringLiteral("用户管理(&U)"));
    QObject::connect(manage, &QAction::triggered, &shell, [&db, &shell] { ManageUsers(db, shell); });
    QAction* rules = shell.AddSystemCommand("compensationRules", QStringLiteral("补偿方案(&R)"));
    QObject::connect(rules, &QAction::triggered, &shell, [&db, &shell] {
        CompensationRulesDialog dialog(db, &shell);
        dialog.exec();
    });
}
