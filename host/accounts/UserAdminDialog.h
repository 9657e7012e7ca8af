// "用户管理", for administrators, over engine::Accounts (the admin tool's code path).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>

#include "services/HostUser.h"

class AccountForm;
class QPushButton;
class QTableWidget;

// Opens "用户管理" over `parent`. On a server it connects as the database's owner (its password in
// libpq's password file), as the admin tool does: the desks' role cannot change users.
void ManageUsers(engine::Connection& db, QWidget& parent);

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
    bool EditOne(const QString& title, const char* formName, const char* field,
                 const std::function<void(AccountForm&)>& add, const std::string& current,
                 const std::function<void(const std::string&)>& apply);
    void RenameUser();
    void MoveUser();
    void ResetPassword();
    void GrantRoles();
    void AddRole();
    void SetRoleRights();
    void GrantOrgs();
    void SetRoleDisabled(bool disabled);
    // A check list of `items`, `held` ticked; OK hands the ticked codes to `apply`.
    void Grant(const QString& title, const QString& label, const std::vector<std::pair<std::string, QString>>& items,
               const std::vector<std::string>& held, const std::function<void(const std::vector<std::string>&)>& apply);
    void AddOrg();
    void SetOrgLevel();
    void RemoveOrg();
    std::vector<std::pair<std::string, QString>> OrgItems();
    // The levels that have compensation rules, `current` among them when it has none.
    std::vector<std::pair<std::string, QString>> LevelItems(const std::string& current);
    std::vector<std::pair<std::string, QString>> RoleItems();

    engine::Accounts& accounts_;
    QTableWidget* users_;
    QTableWidget* roles_;
    QTableWidget* orgs_;
};
