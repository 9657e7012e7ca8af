// Logins and the lock-out: the salt of a code (a made-up one for a code without a user), one
// counted attempt (the server's mhosp_login, or the same steps here), the user's own password
// change, and the login parameters from the user's roles.
#include <sodium.h>

#include <algorithm>

#include "AccountParts.h"

namespace engine {

namespace {

// Any text other than the two known ones counts as Refused, so an unexpected answer never lets
// anyone in.
LoginOutcome OutcomeOf(const std::string& text)
{
    if (text == "accepted") return LoginOutcome::Accepted;
    if (text == "locked") return LoginOutcome::Locked;
    return LoginOutcome::Refused;
}

// The text kept in the Result column of h_LoginLog.
const char* LogResult(LoginOutcome o)
{
    return o == LoginOutcome::Accepted ? "成功" : o == LoginOutcome::Locked ? "锁定" : "失败";
}

}  // namespace

bool Accounts::HasUsers()
{
    // On a server the question goes through a function rather than to h_User; its answer is turned
    // into 1 or 0 to be read as an integer.
    if (IsServer(db_))
        return Rows(db_, "select case when mhosp_has_users() then 1 else 0 end").Cell(0, 0).AsInteger() == 1;
    return Exists(db_, "select 1 from h_User limit 1", {});
}

// Cuts trailing spaces and returns the code, or "" when it cannot be one: "ab  " gives "ab", while
// "a b" gives "" for its inner space.
std::string LoginCode(const std::string& code)
{
    std::string c = code;
    while (!c.empty() && c.back() == ' ') c.pop_back();
    const bool plain = !c.empty() && c.size() <= kMaxCodeLength && std::all_of(c.begin(), c.end(), [](char ch) {
        // Bytes outside ASCII fail here whether char is signed or not: they are either negative or
        // above '~'.
        return ch > ' ' && ch <= '~' && ch != '\'' && ch != '"';
    });
    return plain ? c : std::string();
}

std::string Accounts::SaltOf(const std::string& code)
{
    if (IsServer(db_)) return Rows(db_, "select mhosp_login_salt(?)", {code}).Cell(0, 0).AsString();
    const TDataPacket user = Rows(db_, "select PasswordSalt from h_User where UserCode = ?", {code});
    if (user.RowCount() == 1) return user.Cell(0, 0).AsString();
    const std::string secret = Rows(db_, "select Value from h_Secret where Name = 'salt'").Cell(0, 0).AsString();
    // Derived from the kept secret, so an unknown code gets the same salt each time it is asked,
    // as a real user would. Two hex digits stand for each salt byte.
    return Sha256Hex(secret + Folded(code)).substr(0, crypto_pwhash_SALTBYTES * 2);
}

// One attempt, counted: the server's mhosp_login, or the same steps in one transaction here.
LoginOutcome Accounts::CheckKey(const std::string& code, const std::string& key, const std::string& hostName,
                                std::string* name, std::string* orgCode, std::string* token)
{
    if (IsServer(db_)) {
        // Before version 8 the server opened no sessions.
        const TDataPacket r = Rows(db_, "select * from mhosp_login(?, ?, ?)", {code, key, hostName});
        *name = r.Cell(0, 1).AsString();
        *orgCode = r.Cell(0, 2).AsString();
        // ChangeOwnPassword passes no token, and an older server's answer has no fourth column.
        if (token && r.FieldCount() > 3) *token = r.Cell(0, 3).AsString();
        return OutcomeOf(r.Cell(0, 0).AsString());
    }
    LoginOutcome outcome = LoginOutcome::Refused;
    // The count is read, raised and written back in one transaction, together with the log row.
    InTransaction([&] {
        // Both times are UTC in one fixed-width form, so comparing them as text below compares
        // them as times.
        const TDataPacket now = Rows(db_, "select strftime('%Y-%m-%d %H:%M:%S', 'now'), "
                                          "strftime('%Y-%m-%d %H:%M:%S', 'now', '+" +
                                              std::to_string(kLockMinutes) + " minutes')");
        const TDataPacket lock = Rows(db_, "select Failures, LockedUntil from h_LoginLock where UserCode = ?", {code});
        const int64_t failures = lock.RowCount() ? lock.Cell(0, 0).AsInteger() : 0;
        const std::string until = lock.RowCount() ? lock.Cell(0, 1).AsString() : "";
        // While the lock lasts the key is not looked at and the count is left alone, so further
        // attempts do not prolong it. A lock until 10:15:00 holds at 10:14:59 and is over at
        // 10:15:00.
        if (!until.empty() && until > now.Cell(0, 0).AsString()) {
            outcome = LoginOutcome::Locked;
        } else {
            const TDataPacket u =
                Rows(db_, "select UserName, OrgCode, PasswordKey, Disabled from h_User where UserCode = ?", {code});
            // h_User holds a hash of the derived key, not the key itself, so the offered key is
            // hashed before comparing.
            const std::string offered = HashOfKey(key);
            // The row count guards the cells, and the equal sizes guard sodium_memcmp, which reads
            // the same number of bytes from both. A disabled user fails just as a wrong key does.
            const bool matches = u.RowCount() == 1 && u.Cell(0, 3).AsString() == "0" &&
                                 u.Cell(0, 2).AsString().size() == offered.size() &&
                                 sodium_memcmp(u.Cell(0, 2).AsString().data(), offered.data(), offered.size()) == 0;
            if (matches) {
                outcome = LoginOutcome::Accepted;
                *name = u.Cell(0, 0).AsString();
                *orgCode = u.Cell(0, 1).AsString();
                // A success forgets earlier failures, so only failures in a row add up to a lock.
                Run(db_, "delete from h_LoginLock where UserCode = ?", {code});
            } else {
                // The failure that reaches the limit already reports Locked. With a limit of 5,
                // four stored failures and one more set the lock and put the count back to 0, so
                // counting starts afresh once it ends. Codes without a user are counted too.
                const bool locks = failures + 1 >= kFailuresBeforeLock;
                outcome = locks ? LoginOutcome::Locked : LoginOutcome::Refused;
                Run(db_,
                    "insert into h_LoginLock(UserCode, Failures, LockedUntil) values (?, ?, ?) "
                    "on conflict(UserCode) do update set Failures = excluded.Failures, LockedUntil = excluded.LockedUntil",
                    {code, locks ? int64_t{0} : failures + 1, locks ? Variant(now.Cell(0, 1).AsString()) : Variant()});
            }
        }
        LogAttempt(code, hostName, outcome);
    });
    return outcome;
}

// LoginTime is local time, unlike the UTC times of the lock. The code is cut because LogIn also
// logs codes that LoginCode turned down.
void Accounts::LogAttempt(const std::string& code, const std::string& hostName, LoginOutcome outcome)
{
    Run(db_,
        "insert into h_LoginLog(LoginTime, UserCode, HostName, Result) "
        "values (strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), ?, ?, ?)",
        {code.substr(0, kMaxCodeLength), hostName.substr(0, 100), LogResult(outcome)});
}

LoginResult Accounts::LogIn(const std::string& code, const std::string& password, const std::string& hostName)
{
    // The server normalises the code itself, as it must for any caller; here it is done alike.
    const std::string normal = LoginCode(code);
    // The server is sent the code as typed, only cut in length; the local path goes on with the
    // normalised one.
    const std::string asked = IsServer(db_) ? code.substr(0, 4 * kMaxCodeLength) : normal;
    // A code that was turned down still gets a salt, so that the key derivation below has one to
    // work with.
    const std::string salt = SaltOf(asked.empty() ? code.substr(0, kMaxCodeLength) : asked);
    const std::string key = DerivedKey(password, salt);  // before the refusal below, timed alike
    if (asked.empty()) {                                 // logged, never counted
        if (!IsServer(db_)) LogAttempt(code, hostName, LoginOutcome::Refused);
        return {};
    }
    std::string name, orgCode, token;
    LoginResult result;
    result.Outcome = CheckKey(asked, key, hostName, &name, &orgCode, &token);
    // The session is read only after acceptance, and under the normalised code, whatever form was
    // sent to the server.
    if (result.Outcome == LoginOutcome::Accepted)
        result.User = SessionOf(normal, name, orgCode), result.User.SessionToken = token;
    return result;
}

LoginOutcome Accounts::ChangeOwnPassword(const std::string& code, const std::string& oldPassword,
                                         const std::string& newPassword, const std::string& hostName)
{
    // Comes first, before the old password is tried and an attempt is counted.
    CheckPasswordStrength(code, newPassword);
    const std::string oldKey = DerivedKey(oldPassword, SaltOf(code));
    const std::string newSalt = NewSalt();
    const std::string newKey = DerivedKey(newPassword, newSalt);
    // The server checks the old key and stores the new one in a single call; it is handed the
    // derived key, which only the local path hashes here.
    if (IsServer(db_))
        return OutcomeOf(
            Rows(db_, "select mhosp_change_password(?, ?, ?, ?, ?)", {code, oldKey, newSalt, newKey, hostName})
                .Cell(0, 0)
                .AsString());
    std::string name, orgCode;
    // The old password goes through the same counted attempt as a login, so wrong ones here can
    // lock the code as well.
    const LoginOutcome outcome = CheckKey(code, oldKey, hostName, &name, &orgCode);
    if (outcome == LoginOutcome::Accepted)
        Run(db_, "update h_User set PasswordSalt = ?, PasswordKey = ? where UserCode = ?",
            {newSalt, HashOfKey(newKey), code});
    return outcome;
}

LoggedInUser Accounts::SessionOf(const std::string& code, const std::string& name, const std::string& orgCode)
{
    LoggedInUser u;
    u.UserCode = code;
    u.UserName = name;
    u.OrgCode = orgCode;
    // The institution's own code, as its bill series and scope are named (a user's row written
    // earlier may hold it in another case).
    const TDataPacket org = Rows(db_, "select OrgName, AreaCode, OrgCode from p_Ylfwdw where OrgCode = ?", {orgCode});
    // Without a matching institution the code stays as passed in and the name and area are left
    // unset.
    if (org.RowCount())
        u.OrgName = org.Cell(0, 0).AsString(), u.AreaCode = org.Cell(0, 1).AsString(),
        u.OrgCode = org.Cell(0, 2).AsString();
    std::string rights;
    // Joins the rights of the enabled roles with commas, passing over empty ones: "a", "" and "b"
    // give "a,b".
    for (const std::string& r : Column(Rows(db_,
                                            "select r.RightParam from h_Role r, r_UserRights u "
                                            "where r.RoleCode = u.RoleCode and u.UserCode = ? and r.Disabled = '0'",
                                            {code})))
        rights += (rights.empty() || r.empty() ? "" : ",") + r;
    u.RightParam = NormalizedRights(rights);
    // The rows of the billing subsystem: restricted ones first, so RightCode names their grants.
    const TDataPacket items =
        Rows(db_,
             "select b.RightCode, b.IsBillAll from r_UserRights a, r_RoleItem b "
             "where a.RoleCode = b.RoleCode and a.UserCode = ? and b.SubSysCode = ? "
             "and not exists (select 1 from h_Role r where r.RoleCode = a.RoleCode and r.Disabled = '1') "
             "order by case when b.IsBillAll = '2' then 0 else 1 end, b.RoleCode",
             {code, kBillingSubSysCode});
    // Starts restricted, and a single "1" among the rows lifts it; with no rows it stays "2".
    u.IsBillAll = "2";
    for (size_t r = 0; r < items.RowCount(); ++r)
        if (items.Cell(r, 1).AsString() == "1") u.IsBillAll = "1";
    // The first row is a restricted one if there is any. Rows (R5, 2) and (R1, 1) give IsBillAll
    // "1" from the second but RightCode "R5" from the first.
    if (items.RowCount()) u.RightCode = items.Cell(0, 0).AsString();
    u.Administrator =
        Exists(db_, "select 1 from r_UserRights where UserCode = ? and RoleCode = ?", {code, kAdministratorRole});
    return u;
}

}  // namespace engine
