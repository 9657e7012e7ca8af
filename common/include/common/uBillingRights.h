// The billing-rights rule: with "isBillAll" "2" a clerk bills only for the institutions that
// the rights tables grant.
#pragma once

#include <string>

// True when the login restricts billing to granted institutions ("isBillAll" is "2").
bool BillsOnlyGrantedOrgs();

// " and OrgCode in (select OrgCode ...)" for the logged-in user; the statements that carry it
// indent its lines differently: `indent` blanks before "from" and "where", `innerIndent`
// before the lines that begin with "and".
std::string GrantedOrgsClause(int indent, int innerIndent);
