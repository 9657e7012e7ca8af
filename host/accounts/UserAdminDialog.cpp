/*
 * Manages users, roles and institutions in one window: three tables, each with a row of buttons
 * that act on its chosen row. Each button but 关闭 is made by Command, which runs the action, shows
 * an exception as a message box and then calls Reload, so the actions simply throw and never
 * refresh the tables themselves. An action takes the code from the chosen row, reads the record
 * anew from accounts_ where it needs more, and writes through accounts_ when its form is accepted.
 * ManageUsers chooses the connection all this works on.
 */
#include "accounts/UserAdminDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounts/AccountForm.h"
#include "platform/Forms.h"
#include "qt/peers/Look.h"

using peers::Qs;
using peers::Std;

namespace {

QString Joined(const std::vector<std::string>& items)
{
    QStringList out;
    for (const auto& i : items) out << Qs(i);
    return out.join(QStringLiteral(", "));
}

// The code in the first column of the table's chosen row; `missing` tells that none is chosen.
std::string SelectedCode(const QTableWidget& table, const char* missing)
{
    // currentRow() is -1 when no row is chosen. The throw ends the action before it opens a form
    // or writes, and Command shows `missing` to the user.
    const int row = table.currentRow();
    if (row < 0 || !table.item(row, 0)) throw engine::EAccountError(missing);
    return Std(table.item(row, 0)->text());
}

// The user, role or institution of `code` among `listed`; `kind` names it when it is gone.
template <typename Info> Info ListedOf(std::vector<Info> listed, const std::string& code, const char* kind)
{
    // `listed` is taken by value, so the match can be moved out of it without touching the
    // caller's list.
    for (Info& info : listed)
        if (info.Code == code) return std::move(info);
    throw engine::EAccountError(std::string(kind) + "“" + code + "”不存在。");
}

// A choice for each of `listed`: the code, shown as "(code)name".
template <typename Info> std::vector<std::pair<std::string, QString>> ChoicesOf(const std::vector<Info>& listed)
{
    std::vector<std::pair<std::string, QString>> items;
    // The first part is the value the form hands back; the second is only the label shown.
    for (const Info& info : listed) items.emplace_back(info.Code, Qs("(" + info.Code + ")" + info.Name));
    return items;
}

// Every right by its number and name, to tick.
std::vector<std::pair<std::string, QString>> RightItems()
{
    std::vector<std::pair<std::string, QString>> items;
    for (const engine::RightName& right : engine::KnownRights())
        items.emplace_back(std::to_string(right.Number), Qs("(" + std::to_string(right.Number) + ")" + right.Name));
    return items;
}

// The rights text of the ticked numbers ("1,2").
std::string RightsText(const std::vector<std::string>& ticked)
{
    std::string text;
    // The comma goes before each number but the first, so 1 and 2 give "1,2", and nothing ticked
    // gives an empty text.
    for (const std::string& number : ticked) text += (text.empty() ? "" : ",") + number;
    return text;
}

// The numbers of a rights text, as the tick list holds them.
std::vector<std::string> RightNumbers(const std::string& rights)
{
    std::vector<std::string> numbers;
    std::string normalized = engine::NormalizedRights(rights);
    for (size_t start = 0; start < normalized.size();) {
        // The last number has no comma after it: find gives npos, and min cuts that to the length.
        // For "1,2" the first round takes "1" and sets start to 2, the second finds no comma,
        // takes "2" and sets start to 4, past the length of 3, which ends the loop. An empty text
        // gives no numbers.
        const size_t comma = std::min(normalized.find(',', start), normalized.size());
        numbers.push_back(normalized.substr(start, comma - start));
        start = comma + 1;
    }
    return numbers;
}

void SetRow(QTableWidget& table, int row, std::initializer_list<QString> cells)
{
    int column = 0;
    // The table owns its items and deletes the one a new item replaces, so Reload can write over
    // filled rows. The cells must come in the order of the headers given in the constructor.
    for (const QString& cell : cells) table.setItem(row, column++, new QTableWidgetItem(cell));
}

}  // namespace

