// The administration of the accounts: the first administrator, users, roles with their rights and
// institutions, institutions, the login log; and the statements' helpers the accounts' files share.
#include "engine/Accounts.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "AccountParts.h"

namespace engine {

// The branch point for what differs between the engines: the SQL for the clock, the server
// functions and the session table. Everything that is not PostgreSQL takes the file's branch.
bool IsServer(Connection& db) { return db.Kind() == EngineKind::Postgres; }

// The parameters bind to the question marks in order. The span only points into the caller's
// initializer list, which lives until the end of the calling statement, so it must not be kept
// beyond this call.
TDataPacket Rows(Connection& db, const std::string& sql, std::initializer_list<Variant> params)
{
    return db.QueryNative(sql, std::span<const Variant>(params.begin(), params.size()));
}

void Run(Connection& db, const std::string& sql, std::initializer_list<Variant> params)
{
    db.ExecNative(sql, std::span<const Variant>(params.begin(), params.size()));
}

// Tests for a returned row, not for a value, so callers select a constant. A count(*) here would
// be true even for no match, since it returns a row holding 0.
bool Exists(Connection& db, const std::string& sql, std::initializer_list<Variant> params)
{
    return Rows(db, sql, params).RowCount() > 0;
}

// One value per row in the order of the query, so sorting and removing duplicates are left to the
// SQL. No rows give an empty vector.
std::vector<std::string> Column(const TDataPacket& p, size_t field)
{
    std::vector<std::string> out;
    for (size_t r = 0; r < p.RowCount(); ++r) out.push_back(p.Cell(r, field).AsString());
    return out;
}

namespace {

bool HasOrg(Connection& db, const std::string& org)
{
    return Exists(db, "select 1 from p_Ylfwdw where OrgCode = ?", {org});
}

// The institution's own code for `org` as typed ("qx01", or "ＱＸ０１" on a server, for "QX01"): what a
// user's or role's row stores, so that the bill series and the scope of a clerk are named one way.
std::string OwnOrgCode(Connection& db, const std::string& org)
{
    const TDataPacket p = Rows(db, "select OrgCode from p_Ylfwdw where OrgCode = ?", {org});
    // Doubles as the existence check for AddUser, MoveUser and WriteRoleOrgs, which call it inside
    // their transactions and have no test of their own for an unknown institution.
    if (p.RowCount() == 0) throw EAccountError("机构“" + org + "”不存在。");
    return p.Cell(0, 0).AsString();
}

}  // namespace

// The users, roles and login records are a scope of their own: a login never waits behind a
// clerk's save, nor a clerk behind a login.
void Accounts::InTransaction(const std::function<void()>& work) { InOneTransaction(db_, {"accounts"}, work); }

// Checks the input and derives the key first, then lets either the server function or a local
// transaction create the user, provided there is none yet. The roles in `user` are not read: the
// file's branch grants kAdministratorRole whatever they say.
void Accounts::AddFirstAdministrator(const NewUser& user, const std::string& orgName, const std::string& password)
{
    CheckCode(user.Code, "用户代码");
    CheckCode(user.OrgCode, "机构代码");
    const std::string name = CheckedName(user.Name);
    CheckPasswordStrength(user.Code, password);
    const bool known = HasOrg(db_, user.OrgCode);
    if (Trimmed(orgName).empty() && !known) throw EAccountError("机构“" + user.OrgCode + "”是新机构，请填写机构名称。");
    // A known institution is used in its stored spelling. For a new one the typed code becomes the
    // stored spelling.
    const std::string org = known ? OwnOrgCode(db_, user.OrgCode) : user.OrgCode;
    const std::string salt = NewSalt();
    // Derived before the transaction opens, because Argon2id is slow on purpose and would hold up
    // others waiting for the accounts scope.
    const std::string key = DerivedKey(password, salt);
    bool made = false;
    if (IsServer(db_)) {
        // The server function is given the key itself, while the file's branch stores
        // HashOfKey(key). The case expression turns the boolean answer into 1 or 0, to be read as
        // an integer.
        made = Rows(db_, "select case when mhosp_add_first_administrator(?, ?, ?, ?, ?, ?) then 1 else 0 end",
                    {user.Code, name, org, Trimmed(orgName), salt, key})
                   .Cell(0, 0)
                   .AsInteger() == 1;
    } else {
        InTransaction([&] {
            // Tested inside the transaction, so that of two first administrators made at once only
            // one succeeds. The return leaves just the lambda: `made` stays false and the error is
            // raised after the transaction.
            if (Exists(db_, "select 1 from h_User limit 1", {})) return;
            // Looked up again, since `known` was read before the transaction and the institution
            // may have been added in between.
            if (!HasOrg(db_, org))
                Run(db_, "insert into p_Ylfwdw(OrgCode, OrgName) values (?, ?)", {org, Trimmed(orgName)});
            Run(db_,
                "insert into h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) values (?, ?, ?, ?, ?)",
                {user.Code, name, org, salt, HashOfKey(key)});
            Run(db_, "insert into r_UserRights(UserCode, RoleCode) values (?, ?)", {user.Code, kAdministratorRole});
            made = true;
        });
    }
    if (!made) throw EAccountError("数据库中已有用户，不能再创建第一个管理员。");
}

// Called first in the transactions that change a user, because an update or delete for an unknown
// code would match no row and seem to succeed.
void Accounts::RequireUser(const std::string& code)
{
    if (!Exists(db_, "select 1 from h_User where UserCode = ?", {code}))
        throw EAccountError("用户“" + code + "”不存在。");
}

// The last administrator who can log in stays one, or nobody could administer the users.
void Accounts::RequireOtherEnabledAdministrator(const std::string& code)
{
    // First question: is this user an administrator who can log in now? If not, the change takes
    // no such administrator away and is allowed. With A enabled and B disabled, both
    // administrators, disabling B ends here.
    if (!Exists(db_,
                "select 1 from r_UserRights a, h_User u where a.UserCode = u.UserCode and a.RoleCode = ? "
                "and u.Disabled = '0' and u.UserCode = ?",
                {kAdministratorRole, code}))
        return;
    // Second question: is there another one? In the same example, disabling A finds only B, whose
    // Disabled is not '0', so it is refused. Both queries read the rows as they stand, so callers
    // must ask before they write.
    if (!Exists(db_,
                "select 1 from r_UserRights a, h_User u where a.UserCode = u.UserCode and a.RoleCode = ? "
                "and u.Disabled = '0' and u.UserCode <> ?",
                {kAdministratorRole, code}))
        throw EAccountError("“" + code + "”是唯一能登录的系统管理员，不能停用或取消其管理员角色。");
}

void Accounts::AddUser(const NewUser& user, const std::string& password)
{
    CheckCode(user.Code, "用户代码");
    const std::string name = CheckedName(user.Name);
    CheckPasswordStrength(user.Code, password);
    // The slow key derivation again stays outside the transaction.
    const StoredPassword stored = MakeStoredPassword(password);
    InTransaction([&] {
        if (Exists(db_, "select 1 from h_User where UserCode = ?", {user.Code}))
            throw EAccountError("用户代码“" + user.Code + "”已存在。");
        Run(db_, "insert into h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) values (?, ?, ?, ?, ?)",
            {user.Code, name, OwnOrgCode(db_, user.OrgCode), stored.Salt, stored.KeyHash});
        // SetRoles finds the transaction open and works within it, so an unknown role undoes the
        // new user as well. The user row must be inserted first, because SetRoles begins by
        // requiring it.
        SetRoles(user.Code, user.Roles);
    });
}

// Needs no old password, unlike ChangeOwnPassword. Salt and hash are replaced together, since the
// stored hash can only be matched with the salt it was made from. A lock-out is left to Unlock.
void Accounts::ResetPassword(const std::string& code, const std::string& password)
{
    CheckPasswordStrength(code, password);
    const StoredPassword stored = MakeStoredPassword(password);
    InTransaction([&] {
        RequireUser(code);
        Run(db_, "update h_User set PasswordSalt = ?, PasswordKey = ? where UserCode = ?",
            {stored.Salt, stored.KeyHash, code});
    });
}

void Accounts::SetDisabled(const std::string& code, bool disabled)
{
    InTransaction([&] {
        RequireUser(code);
        // Must come before the update: once Disabled is '1' the guard would no longer see this
        // user as an enabled administrator and would let the last one go. Enabling needs no guard.
        if (disabled) RequireOtherEnabledAdministrator(code);
        Run(db_, "update h_User set Disabled = ? where UserCode = ?", {disabled ? "1" : "0", code});
        // A server ends the user's sessions: a disabled user's open desk writes nothing more.
        if (disabled && IsServer(db_) && db_.HasTable("h_Session"))
            Run(db_, "delete from h_Session where UserCode = ?", {code});
    });
}

void Accounts::Unlock(const std::string& code)
{
    InTransaction([&] {
        RequireUser(code);
        // Removes the whole lock row. A user without one is no error, and Users() shows a missing
        // row as not locked.
        Run(db_, "delete from h_LoginLock where UserCode = ?", {code});
    });
}

// Replaces the user's whole set of roles, so a role missing from the list is taken away and an
// empty list leaves none.
void Accounts::SetRoles(const std::string& code, const std::vector<std::string>& roles)
{
    auto work = [&] {
        RequireUser(code);
        // Every role is looked up before anything is deleted, and the error names the first
        // unknown one.
        for (const std::string& role : roles)
            if (!Exists(db_, "select 1 from h_Role where RoleCode = ?", {role}))
                throw EAccountError("角色“" + role + "”不存在。");
        // Only a list without the administrators' role can take it away, so only then is the guard
        // asked. It reads r_UserRights and so has to run before the delete below.
        if (std::find(roles.begin(), roles.end(), kAdministratorRole) == roles.end())
            RequireOtherEnabledAdministrator(code);
        Run(db_, "delete from r_UserRights where UserCode = ?", {code});
        std::set<std::string> seen;
        // Duplicates are found by folded code: "CLERK" and "clerk " give one row, in the spelling
        // that came first.
        for (const std::string& role : roles)
            if (seen.insert(Folded(role)).second)
                Run(db_, "insert into r_UserRights(UserCode, RoleCode) values (?, ?)", {code, role});
    };
    // AddUser calls this inside its own transaction, where the roles have to succeed or fail with
    // the new user. Called on its own, it opens one.
    if (db_.InTransaction())
        work();
    else
        InTransaction(work);
}

// A column of one user's or role's row, named for the messages.
struct Accounts::Field {
    // Table, Key and Column are pasted into the SQL text, so they must be literals from this file
    // and never input. The row's key and the new value are bound as parameters.
    const char* Table;
    const char* Key;
    const char* Column;
    const char* Owner;  // "用户", "角色" or "机构"
    const char* Shown;  // the column as the administrator knows it
};

// In one transaction: the row must be there and, when `shown` is given, still hold it; then
// the column is set to `value`, or to what `checkedValue` makes of it (an EAccountError of its own).
void Accounts::Overwrite(const Field& field, const std::string& key, const std::string& value,
                         const std::optional<std::string>& shown,
                         const std::function<std::string(const std::string&)>& checkedValue)
{
    InTransaction([&] {
        const TDataPacket row =
            Rows(db_, std::string("select ") + field.Column + " from " + field.Table + " where " + field.Key + " = ?",
                 {key});
        if (row.RowCount() == 0) throw EAccountError(std::string(field.Owner) + "“" + key + "”不存在。");
        const std::string now = row.Cell(0, 0).AsString();
        // An exact comparison of texts. If the administrator saw "1,2" and the column now holds
        // "1,2,5", the change is refused and the message gives the current value. Without `shown`
        // the value is overwritten whatever it is.
        if (shown && now != *shown)
            throw EAccountError(std::string(field.Owner) + "“" + key + "”的" + field.Shown + "已被其他管理员改为“" +
                                now + "”，本次未修改。");
        // `checkedValue` runs here, inside the transaction and after both tests, so a look-up it
        // makes sees the same state that the update is written to.
        Run(db_, std::string("update ") + field.Table + " set " + field.Column + " = ? where " + field.Key + " = ?",
            {checkedValue ? checkedValue(value) : value, key});
    });
}

void Accounts::RenameUser(const std::string& code, const std::string& name, const std::optional<std::string>& shown)
{
    // The name is trimmed and checked while the arguments are built, so a bad one is refused
    // before a transaction opens.
    Overwrite({"h_User", "UserCode", "UserName", "用户", "姓名"}, code, CheckedName(name), shown);
}

void Accounts::MoveUser(const std::string& code, const std::string& orgCode, const std::optional<std::string>& shown)
{
    // The institution is looked up within the transaction. RemoveOrg takes the accounts scope too,
    // so the institution cannot be removed between this look-up and the update.
    Overwrite({"h_User", "UserCode", "OrgCode", "用户", "所属机构"}, code, orgCode, shown,
              [&](const std::string& org) { return OwnOrgCode(db_, org); });
}

std::vector<UserInfo> Accounts::Users()
{
    // Both expressions give the current UTC time as text in the same layout, year first and
    // zero-padded, so comparing it with LockedUntil as text orders by time: "09:30:00" is later
    // than "09:26:00" on the same day.
    const std::string now = IsServer(db_) ? "to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')"
                                          : "strftime('%Y-%m-%d %H:%M:%S', 'now')";
    // The left joins keep users whose institution is not found or who have no lock row. For the
    // latter the comparison is with null, which is not true, so the case falls to '0'. An expired
    // lock also gives '0'.
    const TDataPacket p = Rows(db_, "select u.UserCode, u.UserName, u.OrgCode, o.OrgName, u.Disabled, "
                                    "case when l.LockedUntil > " +
                                        now +
                                        " then '1' else '0' end "
                                        "from h_User u left join p_Ylfwdw o on o.OrgCode = u.OrgCode "
                                        "left join h_LoginLock l on l.UserCode = u.UserCode order by u.UserCode");
    std::vector<UserInfo> users;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        UserInfo u{p.Cell(r, 0).AsString(),
                   p.Cell(r, 1).AsString(),
                   p.Cell(r, 2).AsString(),
                   p.Cell(r, 3).AsString(),
                   p.Cell(r, 4).AsString() == "1",
                   p.Cell(r, 5).AsString() == "1",
                   {}};
        // A query of its own for each user, which keeps the main result at one row a user however
        // many roles there are.
        u.Roles = Column(Rows(db_, "select RoleCode from r_UserRights where UserCode = ? order by RoleCode", {u.Code}));
        users.push_back(std::move(u));
    }
    return users;
}

