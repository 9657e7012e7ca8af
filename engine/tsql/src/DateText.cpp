/*
 * Converts between day numbers and fixed-width ISO texts by character position, leaving the
 * calendar to TryEncodeDate and DecodeDate, and formats the system clock's local time.
 */
#include "engine/DateText.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace engine {

namespace {

// Takes exactly n digits, so a sign or blank fails; the caller ensures that n characters are
// there.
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

bool ParseIsoDate(const char* p, size_t n, TDate& out)
{
    int y, m, d;
    // The length test comes first, so the fixed positions up to p[9] are read only when they
    // exist.
    if (n < 10 || p[4] != '-' || p[7] != '-' || !Digits(p, 4, y) || !Digits(p + 5, 2, m) || !Digits(p + 8, 2, d))
        return false;
    if (n > 10 && p[10] != ' ' && p[10] != 'T') return false;
    return TryEncodeDate(y, m, d, out);  // refuses 2023-02-30 and the like
}

std::string IsoDateText(TDate date)
{
    int y, m, d;
    DecodeDate(date, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string NowText()
{
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the current second: a count ending in 5042 gives 42, printed as 042.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

}  // namespace engine
