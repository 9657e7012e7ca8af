// Writes built report pages as a spreadsheet (.xlsx): each band print a row, each text
// position a column, the pages one below the other.
#pragma once

#include <string>

#include "platform/RMPages.h"

namespace report {

// Exception naming the file when it cannot be written.
void WriteSpreadsheet(const TRMPreparedReport& report, const std::string& file);

}  // namespace report
