#include "src/UserStore.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/Connection.h"
#include "platform/SysUtils.h"

namespace {

// The command rights of the scheme's modules, numbered 1 to 8.
constexpr std::string_view kAllCommandRights = "12345678";

void InitSodium()
{
    if (sodium_init() < 0) throw Exception("The password library could not start");
}

}  // namespace

std::string HashPassword(const std::string& password)
{
    InitSodium();
    std::array<char, crypto_pwhash_STRBYTES> hash{};
    if (crypto_pwhash_str(hash.data(), password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        throw Exception("Not enough memory to hash a password");
    }
    return hash.data();
}

UserStore::UserStore(engine::Connection& db) : db_(db)
{
    db_.ExecNative(
        "create table if not exists h_User (UserCode text primary key, UserName text not null, "
        "PasswordHash text not null, OrgCode text not null, OrgName text not null, AreaCode text not null, "
        "RightCode text not null, IsBillAll text not null, RightParam text not null)");
}

void UserStore::Save(const HostUser& u, const std::string& password)
{
    const Variant row[] = {u.UserCode, u.UserName, HashPassword(password), u.OrgCode,  u.OrgName,
                           u.AreaCode, u.RightCode, u.IsBillAll,           u.RightParam};
    const Variant key[] = {u.UserCode};
    db_.Begin();
    try {
        db_.ExecNative("delete from h_User where UserCode = ?", key);
        db_.ExecNative("insert into h_User (UserCode, UserName, PasswordHash, OrgCode, OrgName, AreaCode, "
                       "RightCode, IsBillAll, RightParam) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       row);
        db_.Commit();
    } catch (...) {
        db_.Rollback();
        throw;
    }
}

namespace {

// An unknown user code costs the same verification as a wrong password, so that the time of a
// refusal does not tell which codes exist.
const std::string& UnknownUserHash()
{
    static const std::string hash = [] {
        std::array<unsigned char, 32> secret{};
        randombytes_buf(secret.data(), secret.size());
        return HashPassword(std::string(secret.begin(), secret.end()));
    }();
    return hash;
}

}  // namespace

std::optional<HostUser> UserStore::Verify(const std::string& userCode, const std::string& password)
{
    InitSodium();
    UnknownUserHash();   // made before the look-up, so that its making is timed with neither case
    const Variant key[] = {userCode};
    const TDataPacket p = db_.QueryNative(
        "select UserCode, UserName, PasswordHash, OrgCode, OrgName, AreaCode, RightCode, IsBillAll, RightParam "
        "from h_User where UserCode = ?",
        key);
    const std::string hash = p.RowCount() == 1 ? p.Cell(0, 2).AsString() : UnknownUserHash();
    if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0 || p.RowCount() != 1)
        return std::nullopt;
    auto text = [&](size_t f) { return p.Cell(0, f).AsString(); };
    return HostUser{text(0), text(1), text(3), text(4), text(5), text(6), text(7), text(8)};
}

bool MayUpgradeSchema(const HostUser& user)
{
    // Until users carry roles of the host's own: the user who holds every command right.
    return std::all_of(kAllCommandRights.begin(), kAllCommandRights.end(),
                       [&](char right) { return user.RightParam.find(right) != std::string::npos; });
}
