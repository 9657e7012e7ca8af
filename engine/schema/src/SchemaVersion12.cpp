// Version 12: the checks before a reviewer. The catalogue's rules per item (class, sex, ages,
// quantities, the institution levels allowed, approval, validity; price caps per level in
// p_BxXmCap), the sex and ages a diagnosis fits, the rules (p_CheckRule), the coded reasons
// (p_ReasonCode), the hits per fee item kept with the stay (o_CbZyCheckHit) and T-SQL's
// datediff on the server. Frozen as written for version 12.
#include "engine/Schema.h"

namespace engine {

namespace {

struct Types {
    bool Pg;
    std::string Text(int n) const
    {
        return (Pg ? "varchar(" : "VARCHAR(") + std::to_string(n) + (Pg ? ") COLLATE tsql" : ") COLLATE TSQL");
    }
    std::string Int() const { return Pg ? "bigint" : "INTEGER"; }
    std::string Money() const { return Pg ? "numeric(19,4)" : "DECIMAL(19,4)"; }
    std::string Date() const { return Pg ? "date" : "DATE"; }
};

// The rules as shipped: code, name, family, severity ("1" blocks the clinic's save, "2" warns the
// clerk, "3" flags for the reviewer), days, tolerance in cents, a text parameter.
struct SeedRule {
    const char *Code, *Name, *Family, *Severity;
    int Days, Cents;
    const char* Param;
};
constexpr SeedRule kRules[] = {
    {"R01", "单价超过限价", "价格", "2", 0, 0, ""},         {"R02", "日数量超过限量", "数量", "2", 0, 0, ""},
    {"R03", "住院数量超过限量", "数量", "2", 0, 0, ""},     {"R04", "床位天数超过住院天数", "床位", "1", 0, 0, "07"},
    {"R05", "费用日期不在住院期间", "日期", "1", 0, 0, ""}, {"R06", "同日重复收费", "重复", "2", 0, 0, ""},
    {"R07", "项目与性别不符", "性别", "1", 0, 0, ""},       {"R08", "项目与年龄不符", "年龄", "2", 0, 0, ""},
    {"R09", "诊断与性别不符", "性别", "1", 0, 0, ""},       {"R10", "诊断与年龄不符", "年龄", "2", 0, 0, ""},
    {"R11", "机构级别不允许收取", "级别", "2", 0, 0, ""},   {"R12", "须特批项目未特批", "特批", "3", 0, 0, ""},
    {"R13", "项目不在有效期内", "有效期", "2", 0, 0, ""},   {"R14", "丙类项目计入可报", "类别", "2", 0, 0, ""},
    {"R15", "金额不等于单价乘数量", "金额", "1", 0, 1, ""}, {"R16", "住院总费用不等于明细合计", "金额", "1", 0, 1, ""},
    {"R17", "住院天数与日期不符", "天数", "3", 0, 0, ""},   {"R18", "短期内再次住院", "分解住院", "3", 15, 0, ""},
    {"R19", "不同机构住院时间重叠", "重叠", "3", 0, 0, ""}, {"R20", "入院时未参合", "参合", "1", 0, 0, ""},
    {"R21", "项目不在目录内", "目录", "3", 0, 0, ""},       {"R22", "可报金额大于金额", "金额", "1", 0, 1, ""},
};
// The office's own reasons beside the rules'.
constexpr const char* kOfficeReasons[][2] = {
    {"S01", "无医嘱或记录不全"}, {"S02", "不合理用药"}, {"S03", "不合理检查"},
    {"S04", "超标准收费"},       {"S05", "资料不全"},   {"S99", "其他"},
};

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

// The rows and, on the server, the rights and the function that a fresh install shares with the
// step: the rules, the reasons, the protection of the new tables, datediff.
std::vector<std::string> CheckRowsOfVersion12(EngineKind engine)
{
    std::vector<std::string> all;
    for (const SeedRule& r : kRules) {
        all.push_back("INSERT INTO p_CheckRule(RuleCode,RuleName,Family,Severity,Days,ToleranceCents,Param,Enabled) "
                      "VALUES (" +
                      Quoted(r.Code) + "," + Quoted(r.Name) + "," + Quoted(r.Family) + "," + Quoted(r.Severity) + "," +
                      std::to_string(r.Days) + "," + std::to_string(r.Cents) + "," + Quoted(r.Param) + ",'1')");
        all.push_back("INSERT INTO p_ReasonCode(ReasonCode,ReasonText,Source) VALUES (" + Quoted(r.Code) + "," +
                      Quoted(r.Name) + ",'1')");
    }
    for (const auto& o : kOfficeReasons)
        all.push_back("INSERT INTO p_ReasonCode(ReasonCode,ReasonText,Source) VALUES (" + Quoted(o[0]) + "," +
                      Quoted(o[1]) + ",'2')");
    if (engine == EngineKind::Postgres) {
        all.push_back("CREATE OR REPLACE FUNCTION public.tsql_datediff(a date, b date) RETURNS integer "
                      "LANGUAGE sql IMMUTABLE AS 'SELECT (b - a)::integer'");
        for (const char* t : {"p_BxXmCap", "p_CheckRule", "p_ReasonCode"})
            all.push_back(std::string("SELECT public.mhosp_protect('public.") + t + "', 'reference')");
        all.push_back("SELECT public.mhosp_protect('public.o_CbZyCheckHit', 'working', 'OrgCode')");
    }
    return all;
}

std::vector<std::string> StatementsOfVersion12(EngineKind engine)
{
    const Types t{engine == EngineKind::Postgres};
    std::vector<std::string> all;
    for (const std::string& c : {"ItemClass " + t.Text(2), "Sex " + t.Text(4), "AgeMin " + t.Int(), "AgeMax " + t.Int(),
                                 "MaxPerDay " + t.Money(), "MaxPerStay " + t.Money(), "OrgLevels " + t.Text(20),
                                 "NeedsApproval " + t.Text(2), "ValidFrom " + t.Date(), "ValidTo " + t.Date()})
        all.push_back("ALTER TABLE p_BxXm ADD COLUMN " + c);
    for (const std::string& c : {"Sex " + t.Text(4), "AgeMin " + t.Int(), "AgeMax " + t.Int()})
        all.push_back("ALTER TABLE p_Jbzd ADD COLUMN " + c);
    all.push_back("CREATE TABLE p_BxXmCap (ItemCode " + t.Text(30) + " NOT NULL, OrgLevel " + t.Text(2) +
                  " NOT NULL, PriceCap " + t.Money() + ", PRIMARY KEY (ItemCode, OrgLevel))");
    all.push_back("CREATE TABLE p_CheckRule (RuleCode " + t.Text(10) + " NOT NULL, RuleName " + t.Text(100) +
                  ", Family " + t.Text(30) + ", Severity " + t.Text(2) + ", Days " + t.Int() + ", ToleranceCents " +
                  t.Int() + ", Param " + t.Text(30) + ", Enabled " + t.Text(2) +
                  " DEFAULT '1', PRIMARY KEY (RuleCode))");
    all.push_back("CREATE TABLE p_ReasonCode (ReasonCode " + t.Text(10) + " NOT NULL, ReasonText " + t.Text(100) +
                  ", Source " + t.Text(2) + ", PRIMARY KEY (ReasonCode))");
    all.push_back("CREATE TABLE o_CbZyCheckHit (OrgCode " + t.Text(20) + " NOT NULL, CoopMedCode " + t.Text(30) +
                  " NOT NULL, IDNo " + t.Int() + " NOT NULL, DiagNo " + t.Int() + " NOT NULL, FeeNo " + t.Int() +
                  " NOT NULL, RuleCode " + t.Text(10) + " NOT NULL, AtRisk " + t.Money() + ", Suggested " + t.Money() +
                  ", Detail " + t.Text(200) + ", PRIMARY KEY (OrgCode, CoopMedCode, IDNo, DiagNo, FeeNo, RuleCode))");
    for (std::string& s : CheckRowsOfVersion12(engine)) all.push_back(std::move(s));
    return all;
}

}  // namespace engine
