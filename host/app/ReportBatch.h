// Printing a report of the module to a PDF file without a user: the host opens the module,
// focuses a registration of the bill-making tab, runs the print command as a click, and writes
// the report that the module shows instead of opening its preview.
#pragma once

#include <QString>

class QtUiDriver;
class Shell;

// The module's printed documents, as named on the command line.
inline constexpr const char* kReportKinds = "settlement, approval, daily, total";

// `kind` one of kReportKinds; `row` the registration's place in the bill-making list, from 1;
// `function` the module's caption in the function tree (the first of the user's when empty).
// Exception when the kind is unknown, the list has no such row, or the module showed no report
// (with the messages it showed instead).
void PrintReportToPdf(Shell& shell, QtUiDriver& driver, const QString& kind, int row, const QString& file,
                      const QString& function = {});
