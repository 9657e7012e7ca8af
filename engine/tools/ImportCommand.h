// mhosp-sql DB import members|stays FILE... [--encoding utf-8|gbk], mhosp-sql DB map ...
#pragma once

#include <string>
#include <vector>

// The help for import, export and map together. mhosp-sql prints it after its own usage text and
// those of the rules, pay and pinyin commands, so it starts with indented command lines and has no
// "usage:" heading of its own.
inline constexpr const char* kImportUsage =
    "       mhosp-sql FILE|URL import members LIST [--encoding utf-8|gbk]\n"
    "       mhosp-sql FILE|URL import stays STAYS FEES SETTLEMENTS [--encoding utf-8|gbk]\n"
    "       mhosp-sql FILE|URL import stays BUNDLE.json\n"
    "       mhosp-sql FILE|URL export decisions --org ORGCODE --since DATE OUT.json|OUT.csv\n"
    "       mhosp-sql FILE|URL map add ORGCODE HISCODE ITEMCODE | map remove ORGCODE HISCODE | map list [ORGCODE]\n"
    "\n"
    "  import members  the year's enrolment list (CSV, the layout in the README) into the member\n"
    "                  register, one family at a time, whole or not at all; the same list again\n"
    "                  changes nothing. The encoding is found when not given. Refused families go\n"
    "                  to LIST.report.csv beside the list; a progress line every few seconds\n"
    "  import stays    a hospital's stays, fee lines and settlements (three CSV files in the same\n"
    "                  stay order, the layout in the README) through the desk's admission, fee\n"
    "                  lines and settlement, each stay whole or not at all; refused stays go to\n"
    "                  STAYS.report.csv. A set with items not mapped is refused, listing them;\n"
    "                  BUNDLE.json: the same as a FHIR R4 Bundle of Claim resources\n"
    "  export decisions  the institution's archived bills written since DATE: a FHIR R4 Bundle of\n"
    "                  ClaimResponses (OUT.json), or one CSV line a fee line\n"
    "  map             the institution's item code HISCODE stands for the catalogue's ITEMCODE\n";

// 0 done (refusals, if any, in the report), 1 the file or the database refused, 2 a usage error.
int ImportCommand(const std::string& target, const std::vector<std::string>& args);
// Called for the command word map, with the remaining words of the line in args. The result
// becomes the process's exit status unchanged, so it must keep to the three values above.
int MapCommand(const std::string& target, const std::vector<std::string>& args);
// Called for the command word export, separately from ImportCommand although both share one help
// text. Its result too is returned from main as it stands, so a script sees the same meaning of 0,
// 1 and 2.
int ExportCommand(const std::string& target, const std::vector<std::string>& args);
