// The fee procedures of the scheme database: registered on every SQLite database by
// RegisterDemoProcedures, server functions on PostgreSQL (PgProcedureStatements); callable where
// SysObjects lists them. Pro_Zy_FeeInterFace reckons a stay of the working tables,
// Pro_Zy_SFeeInterFace one of the archive tables. Answer "1&<amount with 2 decimals>#<the
// reckoning in words>", or "0&<reason>" (compensation::AnswerForStay).
#pragma once

namespace engine {

class Connection;

inline constexpr const char* kFeeProcedure = "Pro_Zy_FeeInterFace";
inline constexpr const char* kArchiveFeeProcedure = "Pro_Zy_SFeeInterFace";

void RegisterDemoProcedures(Connection& db);

}  // namespace engine
