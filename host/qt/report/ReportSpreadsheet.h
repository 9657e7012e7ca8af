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

// A text as a spreadsheet must hold it to read it back as written: there "_x0041_" stands for
// "A" (the escape of a character XML cannot hold), so the "_" that begins such a sequence in
// the text is itself written escaped, "_x005F_"; a NUL is written as its escape, "_x0000_".
std::string SheetText(const std::string& text);

// Exception naming the file when it cannot be written.
void WriteSpreadsheet(const TRMPreparedReport& report, const std::string& file);

}  // namespace report