void ManageUsers(engine::Connection& db, QWidget& parent)
{
    // Declared before `accounts` and `dialog` so that it is destroyed after them: the owner's
    // connection stays open as long as they may use it.
    std::shared_ptr<engine::Connection> owner;
    try {
        owner = engine::OwnerConnection(db);
    } catch (const std::exception& e) {
        Application->MessageBox(
            "用户管理需要以数据库所有者连接服务器，请在本机的密码文件中加入其密码，或用 mhosp-sql 管理用户。\n" +
                FirstLine(e.what()),
            "用户管理", MB_OK | MB_ICONERROR);
        return;
    }
    // A null owner is no failure, which would have thrown above: the connection passed in then
    // serves as it is.
    engine::Accounts accounts(owner ? *owner : db);
    UserAdminDialog dialog(accounts, &parent);
    dialog.exec();
}

UserAdminDialog::UserAdminDialog(engine::Accounts& accounts, QWidget* parent)
    : QDialog(parent), accounts_(accounts),
      users_(NewListTable(this, "users",
                          {QStringLiteral("用户代码"), QStringLiteral("姓名"), QStringLiteral("所属机构"),
                           QStringLiteral("角色"), QStringLiteral("状态")})),
      roles_(NewListTable(this, "roles",
                          {QStringLiteral("角色代码"), QStringLiteral("名称"), QStringLiteral("权限"),
                           QStringLiteral("制单范围"), QStringLiteral("可制单机构"), QStringLiteral("状态")})),
      orgs_(NewListTable(this, "orgs",
                         {QStringLiteral("机构代码"), QStringLiteral("机构名称"), QStringLiteral("地区代码"),
                          QStringLiteral("机构级别")}))
{
    setWindowTitle(QStringLiteral("用户管理"));
    setObjectName(QStringLiteral("userAdmin"));
    resize(860, 640);
    // The last column takes up the spare width, also after Reload fits the columns to their
    // contents.
    for (QTableWidget* t : {users_, roles_, orgs_}) t->horizontalHeader()->setStretchLastSection(true);

    auto* userButtons = new QHBoxLayout;
    userButtons->addWidget(Command("addUser", QStringLiteral("新增用户"), [this] { AddUser(); }));
    userButtons->addWidget(Command("renameUser", QStringLiteral("修改姓名"), [this] { RenameUser(); }));
    userButtons->addWidget(Command("moveUser", QStringLiteral("调整机构"), [this] { MoveUser(); }));
    userButtons->addWidget(Command("resetPassword", QStringLiteral("重置密码"), [this] { ResetPassword(); }));
    userButtons->addWidget(Command("grantRoles", QStringLiteral("授予角色"), [this] { GrantRoles(); }));
    // The selection is read when the button is clicked, not when it is made; with no user chosen
    // SelectedUser throws before SetDisabled is called.
    userButtons->addWidget(
        Command("disable", QStringLiteral("停用"), [this] { accounts_.SetDisabled(SelectedUser(), true); }));
    userButtons->addWidget(
        Command("enable", QStringLiteral("启用"), [this] { accounts_.SetDisabled(SelectedUser(), false); }));
    userButtons->addWidget(Command("unlock", QStringLiteral("解除锁定"), [this] { accounts_.Unlock(SelectedUser()); }));
    userButtons->addStretch();
    auto* roleButtons = new QHBoxLayout;
    roleButtons->addWidget(Command("addRole", QStringLiteral("新增角色"), [this] { AddRole(); }));
    roleButtons->addWidget(Command("setRights", QStringLiteral("修改权限"), [this] { SetRoleRights(); }));
    roleButtons->addWidget(Command("grantOrgs", QStringLiteral("授予机构"), [this] { GrantOrgs(); }));
    roleButtons->addWidget(Command("disableRole", QStringLiteral("停用角色"), [this] { SetRoleDisabled(true); }));
    roleButtons->addWidget(Command("enableRole", QStringLiteral("启用角色"), [this] { SetRoleDisabled(false); }));
    roleButtons->addStretch();
    auto* orgButtons = new QHBoxLayout;
    orgButtons->addWidget(Command("addOrg", QStringLiteral("新增机构"), [this] { AddOrg(); }));
    orgButtons->addWidget(Command("setOrgLevel", QStringLiteral("修改级别"), [this] { SetOrgLevel(); }));
    orgButtons->addWidget(Command("removeOrg", QStringLiteral("删除机构"), [this] { RemoveOrg(); }));
    orgButtons->addStretch();
    auto* close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    // Connected directly rather than through Command, as closing needs no reload.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    orgButtons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("用户"), this));
    // The stretches 3, 2 and 2 share out the height: the users get about three sevenths of it,
    // roles and institutions two sevenths each.
    layout->addWidget(users_, 3);
    layout->addLayout(userButtons);
    layout->addWidget(new QLabel(QStringLiteral("角色"), this));
    layout->addWidget(roles_, 2);
    layout->addLayout(roleButtons);
    layout->addWidget(new QLabel(QStringLiteral("机构"), this));
    layout->addWidget(orgs_, 2);
    layout->addLayout(orgButtons);
    // Comes after the tables are built, since it fills all three and asks them for their chosen
    // rows.
    Reload();
}

