// Writes built report pages as a spreadsheet (.xlsx) that looks like the page: the edges of
// the texts make the grid of rows and columns (sized as on paper), each text sits in the cell
// its position gives, merged over the cells it spans, with its alignment, font and frame; a
// printed number stays a number in its format. The pages one below the other, a page break
// between them.
#pragma once

#include <string>

#include "platform/RMPages.h"

namespace report {

// A FormatFloat format (",0.00;-,0.00") in the spreadsheet's notation ("#,##0.00;\"-\"#,##0.00"):
// the same digits, every other character a literal.
std::string SheetNumberFormat(const std::string& format);

// Exception naming the file when it cannot be written.
void WriteSpreadsheet(const TRMPreparedReport& report, const std::string& file);

}  // namespace report
