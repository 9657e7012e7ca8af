#include "engine/Accounts.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <set>
#include <sstream>

#include "engine/Connection.h"
#include "engine/PgDatabase.h"

namespace engine {

namespace {

constexpr size_t kKeyBytes = 32;

std::atomic<uint64_t> keyDerivations{0};

void InitSodium()
{
    if (sodium_init() < 0) throw Exception("The password library could not start");
}

std::string Hex(const unsigned char* data, size_t size)
{
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.pop_back();
    return out;
}

std::string Sha256Hex(const std::string& data)
{
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return Hex(digest.data(), digest.size());
}

std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out(hex.size() / 2);
    size_t length = 0;
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
        length != out.size())
        throw EDatabaseError("A stored password salt is damaged");
    return out;
}

// The Argon2id key of the password with the salt, in hex: what the database hashes and compares.
std::string DerivedKey(const std::string& password, const std::string& saltHex)
{
    InitSodium();
    ++keyDerivations;
    const std::vector<unsigned char> salt = FromHex(saltHex);
    if (salt.size() != crypto_pwhash_SALTBYTES) throw EDatabaseError("A stored password salt is damaged");
    std::array<unsigned char, kKeyBytes> key{};
    if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception("Not enough memory to hash a password");
    std::string hex = Hex(key.data(), key.size());
    sodium_memzero(key.data(), key.size());
    return hex;
}

std::string HashOfKey(const std::string& keyHex)
{
    const std::vector<unsigned char> key = FromHex(keyHex);
    return Sha256Hex(std::string(key.begin(), key.end()));
}

std::string NewSalt()
{
    InitSodium();
    std::array<unsigned char, crypto_pwhash_SALTBYTES> salt{};
    randombytes_buf(salt.data(), salt.size());
    return Hex(salt.data(), salt.size());
}

