// mhosp-sql DB pinyin: the pinyin initials of the catalogue's items and diseases that lack them.
#pragma once

#include <string>

inline constexpr const char* kPinyinUsage =
    "       mhosp-sql FILE|URL pinyin\n"
    "\n"
    "  pinyin          fills the pinyin initials (PyCode) of every item of p_BxXm and disease of\n"
    "                  p_Jbzd written without them, by which the inpatient desk finds them\n";

// The command's exit status: 0 done, 1 refused by the database.
int PinyinCommand(const std::string& target);