namespace {

// Normalized rights ("21,22") holding any of the desk's 21 to 25.
bool HoldsDeskRight(const std::string& rights)
{
    std::stringstream items(rights);
    // The text must come from NormalizedRights, whose items are one to three digits, so stoi can
    // neither fail nor overflow. "1,21" is true at its second item; "1,2" and an empty text are
    // false.
    for (std::string item; std::getline(items, item, ',');)
        if (!item.empty() && std::stoi(item) >= 21 && std::stoi(item) <= 25) return true;
    return false;
}

}  // namespace

void Accounts::AddRole(const RoleInfo& role)
{
    CheckCode(role.Code, "角色代码");
    const std::string rights = CheckedRights(role.Rights);
    // An explicit scope wins. Left empty, it follows from the institutions: none listed gives "1"
    // (all of them), while a list such as {"320102"} gives "2".
    const std::string billAll = role.IsBillAll.empty() ? (role.Orgs.empty() ? "1" : "2") : role.IsBillAll;
    if (billAll != "1" && billAll != "2") throw EAccountError("制单范围应为 1（全部机构）或 2（指定机构）。");
    InTransaction([&] {
        if (Exists(db_, "select 1 from h_Role where RoleCode = ?", {role.Code}))
            throw EAccountError("角色代码“" + role.Code + "”已存在。");
        Run(db_, "insert into h_Role(RoleCode, RoleName, RightParam) values (?, ?, ?)",
            {role.Code, Trimmed(role.Name).empty() ? role.Code : Trimmed(role.Name), rights});
        // The subsystem's own row is made with the first role that needs it, so a new database
        // needs no preparation.
        if (!Exists(db_, "select 1 from r_SubSysInfo where SubSysCode = ?", {kBillingSubSysCode}))
            Run(db_, "insert into r_SubSysInfo(SubSysCode, SubSysName) values (?, ?)",
                {kBillingSubSysCode, "住院报销"});
        // Every role made here gets this billing row, whatever its rights: SetRoleOrgs requires it
        // and Roles reads the scope from it.
        Run(db_, "insert into r_RoleItem(RoleCode, SubSysCode, RightCode, IsBillAll) values (?, ?, ?, ?)",
            {role.Code, kBillingSubSysCode, kBillingRightCode, billAll});
        // Rights such as "1,21" add a second row for the desk's subsystem, with the same scope as
        // the billing row.
        if (HoldsDeskRight(rights)) {
            if (!Exists(db_, "select 1 from r_SubSysInfo where SubSysCode = ?", {kDeskSubSysCode}))
                Run(db_, "insert into r_SubSysInfo(SubSysCode, SubSysName) values (?, ?)",
                    {kDeskSubSysCode, "住院登记结算"});
            Run(db_, "insert into r_RoleItem(RoleCode, SubSysCode, RightCode, IsBillAll) values (?, ?, ?, ?)",
                {role.Code, kDeskSubSysCode, kDeskRightCode, billAll});
        }
        WriteRoleOrgs(role.Code, role.Orgs);
    });
}

