// What a session may change, table by table and command by command, checked by one statement
// trigger each on the rows the statement wrote (its transition tables). A rule is the rights
// that allow it, a condition on the old row (o), the new row (n) and what the context joins
// give (the bills ob and nb of a stay, the stay st and its bill sb of a fee item, the working
// bill w of an archived one), and for an update the columns it may change: every other column
// stays as it was. A statement passes when each row passes one rule; a session holding none of
// a command's rights is refused even when no row is touched. Frozen as written for version 7.
#include "PgRights.h"

#include <algorithm>
#include <sstream>

#include "engine/Schema.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

struct Rule {
    std::string Rights;     // "{3}": any of these
    std::string Rows;       // SQL over o, n and the context
    std::string MayChange;  // updates: "CheckStatus,Fee"
};

enum class Command { Insert, Update, Delete };

struct Check {
    const char* Table;
    Command On;
    std::vector<Rule> Rules;
};

struct TableShape {
    const char* Table;
    const char* Key;      // "BillCode,BillNo"
    const char* Columns;  // every other column
    // Joins after the rows: {o} and {n} the old and the new row (both the one row of an insert
    // or a delete), {r} the row whose context it is (the new one, the old one of a delete).
    const char* Context;
};

constexpr const char* kStayKey = "OrgCode,CoopMedCode,IDNo,DiagNo";
constexpr const char* kStayOfRow =
    " LEFT JOIN public.o_CbZyBxDj st ON st.OrgCode = {r}.OrgCode AND st.CoopMedCode = {r}.CoopMedCode AND "
    "st.IDNo = {r}.IDNo AND st.DiagNo = {r}.DiagNo LEFT JOIN public.o_CbZyZdb sb ON sb.BillCode = st.BillCode AND "
    "sb.BillNo = st.BillNo";

const TableShape kShapes[] = {
    {"o_CbZyZdb", "BillCode,BillNo", "BillName,WriteDate,Fee,CanFreeFee,CheckFee1,CheckFee,CheckStatus,PrincipalName",
     ""},
    {"o_CbZyBxDj", kStayKey,
     "HospitalCode,HospitalName,PatientName,HouseHolder,Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,"
     "InHosCount,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,"
     "InputerCode,InputerName,InterfaceIn,AreaCode,CheckerCode1,CheckerName1,CheckOneFee,CheckDate1,Checkone,"
     "CheckerCode,CheckerName,CheckFee,CheckDate,CheckRemark,BillCode,BillNo,DeptName",
     " LEFT JOIN public.o_CbZyZdb ob ON ob.BillCode = {o}.BillCode AND ob.BillNo = {o}.BillNo"
     " LEFT JOIN public.o_CbZyZdb nb ON nb.BillCode = {n}.BillCode AND nb.BillNo = {n}.BillNo"},
    {"o_CbZyBxDjZb", "OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo",
     "ItemCode,ItemName,IfPass,Unit,Price,Num,Fee,CanFreeFee,FeeTypeCode,FeeTypeName,YyDate,InputDate,KnockOffFee1,"
     "KnockOffFee",
     kStayOfRow},
    {"o_CbZyBxTpb", "", "", kStayOfRow},
    {"o_CbZyJsb", kStayKey,
     "HospitalName,HouseHolder,PatientName,Sex,BirthDay,RelationName,Address,InDate,OutDate,DayCount,PatientNo,IllName,"
     "InHosCount,Fee,CanFreeFee,FreeFee,MzFee,HosFee",
     kStayOfRow},
    {"o_CbZyJsMxb", "OrgCode,CoopMedCode,IDNo,DiagNo,FeeTypeCode", "Fee,CanFreeFee,FreeFee", kStayOfRow},
    {"o_CbZyCyDj", kStayKey, "CyDate,UserCode,EventTime", kStayOfRow},
    {"s_CbZyZdb", "", "", " LEFT JOIN public.o_CbZyZdb w ON w.BillCode = {r}.BillCode AND w.BillNo = {r}.BillNo"},
    {"s_CbZyBxDj", "", "", " LEFT JOIN public.o_CbZyZdb w ON w.BillCode = {r}.BillCode AND w.BillNo = {r}.BillNo"},
    {"s_CbZyBxDjZb", "", "", kStayOfRow},
    {"s_CbZyBxTpb", "", "", kStayOfRow},
    {"s_CbZyJsb", "", "", kStayOfRow},
    {"s_CbZyJsMxb", "", "", kStayOfRow},
};

constexpr const char* kClerk = "{1,2,3,4,5,6,7,8,21,22,23,24}";
// The inpatient desk: admission, fee items, settlement and its cancelling, of stays on no bill.
constexpr const char* kDesk = "{21,22,23,24}";

