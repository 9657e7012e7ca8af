/*
 * Builds the scope names for a write from institution codes, one "org:" name per institution.
 * StayScopes and BillScopes only gather codes; OrgScopes puts them in order and drops repeats.
 */
#include "common/uWriteScopes.h"

#include <algorithm>

std::string OrgScope(const std::string& orgCode) { return "org:" + orgCode; }

std::vector<std::string> OrgScopes(std::vector<std::string> orgCodes)
{
    // std::unique removes only neighbouring repeats, so sorting comes first: B, A, B gives org:A,
    // org:B.
    std::sort(orgCodes.begin(), orgCodes.end());
    orgCodes.erase(std::unique(orgCodes.begin(), orgCodes.end()), orgCodes.end());
    std::vector<std::string> scopes;
    for (const std::string& code : orgCodes) scopes.push_back(OrgScope(code));
    return scopes;
}

std::vector<std::string> StayScopes(const std::vector<TRegistrationKey>& stays, const std::string& billCode)
{
    std::vector<std::string> codes;
    // Without a bill code only the stays' institutions count.
    if (!billCode.empty()) codes.push_back(billCode);
    for (const TRegistrationKey& stay : stays) codes.push_back(stay.OrgCode);
    return OrgScopes(std::move(codes));
}

std::vector<std::string> BillScopes(const std::vector<TBillKey>& bills)
{
    std::vector<std::string> codes;
    for (const TBillKey& bill : bills) codes.push_back(bill.BillCode);
    return OrgScopes(std::move(codes));
}