QPushButton* UserAdminDialog::Command(const char* name, const QString& caption, std::function<void()> act)
{
    return NewCommandButton(this, name, caption, [this, act = std::move(act)] {
        // The exception is caught here because Qt does not support one leaving a slot through its
        // event loop.
        try {
            act();
        } catch (const std::exception& e) {
            Application->MessageBox(FirstLine(e.what()), "用户管理", MB_OK | MB_ICONERROR);
        }
        // Runs after a failure and a cancelled form too, so that the tables show what the database
        // holds now, including what another administrator changed.
        Reload();
    });
}

void UserAdminDialog::Reload()
{
    // The selection is remembered by code, not by row, and before the rows are rewritten. With A
    // and C listed and C chosen in row 1, a new B listed between them moves C to row 2, and the
    // selection follows it. The row is tested first because SelectedUser throws when none is
    // chosen.
    const std::string selected = users_->currentRow() >= 0 ? SelectedUser() : std::string();
    const std::vector<engine::UserInfo> users = accounts_.Users();
    users_->setRowCount(static_cast<int>(users.size()));
    for (int r = 0; r < static_cast<int>(users.size()); ++r) {
        const engine::UserInfo& u = users[static_cast<size_t>(r)];
        // Disabled is asked first, so a user who is both disabled and locked shows as 已停用.
        const QString state = u.Disabled ? QStringLiteral("已停用")
                              : u.Locked ? QStringLiteral("已锁定")
                                         : QStringLiteral("正常");
        SetRow(*users_, r, {Qs(u.Code), Qs(u.Name), Qs("(" + u.OrgCode + ")" + u.OrgName), Joined(u.Roles), state});
        if (u.Code == selected) users_->selectRow(r);
    }
    const std::string selectedRole = roles_->currentRow() >= 0 ? SelectedRole() : std::string();
    const std::vector<engine::RoleInfo> roles = accounts_.Roles();
    roles_->setRowCount(static_cast<int>(roles.size()));
    for (int r = 0; r < static_cast<int>(roles.size()); ++r) {
        const engine::RoleInfo& role = roles[static_cast<size_t>(r)];
        // The values are those AddRole offers, "1" for all institutions and "2" for the named
        // ones; any other leaves the cell empty.
        const QString scope = role.IsBillAll == "1"   ? QStringLiteral("全部机构")
                              : role.IsBillAll == "2" ? QStringLiteral("指定机构")
                                                      : QString();
        SetRow(*roles_, r,
               {Qs(role.Code), Qs(role.Name), Qs(role.Rights), scope, Joined(role.Orgs),
                role.Disabled ? QStringLiteral("已停用") : QStringLiteral("正常")});
        if (role.Code == selectedRole) roles_->selectRow(r);
    }
    const std::string selectedOrg = orgs_->currentRow() >= 0 ? SelectedOrg() : std::string();
    const std::vector<engine::OrgInfo> orgs = accounts_.Orgs();
    orgs_->setRowCount(static_cast<int>(orgs.size()));
    for (int r = 0; r < static_cast<int>(orgs.size()); ++r) {
        const engine::OrgInfo& o = orgs[static_cast<size_t>(r)];
        // An empty level is a state of its own, chosen in AddOrg as 未设置, and is spelled out here
        // instead of leaving the cell blank.
        SetRow(*orgs_, r,
               {Qs(o.Code), Qs(o.Name), Qs(o.AreaCode), o.Level.empty() ? QStringLiteral("未设置") : Qs(o.Level)});
        if (o.Code == selectedOrg) orgs_->selectRow(r);
    }
    for (QTableWidget* t : {users_, roles_, orgs_}) t->resizeColumnsToContents();
}

