// The stays and bill that the engine benchmarks of both engines save and take back again.
#pragma once

#include <string>
#include <vector>

#include "StatementForms.h"
#include "engine/Connection.h"

namespace enginetest {

inline const std::string kBillCode = "320101";

// The first `count` discharged, unbilled stays, in an order both engines give alike.
inline std::vector<RegKey> UnbilledKeys(engine::Connection& db, int count)
{
    TDataPacket p = db.QueryNative("select OrgCode,CoopMedCode,IDNo,DiagNo from o_CbZyBxDj where BillNo is null and "
                                   "OutDate is not null order by JsDate, OrgCode, CoopMedCode, IDNo, DiagNo limit " +
                                   std::to_string(count));
    std::vector<RegKey> keys;
    for (size_t r = 0; r < p.RowCount(); ++r)
        keys.push_back({p.Cell(r, 0).AsString(), p.Cell(r, 1).AsString(), p.Cell(r, 2).AsString(), p.Cell(r, 3).AsString()});
    return keys;
}

// Takes bill `billNo` of kBillCode back, so the next round saves the same stays again.
inline void Unbill(engine::Connection& db, int64_t billNo)
{
    Variant key[] = {kBillCode, billNo};
    db.ExecNative("update o_CbZyBxDj set BillCode=null, BillNo=null where BillCode=? and BillNo=?", key);
    db.ExecNative("delete from o_CbZyZdb where BillCode=? and BillNo=?", key);
}

}  // namespace enginetest
