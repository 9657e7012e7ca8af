// The host's accounts: users, roles with their rights, institutions, the lock-out after guessed
// passwords and the login log. The admin tool (mhosp-sql ... user|role|org|log) and the host's
// dialogs both work through this class.
//
//   engine::Accounts accounts(db);
//   auto r = accounts.LogIn("1001", password, hostName);    // Accepted, Refused or Locked
//   accounts.AddRole({"CLERK", "收费员", "1,2", "2", {"320102"}});
//   accounts.AddUser({"2001", "孙丽", "320102", {"CLERK"}}, password);
//
// Passwords: a random salt per user and the SHA-256 of the Argon2id key derived from the password
// and the salt. The key is derived where the password is typed, and the database compares its
// hash: on PostgreSQL inside server functions that run with the owner's rights (mhosp_login_salt,
// mhosp_login, mhosp_change_password, mhosp_has_users, mhosp_add_first_administrator), so a desk's
// role never reads or writes a user's row and never sees what a guess could be checked against.
// Lock-out: kFailuresBeforeLock failed logins of one code in a row (any code, whether or not it
// holds a user) lock it for kLockMinutes by the database's clock; a success clears the count.
//
// The login parameters come from the user's roles that are not disabled: the rights text is the
// union of the roles' rights; "isBillAll" is "1" when a role grants every institution, else "2"; "RightCode" is the
// right code of the billing subsystem's rows, which the roles made here all share, so the
// institutions of all of a user's restricted roles add up.
//
// Failures that the administrator or the user must act on raise EAccountError with a short
// message in the system's language; nothing is written then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace engine {

class Connection;

// The first schema version that holds the accounts: an older database knows no administrator.
inline constexpr int kAccountsSchemaVersion = 2;
inline constexpr const char* kAdministratorRole = "ADMIN";  // may administer users ("用户管理")
inline constexpr const char* kBillingSubSysCode = "1";      // r_SubSysInfo of the billing module
inline constexpr const char* kBillingRightCode = "01";      // r_RoleItem.RightCode of the roles made here
// The inpatient desk's subsystem, granted to a role that holds any of its rights (21 to 25).
inline constexpr const char* kDeskSubSysCode = "4";
inline constexpr const char* kDeskRightCode = "21";
inline constexpr int kFailuresBeforeLock = 5;
inline constexpr int kLockMinutes = 5;
inline constexpr size_t kMinPasswordLength = 8;
inline constexpr size_t kMaxCodeLength = 20;
inline constexpr size_t kMaxNameLength = 50;     // characters of a user's name
inline constexpr size_t kMaxRightsLength = 200;  // of a role's rights text
inline constexpr size_t kMaxOrgLevelLength = 2;  // bytes, as the compensation rules take a level

class EAccountError : public Exception {
    using Exception::Exception;
};

// What the host hands the module for a logged-in user (FuncStorage and its CustomParam).
struct LoggedInUser {
    std::string UserCode, UserName;
    std::string OrgCode, OrgName, AreaCode;
    std::string RightCode;   // the rights query's right code
    std::string IsBillAll;   // "1" every institution, "2" those the rights tables grant
    std::string RightParam;  // the command rights text
    bool Administrator = false;
    // On a server, the session the login opened: what the server checks this desk's statements
    // against (Connection::SetSessionToken). Empty on a file.
    std::string SessionToken = {};
};

enum class LoginOutcome { Accepted, Refused, Locked };

struct LoginResult {
    LoginOutcome Outcome = LoginOutcome::Refused;
    LoggedInUser User;  // when accepted
};

struct NewUser {
    std::string Code, Name, OrgCode;
    std::vector<std::string> Roles;
};

struct UserInfo {
    std::string Code, Name, OrgCode, OrgName;
    bool Disabled = false;
    bool Locked = false;
    std::vector<std::string> Roles;
};

struct RoleInfo {
    std::string Code, Name;
    std::string Rights;     // "1,2": right numbers the module's commands carry in their tags
    std::string IsBillAll;  // "1" every institution, "2" those of Orgs; "" for a role outside billing
    std::vector<std::string> Orgs;
    bool Disabled = false;  // grants nothing while disabled
};

// Level: p_Ylfwdw.OrgLevel, by which the compensation rules go; "" while none is set.
struct OrgInfo {
    std::string Code, Name, AreaCode, Level;
};

struct LoginLogEntry {
    std::string Time, UserCode, HostName, Result;
};

// Salt and key hash of a password as h_User keeps them.
struct StoredPassword {
    std::string Salt, KeyHash;
};
StoredPassword MakeStoredPassword(const std::string& password);

// How many password keys this process has derived (each about a tenth of a second of Argon2id):
// a login derives one.
uint64_t PasswordKeyDerivations();

// A code as a login takes it on both engines: trailing blanks dropped; empty unless what is left
// is 1 to kMaxCodeLength printable ASCII characters without blanks or quotes (a full-width or
// spaced spelling is no code, answered as an unknown one, never counted or locked).
std::string LoginCode(const std::string& code);

