#include "engine/Schema.h"

#include "PgServerObjects.h"
#include "platform/SysUtils.h"

namespace engine {

std::vector<std::string> StatementsOfVersion9(EngineKind engine);
std::vector<std::string> CheckRowsOfVersion12(EngineKind engine);
std::vector<std::string> MappingRightsOfVersion13(EngineKind engine);
std::vector<std::string> PaymentRightsOfVersion15(EngineKind engine);

namespace {

ColumnDef Column(std::string name, ColumnKind kind, int length = 0)
{
    return {std::move(name), kind, length, false, {}};
}
ColumnDef Text(std::string name, int length) { return Column(std::move(name), ColumnKind::Text, length); }
ColumnDef Int(std::string name) { return Column(std::move(name), ColumnKind::Integer); }
ColumnDef Money(std::string name) { return Column(std::move(name), ColumnKind::Money); }
ColumnDef Date(std::string name) { return Column(std::move(name), ColumnKind::Date); }
ColumnDef Serial(std::string name) { return Column(std::move(name), ColumnKind::Serial); }
ColumnDef Required(ColumnDef c)
{
    c.NotNull = true;
    return c;
}

std::vector<ColumnDef> operator+(std::vector<ColumnDef> a, const std::vector<ColumnDef>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<ColumnDef> kRegKey = {Required(Text("OrgCode", 20)), Required(Text("CoopMedCode", 30)),
                                        Required(Int("IDNo")), Required(Int("DiagNo"))};
const std::string kRegKeyColumns = "OrgCode, CoopMedCode, IDNo, DiagNo";

// The six tables of a family: "o" working, "s" archive, with the same columns.
std::vector<TableDef> Family(const std::string& p)
{
    return {
        {p + "_CbZyBxDj",
         kRegKey + std::vector<ColumnDef>{Text("HospitalCode", 20),
                                          Text("HospitalName", 100),
                                          Text("PatientName", 50),
                                          Text("HouseHolder", 50),
                                          Text("Sex", 4),
                                          Int("Age"),
                                          Text("AgeUnit", 4),
                                          Date("InDate"),
                                          Date("OutDate"),
                                          Int("DayCount"),
                                          Date("JsDate"),
                                          Text("PatientNo", 30),
                                          Int("InHosCount"),
                                          Text("IllCode", 20),
                                          Text("IllName", 100),
                                          Text("DoctorName", 50),
                                          Money("TotalFee"),
                                          Money("CanFreeFee"),
                                          Money("FreeFee"),
                                          Money("Ke"),
                                          Text("ExpenseKind", 4),
                                          Text("ExpressionsID", 20),
                                          Text("LimitDef", 30),
                                          Text("InputerCode", 20),
                                          Text("InputerName", 50),
                                          Text("InterfaceIn", 2),
                                          Text("AreaCode", 20),
                                          Text("CheckerCode1", 20),
                                          Text("CheckerName1", 50),
                                          Money("CheckOneFee"),
                                          Date("CheckDate1"),
                                          Text("Checkone", 200),
                                          Text("CheckerCode", 20),
                                          Text("CheckerName", 50),
                                          Money("CheckFee"),
                                          Date("CheckDate"),
                                          Text("CheckRemark", 200),
                                          Text("BillCode", 20),
                                          Int("BillNo"),
                                          Text("DeptName", 50)},
         kRegKeyColumns,
         // The bill index gives a bill's stays in discharge order too, as the bill lists read them.
         {{"ix_" + p + "_CbZyBxDj_Bill", "BillCode, BillNo, OutDate", ""},
          {"ix_" + p + "_CbZyBxDj_UnbilledOrg", "OrgCode", "BillNo IS NULL"},
          {"ix_" + p + "_CbZyBxDj_UnbilledJs", "JsDate", "BillNo IS NULL"},
          {"ix_" + p + "_CbZyBxDj_OutDate", "OutDate", ""},
          {"ix_" + p + "_CbZyBxDj_Member", "CoopMedCode, IDNo", ""},
          // The unbilled tab's order (its converted dates, latest first) without a sort.
          {"ix_" + p + "_CbZyBxDj_UnbilledByDates",
           "OrgCode, tsql_convert('varchar',10,OutDate,126) DESC, tsql_convert('varchar',10,InDate,126) DESC",
           "BillNo IS NULL", true},
          // A hospital number is used once a year at an institution.
          {"ix_" + p + "_CbZyBxDj_PatientNo", "OrgCode, PatientNo", ""}}},
        {p + "_CbZyBxDjZb",
         kRegKey + std::vector<ColumnDef>{Required(Int("FeeNo")), Text("ItemCode", 30), Text("ItemName", 100),
                                          Text("IfPass", 2), Text("Unit", 20), Money("Price"), Money("Num"),
                                          Money("Fee"), Money("CanFreeFee"), Text("FeeTypeCode", 10),
                                          Text("FeeTypeName", 50), Date("YyDate"), Date("InputDate"),
                                          Money("KnockOffFee1"), Money("KnockOffFee"), Int("CancelsFeeNo")},
         kRegKeyColumns + ", FeeNo",
         {}},
        {p + "_CbZyBxTpb",
         kRegKey + std::vector<ColumnDef>{Required(Text("ItemCode", 30)), Text("Status", 2)},
         "",
         {{"ix_" + p + "_CbZyBxTpb_Item", kRegKeyColumns + ", ItemCode", ""}}},
        {p + "_CbZyZdb",
         {Required(Text("BillCode", 20)), Required(Int("BillNo")), Text("BillName", 100), Date("WriteDate"),
          Money("Fee"), Money("CanFreeFee"), Money("CheckFee1"), Money("CheckFee"), Text("CheckStatus", 2),
          Text("PrincipalName", 50)},
         "BillCode, BillNo",
         {}},
        {p + "_CbZyJsb",
         kRegKey + std::vector<ColumnDef>{Text("HospitalName", 100), Text("HouseHolder", 50), Text("PatientName", 50),
                                          Text("Sex", 4), Date("BirthDay"), Text("RelationName", 20),
                                          Text("Address", 200), Date("InDate"), Date("OutDate"), Int("DayCount"),
                                          Text("PatientNo", 30), Text("IllName", 100), Int("InHosCount"), Money("Fee"),
                                          Money("CanFreeFee"), Money("FreeFee"), Money("MzFee"), Money("HosFee")},
         kRegKeyColumns,
         {}},
        {p + "_CbZyJsMxb",
         kRegKey + std::vector<ColumnDef>{Required(Text("FeeTypeCode", 10)), Money("Fee"), Money("CanFreeFee"),
                                          Money("FreeFee")},
         kRegKeyColumns + ", FeeTypeCode",
         {}},
    };
}

// Not twinned: the archive moves a bill's rows, its events and reasons stay where they are.
std::vector<TableDef> ReviewTables()
{
    const std::vector<ColumnDef> stayKey = {Text("OrgCode", 20), Text("CoopMedCode", 30), Int("IDNo"), Int("DiagNo")};
    return {
        // One row per change of a bill's status (FromStatus null: made; ToStatus null: cancelled),
        // per stay added to or taken off a bill (the stay's key, FromStatus = ToStatus) and per
        // amount struck off a fee item of a stay on a bill (the stay's key, FeeNo, the review level
        // and the amount it holds since).
        {"o_CbZyZdbEvent",
         std::vector<ColumnDef>{Serial("EventNo"), Required(Text("BillCode", 20)), Required(Int("BillNo")),
                                Text("FromStatus", 2), Text("ToStatus", 2), Required(Text("Action", 10)),
                                Text("UserCode", 20), Required(Text("EventTime", 19)), Text("Reason", 200)} +
             stayKey + std::vector<ColumnDef>{Int("FeeNo"), Int("CheckLevel"), Money("Amount")},
         "",
         {{"ix_o_CbZyZdbEvent_Bill", "BillCode, BillNo, EventNo", ""}}},
        // Level 1: the first review's KnockOffFee1, 2: the second review's KnockOffFee.
        {"o_CbZyBxDjZbReason",
         kRegKey + std::vector<ColumnDef>{Required(Int("FeeNo")), Required(Int("CheckLevel")), Text("Reason", 200),
                                          Text("UserCode", 20), Text("EventTime", 19)},
         kRegKeyColumns + ", FeeNo, CheckLevel",
         {}},
        // The checks' hits per fee item of a stay (FeeNo 0: the stay itself), recomputed with the
        // stay: the amount at risk and the amount the rule suggests to strike.
        {"o_CbZyCheckHit",
         kRegKey + std::vector<ColumnDef>{Required(Int("FeeNo")), Required(Text("RuleCode", 10)), Money("AtRisk"),
                                          Money("Suggested"), Text("Detail", 200)},
         kRegKeyColumns + ", FeeNo, RuleCode",
         {}},
    };
}

// A member is in hospital at one institution at a time: the database refuses a second stay
// without a discharge, whichever desk or tool writes it.
IndexDef OneOpenStayOfAMember()
{
    IndexDef index{"ux_o_CbZyBxDj_OpenStay", "CoopMedCode, IDNo", "OutDate IS NULL"};
    index.Unique = true;
    return index;
}

// The inpatient desk's own: discharges waiting for their settlement (the stay's OutDate is
// written only by the settlement, so that no bill takes a stay before it), and the events of
// cancelled settlements.
std::vector<TableDef> DeskTables()
{
    return {
        {"o_CbZyCyDj",
         kRegKey + std::vector<ColumnDef>{Required(Date("CyDate")), Text("UserCode", 20), Text("EventTime", 19)},
         kRegKeyColumns,
         {}},
        {"o_CbZyJsEvent",
         std::vector<ColumnDef>{Serial("EventNo")} + kRegKey +
             std::vector<ColumnDef>{Required(Text("Action", 10)), Money("FreeFee"), Text("UserCode", 20),
                                    Required(Text("EventTime", 19))},
         "",
         {{"ix_o_CbZyJsEvent_Stay", "OrgCode, CoopMedCode, IDNo, DiagNo, EventNo", ""}}},
    };
}

// The scheme office's payments of archived bills: a batch per institution with the bank account
// as it was when the batch was made; Status "0" made, "1" confirmed (paid), "9" cancelled. A bill
// is in one batch at most: its key is the key of o_CbZyPayBill, whose rows a cancel removes.
std::vector<TableDef> PaymentTables()
{
    return {
        {"o_CbZyPayBatch",
         {Required(Int("BatchNo")), Required(Text("OrgCode", 20)), Text("OrgName", 100), Text("BankName", 100),
          Text("BankAccountName", 100), Text("BankAccountNo", 40), Int("BillCount"), Money("Amount"),
          Required(Text("Status", 2)), Text("MakerCode", 20), Text("MakeTime", 19), Text("ConfirmerCode", 20),
          Text("ConfirmTime", 19)},
         "BatchNo",
         {{"ix_o_CbZyPayBatch_Org", "OrgCode, BatchNo", ""}}},
        {"o_CbZyPayBill",
         {Required(Text("BillCode", 20)), Required(Int("BillNo")), Required(Int("BatchNo")), Money("Amount")},
         "BillCode, BillNo",
         {{"ix_o_CbZyPayBill_Batch", "BatchNo", ""}}},
    };
}

std::vector<TableDef> References()
{
    return {
        // OrgLevel: the institution's level, by which the compensation rules go.
        // The bank account the scheme pays the institution's bills into.
        {"p_Ylfwdw",
         {Text("OrgCode", 20), Text("OrgName", 100), Text("AreaCode", 20), Text("OrgLevel", 2), Text("BankName", 100),
          Text("BankAccountName", 100), Text("BankAccountNo", 40)},
         "OrgCode",
         {}},
        {"p_CbNhGrXx",
         {Required(Text("CoopMedCode", 30)), Required(Int("IDNo")), Text("Name", 50), Text("Address", 200),
          Text("isHouseHolder", 2), Text("HomeProperty", 50), Text("Sex", 4), Date("BirthDay"),
          Text("RelationName", 20), Text("IdCardNo", 18)},
         "CoopMedCode, IDNo",
         {}},
        // The years a member is enrolled in the scheme.
        {"p_CbNhCbNd",
         {Required(Text("CoopMedCode", 30)), Required(Int("IDNo")), Required(Int("CbYear"))},
         "CoopMedCode, IDNo, CbYear",
         {}},
        {"p_HomeProperty", {Text("PropertyCode", 10), Text("PropertyName", 50)}, "PropertyCode", {}},
        // PyCode: the name's pinyin initials (pinyin/Pinyin.h), written with the row.
        {"p_BxXm",
         {Text("ItemCode", 30), Text("ItemName", 100), Text("Gg", 100), Text("Unit", 20), Money("Price"),
          Text("FeeTypeCode", 10), Text("PyCode", 100),
          // The rules of the item: class 甲/乙/丙, the sex and ages it fits, the largest quantity a
          // day and a stay, the institution levels allowed ("123"; empty: all), special approval
          // ("1"), the dates it may be charged on.
          Text("ItemClass", 2), Text("Sex", 4), Int("AgeMin"), Int("AgeMax"), Money("MaxPerDay"), Money("MaxPerStay"),
          Text("OrgLevels", 20), Text("NeedsApproval", 2), Date("ValidFrom"), Date("ValidTo")},
         "ItemCode",
         {}},
        // A fee line's item as the hospital's system sent it, beside the scheme's item it maps to.
        {"o_CbZyBxDjZbHis",
         {Required(Text("OrgCode", 20)), Required(Text("CoopMedCode", 30)), Required(Int("IDNo")),
          Required(Int("DiagNo")), Required(Int("FeeNo")), Text("HisItemCode", 30), Text("HisItemName", 100),
          Money("HisPrice")},
         "OrgCode, CoopMedCode, IDNo, DiagNo, FeeNo",
         {}},
        // An institution's own item code and the scheme's catalogue item it stands for.
        {"p_JgXmDz",
         {Required(Text("OrgCode", 20)), Required(Text("HisItemCode", 30)), Required(Text("ItemCode", 30))},
         "OrgCode, HisItemCode",
         {}},
        // The diseases (ICD-10 codes), with the name's pinyin initials.
        {"p_Jbzd",
         {Required(Text("IllCode", 20)), Text("IllName", 100), Text("PyCode", 50), Text("Sex", 4), Int("AgeMin"),
          Int("AgeMax")},
         "IllCode",
         {}},
        // An item's price cap per institution level.
        {"p_BxXmCap",
         {Required(Text("ItemCode", 30)), Required(Text("OrgLevel", 2)), Money("PriceCap")},
         "ItemCode, OrgLevel",
         {}},
        // The checks' rules: Severity "1" blocks the clinic's save, "2" warns the clerk, "3" flags
        // for the reviewer; Days, ToleranceCents and Param as the rule reads them.
        {"p_CheckRule",
         {Required(Text("RuleCode", 10)),
          Text("RuleName", 100),
          Text("Family", 30),
          Text("Severity", 2),
          Int("Days"),
          Int("ToleranceCents"),
          Text("Param", 30),
          {"Enabled", ColumnKind::Text, 2, false, "'1'"}},
         "RuleCode",
         {}},
        // The coded reasons of strike-offs and returns: Source "1" a rule's, "2" the office's own.
        {"p_ReasonCode",
         {Required(Text("ReasonCode", 10)), Text("ReasonText", 100), Text("Source", 2)},
         "ReasonCode",
         {}},
        {"p_ZyBxGs", {Text("ExpressionsId", 20), Text("ExpressionsName", 100)}, "ExpressionsId", {}},
        // IfBc of a top-level category: "1" reimbursed, "2" not.
        {"p_Fylb",
         {Text("FeeTypeCode", 10), Text("FeeTypeName", 50), {"IfBc", ColumnKind::Text, 2, false, "'1'"}},
         "FeeTypeCode",
         {}},
        // The compensation rules of a year by institution level: 起付线, 补偿比例 (0.65), 封顶线.
        {"p_ZyBcFa",
         {Required(Int("BcYear")), Required(Text("OrgLevel", 2)), Money("Deductible"), Money("Ratio"), Money("Cap")},
         "BcYear, OrgLevel",
         {}},
        {"r_UserRights", {Required(Text("UserCode", 20)), Required(Text("RoleCode", 20))}, "UserCode, RoleCode", {}},
        {"r_RoleItem",
         {Required(Text("RoleCode", 20)), Required(Text("SubSysCode", 10)), Required(Text("RightCode", 20)),
          Text("IsBillAll", 2)},
         "RoleCode, SubSysCode, RightCode",
         {}},
        {"r_SubSysInfo", {Text("SubSysCode", 10), Text("SubSysName", 50)}, "SubSysCode", {}},
        {"r_BillCheckList",
         {Required(Text("RoleCode", 20)), Required(Text("RightCode", 20)), Required(Text("SubSysCode", 10)),
          Required(Text("OrgCode", 20)), Text("BillCheck", 2)},
         "RoleCode, RightCode, SubSysCode, OrgCode",
         {}},
        {"SysObjects", {Text("name", 128), {"xtype", ColumnKind::Text, 2, false, "'P'"}}, "name", {}},
    };
}

// The host's accounts (engine/Accounts.h). Passwords as a salt and the SHA-256 of the key
// derived from them; the times as the database's clock gives them (lock-out in UTC).
std::vector<TableDef> Accounts()
{
    return {
        {"h_User",
         {Required(Text("UserCode", 20)),
          Required(Text("UserName", 50)),
          Required(Text("OrgCode", 20)),
          Required(Text("PasswordSalt", 64)),
          Required(Text("PasswordKey", 64)),
          {"Disabled", ColumnKind::Text, 1, true, "'0'"}},
         "UserCode",
         {}},
        {"h_Role",
         {Required(Text("RoleCode", 20)),
          Text("RoleName", 50),
          {"RightParam", ColumnKind::Text, 200, true, "''"},
          {"Disabled", ColumnKind::Text, 1, true, "'0'"}},
         "RoleCode",
         {}},
        {"h_LoginLock",
         {Required(Text("UserCode", 20)), {"Failures", ColumnKind::Integer, 0, true, "0"}, Text("LockedUntil", 19)},
         "UserCode",
         {}},
        {"h_LoginLog",
         {Required(Text("LoginTime", 23)), Text("UserCode", 20), Text("HostName", 100), Text("Result", 10)},
         "",
         {{"ix_h_LoginLog_Time", "LoginTime", ""}}},
        // The key of the salts answered for codes that hold no user.
        {"h_Secret", {Required(Text("Name", 20)), Required(Text("Value", 64))}, "Name", {}},
    };
}

// The key of the salts of unknown codes, and the administrators' role.
std::vector<std::string> AccountRows(EngineKind engine)
{
    return {engine == EngineKind::Postgres
                ? "INSERT INTO h_Secret VALUES ('salt', encode(sha256(convert_to(gen_random_uuid()::text || "
                  "gen_random_uuid()::text, 'UTF8')), 'hex'))"
                : "INSERT INTO h_Secret VALUES ('salt', lower(hex(randomblob(32))))",
            "INSERT INTO h_Role(RoleCode, RoleName, RightParam) VALUES ('ADMIN', '系统管理员', '')"};
}

std::string TypeOf(const ColumnDef& c, EngineKind engine)
{
    const bool pg = engine == EngineKind::Postgres;
    switch (c.Kind) {
    case ColumnKind::Text:
        return (pg ? "varchar(" : "VARCHAR(") + std::to_string(c.Length) + (pg ? ") COLLATE tsql" : ") COLLATE TSQL");
    case ColumnKind::Integer: return pg ? "bigint" : "INTEGER";
    case ColumnKind::Money: return pg ? "numeric(19,4)" : "DECIMAL(19,4)";
    case ColumnKind::Date: return pg ? "date" : "DATE";
    case ColumnKind::Serial: return pg ? "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY";
    }
    return {};
}

std::string CreateTable(const TableDef& t, EngineKind engine)
{
    std::string sql = "CREATE TABLE " + t.Name + " (";
    for (size_t i = 0; i < t.Columns.size(); ++i) {
        const ColumnDef& c = t.Columns[i];
        if (i) sql += ", ";
        sql += c.Name + " " + TypeOf(c, engine);
        if (c.NotNull) sql += " NOT NULL";
        if (!c.Default.empty()) sql += " DEFAULT " + c.Default;
    }
    if (!t.Key.empty()) sql += ", PRIMARY KEY (" + t.Key + ")";
    return sql + ")";
}

std::string CreateIndex(const TableDef& t, const IndexDef& ix)
{
    std::string sql = std::string(ix.Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + ix.Name + " ON " + t.Name +
                      " (" + ix.Columns + ")";
    if (!ix.Where.empty()) sql += " WHERE " + ix.Where;
    return sql;
}

}  // namespace

const std::vector<TableDef>& SchemeTables()
{
    static const std::vector<TableDef> tables = [] {
        std::vector<TableDef> all = Family("o");
        for (auto& t : Family("s")) all.push_back(std::move(t));
        for (auto& t : References()) all.push_back(std::move(t));
        for (auto& t : Accounts()) all.push_back(std::move(t));
        for (auto& t : ReviewTables()) all.push_back(std::move(t));
        for (auto& t : DeskTables()) all.push_back(std::move(t));
        for (auto& t : PaymentTables()) all.push_back(std::move(t));
        all.front().Indexes.push_back(OneOpenStayOfAMember());  // o_CbZyBxDj
        return all;
    }();
    return tables;
}

std::vector<std::string> SchemaStatements(EngineKind engine)
{
    std::vector<std::string> all;
    if (engine == EngineKind::Postgres) all = PgServerObjectStatements();
    for (const auto& t : SchemeTables()) {
        all.push_back(CreateTable(t, engine));
        for (const auto& ix : t.Indexes)
            if (!ix.SqliteOnly || engine == EngineKind::Sqlite) all.push_back(CreateIndex(t, ix));
    }
    for (auto& s : AccountRows(engine)) all.push_back(std::move(s));
    for (auto& s : BillEventTriggerStatements(engine)) all.push_back(std::move(s));
    for (auto& s : SettlementEventTriggersOfVersion8(engine)) all.push_back(std::move(s));
    if (engine == EngineKind::Postgres) {
        for (auto& s : PgProcedureStatements()) all.push_back(std::move(s));
        for (auto& s : PgAccountFunctionStatements()) all.push_back(std::move(s));
        all.push_back("CREATE TABLE mhosp_schema (version integer NOT NULL)");
        all.push_back("INSERT INTO mhosp_schema VALUES (" + std::to_string(kSchemaVersion) + ")");
    }
    // The rights of version 9 (made again by version 14) are still the current ones.
    for (auto& s : StatementsOfVersion9(engine)) all.push_back(std::move(s));
    for (auto& s : CheckRowsOfVersion12(engine)) all.push_back(std::move(s));
    for (auto& s : MappingRightsOfVersion13(engine)) all.push_back(std::move(s));
    for (auto& s : PaymentRightsOfVersion15(engine)) all.push_back(std::move(s));
    if (engine == EngineKind::Sqlite) all.push_back("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    return all;
}

void InstallSchema(Connection& db)
{
    InOneTransaction(db, [&] {
        for (const auto& s : SchemaStatements(db.Kind())) db.ExecNative(s);
    });
}

bool HasSchema(Connection& db) { return db.HasTable("o_CbZyBxDj"); }

std::string SchemaVersionsText(int found, int program)
{
    return "数据库的版本为 " + std::to_string(found) + "，本程序的版本为 " + std::to_string(program);
}

std::string NewerSchemaText(int found, int program)
{
    return SchemaVersionsText(found, program) + "：数据库比本程序新，请使用新版程序。";
}

void CheckSchemaVersion(int found, OlderSchema older)
{
    if (found < kFirstSchemaVersion)
        throw EDatabaseError(SchemaVersionsText(found, kSchemaVersion) +
                             "，早于本程序能升级的版本，请用建立它的程序打开。");
    if (found < kSchemaVersion && older == OlderSchema::Refuse)
        throw EDatabaseError(SchemaVersionsText(found, kSchemaVersion) +
                             "，请先由管理员升级：mhosp-sql 数据库 --upgrade");
    if (found > kSchemaVersion) throw EDatabaseError(NewerSchemaText(found, kSchemaVersion));
}

}  // namespace engine