std::string UserAdminDialog::SelectedUser() const { return SelectedCode(*users_, "请先在列表中选择一个用户。"); }
std::string UserAdminDialog::SelectedRole() const { return SelectedCode(*roles_, "请先在列表中选择一个角色。"); }
std::string UserAdminDialog::SelectedOrg() const { return SelectedCode(*orgs_, "请先在列表中选择一个机构。"); }

// These three read the list from accounts_ again instead of taking the cells of the table, which
// may be out of date. A record removed since the last Reload ends in the 不存在 message.
engine::UserInfo UserAdminDialog::UserOf(const std::string& code) { return ListedOf(accounts_.Users(), code, "用户"); }
engine::RoleInfo UserAdminDialog::RoleOf(const std::string& code) { return ListedOf(accounts_.Roles(), code, "角色"); }
engine::OrgInfo UserAdminDialog::OrgOf(const std::string& code) { return ListedOf(accounts_.Orgs(), code, "机构"); }

std::vector<std::pair<std::string, QString>> UserAdminDialog::OrgItems() { return ChoicesOf(accounts_.Orgs()); }
std::vector<std::pair<std::string, QString>> UserAdminDialog::RoleItems() { return ChoicesOf(accounts_.Roles()); }

void UserAdminDialog::AddUser()
{
    AccountForm form(QStringLiteral("新增用户"), this);
    form.setObjectName(QStringLiteral("addUserForm"));
    form.AddLine("userCode", QStringLiteral("用户代码："));
    form.AddLine("userName", QStringLiteral("姓名："));
    form.AddChoice("orgCode", QStringLiteral("所属机构："), OrgItems());
    form.AddChecks("roles", QStringLiteral("角色："), RoleItems());
    form.AddLine("password", QStringLiteral("密码："), true);
    form.AddLine("password2", QStringLiteral("确认密码："), true);
    // Capturing by reference holds because exec() returns before `form` goes out of scope. The
    // values are read when the form is accepted, not when this is set up.
    form.OnAccept([&] {
        accounts_.AddUser(
            {form.Value("userCode"), form.Value("userName"), form.Value("orgCode"), form.Checked("roles")},
            form.NewPassword("password"));
    });
    form.exec();
}

// The forms of one field start from what the database holds and hand it over as what was shown,
// so that another administrator's change meanwhile is refused rather than overwritten.
bool UserAdminDialog::EditOne(const QString& title, const char* formName, const char* field,
                              const std::function<void(AccountForm&)>& add, const std::string& current,
                              const std::function<void(const std::string&)>& apply)
{
    AccountForm form(title, this);
    form.setObjectName(QString::fromLatin1(formName));
    // `add` must make a field named `field`, as Preset and Value find it by that name; hence it
    // also runs before Preset.
    add(form);
    form.Preset(field, current);
    form.OnAccept([&] { apply(form.Value(field)); });
    return form.exec() == QDialog::Accepted;
}

void UserAdminDialog::RenameUser()
{
    // Read once, before the form opens: user.Name both fills the field and goes along as the name
    // that was shown. Reading it again on OK would pass another administrator's new name as the
    // shown one, and the change would no longer be noticed.
    const engine::UserInfo user = UserOf(SelectedUser());
    EditOne(
        QStringLiteral("修改姓名 - ") + Qs(user.Code), "renameUserForm", "userName",
        [](AccountForm& form) { form.AddLine("userName", QStringLiteral("姓名：")); }, user.Name,
        [&](const std::string& name) { accounts_.RenameUser(user.Code, name, user.Name); });
}

