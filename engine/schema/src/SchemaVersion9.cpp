// Version 9: the server checks every write against the logged-in user's rights (sessions,
// policies, write checks: PgRights.cpp), the events and the reasons of the amounts struck off
// are written by the engine's triggers alone, the reason given with mhosp_reason. Frozen as
// written for version 9.
#include "PgRights.h"
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion7(EngineKind engine);
std::vector<std::string> SettlementEventTriggersOfVersion8(EngineKind engine);

namespace {

std::string Replaced(std::string text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The strike-off event of version 7, a definer trigger naming its tables with their schema.
std::string KnockOffEventAsDefiner()
{
    std::string f = StatementsOfVersion7(EngineKind::Postgres)[1];
    f = Replaced(f, "CREATE FUNCTION mhosp_knockoff_event() RETURNS trigger LANGUAGE plpgsql AS $$",
                 "CREATE OR REPLACE FUNCTION public.mhosp_knockoff_event() RETURNS trigger LANGUAGE plpgsql "
                 "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$");
    for (const char* table : {"o_CbZyZdbEvent(", "o_CbZyBxDjZbReason x", "o_CbZyBxDj w", "o_CbZyZdb z"})
        f = Replaced(f, std::string(" ") + table, std::string(" public.") + table);
    return Replaced(f, ",mhosp_user(),", ",public.mhosp_user(),");
}

// The cancelled settlements' event of version 8, likewise.
std::string SettlementEventAsDefiner()
{
    std::string f = SettlementEventTriggersOfVersion8(EngineKind::Postgres)[0];
    f = Replaced(f, "CREATE FUNCTION mhosp_settlement_event() RETURNS trigger LANGUAGE plpgsql AS $$",
                 "CREATE OR REPLACE FUNCTION public.mhosp_settlement_event() RETURNS trigger LANGUAGE plpgsql "
                 "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$");
    for (const char* table : {"o_CbZyJsEvent(", "s_CbZyJsb s"})
        f = Replaced(f, std::string(" ") + table, std::string(" public.") + table);
    return Replaced(f, ",mhosp_user(),", ",public.mhosp_user(),");
}

// SQLite: the reason of a fee item's amount as on the server (PgRights.cpp), and a return's
// event takes its reason. Created after the strike-off event's trigger, so it fires before it
// (SQLite fires the latest first) and the event finds the reason.
std::vector<std::string> SqliteReasons()
{
    const std::string key = "OrgCode=NEW.OrgCode AND CoopMedCode=NEW.CoopMedCode AND IDNo=NEW.IDNo AND "
                            "DiagNo=NEW.DiagNo AND FeeNo=NEW.FeeNo";
    const std::string now = "strftime('%Y-%m-%d %H:%M:%S','now','localtime')";
    const std::string carry =
        "(mhosp_reason_level() IS NULL AND coalesce(NEW.KnockOffFee,0)=coalesce(NEW.KnockOffFee1,0))";
    const std::string level = "coalesce(mhosp_reason_level(),2)";
    const std::string values = "NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo";
    return {
        "CREATE TRIGGER IF NOT EXISTS tr_o_CbZyBxDjZb_Cause AFTER UPDATE OF KnockOffFee1, KnockOffFee ON o_CbZyBxDjZb "
        "WHEN mhosp_reason_level() IS NOT NULL OR " +
            carry +
            " BEGIN "
            "DELETE FROM o_CbZyBxDjZbReason WHERE " +
            key + " AND CheckLevel=" + level +
            "; "
            "INSERT INTO o_CbZyBxDjZbReason SELECT OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,2,Reason,UserCode,EventTime "
            "FROM o_CbZyBxDjZbReason WHERE " +
            key + " AND CheckLevel=1 AND " + carry +
            " AND coalesce(NEW.KnockOffFee,0)>0; "
            "INSERT INTO o_CbZyBxDjZbReason SELECT " +
            values +
            ",mhosp_reason_level(),"
            "mhosp_pending_reason(mhosp_reason_level()),mhosp_user()," +
            now +
            " WHERE mhosp_reason_level() IS NOT NULL AND "
            "CASE mhosp_reason_level() WHEN 1 THEN coalesce(NEW.KnockOffFee1,0) ELSE coalesce(NEW.KnockOffFee,0) END>0; END",
        "DROP TRIGGER IF EXISTS tr_o_CbZyZdb_Status",
        "CREATE TRIGGER tr_o_CbZyZdb_Status AFTER UPDATE OF CheckStatus ON o_CbZyZdb "
        "WHEN OLD.CheckStatus IS NOT NEW.CheckStatus BEGIN INSERT INTO "
        "o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,Reason) SELECT "
        "NEW.BillCode,NEW.BillNo,OLD.CheckStatus,NEW.CheckStatus,CASE NEW.CheckStatus WHEN '2' THEN '上报' WHEN '9' "
        "THEN '退单' ELSE '审核' END,mhosp_user()," +
            now + ",CASE WHEN NEW.CheckStatus='9' THEN mhosp_pending_reason(0) END; END",
    };
}

}  // namespace

std::vector<std::string> StatementsOfVersion9(EngineKind engine)
{
    if (engine == EngineKind::Sqlite) return SqliteReasons();
    std::vector<std::string> all = PgRightsStatements();
    all.push_back(KnockOffEventAsDefiner());
    all.push_back(SettlementEventAsDefiner());
    return all;
}

}  // namespace engine
