/*
 * Converts between calendar dates, day numbers counted from 1899-12-30 and yyyy-mm-dd texts by
 * integer arithmetic alone. DayNumber and CivilDate are inverses, and the parser relies on that to
 * reject days a month lacks. The clock functions build on one another: NowText formats local time,
 * TodayText cuts it, and Today parses the cut text.
 */
#include "DateText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

// Days since 1970-01-01 (H. Hinnant's civil-date algorithms).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // January and February count as the end of the previous year, which puts the leap day last.
    // For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 -
    // 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr int64_t kEpochOffset = 25569;   // 1970-01-01 as days since 1899-12-30

bool Digits(const char* p, int n, int& value)
{
    value = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        value = value * 10 + (p[i] - '0');
    }
    return true;
}

}  // namespace

int32_t DayNumber(int year, int month, int day)
{
    return static_cast<int32_t>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                kEpochOffset);
}

void CivilDate(int32_t dayNumber, int& year, int& month, int& day)
{
    int64_t z = dayNumber - kEpochOffset + 719468;
    // Subtracting 146096 first makes the division round down for negative z, so doe stays within 0
    // to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

bool ParseIsoDate(const char* p, size_t n, TDate& out)
{
    int y, m, d;
    // The length test stands first because the others read up to p[9].
    if (n < 10 || p[4] != '-' || p[7] != '-' || !Digits(p, 4, y) || !Digits(p + 5, 2, m) || !Digits(p + 8, 2, d))
        return false;
    if (n > 10 && p[10] != ' ' && p[10] != 'T') return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    // An impossible day rolls into the next month: 2023-02-30 comes back as March 2, and 2 differs
    // from 30.
    int32_t days = DayNumber(y, m, d);
    int yy, mm, dd;
    CivilDate(days, yy, mm, dd);
    if (dd != d) return false;   // 2023-02-30 and the like
    out.Days = days;
    return true;
}

std::string IsoDateText(TDate date)
{
    int y, m, d;
    CivilDate(date.Days, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string NowText()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

std::string TodayText() { return NowText().substr(0, 10); }

TDate Today()
{
    TDate d;
    std::string text = TodayText();
    ParseIsoDate(text.data(), text.size(), d);
    return d;
}

}  // namespace engine