void UserAdminDialog::MoveUser()
{
    const engine::UserInfo user = UserOf(SelectedUser());
    // `user` is a copy that lives until EditOne returns, so the form and the callback see the same
    // institution code even if the table or database changes while the form is open.
    EditOne(
        QStringLiteral("调整机构 - ") + Qs(user.Code), "moveUserForm", "orgCode",
        [&](AccountForm& form) { form.AddChoice("orgCode", QStringLiteral("所属机构："), OrgItems()); }, user.OrgCode,
        [&](const std::string& org) { accounts_.MoveUser(user.Code, org, user.OrgCode); });
}

void UserAdminDialog::ResetPassword()
{
    // The code is fixed before the form opens, so the account reset is the one named in the title.
    // The notice appears only after an accepted form, not after a cancel.
    const std::string code = SelectedUser();
    AccountForm form(QStringLiteral("重置密码 - ") + Qs(code), this);
    form.setObjectName(QStringLiteral("resetPasswordForm"));
    form.AddLine("password", QStringLiteral("新密码："), true);
    form.AddLine("password2", QStringLiteral("确认新密码："), true);
    form.OnAccept([&] { accounts_.ResetPassword(code, form.NewPassword("password")); });
    if (form.exec() == QDialog::Accepted) Inform("用户“" + code + "”的密码已重置。", "用户管理");
}

void UserAdminDialog::GrantRoles()
{
    const std::string code = SelectedUser();
    // The ticks start from the roles read anew through UserOf. On OK the whole ticked list goes to
    // SetRoles, not just what changed, so a role left unticked is missing from it.
    Grant(QStringLiteral("授予角色 - ") + Qs(code), QStringLiteral("角色："), RoleItems(), UserOf(code).Roles,
          [&](const std::vector<std::string>& roles) { accounts_.SetRoles(code, roles); });
}

void UserAdminDialog::Grant(const QString& title, const QString& label,
                            const std::vector<std::pair<std::string, QString>>& items,
                            const std::vector<std::string>& held,
                            const std::function<void(const std::vector<std::string>&)>& apply)
{
    AccountForm form(title, this);
    form.setObjectName(QStringLiteral("grantForm"));
    form.AddChecks("granted", label, items, held);
    // `apply` gets the codes of the ticked items; with nothing ticked the list is empty and is
    // still handed on.
    form.OnAccept([&] { apply(form.Checked("granted")); });
    form.exec();
}

void UserAdminDialog::AddRole()
{
    AccountForm form(QStringLiteral("新增角色"), this);
    form.setObjectName(QStringLiteral("addRoleForm"));
    form.AddLine("roleCode", QStringLiteral("角色代码："));
    form.AddLine("roleName", QStringLiteral("名称："));
    form.AddChecks("rights", QStringLiteral("权限："), RightItems());
    // The values are stored as the role's scope and read back in Reload, so both places must agree
    // on "1" and "2".
    form.AddChoice("billAll", QStringLiteral("制单范围："),
                   {{"2", QStringLiteral("指定机构")}, {"1", QStringLiteral("全部机构")}});
    form.AddChecks("orgs", QStringLiteral("可制单机构："), OrgItems());
    form.OnAccept([&] {
        // The ticked institutions are passed on whichever scope is chosen, also with "1", all
        // institutions.
        accounts_.AddRole({form.Value("roleCode"), form.Value("roleName"), RightsText(form.Checked("rights")),
                           form.Value("billAll"), form.Checked("orgs")});
    });
    form.exec();
}

void UserAdminDialog::SetRoleRights()
{
    const engine::RoleInfo role = RoleOf(SelectedRole());
    AccountForm form(QStringLiteral("修改权限 - ") + Qs(role.Code), this);
    form.setObjectName(QStringLiteral("roleRightsForm"));
    form.AddChecks("rights", QStringLiteral("权限："), RightItems(), RightNumbers(role.Rights));
    // role.Rights goes along as it was read, not rebuilt from the ticks, because the stored text
    // may be written differently from what RightsText makes of the same numbers.
    form.OnAccept([&] { accounts_.SetRoleRights(role.Code, RightsText(form.Checked("rights")), role.Rights); });
    if (form.exec() == QDialog::Accepted)
        Inform("角色“" + role.Code + "”的权限已修改，其用户下次登录时生效。", "用户管理");
}

