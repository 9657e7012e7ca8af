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
// Only the new status decides the action: '4' going back to '2' still gives '上报', while '4', NULL
// or any other value falls to ELSE and gives '审核'. Both dialects reach this only once the status
// is known to have changed.
constexpr const char* kStatusAction = "CASE NEW.CheckStatus WHEN '2' THEN '上报' WHEN '9' THEN '退单' ELSE '审核' END";

// A scalar subquery, so it gives NULL when no bill matches, for instance once the bill is deleted.
// `row` is pasted into the SQL and must be OLD or NEW.
std::string StatusOf(const char* row)
{
    return std::string("(SELECT CheckStatus FROM o_CbZyZdb z WHERE z.BillCode=") + row + ".BillCode AND z.BillNo=" +
           row + ".BillNo)";
}

// The stay's event on the bill of `row` (OLD: taken off, NEW: added).
std::string StayEvent(const char* row, const char* action, const std::string& user, const std::string& now)
{
    const std::string r = row;
    // Joining or leaving a bill does not move its status, so the same lookup fills FromStatus and
    // ToStatus. The text ends without a semicolon because the SQLite trigger appends a WHERE to
    // it.
    return kEventColumns + std::string("SELECT ") + r + ".BillCode," + r + ".BillNo," + StatusOf(row) + "," +
           StatusOf(row) + ",'" + action + "'," + user + "," + now + "," + r + ".OrgCode," + r + ".CoopMedCode," + r +
           ".IDNo," + r + ".DiagNo";
}

// `values` must supply the first five of kEventColumns, BillCode to Action, in that order; user,
// time and four NULLs for the stay's columns make up the eleven.
std::string BillEvent(const std::string& values, const std::string& user, const std::string& now)
{
    return kEventColumns + std::string("SELECT ") + values + "," + user + "," + now + ",NULL,NULL,NULL,NULL";
}

std::vector<std::string> SqliteTriggers()
{
    // An SQL expression, evaluated when a trigger fires: the connection that changes a bill must
    // have this function registered, or its statement fails.
    const std::string user = "mhosp_user()";
    const std::string now = "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
    // UPDATE OF fires even when the value set is the same, hence the null-safe IS NOT tests. A
    // stay moved from bill 5 to bill 6 leaves '移出' on 5, then '添加' on 6; one moved from NULL to 6
    // leaves only the second. The archive row must exist before the bill is deleted, otherwise the
    // event says '取消' with a NULL ToStatus.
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
    };
}

std::vector<std::string> PgTriggers()
{
    const std::string user = "mhosp_user()";
    // localtimestamp is the start of the transaction, so all events of one transaction carry the
    // same time.
    const std::string now = "to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')";
    // Order matters: CREATE TRIGGER needs its function to exist. An unset or empty mhosp.user
    // gives NULL, as the SQLite function does for an empty user. RETURN NULL is harmless in an
    // AFTER row trigger, whose result is ignored.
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
        "CREATE FUNCTION mhosp_stay_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF OLD.BillNo IS NOT NULL THEN " +
            StayEvent("OLD", "移出", user, now) + "; END IF; IF NEW.BillNo IS NOT NULL THEN " +
            StayEvent("NEW", "添加", user, now) + "; END IF; RETURN NULL; END $$",
        "CREATE TRIGGER tr_o_CbZyBxDj_Bill AFTER UPDATE OF BillCode, BillNo ON o_CbZyBxDj FOR EACH ROW "
        "WHEN (OLD.BillCode IS DISTINCT FROM NEW.BillCode OR OLD.BillNo IS DISTINCT FROM NEW.BillNo) "
        "EXECUTE FUNCTION mhosp_stay_event()",
    };
}

}  // namespace

// Run these in order, after the tables exist, and once per database: a plain CREATE fails on a
// name already taken.
std::vector<std::string> BillEventTriggerStatements(EngineKind engine)
{
    return engine == EngineKind::Postgres ? PgTriggers() : SqliteTriggers();
}

}  // namespace engine
