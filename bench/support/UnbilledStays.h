// Discharged stays without a bill of institution 320101, for the benchmarks at scale.
#pragma once

#include <string>

#include "engine/Database.h"

namespace bench {

// The statement that adds them: ?1 the number of stays, ?2 the prefix of the card numbers.
inline constexpr const char* kUnbilledStaysStatement =
    "with recursive n(i) as (select 1 union all select i+1 from n where i<?1) "
    "insert into o_CbZyBxDj(OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,"
    "Sex,Age,AgeUnit,InDate,OutDate,DayCount,JsDate,PatientNo,IllCode,IllName,DoctorName,TotalFee,CanFreeFee,"
    "FreeFee,Ke,ExpenseKind,ExpressionsID,LimitDef,InputerCode,InputerName,InterfaceIn,AreaCode) "
    "select '320101',?2||printf('%06d',i),1+i%3,1,'320101','城关镇卫生院','病人'||i,'户主'||i,'男',40,'岁',"
    "date('2024-01-01','+'||(i%50)||' days'),date('2024-03-01','+'||(i%40)||' days'),7,"
    "date('2024-03-09','+'||(i%60)||' days'),'Z'||i,'I10','高血压','李医生',"
    "100+(i%50),80+(i%40),50,0,'21','GS01','0','u01','张三','2','3201' from n";

// `rows` stays with card numbers `cardPrefix` + 6 digits; dates spread over weeks, so that
// the lists' orders have work to do.
inline void AddUnbilledStays(engine::Database& db, int rows, const std::string& cardPrefix)
{
    const Variant params[] = {Variant(rows), Variant(cardPrefix)};
    db.ExecSqlite(kUnbilledStaysStatement, params);
    db.ExecSqlite("ANALYZE");
}

}  // namespace bench