// A review column left as it was or emptied, as a cancel leaves it.
constexpr const char* kReviewCleared =
    "(n.CheckerCode1 IS NULL OR n.CheckerCode1 = o.CheckerCode1) AND (n.CheckerCode IS NULL OR n.CheckerCode = "
    "o.CheckerCode) AND coalesce(n.CheckOneFee, 0) IN (0, coalesce(o.CheckOneFee, 0)) AND coalesce(n.CheckFee, 0) "
    "IN (0, coalesce(o.CheckFee, 0))";
constexpr const char* kReviewColumns = "BillCode,BillNo,CheckerCode1,CheckerName1,CheckOneFee,CheckDate1,Checkone,"
                                       "CheckerCode,CheckerName,CheckFee,CheckDate,CheckRemark";

std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// The archive holds the row's twin already: the archive copies before it deletes.
std::string ArchivedTwin(const char* table, const char* key)
{
    std::string twin = std::string("EXISTS (SELECT 1 FROM public.s_") + (table + 2) + " t WHERE";
    bool first = true;
    for (const std::string& k : Split(key)) {
        twin += std::string(first ? " " : " AND ") + "t." + k + " IS NOT DISTINCT FROM o." + k;
        first = false;
    }
    return twin + ")";
}

// Stays' family: the clinic enters them for stays not on a bill; the archive moves them.
std::vector<Check> StayFamily(const char* table, const char* twinKey, const char* clinicDeleteRights)
{
    std::vector<Check> checks = {
        {table, Command::Insert, {{kClerk, "st.BillNo IS NULL", ""}}},
        {table, Command::Update, {}},
        {table, Command::Delete, {{"{14}", "sb.CheckStatus = '4' AND " + ArchivedTwin(table, twinKey), ""}}},
    };
    if (*clinicDeleteRights) checks[2].Rules.push_back({clinicDeleteRights, "st.BillNo IS NULL", ""});
    checks[2].Rules.push_back({kDesk, "st.BillNo IS NULL", ""});
    return checks;
}

// Off a bill of `status` (or of none left), the review's columns only emptied.
std::string TakenOff(const char* status)
{
    return std::string("o.BillNo IS NOT NULL AND coalesce(ob.CheckStatus, '1') = '") + status +
           "' AND n.BillNo IS NULL AND n.BillCode IS NULL AND " + kReviewCleared;
}