// Replaces the role's institutions by deleting and inserting, so it has to run inside the caller's
// transaction.
void Accounts::WriteRoleOrgs(const std::string& role, const std::vector<std::string>& typed)
{
    std::vector<std::string> orgs;
    // All codes are resolved before the delete, and an unknown one throws here.
    for (const std::string& org : typed) orgs.push_back(OwnOrgCode(db_, org));
    Run(db_, "delete from r_BillCheckList where RoleCode = ? and SubSysCode = ?", {role, kBillingSubSysCode});
    // Plain comparison is enough, because the codes are already in their stored spelling: "qx01"
    // and "QX01" have both become "QX01".
    std::set<std::string> seen;
    for (const std::string& org : orgs)
        if (seen.insert(org).second)
            Run(db_,
                "insert into r_BillCheckList(RoleCode, RightCode, SubSysCode, OrgCode, BillCheck) values (?, ?, ?, ?, '1')",
                {role, kBillingRightCode, kBillingSubSysCode, org});
}

void Accounts::SetRoleOrgs(const std::string& role, const std::vector<std::string>& orgs)
{
    InTransaction([&] {
        // The update below would silently change nothing for a role without the billing row, so
        // the row is required first.
        if (!Exists(db_, "select 1 from r_RoleItem where RoleCode = ? and SubSysCode = ? and RightCode = ?",
                    {role, kBillingSubSysCode, kBillingRightCode}))
            throw EAccountError("角色“" + role + "”不存在或不是本系统新增的制单角色。");
        // The scope becomes '2' even when the list is empty, which leaves the role restricted with
        // no institution granted.
        Run(db_, "update r_RoleItem set IsBillAll = '2' where RoleCode = ? and SubSysCode = ?",
            {role, kBillingSubSysCode});
        WriteRoleOrgs(role, orgs);
    });
}

