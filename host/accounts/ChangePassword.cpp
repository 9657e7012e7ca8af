/*
 * Asks for the old password and twice for the new one, and hands them to the accounts object when
 * OK is clicked.
 */
#include "accounts/ChangePassword.h"

#include "accounts/AccountForm.h"
#include "accounts/Login.h"

void ChangePassword(engine::Accounts& accounts, const HostUser& user)
{
    AccountForm form(QStringLiteral("修改密码"));
    form.setObjectName(QStringLiteral("changePassword"));
    form.AddLine("oldPassword", QStringLiteral("原密码："), true);
    form.AddLine("password", QStringLiteral("新密码："), true);
    form.AddLine("password2", QStringLiteral("确认新密码："), true);
    form.OnAccept([&] {
        // NewPassword throws while the arguments are evaluated, so two differing lines never reach
        // ChangeOwnPassword.
        const engine::LoginOutcome outcome = accounts.ChangeOwnPassword(user.UserCode, form.Value("oldPassword"),
                                                                        form.NewPassword("password"), ThisHostName());
        // Throwing is what keeps the form open; returning would close it as a success.
        if (outcome == engine::LoginOutcome::Locked) throw engine::EAccountError(kLoginLockedText);
        if (outcome != engine::LoginOutcome::Accepted) throw engine::EAccountError("原密码不正确。");
    });
    if (form.exec() == QDialog::Accepted) Inform("密码已修改，下次登录请使用新密码。", "修改密码");
}