std::vector<Check> Checks()
{
    std::vector<Check> all = {
        // Bills: made "1" by the clinic; submitted, recomputed and cancelled by it while made or
        // returned; reviewed, returned and archived by the review's levels.
        {"o_CbZyZdb",
         Command::Insert,
         {{"{1}", "n.CheckStatus = '1' AND coalesce(n.CheckFee1, 0) = 0 AND coalesce(n.CheckFee, 0) = 0", ""}}},
        {"o_CbZyZdb",
         Command::Update,
         {{"{3}", "o.CheckStatus = '1' AND n.CheckStatus = '2'", "CheckStatus"},
          {"{6}", "o.CheckStatus = '9' AND n.CheckStatus = '2'", "CheckStatus"},
          {"{4,5,7,8}", "o.CheckStatus IN ('1','9') AND n.CheckStatus = o.CheckStatus", "Fee,CanFreeFee"},
          {"{11}", "o.CheckStatus = '2' AND n.CheckStatus IN ('2','3')", "CheckFee1,CheckStatus"},
          {"{12}", "o.CheckStatus = '3' AND n.CheckStatus IN ('3','4')", "CheckFee,CheckStatus"},
          {"{13}", "o.CheckStatus IN ('2','3') AND n.CheckStatus = '9'", "CheckStatus"}}},
        {"o_CbZyZdb",
         Command::Delete,
         {{"{4}", "o.CheckStatus = '1'", ""},
          {"{7}", "o.CheckStatus = '9'", ""},
          {"{14}",
           "o.CheckStatus = '4' AND EXISTS (SELECT 1 FROM public.s_CbZyZdb t WHERE t.BillCode = o.BillCode AND "
           "t.BillNo = o.BillNo)",
           ""}}},
        // Stays: onto a bill made (save, add) or returned (add), off it while made or returned
        // (cancels), a discharge undone while unbilled; the review's columns of its level by the
        // reviewer named in them, while the bill waits for that level.
        {"o_CbZyBxDj",
         Command::Insert,
         {{kClerk, "n.BillNo IS NULL AND n.CheckerCode1 IS NULL AND n.CheckerCode IS NULL", ""}}},
        {"o_CbZyBxDj",
         Command::Update,
         {{"{1,5}", "o.BillNo IS NULL AND nb.CheckStatus = '1'", "BillCode,BillNo"},
          {"{8}", "o.BillNo IS NULL AND nb.CheckStatus = '9'", "BillCode,BillNo"},
          {"{4}", TakenOff("1"), kReviewColumns},
          {"{7}", TakenOff("9"), kReviewColumns},
          {"{2}",
           "o.BillNo IS NULL AND n.BillNo IS NULL AND n.OutDate IS NULL AND n.DayCount IS NULL AND n.JsDate IS NULL",
           "OutDate,DayCount,JsDate"},
          {kDesk, "o.BillNo IS NULL AND n.BillNo IS NULL",
           "HospitalCode,HospitalName,PatientName,HouseHolder,Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,"
           "InHosCount,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,"
           "InputerCode,InputerName,InterfaceIn,AreaCode,DeptName"},
          {"{11}",
           "ob.CheckStatus = '2' AND (n.CheckerCode1 IS NULL OR n.CheckerCode1 = (SELECT public.mhosp_session_user()))",
           "CheckerCode1,CheckerName1,CheckOneFee,CheckDate1,Checkone"},
          {"{12}",
           "ob.CheckStatus = '3' AND (n.CheckerCode IS NULL OR n.CheckerCode = (SELECT public.mhosp_session_user()))",
           "CheckerCode,CheckerName,CheckFee,CheckDate,CheckRemark"}}},
        {"o_CbZyBxDj",
         Command::Delete,
         {{"{14}", "ob.CheckStatus = '4' AND " + ArchivedTwin("o_CbZyBxDj", kStayKey), ""}}},
        // Fee items: struck off by the review's levels (the first level carries its amounts to
        // the second's), cleared by a clinic's cancel.
        {"o_CbZyBxDjZb",
         Command::Insert,
         {{kClerk, "st.BillNo IS NULL AND coalesce(n.KnockOffFee1, 0) = 0 AND coalesce(n.KnockOffFee, 0) = 0", ""}}},
        {"o_CbZyBxDjZb",
         Command::Update,
         {{"{4,7}",
           "(st.BillNo IS NULL OR sb.CheckStatus IN ('1','9')) AND coalesce(n.KnockOffFee1, 0) = 0 AND "
           "coalesce(n.KnockOffFee, 0) = 0",
           "KnockOffFee1,KnockOffFee"},
          {"{11}",
           "sb.CheckStatus = '2' AND (n.KnockOffFee IS NOT DISTINCT FROM o.KnockOffFee OR "
           "coalesce(n.KnockOffFee, 0) = coalesce(n.KnockOffFee1, 0))",
           "KnockOffFee1,KnockOffFee"},
          {"{12}", "sb.CheckStatus = '3'", "KnockOffFee"},
          {kDesk, "st.BillNo IS NULL",
           "ItemCode,ItemName,IfPass,Unit,Price,Num,Fee,CanFreeFee,FeeTypeCode,FeeTypeName,YyDate,InputDate"}}},
        // The archive takes a bill in second review with everything of it, and nothing else.
        {"s_CbZyZdb", Command::Insert, {{"{14}", "w.CheckStatus = '4'", ""}}},
        {"s_CbZyBxDj", Command::Insert, {{"{14}", "w.CheckStatus = '4'", ""}}},
    };
    for (auto& c : StayFamily("o_CbZyBxTpb", "OrgCode,CoopMedCode,IDNo,DiagNo,ItemCode", ""))
        all.push_back(std::move(c));
    for (const char* table : {"o_CbZyJsb", "o_CbZyJsMxb"}) {
        const TableShape& t = *std::find_if(std::begin(kShapes), std::end(kShapes),
                                            [&](const TableShape& s) { return std::string(s.Table) == table; });
        std::vector<Check> family = StayFamily(table, t.Key, "{2}");
        // The inpatient desk settles a stay again while it is on no bill.
        family[1].Rules.push_back({kDesk, "st.BillNo IS NULL", t.Columns});
        for (auto& c : family) all.push_back(std::move(c));
    }
    all.push_back({"o_CbZyBxDjZb", Command::Delete,
                   StayFamily("o_CbZyBxDjZb", "OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo", "")[2].Rules});
    // The inpatient desk's discharges.
    for (Command on : {Command::Insert, Command::Update, Command::Delete})
        all.push_back({"o_CbZyCyDj",
                       on,
                       {{kDesk, "st.BillNo IS NULL", on == Command::Update ? "CyDate,UserCode,EventTime" : ""}}});
    for (const char* t : {"s_CbZyBxDjZb", "s_CbZyBxTpb", "s_CbZyJsb", "s_CbZyJsMxb"})
        all.push_back({t, Command::Insert, {{"{14}", "sb.CheckStatus = '4'", ""}}});
    return all;
}

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool IsTextKey(const std::string& column)
{
    return column == "OrgCode" || column == "CoopMedCode" || column == "BillCode";
}