// EAccountError unless `password` may be the password of `userCode`.
void CheckPasswordStrength(const std::string& userCode, const std::string& password);
// Codes compare as the text columns do: letters without regard to case, trailing blanks ignored.
bool SameCode(const std::string& a, const std::string& b);
// "1,2,5" from a rights text of right numbers separated by commas, in order, each once.
std::string NormalizedRights(const std::string& rights);

// A right number that the modules' commands carry, and what the administrator calls it.
struct RightName {
    int Number;
    const char* Name;
};
// Every right of the billing and the review modules, in number order.
const std::vector<RightName>& KnownRights();

class Accounts {
public:
    explicit Accounts(Connection& db) : db_(db) {}

    // Any connection, a desk's too.
    bool HasUsers();
    LoginResult LogIn(const std::string& code, const std::string& password, const std::string& hostName);
    // The old password is checked as a login is; Accepted when the new one is set.
    LoginOutcome ChangeOwnPassword(const std::string& code, const std::string& oldPassword,
                                   const std::string& newPassword, const std::string& hostName);
    // The administrator of a database without users, their institution made when new.
    void AddFirstAdministrator(const NewUser& user, const std::string& orgName, const std::string& password);

    // Administration: the owner's connection on a server.
    void AddUser(const NewUser& user, const std::string& password);
    void ResetPassword(const std::string& code, const std::string& password);
    void SetDisabled(const std::string& code, bool disabled);
    void Unlock(const std::string& code);
    void SetRoles(const std::string& code, const std::vector<std::string>& roles);
    // A user's name and institution, a role's rights text: the role's users hold the new rights
    // from their next login. `shown`, when given, is the value the administrator changed: one that
    // another administrator has changed since is refused, and nothing is written.
    void RenameUser(const std::string& code, const std::string& name, const std::optional<std::string>& shown = {});
    void MoveUser(const std::string& code, const std::string& orgCode, const std::optional<std::string>& shown = {});
    std::vector<UserInfo> Users();

    void AddRole(const RoleInfo& role);
    // The institutions a role bills for (its isBillAll "2" then), in place of those it had.
    void SetRoleOrgs(const std::string& role, const std::vector<std::string>& orgs);
    void SetRoleRights(const std::string& role, const std::string& rights,
                       const std::optional<std::string>& shown = {});
    // A disabled role grants none of its rights, subsystems or institutions from its users' next
    // login; on a server its users' sessions end, so their open desks write nothing more of it.
    // The administrators' role is never disabled.
    void SetRoleDisabled(const std::string& role, bool disabled);
    std::vector<RoleInfo> Roles();

    // The level may be left empty here (no compensation is reckoned then) but not in SetOrgLevel.
    void AddOrg(const OrgInfo& org);
    void SetOrgLevel(const std::string& org, const std::string& level, const std::optional<std::string>& shown = {});
    // An institution that no user, role, stay, settlement or bill names (in the working tables or
    // the archive); EAccountError naming what still uses it, checked inside the transaction, in
    // the institution's scope, so a clerk's save or another administrator meanwhile is seen.
    void RemoveOrg(const std::string& org);
    std::vector<OrgInfo> Orgs();
    // The levels some compensation rule is made for, in order: those an institution's level
    // is worth choosing from.
    std::vector<std::string> RuleLevels();

    // The latest `limit` attempts, oldest first.
    std::vector<LoginLogEntry> LoginLog(size_t limit = 1000);

private:
    LoggedInUser SessionOf(const std::string& code, const std::string& name, const std::string& orgCode);
    std::string SaltOf(const std::string& code);
    LoginOutcome CheckKey(const std::string& code, const std::string& key, const std::string& hostName,
                          std::string* name, std::string* orgCode, std::string* token = nullptr);
    void RequireUser(const std::string& code);
    void LogAttempt(const std::string& code, const std::string& hostName, LoginOutcome outcome);  // a file's log
    struct Field;
    void Overwrite(const Field& field, const std::string& key, const std::string& value,
                   const std::optional<std::string>& shown,
                   const std::function<std::string(const std::string&)>& checkedValue = {});
    void WriteRoleOrgs(const std::string& role, const std::vector<std::string>& orgs);
    void RequireOtherEnabledAdministrator(const std::string& code);
    void InTransaction(const std::function<void()>& work);

    Connection& db_;
};

// On a server where `db` is not the database owner's connection (a desk's): a connection to the
// same database as its owner, the password from libpq's password file, for administering the
// users; nullptr when `db` may administer them itself (a file, or the owner's connection).
std::shared_ptr<Connection> OwnerConnection(Connection& db);

// On a server: the role the desks connect as (the database's name + "_desk"), made when missing
// with the password `askPassword` gives, and given each table as the server's rights make it
// (the working tables through the logged-in session's rights, the roles and rights to read,
// nothing of the users, their sessions and the login log; a table of a later version once its
// step protects it). Run again after an upgrade from version 1. Returns its name.
std::string SetUpDeskRole(Connection& owner, const std::function<std::string()>& askPassword);

}  // namespace engine
