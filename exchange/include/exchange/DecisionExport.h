// The scheme's decisions back to a hospital's system: for the institution's archived bills, a
// FHIR R4 ClaimResponse per stay (outcome, each fee line's submitted and eligible amounts and
// what the review struck off with its reason, the compensation), or the same as CSV.
#pragma once

#include <string>

#include "platform/ComObj.h"
#include "platform/SysUtils.h"

namespace exchange {

// The stays of `orgCode`'s archived bills written on or after `since`, into `path`: a Bundle of
// ClaimResponses when it ends in ".json", CSV (one line a fee line) otherwise. Returns the stays.
int ExportDecisions(IDataCtl& db, const std::string& orgCode, TDate since, const std::string& path);

}  // namespace exchange