void Accounts::SetRoleRights(const std::string& role, const std::string& rights,
                             const std::optional<std::string>& shown)
{
    // The new text replaces the old one whole and is stored normalized: "2, 1,2" becomes "1,2".
    // `shown` is compared with the stored text, so it should be passed just as Roles gave it.
    Overwrite({"h_Role", "RoleCode", "RightParam", "角色", "权限"}, role, CheckedRights(rights), shown);
}

void Accounts::SetRoleDisabled(const std::string& role, bool disabled)
{
    InTransaction([&] {
        if (!Exists(db_, "select 1 from h_Role where RoleCode = ?", {role}))
            throw EAccountError("角色“" + role + "”不存在。");
        // SameCode ignores case and trailing blanks, so "admin " is refused as well.
        // RequireOtherEnabledAdministrator looks only at the users' Disabled and relies on this
        // role staying enabled.
        if (disabled && SameCode(role, kAdministratorRole)) throw EAccountError("系统管理员角色不能停用。");
        Run(db_, "update h_Role set Disabled = ? where RoleCode = ?", {disabled ? "1" : "0", role});
        // Ends the sessions of everyone holding the role, including users who hold others too:
        // they must log in again and then get what their enabled roles give. Enabling a role ends
        // no session.
        if (disabled && IsServer(db_) && db_.HasTable("h_Session"))
            Run(db_, "delete from h_Session where UserCode in (select UserCode from r_UserRights where RoleCode = ?)",
                {role});
    });
}

