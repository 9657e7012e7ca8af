// Version 7: every amount struck off a fee item is a bill event (the item, the review level and
// the amount since), written by a trigger on the fee items. Frozen as written for version 7.
#include "engine/Schema.h"

namespace engine {

// Both branches add the same three columns and a trigger with two inserts: level 1 watches
// KnockOffFee1, level 2 KnockOffFee. Amount is the new value, not the difference: a change from 30
// to 50 writes 50, and one back to 0 writes 0. FromStatus and ToStatus are both the bill's present
// status, as striking off does not move the bill. A stay with no BillNo writes no event. The
// reason is read as the trigger fires, so it must be stored before the amount is updated.
std::vector<std::string> StatementsOfVersion7(EngineKind engine)
{
    // UPDATE OF fires whenever one of the columns is named in the SET list, changed or not, so
    // WHEN compares old and new, with IS NOT to cope with nulls. Each insert then compares its own
    // column with null taken as 0: null to 0 passes WHEN but writes nothing, and null to 30 at
    // level 1 with level 2 untouched writes one row. mhosp_user() is not built into SQLite, so a
    // connection that updates these amounts must have registered it. The columns take three
    // statements because SQLite adds one column per ALTER TABLE.
    if (engine == EngineKind::Sqlite)
        return {
            "ALTER TABLE o_CbZyZdbEvent ADD COLUMN FeeNo INTEGER",
            "ALTER TABLE o_CbZyZdbEvent ADD COLUMN CheckLevel INTEGER",
            "ALTER TABLE o_CbZyZdbEvent ADD COLUMN Amount DECIMAL(19,4)",
            "CREATE TRIGGER tr_o_CbZyBxDjZb_KnockOff AFTER UPDATE OF KnockOffFee1, KnockOffFee ON"
            " o_CbZyBxDjZb WHEN OLD.KnockOffFee1 IS NOT NEW.KnockOffFee1 OR OLD.KnockOffFee IS NOT"
            " NEW.KnockOffFee BEGIN INSERT INTO"
            " o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,Reason,OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Amount)"
            " SELECT w.BillCode,w.BillNo,z.CheckStatus,z.CheckStatus,'剔除',mhosp_user(),strftime('%Y-%m-%d"
            " %H:%M:%S','now','localtime'),(SELECT x.Reason FROM o_CbZyBxDjZbReason x WHERE"
            " x.OrgCode=NEW.OrgCode AND x.CoopMedCode=NEW.CoopMedCode AND x.IDNo=NEW.IDNo AND"
            " x.DiagNo=NEW.DiagNo AND x.FeeNo=NEW.FeeNo AND"
            " x.CheckLevel=1),NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo,1,NEW.KnockOffFee1"
            " FROM o_CbZyBxDj w LEFT JOIN o_CbZyZdb z ON z.BillCode=w.BillCode AND z.BillNo=w.BillNo WHERE"
            " w.OrgCode=NEW.OrgCode AND w.CoopMedCode=NEW.CoopMedCode AND w.IDNo=NEW.IDNo AND"
            " w.DiagNo=NEW.DiagNo AND w.BillNo IS NOT NULL AND"
            " coalesce(OLD.KnockOffFee1,0)<>coalesce(NEW.KnockOffFee1,0); INSERT INTO"
            " o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,Reason,OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Amount)"
            " SELECT w.BillCode,w.BillNo,z.CheckStatus,z.CheckStatus,'剔除',mhosp_user(),strftime('%Y-%m-%d"
            " %H:%M:%S','now','localtime'),(SELECT x.Reason FROM o_CbZyBxDjZbReason x WHERE"
            " x.OrgCode=NEW.OrgCode AND x.CoopMedCode=NEW.CoopMedCode AND x.IDNo=NEW.IDNo AND"
            " x.DiagNo=NEW.DiagNo AND x.FeeNo=NEW.FeeNo AND"
            " x.CheckLevel=2),NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo,2,NEW.KnockOffFee FROM"
            " o_CbZyBxDj w LEFT JOIN o_CbZyZdb z ON z.BillCode=w.BillCode AND z.BillNo=w.BillNo WHERE"
            " w.OrgCode=NEW.OrgCode AND w.CoopMedCode=NEW.CoopMedCode AND w.IDNo=NEW.IDNo AND"
            " w.DiagNo=NEW.DiagNo AND w.BillNo IS NOT NULL AND"
            " coalesce(OLD.KnockOffFee,0)<>coalesce(NEW.KnockOffFee,0); END",
        };
    // PostgreSQL keeps the trigger's body in a function, which must exist before CREATE TRIGGER
    // names it. IS DISTINCT FROM does here what IS NOT does in SQLite. The trigger runs for each
    // row, so one UPDATE over several fee items writes events for each item changed. RETURN NULL
    // is harmless, since the result of an AFTER row trigger is ignored. localtimestamp is the
    // start of the transaction, so events written in one transaction carry the same EventTime and
    // can't be put in order by it.
    return {
        "ALTER TABLE o_CbZyZdbEvent ADD COLUMN FeeNo bigint, ADD COLUMN CheckLevel bigint, ADD COLUMN"
        " Amount numeric(19,4)",
        "CREATE FUNCTION mhosp_knockoff_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO"
        " o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,Reason,OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Amount)"
        " SELECT"
        " w.BillCode,w.BillNo,z.CheckStatus,z.CheckStatus,'剔除',mhosp_user(),to_char(localtimestamp,'YYYY-MM-DD"
        " HH24:MI:SS'),(SELECT x.Reason FROM o_CbZyBxDjZbReason x WHERE x.OrgCode=NEW.OrgCode AND"
        " x.CoopMedCode=NEW.CoopMedCode AND x.IDNo=NEW.IDNo AND x.DiagNo=NEW.DiagNo AND x.FeeNo=NEW.FeeNo"
        " AND x.CheckLevel=1),NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo,1,NEW.KnockOffFee1"
        " FROM o_CbZyBxDj w LEFT JOIN o_CbZyZdb z ON z.BillCode=w.BillCode AND z.BillNo=w.BillNo WHERE"
        " w.OrgCode=NEW.OrgCode AND w.CoopMedCode=NEW.CoopMedCode AND w.IDNo=NEW.IDNo AND"
        " w.DiagNo=NEW.DiagNo AND w.BillNo IS NOT NULL AND"
        " coalesce(OLD.KnockOffFee1,0)<>coalesce(NEW.KnockOffFee1,0); INSERT INTO"
        " o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,Reason,OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,CheckLevel,Amount)"
        " SELECT"
        " w.BillCode,w.BillNo,z.CheckStatus,z.CheckStatus,'剔除',mhosp_user(),to_char(localtimestamp,'YYYY-MM-DD"
        " HH24:MI:SS'),(SELECT x.Reason FROM o_CbZyBxDjZbReason x WHERE x.OrgCode=NEW.OrgCode AND"
        " x.CoopMedCode=NEW.CoopMedCode AND x.IDNo=NEW.IDNo AND x.DiagNo=NEW.DiagNo AND x.FeeNo=NEW.FeeNo"
        " AND x.CheckLevel=2),NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo,2,NEW.KnockOffFee"
        " FROM o_CbZyBxDj w LEFT JOIN o_CbZyZdb z ON z.BillCode=w.BillCode AND z.BillNo=w.BillNo WHERE"
        " w.OrgCode=NEW.OrgCode AND w.CoopMedCode=NEW.CoopMedCode AND w.IDNo=NEW.IDNo AND"
        " w.DiagNo=NEW.DiagNo AND w.BillNo IS NOT NULL AND"
        " coalesce(OLD.KnockOffFee,0)<>coalesce(NEW.KnockOffFee,0); RETURN NULL; END $$",
        "CREATE TRIGGER tr_o_CbZyBxDjZb_KnockOff AFTER UPDATE OF KnockOffFee1, KnockOffFee ON"
        " o_CbZyBxDjZb FOR EACH ROW WHEN (OLD.KnockOffFee1 IS DISTINCT FROM NEW.KnockOffFee1 OR"
        " OLD.KnockOffFee IS DISTINCT FROM NEW.KnockOffFee) EXECUTE FUNCTION mhosp_knockoff_event()",
    };
}

}  // namespace engine