// Codes compare as the text columns do: letters without regard to case, trailing blanks ignored.
std::string Folded(std::string code)
{
    while (!code.empty() && code.back() == ' ') code.pop_back();
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

bool IsServer(Connection& db) { return db.Kind() == EngineKind::Postgres; }

TDataPacket Rows(Connection& db, const std::string& sql, std::initializer_list<Variant> params = {})
{
    return db.QueryNative(sql, std::span<const Variant>(params.begin(), params.size()));
}

void Run(Connection& db, const std::string& sql, std::initializer_list<Variant> params = {})
{
    db.ExecNative(sql, std::span<const Variant>(params.begin(), params.size()));
}

bool Exists(Connection& db, const std::string& sql, std::initializer_list<Variant> params)
{
    return Rows(db, sql, params).RowCount() > 0;
}

bool HasOrg(Connection& db, const std::string& org) { return Exists(db, "select 1 from p_Ylfwdw where OrgCode = ?", {org}); }

void RequireOrg(Connection& db, const std::string& org)
{
    if (!HasOrg(db, org)) throw EAccountError("机构“" + org + "”不存在。");
}

std::string Trimmed(std::string s)
{
    const auto notBlank = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
    s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
    return s;
}

void CheckCode(const std::string& code, const char* what)
{
    if (code.empty()) throw EAccountError(std::string(what) + "不能为空。");
    if (code.size() > kMaxCodeLength || code.find_first_of(" \t\r\n'\"") != std::string::npos)
        throw EAccountError(std::string(what) + "“" + code + "”不合格：最多20个字符，不含空格和引号。");
}

size_t Characters(const std::string& utf8)
{
    return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The trimmed name; EAccountError when it is empty or longer than its column.
std::string CheckedName(const std::string& name)
{
    const std::string trimmed = Trimmed(name);
    if (trimmed.empty()) throw EAccountError("姓名不能为空。");
    if (Characters(trimmed) > kMaxNameLength) throw EAccountError("姓名太长：最多50个字符。");
    return trimmed;
}

// The trimmed level, "" allowed; EAccountError unless the compensation rules could hold it.
std::string CheckedOrgLevel(const std::string& level)
{
    const std::string trimmed = Trimmed(level);
    if (trimmed.size() > kMaxOrgLevelLength || trimmed.find_first_of(" \t'\"") != std::string::npos)
        throw EAccountError("机构级别“" + trimmed + "”不合格：应为一至两个字符（如 1、2），不含空格和引号。");
    return trimmed;
}

// The normalized rights text; EAccountError when it is not one or longer than its column.
std::string CheckedRights(const std::string& rights)
{
    std::string normalized = NormalizedRights(rights);
    if (normalized.size() > kMaxRightsLength) throw EAccountError("权限太多：权限文字最多200个字符。");
    return normalized;
}

std::vector<std::string> Column(const TDataPacket& p, size_t field = 0)
{
    std::vector<std::string> out;
    for (size_t r = 0; r < p.RowCount(); ++r) out.push_back(p.Cell(r, field).AsString());
    return out;
}

LoginOutcome OutcomeOf(const std::string& text)
{
    if (text == "accepted") return LoginOutcome::Accepted;
    if (text == "locked") return LoginOutcome::Locked;
    return LoginOutcome::Refused;
}

const char* LogResult(LoginOutcome o)
{
    return o == LoginOutcome::Accepted ? "成功" : o == LoginOutcome::Locked ? "锁定" : "失败";
}

}  // namespace

StoredPassword MakeStoredPassword(const std::string& password)
{
    const std::string salt = NewSalt();
    return {salt, HashOfKey(DerivedKey(password, salt))};
}

uint64_t PasswordKeyDerivations() { return keyDerivations; }

bool SameCode(const std::string& a, const std::string& b) { return Folded(a) == Folded(b); }

void CheckPasswordStrength(const std::string& userCode, const std::string& password)
{
    if (password.size() < kMinPasswordLength) throw EAccountError("密码太短：至少8个字符。");
    if (Folded(password) == Folded(userCode)) throw EAccountError("密码不能与用户代码相同。");
}

std::string NormalizedRights(const std::string& rights)
{
    std::set<int> numbers;
    std::stringstream items(Trimmed(rights));
    for (std::string item; std::getline(items, item, ',');) {
        item = Trimmed(item);
        if (item.empty() || item.size() > 3 ||
            !std::all_of(item.begin(), item.end(), [](unsigned char c) { return std::isdigit(c); }))
            throw EAccountError("权限“" + rights + "”不合格：应为逗号分隔的权限号，如 1,2。");
        numbers.insert(std::stoi(item));
    }
    std::string out;
    for (int n : numbers) out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

// The users, roles and login records are a scope of their own: a login never waits behind a
// clerk's save, nor a clerk behind a login.
void Accounts::InTransaction(const std::function<void()>& work) { InOneTransaction(db_, {"accounts"}, work); }

bool Accounts::HasUsers()
{
    if (IsServer(db_)) return Rows(db_, "select case when mhosp_has_users() then 1 else 0 end").Cell(0, 0).AsInteger() == 1;
    return Exists(db_, "select 1 from h_User limit 1", {});
}

std::string Accounts::SaltOf(const std::string& code)
{
    if (IsServer(db_)) return Rows(db_, "select mhosp_login_salt(?)", {code}).Cell(0, 0).AsString();
    const TDataPacket user = Rows(db_, "select PasswordSalt from h_User where UserCode = ?", {code});
    if (user.RowCount() == 1) return user.Cell(0, 0).AsString();
    const std::string secret = Rows(db_, "select Value from h_Secret where Name = 'salt'").Cell(0, 0).AsString();
    return Sha256Hex(secret + Folded(code)).substr(0, crypto_pwhash_SALTBYTES * 2);
}

// One attempt, counted: the server's mhosp_login, or the same steps in one transaction here.
LoginOutcome Accounts::CheckKey(const std::string& code, const std::string& key, const std::string& hostName,
                                std::string* name, std::string* orgCode)
{
    if (IsServer(db_)) {
        const TDataPacket r = Rows(db_, "select outcome, user_name, org_code from mhosp_login(?, ?, ?)", {code, key, hostName});
        *name = r.Cell(0, 1).AsString();
        *orgCode = r.Cell(0, 2).AsString();
        return OutcomeOf(r.Cell(0, 0).AsString());
    }
    LoginOutcome outcome = LoginOutcome::Refused;
    InTransaction([&] {
        const TDataPacket now = Rows(db_, "select strftime('%Y-%m-%d %H:%M:%S', 'now'), "
                                          "strftime('%Y-%m-%d %H:%M:%S', 'now', '+" + std::to_string(kLockMinutes) +
                                              " minutes'), strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
        const TDataPacket lock = Rows(db_, "select Failures, LockedUntil from h_LoginLock where UserCode = ?", {code});
        const int64_t failures = lock.RowCount() ? lock.Cell(0, 0).AsInteger() : 0;
        const std::string until = lock.RowCount() ? lock.Cell(0, 1).AsString() : "";
        if (!until.empty() && until > now.Cell(0, 0).AsString()) {
            outcome = LoginOutcome::Locked;
        } else {
            const TDataPacket u = Rows(db_, "select UserName, OrgCode, PasswordKey, Disabled from h_User where UserCode = ?", {code});
            const std::string offered = HashOfKey(key);
            const bool matches = u.RowCount() == 1 && u.Cell(0, 3).AsString() == "0" &&
                                 u.Cell(0, 2).AsString().size() == offered.size() &&
                                 sodium_memcmp(u.Cell(0, 2).AsString().data(), offered.data(), offered.size()) == 0;
            if (matches) {
                outcome = LoginOutcome::Accepted;
                *name = u.Cell(0, 0).AsString();
                *orgCode = u.Cell(0, 1).AsString();
                Run(db_, "delete from h_LoginLock where UserCode = ?", {code});
            } else {
                const bool locks = failures + 1 >= kFailuresBeforeLock;
                outcome = locks ? LoginOutcome::Locked : LoginOutcome::Refused;
                Run(db_, "insert into h_LoginLock(UserCode, Failures, LockedUntil) values (?, ?, ?) "
                         "on conflict(UserCode) do update set Failures = excluded.Failures, LockedUntil = excluded.LockedUntil",
                    {code, locks ? int64_t{0} : failures + 1, locks ? Variant(now.Cell(0, 1).AsString()) : Variant()});
            }
        }
        Run(db_, "insert into h_LoginLog(LoginTime, UserCode, HostName, Result) values (?, ?, ?, ?)",
            {now.Cell(0, 2).AsString(), code, hostName.substr(0, 100), LogResult(outcome)});
    });
    return outcome;
}

LoginResult Accounts::LogIn(const std::string& code, const std::string& password, const std::string& hostName)
{
    const std::string salt = SaltOf(code.substr(0, kMaxCodeLength));
    const std::string key = DerivedKey(password, salt);   // before the refusal below, timed alike
    if (code.empty() || code.size() > kMaxCodeLength) return {};
    std::string name, orgCode;
    LoginResult result;
    result.Outcome = CheckKey(code, key, hostName, &name, &orgCode);
    if (result.Outcome == LoginOutcome::Accepted) result.User = SessionOf(code, name, orgCode);
    return result;
}

LoginOutcome Accounts::ChangeOwnPassword(const std::string& code, const std::string& oldPassword,
                                         const std::string& newPassword, const std::string& hostName)
{
    CheckPasswordStrength(code, newPassword);
    const std::string oldKey = DerivedKey(oldPassword, SaltOf(code));
    const std::string newSalt = NewSalt();
    const std::string newKey = DerivedKey(newPassword, newSalt);
    if (IsServer(db_))
        return OutcomeOf(Rows(db_, "select mhosp_change_password(?, ?, ?, ?, ?)", {code, oldKey, newSalt, newKey, hostName})
                             .Cell(0, 0)
                             .AsString());
    std::string name, orgCode;
    const LoginOutcome outcome = CheckKey(code, oldKey, hostName, &name, &orgCode);
    if (outcome == LoginOutcome::Accepted)
        Run(db_, "update h_User set PasswordSalt = ?, PasswordKey = ? where UserCode = ?", {newSalt, HashOfKey(newKey), code});
    return outcome;
}

LoggedInUser Accounts::SessionOf(const std::string& code, const std::string& name, const std::string& orgCode)
{
    LoggedInUser u;
    u.UserCode = code;
    u.UserName = name;
    u.OrgCode = orgCode;
    const TDataPacket org = Rows(db_, "select OrgName, AreaCode from p_Ylfwdw where OrgCode = ?", {orgCode});
    if (org.RowCount()) u.OrgName = org.Cell(0, 0).AsString(), u.AreaCode = org.Cell(0, 1).AsString();
    std::string rights;
    for (const std::string& r : Column(Rows(db_, "select r.RightParam from h_Role r, r_UserRights u "
                                                 "where r.RoleCode = u.RoleCode and u.UserCode = ?",
                                            {code})))
        rights += (rights.empty() || r.empty() ? "" : ",") + r;
    u.RightParam = NormalizedRights(rights);
    // The rows of the billing subsystem: restricted ones first, so RightCode names their grants.
    const TDataPacket items = Rows(db_, "select b.RightCode, b.IsBillAll from r_UserRights a, r_RoleItem b "
                                        "where a.RoleCode = b.RoleCode and a.UserCode = ? and b.SubSysCode = ? "
                                        "order by case when b.IsBillAll = '2' then 0 else 1 end, b.RoleCode",
                                   {code, kBillingSubSysCode});
    u.IsBillAll = "2";
    for (size_t r = 0; r < items.RowCount(); ++r)
        if (items.Cell(r, 1).AsString() == "1") u.IsBillAll = "1";
    if (items.RowCount()) u.RightCode = items.Cell(0, 0).AsString();
    u.Administrator = Exists(db_, "select 1 from r_UserRights where UserCode = ? and RoleCode = ?", {code, kAdministratorRole});
    return u;
}

void Accounts::AddFirstAdministrator(const NewUser& user, const std::string& orgName, const std::string& password)
{
    CheckCode(user.Code, "用户代码");
    CheckCode(user.OrgCode, "机构代码");
    const std::string name = CheckedName(user.Name);
    CheckPasswordStrength(user.Code, password);
    if (Trimmed(orgName).empty() && !HasOrg(db_, user.OrgCode))
        throw EAccountError("机构“" + user.OrgCode + "”是新机构，请填写机构名称。");
    const std::string salt = NewSalt();
    const std::string key = DerivedKey(password, salt);
    bool made = false;
    if (IsServer(db_)) {
        made = Rows(db_, "select case when mhosp_add_first_administrator(?, ?, ?, ?, ?, ?) then 1 else 0 end",
                    {user.Code, name, user.OrgCode, Trimmed(orgName), salt, key})
                   .Cell(0, 0)
                   .AsInteger() == 1;
    } else {
        InTransaction([&] {
            if (Exists(db_, "select 1 from h_User limit 1", {})) return;
            if (!HasOrg(db_, user.OrgCode))
                Run(db_, "insert into p_Ylfwdw(OrgCode, OrgName) values (?, ?)", {user.OrgCode, Trimmed(orgName)});
            Run(db_, "insert into h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) values (?, ?, ?, ?, ?)",
                {user.Code, name, user.OrgCode, salt, HashOfKey(key)});
            Run(db_, "insert into r_UserRights(UserCode, RoleCode) values (?, ?)", {user.Code, kAdministratorRole});
            made = true;
        });
    }
    if (!made) throw EAccountError("数据库中已有用户，不能再创建第一个管理员。");
}

void Accounts::RequireUser(const std::string& code)
{
    if (!Exists(db_, "select 1 from h_User where UserCode = ?", {code}))
        throw EAccountError("用户“" + code + "”不存在。");
}

// The last administrator who can log in stays one, or nobody could administer the users.
void Accounts::RequireOtherEnabledAdministrator(const std::string& code)
{
    if (!Exists(db_, "select 1 from r_UserRights a, h_User u where a.UserCode = u.UserCode and a.RoleCode = ? "
                     "and u.Disabled = '0' and u.UserCode = ?",
                {kAdministratorRole, code}))
        return;
    if (!Exists(db_, "select 1 from r_UserRights a, h_User u where a.UserCode = u.UserCode and a.RoleCode = ? "
                     "and u.Disabled = '0' and u.UserCode <> ?",
                {kAdministratorRole, code}))
        throw EAccountError("“" + code + "”是唯一能登录的系统管理员，不能停用或取消其管理员角色。");
}

void Accounts::AddUser(const NewUser& user, const std::string& password)
{
    CheckCode(user.Code, "用户代码");
    const std::string name = CheckedName(user.Name);
    CheckPasswordStrength(user.Code, password);
    const StoredPassword stored = MakeStoredPassword(password);
    InTransaction([&] {
        if (Exists(db_, "select 1 from h_User where UserCode = ?", {user.Code}))
            throw EAccountError("用户代码“" + user.Code + "”已存在。");
        RequireOrg(db_, user.OrgCode);
        Run(db_, "insert into h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) values (?, ?, ?, ?, ?)",
            {user.Code, name, user.OrgCode, stored.Salt, stored.KeyHash});
        SetRoles(user.Code, user.Roles);
    });
}

void Accounts::ResetPassword(const std::string& code, const std::string& password)
{
    CheckPasswordStrength(code, password);
    const StoredPassword stored = MakeStoredPassword(password);
    InTransaction([&] {
        RequireUser(code);
        Run(db_, "update h_User set PasswordSalt = ?, PasswordKey = ? where UserCode = ?", {stored.Salt, stored.KeyHash, code});
    });
}

void Accounts::SetDisabled(const std::string& code, bool disabled)
{
    InTransaction([&] {
        RequireUser(code);
        if (disabled) RequireOtherEnabledAdministrator(code);
        Run(db_, "update h_User set Disabled = ? where UserCode = ?", {disabled ? "1" : "0", code});
    });
}

void Accounts::Unlock(const std::string& code)
{
    InTransaction([&] {
        RequireUser(code);
        Run(db_, "delete from h_LoginLock where UserCode = ?", {code});
    });
}

void Accounts::SetRoles(const std::string& code, const std::vector<std::string>& roles)
{
    auto work = [&] {
        RequireUser(code);
        for (const std::string& role : roles)
            if (!Exists(db_, "select 1 from h_Role where RoleCode = ?", {role}))
                throw EAccountError("角色“" + role + "”不存在。");
        if (std::find(roles.begin(), roles.end(), kAdministratorRole) == roles.end()) RequireOtherEnabledAdministrator(code);
        Run(db_, "delete from r_UserRights where UserCode = ?", {code});
        std::set<std::string> seen;
        for (const std::string& role : roles)
            if (seen.insert(Folded(role)).second)
                Run(db_, "insert into r_UserRights(UserCode, RoleCode) values (?, ?)", {code, role});
    };
    if (db_.InTransaction()) work();
    else InTransaction(work);
}

// A column of one user's or role's row, named for the messages.
struct Accounts::Field {
    const char* Table;
    const char* Key;
    const char* Column;
    const char* Owner;   // "用户", "角色" or "机构"
    const char* Shown;   // the column as the administrator knows it
};

// In one transaction: the row must be there and, when `shown` is given, still hold it; then
// `checkValue` (an EAccountError of its own), then the column is set.
void Accounts::Overwrite(const Field& field, const std::string& key, const std::string& value,
                         const std::optional<std::string>& shown, const std::function<void()>& checkValue)
{
    InTransaction([&] {
        const TDataPacket row = Rows(db_, std::string("select ") + field.Column + " from " + field.Table + " where " +
                                              field.Key + " = ?",
                                     {key});
        if (row.RowCount() == 0) throw EAccountError(std::string(field.Owner) + "“" + key + "”不存在。");
        const std::string now = row.Cell(0, 0).AsString();
        if (shown && now != *shown)
            throw EAccountError(std::string(field.Owner) + "“" + key + "”的" + field.Shown + "已被其他管理员改为“" + now +
                                "”，本次未修改。");
        if (checkValue) checkValue();
        Run(db_, std::string("update ") + field.Table + " set " + field.Column + " = ? where " + field.Key + " = ?",
            {value, key});
    });
}

void Accounts::RenameUser(const std::string& code, const std::string& name, const std::optional<std::string>& shown)
{
    Overwrite({"h_User", "UserCode", "UserName", "用户", "姓名"}, code, CheckedName(name), shown);
}

void Accounts::MoveUser(const std::string& code, const std::string& orgCode, const std::optional<std::string>& shown)
{
    Overwrite({"h_User", "UserCode", "OrgCode", "用户", "所属机构"}, code, orgCode, shown, [&] { RequireOrg(db_, orgCode); });
}

std::vector<UserInfo> Accounts::Users()
{
    const std::string now = IsServer(db_) ? "to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')"
                                          : "strftime('%Y-%m-%d %H:%M:%S', 'now')";
    const TDataPacket p = Rows(db_, "select u.UserCode, u.UserName, u.OrgCode, o.OrgName, u.Disabled, "
                                    "case when l.LockedUntil > " + now + " then '1' else '0' end "
                                    "from h_User u left join p_Ylfwdw o on o.OrgCode = u.OrgCode "
                                    "left join h_LoginLock l on l.UserCode = u.UserCode order by u.UserCode");
    std::vector<UserInfo> users;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        UserInfo u{p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString(),
                   p.Cell(r, 4).AsString() == "1", p.Cell(r, 5).AsString() == "1", {}};
        u.Roles = Column(Rows(db_, "select RoleCode from r_UserRights where UserCode = ? order by RoleCode", {u.Code}));
        users.push_back(std::move(u));
    }
    return users;
}

void Accounts::AddRole(const RoleInfo& role)
{
    CheckCode(role.Code, "角色代码");
    const std::string rights = CheckedRights(role.Rights);
    const std::string billAll = role.IsBillAll.empty() ? (role.Orgs.empty() ? "1" : "2") : role.IsBillAll;
    if (billAll != "1" && billAll != "2") throw EAccountError("制单范围应为 1（全部机构）或 2（指定机构）。");
    InTransaction([&] {
        if (Exists(db_, "select 1 from h_Role where RoleCode = ?", {role.Code}))
            throw EAccountError("角色代码“" + role.Code + "”已存在。");
        Run(db_, "insert into h_Role(RoleCode, RoleName, RightParam) values (?, ?, ?)",
            {role.Code, Trimmed(role.Name).empty() ? role.Code : Trimmed(role.Name), rights});
        if (!Exists(db_, "select 1 from r_SubSysInfo where SubSysCode = ?", {kBillingSubSysCode}))
            Run(db_, "insert into r_SubSysInfo(SubSysCode, SubSysName) values (?, ?)", {kBillingSubSysCode, "住院报销"});
        Run(db_, "insert into r_RoleItem(RoleCode, SubSysCode, RightCode, IsBillAll) values (?, ?, ?, ?)",
            {role.Code, kBillingSubSysCode, kBillingRightCode, billAll});
        WriteRoleOrgs(role.Code, role.Orgs);
    });
}

void Accounts::WriteRoleOrgs(const std::string& role, const std::vector<std::string>& orgs)
{
    for (const std::string& org : orgs) RequireOrg(db_, org);
    Run(db_, "delete from r_BillCheckList where RoleCode = ? and SubSysCode = ?", {role, kBillingSubSysCode});
    std::set<std::string> seen;
    for (const std::string& org : orgs)
        if (seen.insert(Folded(org)).second)
            Run(db_, "insert into r_BillCheckList(RoleCode, RightCode, SubSysCode, OrgCode, BillCheck) values (?, ?, ?, ?, '1')",
                {role, kBillingRightCode, kBillingSubSysCode, org});
}

void Accounts::SetRoleOrgs(const std::string& role, const std::vector<std::string>& orgs)
{
    InTransaction([&] {
        if (!Exists(db_, "select 1 from r_RoleItem where RoleCode = ? and SubSysCode = ? and RightCode = ?",
                    {role, kBillingSubSysCode, kBillingRightCode}))
            throw EAccountError("角色“" + role + "”不存在或不是本系统新增的制单角色。");
        Run(db_, "update r_RoleItem set IsBillAll = '2' where RoleCode = ? and SubSysCode = ?", {role, kBillingSubSysCode});
        WriteRoleOrgs(role, orgs);
    });
}

void Accounts::SetRoleRights(const std::string& role, const std::string& rights, const std::optional<std::string>& shown)
{
    Overwrite({"h_Role", "RoleCode", "RightParam", "角色", "权限"}, role, CheckedRights(rights), shown);
}

std::vector<RoleInfo> Accounts::Roles()
{
    const TDataPacket p = Rows(db_, "select r.RoleCode, r.RoleName, r.RightParam, i.IsBillAll from h_Role r "
                                    "left join r_RoleItem i on i.RoleCode = r.RoleCode and i.SubSysCode = ? "
                                    "order by r.RoleCode",
                               {kBillingSubSysCode});
    std::vector<RoleInfo> roles;
    for (size_t r = 0; r < p.RowCount(); ++r) {
        RoleInfo role{p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString(), {}};
        if (!roles.empty() && roles.back().Code == role.Code) continue;
        role.Orgs = Column(Rows(db_, "select distinct OrgCode from r_BillCheckList where RoleCode = ? and SubSysCode = ? "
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
        if (HasOrg(db_, org.Code))
            throw EAccountError("机构代码“" + org.Code + "”已存在。");
        Run(db_, "insert into p_Ylfwdw(OrgCode, OrgName, AreaCode, OrgLevel) values (?, ?, ?, ?)",
            {org.Code, Trimmed(org.Name), Trimmed(org.AreaCode), level.empty() ? Variant() : Variant(level)});
    });
}

void Accounts::SetOrgLevel(const std::string& org, const std::string& level, const std::optional<std::string>& shown)
{
    const std::string checked = CheckedOrgLevel(level);
    if (checked.empty()) throw EAccountError("机构级别不能为空。");
    Overwrite({"p_Ylfwdw", "OrgCode", "OrgLevel", "机构", "级别"}, org, checked, shown);
}

std::vector<OrgInfo> Accounts::Orgs()
{
    const TDataPacket p = Rows(db_, "select OrgCode, OrgName, AreaCode, OrgLevel from p_Ylfwdw order by OrgCode");
    std::vector<OrgInfo> orgs;
    for (size_t r = 0; r < p.RowCount(); ++r)
        orgs.push_back({p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString()});
    return orgs;
}

std::vector<LoginLogEntry> Accounts::LoginLog(size_t limit)
{
    const TDataPacket p = Rows(db_, "select LoginTime, UserCode, HostName, Result from h_LoginLog "
                                    "order by LoginTime desc limit " + std::to_string(limit));
    std::vector<LoginLogEntry> log;
    for (size_t r = p.RowCount(); r-- > 0;)
        log.push_back({p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString()});
    return log;
}

std::shared_ptr<Connection> OwnerConnection(Connection& db)
{
    auto* server = dynamic_cast<PgDatabase*>(&db);
    if (!server) return nullptr;
    const TDataPacket who = Rows(db, "select pg_get_userbyid(datdba), current_user from pg_database "
                                     "where datname = current_database()");
    const std::string owner = who.Cell(0, 0).AsString();
    if (owner == who.Cell(0, 1).AsString()) return nullptr;
    std::string url = server->Url();
    const size_t start = url.find("://") + 3;
    const size_t at = url.find('@', start), slash = url.find('/', start);
    if (at != std::string::npos && at < slash) url.erase(start, at + 1 - start);
    url.insert(start, owner + "@");
    return OpenPgDatabase(url, CreateSchema::No);
}

std::string SetUpDeskRole(Connection& owner, const std::function<std::string()>& askPassword)
{
    auto* server = dynamic_cast<PgDatabase*>(&owner);
    if (!server) throw EDatabaseError("Only a server database has a desks' role");
    const std::string database = Rows(owner, "select current_database()").Cell(0, 0).AsString();
    const std::string role = database + "_desk";
    if (role.size() > 63 || !std::all_of(role.begin(), role.end(), [](unsigned char c) {
            return std::islower(c) || std::isdigit(c) || c == '_';
        }))
        throw EDatabaseError("The database's name \"" + database +
                             "\" makes no plain role name; use small letters, digits and '_' only");
    if (!Exists(owner, "select 1 from pg_roles where rolname = ?", {role})) {
        std::string password = askPassword();
        CheckPasswordStrength(role, password);
        const std::string verifier = server->EncryptedPassword(password, role);
        sodium_memzero(password.data(), password.size());
        Run(owner, "CREATE ROLE " + role + " LOGIN PASSWORD '" + verifier + "'");
    }
    for (const std::string& s : {
             "GRANT CONNECT ON DATABASE " + database + " TO " + role,
             "GRANT USAGE ON SCHEMA public TO " + role,
             "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role,
             // Tables of later versions are working tables too unless their step says otherwise.
             "ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO " + role,
             // Read only: what decides who may do what.
             "REVOKE INSERT, UPDATE, DELETE ON h_Role, r_UserRights, r_RoleItem, r_SubSysInfo, r_BillCheckList, "
             "mhosp_schema, SysObjects FROM " + role,
             // Nothing at all: the users, their passwords, the lock-out and the log.
             "REVOKE ALL ON h_User, h_LoginLock, h_LoginLog, h_Secret FROM " + role,
         })
        Run(owner, s);
    return role;
}

}  // namespace engine
