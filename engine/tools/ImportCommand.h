// mhosp-sql DB import members FILE [--encoding utf-8|gbk]
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kImportUsage =
    "       mhosp-sql FILE|URL import members LIST [--encoding utf-8|gbk]\n"
    "\n"
    "  import members  the year's enrolment list (CSV, the layout in the README) into the member\n"
    "                  register, one family at a time, whole or not at all; the same list again\n"
    "                  changes nothing. The encoding is found when not given. Refused families go\n"
    "                  to LIST.report.csv beside the list; a progress line every few seconds\n";

// 0 done (refusals, if any, in the report), 1 the file or the database refused, 2 a usage error.
int ImportCommand(const std::string& target, const std::vector<std::string>& args);
