// The module's statements, built from their fragments exactly as the module builds them.
#pragma once

#include <string>
#include <vector>

namespace enginetest {

// A T-SQL string literal: single quotes, inner quotes doubled.
inline std::string Q(const std::string& s)
{
    // O'Neil becomes 'O''Neil' and an empty string becomes ''. Blanks at either end are kept.
    std::string out = "'";
    for (char c : s) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// IDNo and DiagNo are spliced into the SQL without quotes, so they must hold numeric text; Org and
// Card go through Q.
struct RegKey {
    std::string Org, Card, IDNo, DiagNo;
};

inline const RegKey R1{"320101", "320101000001", "1", "2"};
inline const RegKey R2{"320101", "320101000001", "2", "1"};
inline const RegKey R3{"320101", "320101000001", "2", "2"};
inline const RegKey R4{"320102", "320102000007", "1", "1"};
inline const RegKey R5{"320102", "320102000007", "1", "2"};
inline const RegKey R6{"320103", "320103000011", "1", "1"};
inline const RegKey R7{"320201", "320201000003", "1", "1"};
inline const RegKey R8{"320103", "320103000011", "1", "2"};
// Shares institution, card and IDNo with R1 and differs only in DiagNo. The cumulative sums match
// on card and IDNo alone, so they add this stay to R1's.
inline const RegKey S1{"320101", "320101000001", "1", "1"};

inline std::string Term(const RegKey& k)
{
    return "(OrgCode=" + Q(k.Org) + " and CoopMedCode=" + Q(k.Card) + " and IDNo=" + k.IDNo +
           " and DiagNo=" + k.DiagNo + ")";
}

// " " + the terms joined by " or ".
inline std::string Condition(const std::vector<RegKey>& keys)
{
    // Every term gets " or " in front, then substr(3) cuts the first " or" and leaves one blank.
    // At least one key is needed: on an empty list substr(3) throws std::out_of_range. The result
    // has no outer brackets, so a caller that adds an "and" must supply them.
    std::string c;
    for (const auto& k : keys) c += " or " + Term(k);
    return c.substr(3);
}

// The unbilled tab's list of one institution.
inline std::string UnbilledListOf(const std::string& org)
{
    // The ExpenseKind case has no else, so an unlisted code gives a null name. T-SQL sorts nulls
    // lowest, so "OutDate desc" puts patients without a discharge date last.
    return " select CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder, Sex,cast(Age as varchar(100))+AgeUnit as Age,convert(varchar(10),InDate,126) as InDate, convert(varchar(10),OutDate,126) as OutDate,IllCode,IllName, Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,DoctorName,InputerCode,InputerName,InterfaceIn, (case when OutDate is null then '1' else '2' end ) as IfZy, (case InDate when convert(varchar(10),getdate(),126) then '1' else '0' end) as IfInToday, (case OutDate when convert(varchar(10),getdate(),126) then '1' else '0' end) as IfOutToday, (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj  where OrgCode=" +
           Q(org) + " and BillNo is null " + " order by OutDate desc,InDate desc ";
}

inline std::string RightsRestrictionBillMaking(const std::string& user, const std::string& rightCode)
{
    // Begins with " and", so it can only follow a where clause that already has a condition.
    return " and OrgCode in (select OrgCode " +
           std::string("                 from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList d ") +
           "                 where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode " +
           "                    and b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode" +
           "                    and b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1' " +
           "                    and a.UserCode=" + Q(user) + "                    and b.RightCode=" + Q(rightCode) +
           ")";
}

inline std::string BillMakingList(bool restricted, const std::string& user = "", const std::string& rightCode = "")
{
    std::string sql =
        " select OrgCode,CoopMedCode,IDNo,DiagNo,HospitalCode,HospitalName,PatientName,HouseHolder,Sex, cast(Age as varchar(100))+AgeUnit as Age,InDate,DayCount,OutDate,PatientNo,IllCode,IllName, Str(TotalFee,15,2) as TotalFee,Str(CanFreeFee,15,2) as CanFreeFee, Str(FreeFee,15,2) as FreeFee,DoctorName,CheckOneFee,InputerCode,InputerName,InterfaceIn,AreaCode, (case when CheckerCode1 is null then '2' else '1' end) as isCheck,ExpressionsID,LimitDef,Ke, (case ExpenseKind when '21' then '普通住院' when '22' then '单病种住院'     when '23' then '正常分娩住院' when '29' then '其他住院' when '90' then '其他' end) as ExpenseName from o_CbZyBxDj  where BillNo is null and OutDate is not null ";
    // The restriction has to go in before the order by. Without it, user and rightCode are
    // ignored.
    if (restricted) sql += RightsRestrictionBillMaking(user, rightCode);
    return sql + " order by JsDate ";
}

inline std::string NextBillNo(const std::string& c)
{
    // Gives the highest number in use, not the next one; the caller adds 1. Each half is an
    // aggregate and yields one row, with isnull turning an unused series into 0. With 7 in the
    // working table and 12 in the archive the result is 12, so the new bill is 13.
    return " select max(BillNo) as BillNo  from  (         select isnull(max(BillNo),0) as BillNo          from o_CbZyZdb          where BillCode=" +
           Q(c) + "         union all " + "         select isnull(max(BillNo),0) as BillNo " +
           "         from s_CbZyZdb " + "         where BillCode=" + Q(c) + ") a";
}

inline std::string InsertBill(const std::string& orgCode, const std::string& n, const std::string& orgName,
                              const std::string& writeDate, const std::string& principal, const std::string& condition)
{
    // The sums have no group by, so the select yields exactly one row for the bill. Both check
    // fees start at 0 and CheckStatus at 1. The number n goes in unquoted.
    return " insert into o_CbZyZdb(BillCode,BillNo,BillName,WriteDate,Fee,CanFreeFee,CheckFee1,                       CheckFee,CheckStatus,PrincipalName)  select " +
           Q(orgCode) + "," + n + "," + Q(orgName) + " ," + Q(writeDate) +
           ",sum(isnull(TotalFee,0)),sum(isnull(CanFreeFee,0))" + ",0,0,1," + Q(principal) + " from o_CbZyBxDj where " +
           condition;
}

inline std::string UpdateBilledRegistrations(const std::string& orgCode, const std::string& n,
                                             const std::string& condition)
{
    // Takes the same condition as InsertBill, so the rows stamped with the number are the rows
    // that were summed.
    return " update o_CbZyBxDj  set BillCode =" + Q(orgCode) + ",BillNo=" + n + " where " + condition;
}

}  // namespace enginetest