// The old and the new row of an update paired by the key, byte for byte.
std::string KeyJoin(const TableShape& t)
{
    std::string on;
    for (const std::string& k : Split(t.Key)) {
        const std::string collate = IsTextKey(k) ? " COLLATE \"C\"" : "";
        on += (on.empty() ? "" : " AND ") + ("o." + k + collate + " = n." + k + collate);
    }
    return on;
}

// Whether `column` of `table` holds text (the schema's definition), compared byte for byte
// below: a change of letter case is a change, and bytes compare faster than the collation.
bool IsText(const char* table, const std::string& column)
{
    for (const TableDef& t : SchemeTables())
        if (t.Name == table)
            for (const ColumnDef& c : t.Columns)
                if (c.Name == column) return c.Kind == ColumnKind::Text;
    return false;
}

std::string Unchanged(const TableShape& t, const std::string& mayChange)
{
    const std::vector<std::string> may = Split(mayChange);
    std::string same;
    for (const std::string& c : Split(t.Columns)) {
        if (std::find(may.begin(), may.end(), c) != may.end()) continue;
        const std::string collate = IsText(t.Table, c) ? " COLLATE \"C\"" : "";
        same += (same.empty() ? "" : " AND ") + ("o." + c + collate + " IS NOT DISTINCT FROM n." + c + collate);
    }
    return same.empty() ? "true" : same;
}

const char* Name(Command c) { return c == Command::Insert ? "insert" : c == Command::Update ? "update" : "delete"; }

std::string RightsUnion(const std::vector<Rule>& rules)
{
    std::string all;
    for (const Rule& r : rules) all += (all.empty() ? "" : ",") + r.Rights.substr(1, r.Rights.size() - 2);
    return "{" + all + "}";
}

std::vector<std::string> CheckStatements(const TableShape& t, Command on, const std::vector<Rule>& rules)
{
    const std::string name = "mhosp_check_" + LowerCase(t.Table) + "_" + Name(on);
    const std::string refusal =
        "RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = '本用户无权作此修改：" + std::string(t.Table) + "'; ";
    std::string body = "BEGIN IF public.mhosp_trusted() THEN RETURN NULL; END IF; ";
    std::string referencing;
    if (rules.empty()) {
        body += refusal;
    } else {
        const bool update = on == Command::Update;
        const std::string row = on == Command::Delete ? "o" : "n";
        std::string context =
            Replaced(Replaced(Replaced(t.Context, "{r}", row), "{o}", update ? "o" : row), "{n}", row);
        std::string from = update ? "mhosp_old o FULL JOIN mhosp_new n ON " + KeyJoin(t)
                                  : (on == Command::Insert ? "mhosp_new n" : "mhosp_old o");
        std::string allowed;
        for (const Rule& r : rules) {
            std::string rule =
                "((SELECT public.mhosp_has_any('" + r.Rights + "')) AND (" + (r.Rows.empty() ? "true" : r.Rows) + ")";
            if (update) rule += " AND " + Unchanged(t, r.MayChange);
            allowed += (allowed.empty() ? "" : " OR ") + rule + ")";
        }
        std::string bad = "NOT coalesce(" + allowed + ", false)";
        if (update) {
            const std::string first = Split(t.Key).front();
            bad = "o." + first + " IS NULL OR n." + first + " IS NULL OR " + bad;
        }
        body += "IF NOT public.mhosp_has_any('" + RightsUnion(rules) + "') OR EXISTS (SELECT 1 FROM " + from + context +
                " WHERE " + bad + ") THEN " + refusal + "END IF; ";
        referencing = update ? " REFERENCING OLD TABLE AS mhosp_old NEW TABLE AS mhosp_new"
                             : (on == Command::Insert ? " REFERENCING NEW TABLE AS mhosp_new"
                                                      : " REFERENCING OLD TABLE AS mhosp_old");
    }
    body += "RETURN NULL; END $$";
    return {
        "CREATE OR REPLACE FUNCTION public." + name +
            "() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
            "SET search_path = pg_catalog, pg_temp AS $$ " +
            body,
        "CREATE OR REPLACE TRIGGER tr_" + LowerCase(t.Table) + "_check_" + Name(on) + " AFTER " + LowerCase(Name(on)) +
            " ON public." + t.Table + referencing + " FOR EACH STATEMENT EXECUTE FUNCTION public." + name + "()",
    };
}

}  // namespace

std::vector<std::string> PgWriteCheckStatements()
{
    const std::vector<Check> checks = Checks();
    std::vector<std::string> all;
    for (const TableShape& t : kShapes)
        for (Command on : {Command::Insert, Command::Update, Command::Delete}) {
            std::vector<Rule> rules;
            for (const Check& c : checks)
                if (c.Table == std::string(t.Table) && c.On == on)
                    rules.insert(rules.end(), c.Rules.begin(), c.Rules.end());
            for (auto& s : CheckStatements(t, on, rules)) all.push_back(std::move(s));
        }
    return all;
}

}  // namespace engine