std::vector<RoleInfo> Accounts::Roles()
{
    // The subsystem is tested in the join condition, not in a where clause, so roles without a
    // billing row are still listed, with an empty scope.
    const TDataPacket p = Rows(db_,
                               "select r.RoleCode, r.RoleName, r.RightParam, i.IsBillAll, r.Disabled from h_Role r "
                               "left join r_RoleItem i on i.RoleCode = r.RoleCode and i.SubSysCode = ? "
                               "order by r.RoleCode",
                               {kBillingSubSysCode});
    std::vector<RoleInfo> roles;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        RoleInfo role{p.Cell(r, 0).AsString(),
                      p.Cell(r, 1).AsString(),
                      p.Cell(r, 2).AsString(),
                      p.Cell(r, 3).AsString(),
                      {},
                      p.Cell(r, 4).AsString() == "1"};
        // A role with several billing rows comes back several times, next to each other thanks to
        // the order by. Only the first is kept.
        if (!roles.empty() && roles.back().Code == role.Code) continue;
        role.Orgs = Column(Rows(db_,
                                "select distinct OrgCode from r_BillCheckList where RoleCode = ? and SubSysCode = ? "
                                "and BillCheck = '1' order by OrgCode",
                                {role.Code, kBillingSubSysCode}));
        roles.push_back(std::move(role));
    }
    return roles;
}

