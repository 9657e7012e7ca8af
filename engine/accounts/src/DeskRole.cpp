// The desks' role on a server, and the owner's connection that administers the users from a desk.
#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "AccountParts.h"
#include "engine/PgDatabase.h"

namespace engine {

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
             // Each table as its kind gives it (the server's mhosp_protect): working tables within
             // the session's rights, the roles and rights read only, nothing of the users, their
             // passwords, the sessions, the lock-out and the log; a later table only once protected.
             "SELECT public.mhosp_grant_desk('" + role + "')",
         })
        Run(owner, s);
    return role;
}

}  // namespace engine
