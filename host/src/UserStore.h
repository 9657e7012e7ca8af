// The host's own users: h_User in the scheme database, passwords as libsodium Argon2id hashes.
#pragma once

#include <optional>
#include <string>

namespace engine { class Connection; }

struct HostUser {
    std::string UserCode, UserName;
    std::string OrgCode, OrgName, AreaCode;
    std::string RightCode;     // the scheme's right code of the user
    std::string IsBillAll;     // "1" every institution, "2" those the rights tables grant
    std::string RightParam;    // the command rights text
};

class UserStore {
public:
    explicit UserStore(engine::Connection& db);   // creates h_User when missing

    // Adds or replaces the user; only the password's hash is stored.
    void Save(const HostUser& user, const std::string& password);
    // The user when the code exists and the password matches its hash.
    std::optional<HostUser> Verify(const std::string& userCode, const std::string& password);

private:
    engine::Connection& db_;
};

// Whether the user may upgrade the database's schema: the one place that says who administers.
bool MayUpgradeSchema(const HostUser& user);

// A password hash in libsodium's string form ("$argon2id$...").
std::string HashPassword(const std::string& password);
