// yyyy-mm-dd texts and TDate day numbers, without the platform library's conversions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SysUtils.h"

namespace engine {

// Days since 1899-12-30 of a proleptic Gregorian date.
int32_t DayNumber(int year, int month, int day);
void CivilDate(int32_t dayNumber, int& year, int& month, int& day);

// Reads "yyyy-mm-dd" (optionally followed by a time part); false for anything else.
bool ParseIsoDate(const char* text, size_t n, TDate& out);
std::string IsoDateText(TDate d);
// Local time now as "yyyy-mm-dd hh:mm:ss.fff", and today's "yyyy-mm-dd".
std::string NowText();
std::string TodayText();
TDate Today();

}  // namespace engine
