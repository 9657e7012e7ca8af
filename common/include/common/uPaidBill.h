// A bill's payment as the clinic sees it: the batch that paid it and the day it was confirmed.
#pragma once

#include <string>

// The select list's columns PayBatchNo and PayDate for the bill of the row of `table` (named or
// aliased so in the statement): the number and confirm date (yyyy-mm-dd) of the confirmed batch
// that holds the bill, null while none does.
std::string PaidColumnsSql(const std::string& table);
