// What the accounts' files share: the statements' helpers, the password keys and the input
// checks. Private to engine/accounts.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Accounts.h"
#include "engine/Connection.h"

namespace engine {

// Statements (Accounts.cpp).
bool IsServer(Connection& db);
TDataPacket Rows(Connection& db, const std::string& sql, std::initializer_list<Variant> params = {});
void Run(Connection& db, const std::string& sql, std::initializer_list<Variant> params = {});
bool Exists(Connection& db, const std::string& sql, std::initializer_list<Variant> params);
std::vector<std::string> Column(const TDataPacket& p, size_t field = 0);

// Password keys (PasswordKeys.cpp).
std::string Sha256Hex(const std::string& data);
// The Argon2id key of the password with the salt, in hex: what the database hashes and compares.
std::string DerivedKey(const std::string& password, const std::string& saltHex);
std::string HashOfKey(const std::string& keyHex);
std::string NewSalt();

// Input checks (AccountChecks.cpp).
// Codes compare as the text columns do: letters without regard to case, trailing blanks ignored.
std::string Folded(std::string code);
std::string Trimmed(std::string s);
void CheckCode(const std::string& code, const char* what);
// The trimmed name; EAccountError when it is empty or longer than its column.
std::string CheckedName(const std::string& name);
// The trimmed level, "" allowed; EAccountError unless the compensation rules could hold it.
std::string CheckedOrgLevel(const std::string& level);
// The normalized rights text; EAccountError when it is not one or longer than its column.
std::string CheckedRights(const std::string& rights);

}  // namespace engine