void Accounts::AddOrg(const OrgInfo& org)
{
    CheckCode(org.Code, "机构代码");
    if (Trimmed(org.Name).empty()) throw EAccountError("机构名称不能为空。");
    const std::string level = CheckedOrgLevel(org.Level);
    InTransaction([&] {
        if (HasOrg(db_, org.Code)) throw EAccountError("机构代码“" + org.Code + "”已存在。");
        // An empty level is stored as null, not as an empty text.
        Run(db_, "insert into p_Ylfwdw(OrgCode, OrgName, AreaCode, OrgLevel) values (?, ?, ?, ?)",
            {org.Code, Trimmed(org.Name), Trimmed(org.AreaCode), level.empty() ? Variant() : Variant(level)});
    });
}

void Accounts::SetOrgLevel(const std::string& org, const std::string& level, const std::optional<std::string>& shown)
{
    const std::string checked = CheckedOrgLevel(level);
    // Tested after trimming, so a level of blanks is refused too.
    if (checked.empty()) throw EAccountError("机构级别不能为空。");
    Overwrite({"p_Ylfwdw", "OrgCode", "OrgLevel", "机构", "级别"}, org, checked, shown);
}

namespace {

// What may name an institution, and how the refusal calls it.
struct OrgUse {
    const char* Table;
    const char* Column;
    const char* What;
};
// RemoveOrg searches exactly these columns, so a new table that names institutions needs an entry
// here. The names are pasted into its SQL, and a table missing from the database would make the
// removal fail.
constexpr OrgUse kOrgUses[] = {
    {"h_User", "OrgCode", "用户"},         {"r_BillCheckList", "OrgCode", "角色"},
    {"o_CbZyBxDj", "OrgCode", "住院登记"}, {"s_CbZyBxDj", "OrgCode", "归档住院登记"},
    {"o_CbZyJsb", "OrgCode", "结算"},      {"o_CbZyZdb", "BillCode", "单据"},
    {"s_CbZyZdb", "BillCode", "归档单据"},
};

}  // namespace

