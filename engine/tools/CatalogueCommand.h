// mhosp-sql DB catalogue list | import FILE.csv | set ITEM FIELD=VALUE... | diagnosis ILL FIELD=VALUE...
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kCatalogueUsage =
    "       mhosp-sql FILE|URL catalogue list\n"
    "       mhosp-sql FILE|URL catalogue import FILE.csv\n"
    "       mhosp-sql FILE|URL catalogue set ITEMCODE FIELD=VALUE...\n"
    "       mhosp-sql FILE|URL catalogue diagnosis ILLCODE FIELD=VALUE...\n"
    "\n"
    "  catalogue list       the items that have rules the checks read\n"
    "  catalogue import     a CSV (UTF-8) whose header names ItemCode (or IllCode) and then fields;\n"
    "                       all lines or none; the same file again changes nothing\n"
    "  catalogue set        an item's fields: ItemClass (甲, 乙, 丙), Sex (男, 女), AgeMin, AgeMax,\n"
    "                       MaxPerDay, MaxPerStay, OrgLevels (the levels allowed, \"12\"),\n"
    "                       NeedsApproval (0, 1), ValidFrom, ValidTo (yyyy-mm-dd), CapLEVEL (the\n"
    "                       price cap at institution level LEVEL: Cap1=12.5); FIELD= clears it\n"
    "  catalogue diagnosis  a diagnosis' Sex, AgeMin, AgeMax\n";

// The command's exit status: 0 done, 1 refused by the database, 2 a usage error.
int CatalogueCommand(const std::string& target, const std::vector<std::string>& args);
