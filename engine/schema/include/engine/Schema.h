// The scheme database's schema: one definition of tables, keys and indexes, rendered for each
// engine.
//
//   engine::InstallSchema(db);        // the engine's statements, in one transaction
//   engine::HasSchema(db);            // the registration table exists
//   db.SchemaVersion() == engine::kSchemaVersion
//
// Tables: o_CbZyBxDj, o_CbZyBxDjZb, o_CbZyBxTpb, o_CbZyZdb, o_CbZyJsb, o_CbZyJsMxb with their s_
// twins; p_Ylfwdw, p_CbNhGrXx, p_HomeProperty, p_BxXm, p_ZyBxGs, p_Fylb, p_ZyBcFa (compensation rules);
// r_UserRights, r_RoleItem, r_SubSysInfo, r_BillCheckList; SysObjects (name, xtype: the procedures
// held); the host's accounts h_User, h_Role, h_LoginLock, h_LoginLog, h_Secret (engine/Accounts.h);
// o_CbZyZdbEvent (the bill events, no archive twin: a bill's story outlives its archiving) and
// o_CbZyBxDjZbReason (the review's reason for each amount struck off a fee item, per level); the
// inpatient desk's p_CbNhCbNd (enrolment years), p_Jbzd (diseases), o_CbZyCyDj (discharges not yet
// settled) and o_CbZyJsEvent (cancelled settlements); the payments o_CbZyPayBatch and o_CbZyPayBill. A member has at
// most one stay of o_CbZyBxDj without a discharge date (a unique index). Column kinds as SQL Server holds them: texts
// compare like SQL Server's default collation (SQLite: VARCHAR(n) COLLATE TSQL; PostgreSQL: varchar(n) with the ICU
// collation tsql), dates DATE, money DECIMAL(19,4), IDNo/DiagNo/BillNo/FeeNo and counts INTEGER (so BillNo='5' compares
// as the number 5). The bill key (BillCode, BillNo) is the primary key of o_CbZyZdb. The version: SQLite's
// user_version; on PostgreSQL the table mhosp_schema.
#pragma once

#include <string>
#include <vector>

#include "engine/Connection.h"

namespace engine {

inline constexpr int kSchemaVersion = 15;
// The first version that was installed: upgrade steps lead on from it.
inline constexpr int kFirstSchemaVersion = 1;

// Serial: a whole number the database counts up on each insert, the table's key.
enum class ColumnKind { Text, Integer, Money, Date, Serial };

struct ColumnDef {
    std::string Name;
    ColumnKind Kind;
    int Length = 0;  // texts
    bool NotNull = false;
    std::string Default;  // an SQL literal, or empty
};

struct IndexDef {
    std::string Name;
    std::string Columns;      // "BillCode, BillNo"
    std::string Where;        // a partial index's condition, or empty
    bool SqliteOnly = false;  // its columns are expressions of the embedded engine's own functions
    bool Unique = false;
};

struct TableDef {
    std::string Name;
    std::vector<ColumnDef> Columns;
    std::string Key;  // the primary key's columns, or empty
    std::vector<IndexDef> Indexes;
};

// Every table of the scheme, in creation order.
const std::vector<TableDef>& SchemeTables();

// The triggers that write a bill event for every change of a bill's status, of the stays a bill
// holds and of the amounts struck off their fee items, whatever statement makes it, with the user the host set on the
// connection (Connection::SetSessionUser) and the local time; on PostgreSQL with their functions.
std::vector<std::string> BillEventTriggerStatements(EngineKind engine);

// The trigger that writes an event of o_CbZyJsEvent for every settlement deleted from o_CbZyJsb
// other than by the archive (which holds it in s_CbZyJsb by then), with the connection's user.
std::vector<std::string> SettlementEventTriggersOfVersion8(EngineKind engine);

// The statements that create the schema on `engine`, in order, the version last.
std::vector<std::string> SchemaStatements(EngineKind engine = EngineKind::Sqlite);

// The numbered upgrade steps, oldest first: step N brings a database of version N-1 to version N.
// A step's statements are frozen as they were written for that version (never rendered from the
// current table definitions, which later steps change).
struct UpgradeStep {
    int ToVersion;
    std::vector<std::string> (*Statements)(EngineKind engine);
};
const std::vector<UpgradeStep>& SchemaUpgrades();

void InstallSchema(Connection& db);
bool HasSchema(Connection& db);
// EDatabaseError naming both versions unless `found` is kSchemaVersion: an older database
// would fail only at its first save, a newer one holds what this program does not know.
// With OlderSchema::Open an older version from kFirstSchemaVersion on passes, to be upgraded
// (engine/SchemaUpgrade.h).
void CheckSchemaVersion(int found, OlderSchema older = OlderSchema::Refuse);
// "数据库的版本为 <found>，本程序的版本为 <program>", and with what to do for a newer database.
std::string SchemaVersionsText(int found, int program);
std::string NewerSchemaText(int found, int program);

}  // namespace engine
