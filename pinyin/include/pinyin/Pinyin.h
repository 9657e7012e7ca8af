// The pinyin initials that the catalogues are searched by, worked out once when a catalogue row
// is written (never per keystroke): each Han character gives the first letter of its reading
// (ICU's Han-Latin transliterator), ASCII letters and digits stay, upper-cased; anything else is
// left out.
//
//   pinyin::Initials("注射用头孢曲松钠") == "ZSYTBQSN"
//   pinyin::Initials("0.9%氯化钠注射液") == "09LHNZSY"
#pragma once

#include <string>
#include <string_view>

namespace pinyin {

// `utf8` read as UTF-8; a malformed byte is left out. Safe to call from several threads.
std::string Initials(std::string_view utf8);

}  // namespace pinyin
