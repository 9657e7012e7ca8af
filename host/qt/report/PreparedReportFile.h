// A prepared report kept in a file and read back page for page: the preview's save and load.
// The file is JSON: the report's name and its pages with every printed item.
#pragma once

#include <QString>

#include "platform/RMPages.h"

namespace report {

// Exceptions naming the file when it cannot be written, read, or is no prepared report.
void WritePreparedReport(const TRMPreparedReport& report, const QString& file);
TRMPreparedReport ReadPreparedReport(const QString& file);

}  // namespace report
