/*
 * Builds the SQLite schema as an ordered list of statements and installs it in one transaction.
 * The helpers at the top supply column types and the shared registration key, from which the
 * statements of the two table families and the reference tables are put together as text.
 * SchemaStatements joins them and ends with the version stamp; InstallSchema runs the list, and
 * HasSchema tells whether a database already holds it. The CREATE statements have no IF NOT
 * EXISTS, so the list suits only a database without these tables.
 */
#include "engine/Schema.h"

#include "engine/SqliteDataCtl.h"

namespace engine {

namespace {

// The collation goes with the column into its primary key and indexes, so key texts that TSQL
// holds equal, such as 'ab' and 'AB ', collide as duplicates. SQLite does not enforce the length
// n.
std::string T(int n) { return "VARCHAR(" + std::to_string(n) + ") COLLATE TSQL"; }
// SQLite gives DECIMAL numeric affinity and does not round to the declared four places; the
// precision here is only declarative.
const std::string kMoney = "DECIMAL(19,4)";
const std::string kDate = "DATE";
const std::string kInt = "INTEGER";

// NOT NULL is spelled out because SQLite otherwise accepts nulls in the columns of such a primary
// key.
const std::string kRegKey = "OrgCode " + T(20) + " NOT NULL, CoopMedCode " + T(30) +
                            " NOT NULL, IDNo INTEGER NOT NULL, DiagNo INTEGER NOT NULL";
// The same four columns as kRegKey, names only, for key and index lists. A column added to one
// must be added to the other.
const std::string kRegKeyColumns = "OrgCode, CoopMedCode, IDNo, DiagNo";

// The six tables of the working family; the archive family is the same with prefix s_.
std::vector<std::string> FamilyStatements(const std::string& p)
{
    // Each table comes before its indexes because the list is run in order. Index names carry the
    // prefix as well, since SQLite keeps them in one namespace per database: ix_o_CbZyBxDj_Bill
    // beside ix_s_CbZyBxDj_Bill. The two Unbilled indexes hold only rows whose BillNo is null, so
    // SQLite can use them only for queries whose condition implies that. _CbZyBxTpb has an
    // ordinary index instead of a primary key, so it accepts several rows for the same item.
    return {
        "CREATE TABLE " + p + "_CbZyBxDj (" + kRegKey + ", HospitalCode " + T(20) + ", HospitalName " + T(100) +
            ", PatientName " + T(50) + ", HouseHolder " + T(50) + ", Sex " + T(4) + ", Age " + kInt +
            ", AgeUnit " + T(4) + ", InDate " + kDate + ", OutDate " + kDate + ", DayCount " + kInt +
            ", JsDate " + kDate + ", PatientNo " + T(30) + ", InHosCount " + kInt + ", IllCode " + T(20) +
            ", IllName " + T(100) + ", DoctorName " + T(50) + ", TotalFee " + kMoney + ", CanFreeFee " + kMoney +
            ", FreeFee " + kMoney + ", Ke " + kMoney + ", ExpenseKind " + T(4) + ", ExpressionsID " + T(20) +
            ", LimitDef " + T(30) + ", InputerCode " + T(20) + ", InputerName " + T(50) + ", InterfaceIn " +
            T(2) + ", AreaCode " + T(20) + ", CheckerCode1 " + T(20) + ", CheckerName1 " + T(50) +
            ", CheckOneFee " + kMoney + ", CheckDate1 " + kDate + ", Checkone " + T(200) + ", CheckerCode " +
            T(20) + ", CheckerName " + T(50) + ", CheckFee " + kMoney + ", CheckDate " + kDate +
            ", CheckRemark " + T(200) + ", BillCode " + T(20) + ", BillNo " + kInt + ", PRIMARY KEY (" +
            kRegKeyColumns + "))",
        "CREATE INDEX ix_" + p + "_CbZyBxDj_Bill ON " + p + "_CbZyBxDj (BillCode, BillNo)",
        "CREATE INDEX ix_" + p + "_CbZyBxDj_UnbilledOrg ON " + p + "_CbZyBxDj (OrgCode) WHERE BillNo IS NULL",
        "CREATE INDEX ix_" + p + "_CbZyBxDj_UnbilledJs ON " + p + "_CbZyBxDj (JsDate) WHERE BillNo IS NULL",
        "CREATE INDEX ix_" + p + "_CbZyBxDj_OutDate ON " + p + "_CbZyBxDj (OutDate)",
        "CREATE INDEX ix_" + p + "_CbZyBxDj_Member ON " + p + "_CbZyBxDj (CoopMedCode, IDNo)",

        "CREATE TABLE " + p + "_CbZyBxDjZb (" + kRegKey + ", FeeNo " + kInt + " NOT NULL, ItemCode " + T(30) +
            ", ItemName " + T(100) + ", IfPass " + T(2) + ", Unit " + T(20) + ", Price " + kMoney + ", Num " +
            kMoney + ", Fee " + kMoney + ", CanFreeFee " + kMoney + ", FeeTypeCode " + T(10) +
            ", FeeTypeName " + T(50) + ", YyDate " + kDate + ", InputDate " + kDate + ", KnockOffFee1 " + kMoney +
            ", KnockOffFee " + kMoney + ", PRIMARY KEY (" + kRegKeyColumns + ", FeeNo))",

        "CREATE TABLE " + p + "_CbZyBxTpb (" + kRegKey + ", ItemCode " + T(30) + " NOT NULL, Status " + T(2) + ")",
        "CREATE INDEX ix_" + p + "_CbZyBxTpb_Item ON " + p + "_CbZyBxTpb (" + kRegKeyColumns + ", ItemCode)",

        "CREATE TABLE " + p + "_CbZyZdb (BillCode " + T(20) + " NOT NULL, BillNo " + kInt +
            " NOT NULL, BillName " + T(100) + ", WriteDate " + kDate + ", Fee " + kMoney + ", CanFreeFee " +
            kMoney + ", CheckFee1 " + kMoney + ", CheckFee " + kMoney + ", CheckStatus " + T(2) +
            ", PrincipalName " + T(50) + ", PRIMARY KEY (BillCode, BillNo))",

        "CREATE TABLE " + p + "_CbZyJsb (" + kRegKey + ", HospitalName " + T(100) + ", HouseHolder " + T(50) +
            ", PatientName " + T(50) + ", Sex " + T(4) + ", BirthDay " + kDate + ", RelationName " + T(20) +
            ", Address " + T(200) + ", InDate " + kDate + ", OutDate " + kDate + ", DayCount " + kInt +
            ", PatientNo " + T(30) + ", IllName " + T(100) + ", InHosCount " + kInt + ", Fee " + kMoney +
            ", CanFreeFee " + kMoney + ", FreeFee " + kMoney + ", MzFee " + kMoney + ", HosFee " + kMoney +
            ", PRIMARY KEY (" + kRegKeyColumns + "))",

        "CREATE TABLE " + p + "_CbZyJsMxb (" + kRegKey + ", FeeTypeCode " + T(10) + " NOT NULL, Fee " + kMoney +
            ", CanFreeFee " + kMoney + ", FreeFee " + kMoney + ", PRIMARY KEY (" + kRegKeyColumns +
            ", FeeTypeCode))",
    };
}

std::vector<std::string> ReferenceStatements()
{
    // A SysObjects row inserted with a name alone gets xtype 'P', SQL Server's mark for a stored
    // procedure.
    return {
        "CREATE TABLE p_Ylfwdw (OrgCode " + T(20) + " PRIMARY KEY, OrgName " + T(100) + ", AreaCode " + T(20) + ")",
        "CREATE TABLE p_CbNhGrXx (CoopMedCode " + T(30) + " NOT NULL, IDNo INTEGER NOT NULL, Name " + T(50) +
            ", Address " + T(200) + ", isHouseHolder " + T(2) + ", HomeProperty " + T(50) +
            ", PRIMARY KEY (CoopMedCode, IDNo))",
        "CREATE TABLE p_HomeProperty (PropertyCode " + T(10) + " PRIMARY KEY, PropertyName " + T(50) + ")",
        "CREATE TABLE p_BxXm (ItemCode " + T(30) + " PRIMARY KEY, ItemName " + T(100) + ", Gg " + T(100) + ")",
        "CREATE TABLE p_ZyBxGs (ExpressionsId " + T(20) + " PRIMARY KEY, ExpressionsName " + T(100) + ")",
        "CREATE TABLE p_Fylb (FeeTypeCode " + T(10) + " PRIMARY KEY, FeeTypeName " + T(50) + ")",
        "CREATE TABLE r_UserRights (UserCode " + T(20) + " NOT NULL, RoleCode " + T(20) +
            " NOT NULL, PRIMARY KEY (UserCode, RoleCode))",
        "CREATE TABLE r_RoleItem (RoleCode " + T(20) + " NOT NULL, SubSysCode " + T(10) + " NOT NULL, RightCode " +
            T(20) + " NOT NULL, IsBillAll " + T(2) + ", PRIMARY KEY (RoleCode, SubSysCode, RightCode))",
        "CREATE TABLE r_SubSysInfo (SubSysCode " + T(10) + " PRIMARY KEY, SubSysName " + T(50) + ")",
        "CREATE TABLE r_BillCheckList (RoleCode " + T(20) + " NOT NULL, RightCode " + T(20) +
            " NOT NULL, SubSysCode " + T(10) + " NOT NULL, OrgCode " + T(20) + " NOT NULL, BillCheck " + T(2) +
            ", PRIMARY KEY (RoleCode, RightCode, SubSysCode, OrgCode))",
        "CREATE TABLE SysObjects (name " + T(128) + " PRIMARY KEY, xtype " + T(2) + " DEFAULT 'P')",
    };
}

}  // namespace

std::vector<std::string> SchemaStatements()
{
    std::vector<std::string> all;
    // Twelve statements for each prefix, then eleven reference tables and the version stamp: 36 in
    // all.
    for (const char* prefix : {"o", "s"})
        for (auto& s : FamilyStatements(prefix)) all.push_back(std::move(s));
    for (auto& s : ReferenceStatements()) all.push_back(std::move(s));
    all.push_back("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    return all;
}

void InstallSchema(Database& db)
{
    // SQLite's CREATE statements are transactional: an error halfway, for instance a table that
    // already exists, undoes those already run and is rethrown to the caller.
    db.Begin();
    try {
        for (const auto& s : SchemaStatements()) db.ExecSqlite(s);
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
    // Reached only after the commit, when the new tables and their columns are in place to be
    // read.
    db.ReloadTextColumns();
}

bool HasSchema(Database& db)
{
    // One table can stand for the whole schema because InstallSchema creates all of it or nothing.
    return db.QuerySqlite("select 1 from sqlite_master where type='table' and name='o_CbZyBxDj'").RowCount() > 0;
}

}  // namespace engine