void Accounts::RemoveOrg(const std::string& org)
{
    // Resolved before the transaction, because the scope's name is built from it: a typed "qx01"
    // has to take the scope "org:QX01".
    const std::string code = OwnOrgCode(db_, org);
    // The accounts scope holds off changes to users and roles, the institution's scope a clerk's
    // save for it.
    InOneTransaction(db_, {"accounts", "org:" + code}, [&] {
        // Asked again, since another administrator may have removed it before the scopes were
        // taken.
        if (!HasOrg(db_, code)) throw EAccountError("机构“" + code + "”不存在。");
        std::string uses;
        for (const OrgUse& use : kOrgUses) {
            const std::string count =
                Rows(db_, std::string("select count(*) from ") + use.Table + " where " + use.Column + " = ?", {code})
                    .Cell(0, 0)
                    .AsString();
            // All uses are gathered before refusing, so the message names them together: two users
            // and five bills read "用户 2、单据 5".
            if (count != "0") uses += (uses.empty() ? "" : "、") + std::string(use.What) + " " + count;
        }
        if (!uses.empty()) throw EAccountError("机构“" + code + "”仍有" + uses + "，不能删除。");
        Run(db_, "delete from p_Ylfwdw where OrgCode = ?", {code});
    });
}

std::vector<OrgInfo> Accounts::Orgs()
{
    // The cells are read by position into OrgInfo, so the select list and the struct's member
    // order must change together.
    const TDataPacket p = Rows(db_, "select OrgCode, OrgName, AreaCode, OrgLevel from p_Ylfwdw order by OrgCode");
    std::vector<OrgInfo> orgs;
    for (size_t r = 0; r < p.RowCount(); ++r)
        orgs.push_back(
            {p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString()});
    return orgs;
}

std::vector<std::string> Accounts::RuleLevels()
{
    // The rules hold one row a year and level, so distinct keeps a level from appearing once for
    // each year.
    return Column(Rows(db_, "select distinct OrgLevel from p_ZyBcFa order by OrgLevel"));
}

std::vector<LoginLogEntry> Accounts::LoginLog(size_t limit)
{
    // Descending order with the limit picks the latest attempts. The limit is a number turned into
    // digits, so it can be pasted into the text.
    const TDataPacket p = Rows(db_, "select LoginTime, UserCode, HostName, Result from h_LoginLog "
                                    "order by LoginTime desc limit " +
                                        std::to_string(limit));
    std::vector<LoginLogEntry> log;
    // Walks the rows backwards to return the oldest first. The test comes before the decrement:
    // three rows are read as 2, 1, 0, and with no rows the loop ends at once without the unsigned
    // index wrapping into use.
    for (size_t r = p.RowCount(); r-- > 0;)
        log.push_back(
            {p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString()});
    return log;
}

}  // namespace engine
