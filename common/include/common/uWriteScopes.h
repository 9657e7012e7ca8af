// The scopes a change of the database names (IDataCtl::BeginTranFor): on a server, writers of
// different scopes need not wait for each other. An institution's scope covers its bill series,
// its stays and its bills; a bill belongs to its BillCode's institution.
#pragma once

#include <string>
#include <vector>

#include "common/uBill.h"
#include "common/uRegistration.h"

// "org:" + the institution's code.
std::string OrgScope(const std::string& orgCode);
// The scopes of the institutions, each once, in order.
std::vector<std::string> OrgScopes(std::vector<std::string> orgCodes);

// The scopes of the stays' institutions and of `billCode`'s (none when empty), each once.
std::vector<std::string> StayScopes(const std::vector<TRegistrationKey>& stays, const std::string& billCode = "");
// The scopes of the bills' institutions, each once.
std::vector<std::string> BillScopes(const std::vector<TBillKey>& bills);
