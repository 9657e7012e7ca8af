// The server side of the PostgreSQL dialect: what the translated statements call.
#pragma once

#include <string>
#include <vector>

namespace engine {

// The collation tsql, the T-SQL functions and the comparisons of dates with texts; they come
// before the tables, whose text columns use the collation.
std::vector<std::string> PgServerObjectStatements();
// The fee procedures as server functions; after the tables they read.
std::vector<std::string> PgProcedureStatements();
// The accounts' server functions for the desks (engine/Accounts.h); after the tables they use.
std::vector<std::string> PgAccountFunctionStatements();
// The fee procedures as the version-4 step creates them.
std::vector<std::string> PgFeeFunctionsOfVersion3();

}  // namespace engine
