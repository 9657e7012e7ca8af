/*
 * Converts between text and dates, integers and floating point numbers, and holds the string
 * helpers this needs. The Try functions do the parsing and report failure as false; their throwing
 * partners call them and raise EConvertError with the offending text. Text is trimmed before it is
 * parsed. Dates are day counts, which the two calendar functions turn into year, month and day and
 * back. Case changes and comparisons touch ASCII letters only.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March here, so that a leap day is the last day of its year. January
    // and February belong to the year before.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, from 0. For 1970-01-01 y is now 1969, era 4 and yoe 369; doy is
    // 1532 / 5 = 306 and doe 135080, so the result is 584388 + 135080 - 719468 = 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t kUnixEpochInDelphiDays = 25569;  // 1970-01-01 as days since 1899-12-30

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

bool ValidDate(int y, int m, int d)
{
    // The month is tested before DaysInMonth, which indexes its table with it.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Control characters count as blank too. Without the cast a signed char would make the bytes of
// UTF-8 letters negative, and trimming would eat them.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Reads an unsigned decimal number of 1..maxDigits digits at text[pos].
bool ReadNumber(const std::string& text, size_t& pos, int maxDigits, int& out)
{
    const size_t start = pos;
    out = 0;
    while (pos < text.size() && pos - start < static_cast<size_t>(maxDigits) && text[pos] >= '0' && text[pos] <= '9')
        out = out * 10 + (text[pos++] - '0');
    // A digit after the last one allowed is a failure, not the start of the next field: "20245"
    // read with four digits is refused. On failure pos and out have already been changed.
    return pos > start && (pos == text.size() || text[pos] < '0' || text[pos] > '9');
}

// An optional time of day after the date ("2024-01-05 10:20:30", "2024-01-05T10:20:30.123").
bool IsTimeOfDay(const std::string& rest)
{
    if (rest.empty()) return true;
    if (rest[0] != ' ' && rest[0] != 'T') return false;
    for (size_t i = 1; i < rest.size(); ++i)
        if (!(rest[i] >= '0' && rest[i] <= '9') && rest[i] != ':' && rest[i] != '.') return false;
    // A lone separator is no time. The time itself is not returned; only its characters are looked
    // at.
    return rest.size() > 1;
}

// The trimmed text's bounds for from_chars, which takes no leading '+': one '+' is allowed
// unless a '-' follows it.
bool NumberBounds(const std::string& t, const char*& first, const char*& last)
{
    first = t.data();
    last = t.data() + t.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    // Empty text and a lone "+" end here. The bounds point into t, so the caller must keep that
    // string alive while parsing.
    return first != last;
}

std::string NotValid(const std::string& text, const char* what) { return "'" + text + "' is not a valid " + what; }

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDate& out)
{
    // A refused date leaves out untouched.
    if (!ValidDate(year, month, day)) return false;
    out = TDate{static_cast<int32_t>(DaysFromCivil(year, month, day) + kUnixEpochInDelphiDays)};
    return true;
}

TDate EncodeDate(int year, int month, int day)
{
    TDate d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError("Invalid date: year " + std::to_string(year) + ", month " + std::to_string(month) +
                            ", day " + std::to_string(day));
    return d;
}

void DecodeDate(TDate d, int& year, int& month, int& day)
{
    // The reverse of DaysFromCivil. Day 25569 gives z = 719468, era 4, doe 135080, yoe 369 and doy
    // 306; then mp is 10, which makes day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const int64_t z = int64_t{d.Days} - kUnixEpochInDelphiDays + 719468;
    // Division truncates toward zero, so negative values are shifted first to round down to the
    // era they lie in.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

TDate Date()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Lists convert a date per row: no formatted printing. The year as "%04d" would give it, the
// month and the day in two digits.
std::string DateToStr(TDate d)
{
    int y, m, day;
    DecodeDate(d, y, m, day);
    char text[24];
    char* end = text;
    if (y < 0) *end++ = '-';
    char digits[12];
    // Negated as unsigned, which is defined for every int, the smallest included.
    const unsigned magnitude = y < 0 ? 0u - static_cast<unsigned>(y) : static_cast<unsigned>(y);
    const char* digitsEnd = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    // The sign counts toward the width of four, so year 5 becomes "0005" and year -5 becomes
    // "-005".
    for (ptrdiff_t width = digitsEnd - digits + (y < 0); width < 4; ++width) *end++ = '0';
    end = std::copy(static_cast<const char*>(digits), digitsEnd, end);
    const char rest[] = {'-', static_cast<char>('0' + m / 10),   static_cast<char>('0' + m % 10),
                         '-', static_cast<char>('0' + day / 10), static_cast<char>('0' + day % 10)};
    end = std::copy(rest, rest + sizeof rest, end);
    return std::string(text, end);
}

bool TryStrToDate(const std::string& text, TDate& out)
{
    const std::string t = Trim(text);
    size_t pos = 0;
    int y, m, d;
    if (!ReadNumber(t, pos, 4, y) || pos >= t.size() || (t[pos] != '-' && t[pos] != '/')) return false;
    const char sep = t[pos++];
    // Both separators must be the same: "2024/1/5" is read, "2024/1-5" is not.
    if (!ReadNumber(t, pos, 2, m) || pos >= t.size() || t[pos++] != sep) return false;
    // TryEncodeDate comes last, so out is written only when the whole text is good.
    return ReadNumber(t, pos, 2, d) && IsTimeOfDay(t.substr(pos)) && TryEncodeDate(y, m, d, out);
}

TDate StrToDate(const std::string& text)
{
    TDate d;
    if (!TryStrToDate(text, d)) throw EConvertError(NotValid(text, "date"));
    return d;
}

std::string TrimLeft(const std::string& s)
{
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return s.substr(b);
}

std::string TrimRight(const std::string& s)
{
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return s.substr(0, e);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string UpperCase(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string LowerCase(const std::string& s)
{
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool SameText(const std::string& a, const std::string& b)
{
    // Changing the case of ASCII letters keeps the length, so different sizes can't match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool TryStrToInt64(const std::string& text, int64_t& out)
{
    const std::string t = Trim(text);
    const char *first, *last;
    if (!NumberBounds(t, first, last)) return false;
    const auto [end, ec] = std::from_chars(first, last, out);
    // The whole text must be used up: "12x" fails, though out then already holds 12. A number
    // beyond 64 bits fails through ec.
    return ec == std::errc() && end == last;
}

int64_t StrToInt64(const std::string& text)
{
    int64_t v;
    if (!TryStrToInt64(text, v)) throw EConvertError(NotValid(text, "integer value"));
    return v;
}

int StrToInt(const std::string& text)
{
    int64_t v;
    // Read as 64 bits first, so that 2147483648 is refused by the range check instead of wrapping.
    if (!TryStrToInt64(text, v) || v < INT32_MIN || v > INT32_MAX) throw EConvertError(NotValid(text, "integer value"));
    return static_cast<int>(v);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToFloat(const std::string& text, double& out)
{
    const std::string t = Trim(text);
    const char *first, *last;
    if (!NumberBounds(t, first, last)) return false;
    // from_chars also reads "inf" and "nan", which are no numbers to this framework.
    for (const char* p = first; p != last; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+' || *p == 'e' || *p == 'E')) return false;
    const auto [end, ec] = std::from_chars(first, last, out, std::chars_format::general);
    return ec == std::errc() && end == last && std::isfinite(out);
}

double StrToFloat(const std::string& text)
{
    double v;
    if (!TryStrToFloat(text, v)) throw EConvertError(NotValid(text, "floating point value"));
    return v;
}

std::string FloatToStr(double value)
{
    if (!std::isfinite(value)) throw EConvertError("Invalid floating point value: " + std::to_string(value));
    // Catches negative zero as well, which would print as "-0".
    if (value == 0) return "0";
    char buf[40];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". The text may
    // therefore not read back as exactly the same double.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    const size_t e = s.find('e');
    if (e == std::string::npos) return s;
    // "1e+20" -> "1E20", "1.5e-07" -> "1.5E-7"
    std::string mantissa = s.substr(0, e);
    const char sign = s[e + 1];
    // printf puts a sign after the 'e', so the digits start at e + 2; stoi drops their leading
    // zeros.
    const std::string digits = std::to_string(std::stoi(s.substr(e + 2)));
    return mantissa + "E" + (sign == '-' ? "-" : "") + digits;
}

std::string QuotedStr(const std::string& s)
{
    std::string r = "'";
    for (char c : s) {
        // Quotes inside are doubled: it's becomes 'it''s'.
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

std::string SummaryOf(const std::exception& e)
{
    const auto* ours = dynamic_cast<const Exception*>(&e);
    // Exceptions from outside the framework have only what() to offer, and DetailsOf gives an
    // empty text for them.
    return ours ? ours->Summary() : e.what();
}

std::string DetailsOf(const std::exception& e)
{
    const auto* ours = dynamic_cast<const Exception*>(&e);
    return ours ? ours->Details() : std::string();
}
