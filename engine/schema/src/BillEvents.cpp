// The bill events as the engine writes them: triggers on the bills and on the registrations,
// so that every statement that moves a bill on (the billing module's unchanged ones too) leaves
// its event in the same transaction. The user is the one the host set on the connection.
#include "engine/Schema.h"

namespace engine {

namespace {

// What the trigger of a bill writes; the action follows from the change.
constexpr const char* kEventColumns = "INSERT INTO o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,"
                                      "EventTime,OrgCode,CoopMedCode,IDNo,DiagNo) ";
// Only a bill in second review that the archive holds already leaves as archived.
constexpr const char* kArchivedCondition =
    "OLD.CheckStatus='4' AND EXISTS (SELECT 1 FROM s_CbZyZdb s WHERE s.BillCode=OLD.BillCode AND s.BillNo=OLD.BillNo)";
constexpr const char* kStatusAction = "CASE NEW.CheckStatus WHEN '2' THEN '上报' WHEN '9' THEN '退单' ELSE '审核' END";

std::string StatusOf(const char* row)
{
    return std::string("(SELECT CheckStatus FROM o_CbZyZdb z WHERE z.BillCode=") + row +
           ".BillCode AND z.BillNo=" + row + ".BillNo)";
}

// The stay's event on the bill of `row` (OLD: taken off, NEW: added).
std::string StayEvent(const char* row, const char* action, const std::string& user, const std::string& now)
{
    const std::string r = row;
    return kEventColumns + std::string("SELECT ") + r + ".BillCode," + r + ".BillNo," + StatusOf(row) + "," +
           StatusOf(row) + ",'" + action + "'," + user + "," + now + "," + r + ".OrgCode," + r + ".CoopMedCode," + r +
           ".IDNo," + r + ".DiagNo";
}

std::string BillEvent(const std::string& values, const std::string& user, const std::string& now)
{
    return kEventColumns + std::string("SELECT ") + values + "," + user + "," + now + ",NULL,NULL,NULL,NULL";
}

// The event of an amount struck off (or put back) at one review level of a fee item whose stay is
// on a bill, with the reason the review wrote beside it before the amount.
std::string KnockOffEvent(const char* column, int level, const std::string& user, const std::string& now)
{
    const std::string item = "w.OrgCode=NEW.OrgCode AND w.CoopMedCode=NEW.CoopMedCode AND w.IDNo=NEW.IDNo AND "
                             "w.DiagNo=NEW.DiagNo";
    const std::string lv = std::to_string(level);
    const std::string c = column;
    return "INSERT INTO o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,Reason,OrgCode,"
           "CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Amount) SELECT w.BillCode,w.BillNo,z.CheckStatus,z.CheckStatus,"
           "'剔除'," +
           user + "," + now +
           ",(SELECT x.Reason FROM o_CbZyBxDjZbReason x WHERE x.OrgCode=NEW.OrgCode AND "
           "x.CoopMedCode=NEW.CoopMedCode AND x.IDNo=NEW.IDNo AND x.DiagNo=NEW.DiagNo AND x.FeeNo=NEW.FeeNo AND "
           "x.CheckLevel=" +
           lv + "),NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo," + lv + ",NEW." + c +
           " FROM o_CbZyBxDj w LEFT JOIN o_CbZyZdb z ON z.BillCode=w.BillCode AND z.BillNo=w.BillNo WHERE " + item +
           " AND w.BillNo IS NOT NULL AND coalesce(OLD." + c + ",0)<>coalesce(NEW." + c + ",0)";
}

std::string KnockOffEvents(const std::string& user, const std::string& now)
{
    return KnockOffEvent("KnockOffFee1", 1, user, now) + "; " + KnockOffEvent("KnockOffFee", 2, user, now) + ";";
}

constexpr const char* kKnockOffChanged =
    "OLD.KnockOffFee1 IS DISTINCT FROM NEW.KnockOffFee1 OR OLD.KnockOffFee IS DISTINCT FROM NEW.KnockOffFee";

std::vector<std::string> SqliteTriggers()
{
    const std::string user = "mhosp_user()";
    const std::string now = "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
    return {
        "CREATE TRIGGER tr_o_CbZyZdb_Insert AFTER INSERT ON o_CbZyZdb BEGIN " +
            BillEvent("NEW.BillCode,NEW.BillNo,NULL,NEW.CheckStatus,'制单'", user, now) + "; END",
        "CREATE TRIGGER tr_o_CbZyZdb_Status AFTER UPDATE OF CheckStatus ON o_CbZyZdb "
        "WHEN OLD.CheckStatus IS NOT NEW.CheckStatus BEGIN " +
            BillEvent("NEW.BillCode,NEW.BillNo,OLD.CheckStatus,NEW.CheckStatus," + std::string(kStatusAction), user,
                      now) +
            "; END",
        "CREATE TRIGGER tr_o_CbZyZdb_Delete AFTER DELETE ON o_CbZyZdb BEGIN " +
            BillEvent(std::string("OLD.BillCode,OLD.BillNo,OLD.CheckStatus,CASE WHEN ") + kArchivedCondition +
                          " THEN OLD.CheckStatus END,CASE WHEN " + kArchivedCondition + " THEN '归档' ELSE '取消' END",
                      user, now) +
            "; END",
        "CREATE TRIGGER tr_o_CbZyBxDj_Bill AFTER UPDATE OF BillCode, BillNo ON o_CbZyBxDj "
        "WHEN OLD.BillCode IS NOT NEW.BillCode OR OLD.BillNo IS NOT NEW.BillNo BEGIN " +
            StayEvent("OLD", "移出", user, now) + " WHERE OLD.BillNo IS NOT NULL; " +
            StayEvent("NEW", "添加", user, now) + " WHERE NEW.BillNo IS NOT NULL; END",
        "CREATE TRIGGER tr_o_CbZyBxDjZb_KnockOff AFTER UPDATE OF KnockOffFee1, KnockOffFee ON o_CbZyBxDjZb "
        "WHEN OLD.KnockOffFee1 IS NOT NEW.KnockOffFee1 OR OLD.KnockOffFee IS NOT NEW.KnockOffFee BEGIN " +
            KnockOffEvents(user, now) + " END",
    };
}

// The stays' events of one statement at once: a row trigger's insert for each stay cost more than
// the update itself. The transition tables hold the old and the new row of each stay in the order
// of the update, one pair a position, so numbering both pairs them and keeps the events in the
// order the row trigger wrote them (taken off, then added, stay by stay). A statement trigger
// cannot name its columns, so the rows whose bill did not change are left out here. The insert is
// planned afresh for each statement's row count: a plan kept from a one-row update would pair the
// rows of a ten-thousand-row one by a nested loop.
std::string StayEventFunction(const std::string& user, const std::string& now)
{
    return std::string("CREATE FUNCTION mhosp_stay_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN EXECUTE $q$") +
           kEventColumns + "SELECT e.BillCode,e.BillNo,z.CheckStatus,z.CheckStatus,e.Action," + user + "," + now +
           ",e.OrgCode,e.CoopMedCode,e.IDNo,e.DiagNo "
           "FROM (SELECT row_number() OVER () AS RowNo,* FROM mhosp_old_stays) o "
           "JOIN (SELECT row_number() OVER () AS RowNo,* FROM mhosp_new_stays) n ON n.RowNo=o.RowNo "
           "CROSS JOIN LATERAL (VALUES (1,'移出',o.BillCode,o.BillNo,o.OrgCode,o.CoopMedCode,o.IDNo,o.DiagNo),"
           "(2,'添加',n.BillCode,n.BillNo,n.OrgCode,n.CoopMedCode,n.IDNo,n.DiagNo)) "
           "e(Side,Action,BillCode,BillNo,OrgCode,CoopMedCode,IDNo,DiagNo) "
           "LEFT JOIN o_CbZyZdb z ON z.BillCode=e.BillCode AND z.BillNo=e.BillNo "
           "WHERE e.BillNo IS NOT NULL AND (o.BillCode IS DISTINCT FROM n.BillCode OR o.BillNo IS DISTINCT FROM "
           "n.BillNo) ORDER BY o.RowNo,e.Side$q$; RETURN NULL; END $$";
}
constexpr const char* kStayEventTrigger =
    "CREATE TRIGGER tr_o_CbZyBxDj_Bill AFTER UPDATE ON o_CbZyBxDj REFERENCING OLD TABLE AS mhosp_old_stays "
    "NEW TABLE AS mhosp_new_stays FOR EACH STATEMENT EXECUTE FUNCTION mhosp_stay_event()";

std::vector<std::string> PgTriggers()
{
    const std::string user = "mhosp_user()";
    const std::string now = "to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')";
    return {
        "CREATE FUNCTION mhosp_user() RETURNS text LANGUAGE sql STABLE AS "
        "$$SELECT nullif(current_setting('mhosp.user', true), '')$$",
        "CREATE FUNCTION mhosp_bill_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF TG_OP = 'INSERT' THEN " +
            BillEvent("NEW.BillCode,NEW.BillNo,NULL,NEW.CheckStatus,'制单'", user, now) +
            "; ELSIF TG_OP = 'UPDATE' THEN IF NEW.CheckStatus IS DISTINCT FROM OLD.CheckStatus THEN " +
            BillEvent("NEW.BillCode,NEW.BillNo,OLD.CheckStatus,NEW.CheckStatus," + std::string(kStatusAction), user,
                      now) +
            "; END IF; ELSIF " + kArchivedCondition + " THEN " +
            BillEvent("OLD.BillCode,OLD.BillNo,OLD.CheckStatus,OLD.CheckStatus,'归档'", user, now) + "; ELSE " +
            BillEvent("OLD.BillCode,OLD.BillNo,OLD.CheckStatus,NULL,'取消'", user, now) +
            "; END IF; RETURN NULL; END $$",
        "CREATE TRIGGER tr_o_CbZyZdb_Event AFTER INSERT OR UPDATE OF CheckStatus OR DELETE ON o_CbZyZdb "
        "FOR EACH ROW EXECUTE FUNCTION mhosp_bill_event()",
        StayEventFunction(user, now),
        kStayEventTrigger,
        "CREATE FUNCTION mhosp_knockoff_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " +
            KnockOffEvents(user, now) + " RETURN NULL; END $$",
        std::string("CREATE TRIGGER tr_o_CbZyBxDjZb_KnockOff AFTER UPDATE OF KnockOffFee1, KnockOffFee ON "
                    "o_CbZyBxDjZb FOR EACH ROW WHEN (") +
            kKnockOffChanged + ") EXECUTE FUNCTION mhosp_knockoff_event()",
    };
}

}  // namespace

std::vector<std::string> BillEventTriggerStatements(EngineKind engine)
{
    return engine == EngineKind::Postgres ? PgTriggers() : SqliteTriggers();
}

}  // namespace engine
