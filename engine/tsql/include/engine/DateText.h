// yyyy-mm-dd texts of TDate day numbers (the calendar is the platform's), and the time now.
#pragma once

#include <cstddef>
#include <string>

#include "platform/SysUtils.h"

namespace engine {

// Reads "yyyy-mm-dd" (optionally followed by a time part); false for anything else.
bool ParseIsoDate(const char* text, size_t n, TDate& out);
std::string IsoDateText(TDate d);
// Local time now as "yyyy-mm-dd hh:mm:ss.fff".
std::string NowText();

}  // namespace engine
