/*
 * Asks for the first administrator in an AccountForm, and on OK makes the account and logs in with
 * the same code and password. The caller thus gets the HostUser that a login gives, not one put
 * together from the form.
 */
#include "accounts/FirstAdministrator.h"

#include <sodium.h>

#include <QLabel>
#include <QVBoxLayout>

#include "accounts/AccountForm.h"
#include "accounts/Login.h"

std::optional<HostUser> AskFirstAdministrator(engine::Accounts& accounts)
{
    AccountForm form(QStringLiteral("创建第一个管理员"));
    form.setObjectName(QStringLiteral("firstAdministrator"));
    auto* intro =
        new QLabel(QStringLiteral("数据库中还没有用户。请填写第一个系统管理员，他将可以添加其他用户。"), &form);
    intro->setWordWrap(true);
    // The cast is unchecked: the form's outer layout has to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(form.layout())->insertWidget(0, intro);
    form.AddLine("userCode", QStringLiteral("用户代码："));
    form.AddLine("userName", QStringLiteral("姓名："));
    form.AddLine("orgCode", QStringLiteral("机构代码："));
    form.AddLine("orgName", QStringLiteral("机构名称："));
    form.AddLine("password", QStringLiteral("密码："), true);
    form.AddLine("password2", QStringLiteral("确认密码："), true);
    std::optional<HostUser> user;
    form.OnAccept([&] {
        const std::string code = form.Value("userCode");
        std::string password = form.NewPassword("password");
        accounts.AddFirstAdministrator({code, form.Value("userName"), form.Value("orgCode"), {}}, form.Value("orgName"),
                                       password);
        // Must follow AddFirstAdministrator, since the code holds no user before it.
        const engine::LoginResult login = accounts.LogIn(code, password, ThisHostName());
        sodium_memzero(password.data(), password.size());
        if (login.Outcome != engine::LoginOutcome::Accepted) throw engine::EAccountError(RefusalText(login.Outcome));
        user = login.User;
    });
    // `user` is filled only after an accepted login.
    return form.exec() == QDialog::Accepted ? user : std::nullopt;
}