void UserAdminDialog::SetRoleDisabled(bool disabled)
{
    const std::string code = SelectedRole();
    // Works without a form or a question. If it throws, the notice below is skipped and Command
    // shows the reason instead.
    accounts_.SetRoleDisabled(code, disabled);
    Inform("角色“" + code + "”已" + (disabled ? "停用" : "启用") + "，其用户下次登录时生效。", "用户管理");
}

void UserAdminDialog::GrantOrgs()
{
    const std::string code = SelectedRole();
    // The same steps as GrantRoles, for the institutions of a role: the ticks start from those it
    // holds now, and the whole ticked list replaces them in the call.
    Grant(QStringLiteral("授予机构 - ") + Qs(code), QStringLiteral("可制单机构："), OrgItems(), RoleOf(code).Orgs,
          [&](const std::vector<std::string>& orgs) { accounts_.SetRoleOrgs(code, orgs); });
}

void UserAdminDialog::AddOrg()
{
    AccountForm form(QStringLiteral("新增机构"), this);
    form.setObjectName(QStringLiteral("addOrgForm"));
    form.AddLine("orgCode", QStringLiteral("机构代码："));
    form.AddLine("orgName", QStringLiteral("机构名称："));
    form.AddLine("areaCode", QStringLiteral("地区代码："));
    // An empty current level adds nothing to the levels of the rules; the choice of no level is
    // put on top by the next line, with an empty string as its value.
    std::vector<std::pair<std::string, QString>> levels = LevelItems("");
    levels.insert(levels.begin(), {"", QStringLiteral("未设置（不计算补偿）")});
    form.AddChoice("orgLevel", QStringLiteral("机构级别："), levels);
    form.OnAccept([&] {
        accounts_.AddOrg(
            {form.Value("orgCode"), form.Value("orgName"), form.Value("areaCode"), form.Value("orgLevel")});
    });
    form.exec();
}

void UserAdminDialog::SetOrgLevel()
{
    const engine::OrgInfo org = OrgOf(SelectedOrg());
    // The current level is passed to LevelItems as well, so that the choice contains the value
    // EditOne presets even when no rule uses that level any longer.
    EditOne(
        QStringLiteral("修改级别 - ") + Qs(org.Code), "orgLevelForm", "orgLevel",
        [&](AccountForm& form) { form.AddChoice("orgLevel", QStringLiteral("机构级别："), LevelItems(org.Level)); },
        org.Level, [&](const std::string& level) { accounts_.SetOrgLevel(org.Code, level, org.Level); });
}

std::vector<std::pair<std::string, QString>> UserAdminDialog::LevelItems(const std::string& current)
{
    std::vector<std::string> levels = accounts_.RuleLevels();
    // A level that no rule has is put in front instead of being left out: rule levels 1 and 2 with
    // a current level of 3 give 3, 1, 2. One already among them is not listed twice.
    if (!current.empty() && std::find(levels.begin(), levels.end(), current) == levels.end())
        levels.insert(levels.begin(), current);
    std::vector<std::pair<std::string, QString>> items;
    for (const std::string& level : levels) items.emplace_back(level, Qs(level + " 级"));
    return items;
}

void UserAdminDialog::RemoveOrg()
{
    const std::string code = SelectedOrg();
    // MB_DEFBUTTON2 makes No the default button, so that a hasty Enter deletes nothing; any answer
    // but Yes leaves without a change.
    if (Application->MessageBox("确认删除机构“" + code + "”吗？", "用户管理",
                                MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // A refusal arrives as an exception, which passes over the notice of success and is shown by
    // Command.
    accounts_.RemoveOrg(code);
    Inform("机构“" + code + "”已删除。", "用户管理");
}
