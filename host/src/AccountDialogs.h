// The host's account dialogs over engine::Accounts (the admin tool's code path): the first
// administrator of a database without users, "修改密码", and "用户管理" for administrators.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QStringList>

#include "src/HostUser.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class Shell;

// A form of named fields; OK runs the action, whose EAccountError stays in the form's red line.
// Field names are the widgets' object names, for tests.
class AccountForm : public QDialog {
public:
    AccountForm(const QString& title, QWidget* parent = nullptr);

    void AddLine(const char* name, const QString& label, bool secret = false);
    // Items as (code, shown text); the code is what Value gives.
    void AddChoice(const char* name, const QString& label, const std::vector<std::pair<std::string, QString>>& items);
    void AddChecks(const char* name, const QString& label, const std::vector<std::pair<std::string, QString>>& items,
                   const std::vector<std::string>& checked = {});
    // What a line or a choice shows first.
    void Preset(const char* name, const std::string& value);
    void OnAccept(std::function<void()> action) { action_ = std::move(action); }

    std::string Value(const char* name) const;   // a line (trimmed unless secret) or a choice
    std::vector<std::string> Checked(const char* name) const;
    // The password of the two lines `name` and `name`2; EAccountError when they differ.
    std::string NewPassword(const char* name) const;

private:
    void Accept();
    void ShowMessage(const QString& text);

    class QFormLayout* form_;
    QLabel* message_;
    std::function<void()> action_;
};

// The host's administration lists: whole rows, one chosen at a time, read-only, under `headers`.
QTableWidget* NewListTable(QWidget* parent, const char* name, const QStringList& headers);
// A button named `name` (for tests) that runs `onClick`.
QPushButton* NewCommandButton(QWidget* parent, const char* name, const QString& caption, std::function<void()> onClick);

// Asks for the first administrator (code, name, institution, password twice), makes them and
// logs them in; nothing when cancelled.
std::optional<HostUser> AskFirstAdministrator(engine::Accounts& accounts);

// "修改密码" for everyone and, for administrators, "用户管理", in the shell's "系统" menu. On a
// server "用户管理" connects as the database's owner (its password in libpq's password file), as
// the admin tool does: the desks' role cannot change users.
void AddAccountCommands(Shell& shell, engine::Connection& db, const HostUser& user);

// The users with their roles and institutions, the roles with their rights, the institutions with
// their levels; commands to add a user, rename one, move one to another institution, reset a
// password, disable, enable, unlock, grant roles, add a role, change a role's rights, grant a role
// its institutions, add an institution, change an institution's level.
class UserAdminDialog : public QDialog {
public:
    explicit UserAdminDialog(engine::Accounts& accounts, QWidget* parent = nullptr);

private:
    void Reload();
    // The code in the first column of the table's chosen row.
    std::string SelectedUser() const;
    std::string SelectedRole() const;
    std::string SelectedOrg() const;
    // As the database holds them now.
    engine::UserInfo UserOf(const std::string& code);
    engine::RoleInfo RoleOf(const std::string& code);
    engine::OrgInfo OrgOf(const std::string& code);
    QPushButton* Command(const char* name, const QString& caption, std::function<void()> act);
    void AddUser();
    // A form of the one field `field` that `add` puts in, showing `current`; OK hands the
    // field's value to `apply`. True when applied.
    bool EditOne(const QString& title, const char* formName, const char* field, const std::function<void(AccountForm&)>& add,
                 const std::string& current, const std::function<void(const std::string&)>& apply);
    void RenameUser();
    void MoveUser();
    void ResetPassword();
    void GrantRoles();
    void AddRole();
    void SetRoleRights();
    void GrantOrgs();
    // A check list of `items`, `held` ticked; OK hands the ticked codes to `apply`.
    void Grant(const QString& title, const QString& label, const std::vector<std::pair<std::string, QString>>& items,
               const std::vector<std::string>& held, const std::function<void(const std::vector<std::string>&)>& apply);
    void AddOrg();
    void SetOrgLevel();
    std::vector<std::pair<std::string, QString>> OrgItems();
    std::vector<std::pair<std::string, QString>> RoleItems();

    engine::Accounts& accounts_;
    QTableWidget* users_;
    QTableWidget* roles_;
    QTableWidget* orgs_;
};
