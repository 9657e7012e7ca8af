// The scheme database's schema on SQLite.
//
//   engine::InstallSchema(db);        // every table and index, in one transaction
//   engine::HasSchema(db);            // the registration table exists
//   db.SchemaVersion() == engine::kSchemaVersion
//
// Tables: o_CbZyBxDj, o_CbZyBxDjZb, o_CbZyBxTpb, o_CbZyZdb, o_CbZyJsb, o_CbZyJsMxb with their s_
// twins; p_Ylfwdw, p_CbNhGrXx, p_HomeProperty, p_BxXm, p_ZyBxGs, p_Fylb; r_UserRights,
// r_RoleItem, r_SubSysInfo, r_BillCheckList; SysObjects (name, xtype: the procedures held).
// Column types as SQL Server holds them: text VARCHAR(n) COLLATE TSQL, dates DATE (yyyy-mm-dd
// text), money DECIMAL(19,4), IDNo/DiagNo/BillNo/FeeNo and counts INTEGER (so BillNo='5'
// compares as the number 5). The bill key (BillCode, BillNo) is the primary key of o_CbZyZdb.
#pragma once

#include <string>
#include <vector>

namespace engine {

class Database;

inline constexpr int kSchemaVersion = 1;

void InstallSchema(Database& db);
bool HasSchema(Database& db);

// The CREATE statements, in order (for documentation and the admin tool's --schema).
std::vector<std::string> SchemaStatements();

}  // namespace engine
