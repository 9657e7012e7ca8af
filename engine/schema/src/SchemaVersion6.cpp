// Version 6: the stays' events written once a statement from its transition tables instead of by
// a row trigger for each stay (the same events in the same order). Frozen as written for version 6;
// SQLite has nothing to change.
#include "engine/Schema.h"

namespace engine {

std::vector<std::string> StatementsOfVersion6(EngineKind engine)
{
    if (engine != EngineKind::Postgres) return {};
    return {
        "DROP TRIGGER tr_o_CbZyBxDj_Bill ON o_CbZyBxDj",
        "CREATE OR REPLACE FUNCTION mhosp_stay_event() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " EXECUTE $q$INSERT INTO"
        " o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,UserCode,EventTime,OrgCode,CoopMedCode,IDNo,DiagNo)"
        " SELECT"
        " e.BillCode,e.BillNo,z.CheckStatus,z.CheckStatus,e.Action,mhosp_user(),to_char(localtimestamp,'YYYY-MM-DD"
        " HH24:MI:SS'),e.OrgCode,e.CoopMedCode,e.IDNo,e.DiagNo FROM (SELECT row_number() OVER () AS"
        " RowNo,* FROM mhosp_old_stays) o JOIN (SELECT row_number() OVER () AS RowNo,* FROM"
        " mhosp_new_stays) n ON n.RowNo=o.RowNo CROSS JOIN LATERAL (VALUES"
        " (1,'移出',o.BillCode,o.BillNo,o.OrgCode,o.CoopMedCode,o.IDNo,o.DiagNo),(2,'添加',n.BillCode,n.BillNo,n.OrgCode,n.CoopMedCode,n.IDNo,n.DiagNo))"
        " e(Side,Action,BillCode,BillNo,OrgCode,CoopMedCode,IDNo,DiagNo) LEFT JOIN o_CbZyZdb z ON"
        " z.BillCode=e.BillCode AND z.BillNo=e.BillNo WHERE e.BillNo IS NOT NULL AND (o.BillCode IS"
        " DISTINCT FROM n.BillCode OR o.BillNo IS DISTINCT FROM n.BillNo) ORDER BY o.RowNo,e.Side$q$;"
        " RETURN NULL; END $$",
        "CREATE TRIGGER tr_o_CbZyBxDj_Bill AFTER UPDATE ON o_CbZyBxDj REFERENCING OLD TABLE AS"
        " mhosp_old_stays NEW TABLE AS mhosp_new_stays FOR EACH STATEMENT EXECUTE FUNCTION"
        " mhosp_stay_event()",
    };
}

}  // namespace engine
