/*
 * Limits bill queries to the institutions granted to the logged-in user, for callers that append
 * the clause to their own where.
 */
#include "common/uBillingRights.h"

#include "common/uServices.h"
#include "platform/SysUtils.h"

bool BillsOnlyGrantedOrgs() { return FuncStorage->CustomParam("isBillAll").AsString() == "2"; }

std::string GrantedOrgsClause(int indent, int innerIndent)
{
    const std::string outer(indent, ' ');
    const std::string inner(innerIndent, ' ');
    // The indents are only blanks in the statement, but innerIndent must be at least 1: nothing
    // else separates "d.SubSysCode" from the "and" after it.
    return " and OrgCode in (select OrgCode " + outer +
           "from r_UserRights a,r_RoleItem b,r_SubSysInfo c,r_BillCheckList d " + outer +
           "where a.RoleCode=b.RoleCode and b.SubSysCode=c.SubSysCode " + inner +
           "and b.RoleCode=d.RoleCode and b.RightCode=d.RightCode and b.SubSysCode=d.SubSysCode" + inner +
           "and b.IsBillAll='2' and c.SubSysCode='1' and d.BillCheck='1' " + inner +
           "and a.UserCode=" + QuotedStr(FuncStorage->UserID()) + inner +
           "and b.RightCode=" + QuotedStr(FuncStorage->CustomParam("RightCode").AsString()) + ")";
}
