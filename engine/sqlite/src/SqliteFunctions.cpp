// The SQL Server functions and text comparison: the values they compute (declared in
// engine/TSql.h, which the rules and the server's objects follow too), and their SQLite
// functions, registered on every connection.
#include "SqliteFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "DateText.h"
#include "TSqlTokens.h"
#include "engine/TSql.h"

namespace engine {

namespace {

// The 15 significant digits of |value| (so that binary noise, 1.005 held as 1.00499..., does
// not decide the rounding of an amount meant as a decimal) and the place of its point.
struct SignificantDigits {
    char Digits[15];
    int IntDigits;   // digits before the point
};

constexpr uint64_t kPowersOfTen[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000,
                                     100000000000000000,
                                     1000000000000000000};

// The 15 significant digits as one integer (10^14 to 10^15 - 1), for Str's hot case: every fee
// of a list, at least 1 and below 10^15.
struct OrdinaryDigits {
    uint64_t Digits;
    int IntDigits;
};

// From the double's binary value in integers, rounded to nearest with ties to even as printf
// rounds, without a general decimal conversion.
std::optional<OrdinaryDigits> OrdinaryDigitsOf(double magnitude)
{
    if (!(magnitude >= 1 && magnitude < 1e15)) return {};
    int exponent10 = 0;   // 10^exponent10 <= magnitude < 10^(exponent10 + 1)
    while (magnitude >= static_cast<double>(kPowersOfTen[exponent10 + 1])) ++exponent10;
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);   // magnitude = mantissa / 2^shift, shift in 3..52
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[14 - exponent10];
    OrdinaryDigits d{static_cast<uint64_t>(scaled >> shift), exponent10 + 1};
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (d.Digits & 1))) ++d.Digits;
    if (d.Digits == kPowersOfTen[15]) {   // rounded up to the next power of ten
        d.Digits = kPowersOfTen[14];
        ++d.IntDigits;
    }
    return d;
}

// Str of an ordinary value, rounded half away from zero at `decimals` as RoundedDecimal rounds
// the same digits, with fewer decimals when it does not fit; none when no decimals fit or the
// rounded digits would not fit in 64 bits (the general way then decides).
std::optional<size_t> FormatOrdinaryInto(const OrdinaryDigits& digits, bool negative, int width, int decimals, char* out)
{
    for (int d = decimals; d >= 0; --d) {
        if (digits.IntDigits + (d > 0 ? d + 1 : 0) > width) continue;   // cannot fit, however rounded
        const int keep = digits.IntDigits + d;                         // digits kept, 1 or more
        if (keep > 18) return {};
        uint64_t rounded = digits.Digits * kPowersOfTen[keep >= 15 ? keep - 15 : 0];
        if (keep < 15) {
            const uint64_t dropped = kPowersOfTen[15 - keep];
            rounded = digits.Digits / dropped + (digits.Digits % dropped >= dropped / 2 ? 1 : 0);
        }
        uint64_t whole = rounded / kPowersOfTen[d];
        int wholeDigits = 1;
        while (wholeDigits < 19 && whole >= kPowersOfTen[wholeDigits]) ++wholeDigits;
        const int n = (negative ? 1 : 0) + wholeDigits + (d > 0 ? d + 1 : 0);
        if (n > width) continue;
        char* at = out + width;
        for (uint64_t fraction = rounded % kPowersOfTen[d], i = 0; i < static_cast<uint64_t>(d); ++i, fraction /= 10)
            *--at = static_cast<char>('0' + fraction % 10);
        if (d > 0) *--at = '.';
        do *--at = static_cast<char>('0' + whole % 10);
        while ((whole /= 10) > 0);
        if (negative) *--at = '-';
        std::memset(out, ' ', static_cast<size_t>(at - out));
        return static_cast<size_t>(width);
    }
    return {};
}

SignificantDigits DigitsOf(double value)
{
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14).ptr;
    SignificantDigits s;
    s.Digits[0] = buf[0];
    std::memcpy(s.Digits + 1, buf + 2, 14);
    int exponent = 0;
    std::from_chars(buf + 17 + (buf[17] == '+'), end, exponent);
    s.IntDigits = exponent + 1;
    return s;
}

// |value| rounded half away from zero to `decimals` places, as digits with a '.', into `out`
// (room for 330 characters); returns its length.
size_t RoundedDecimal(const SignificantDigits& s, int decimals, char* out)
{
    char digits[340];
    int count = 15, intDigits = s.IntDigits;
    std::memcpy(digits, s.Digits, 15);
    const int keep = intDigits + decimals;   // digits kept before rounding
    if (keep < 0) {
        digits[0] = '0';
        count = intDigits = 1;
    } else if (keep < count) {
        const bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            int k = keep - 1;
            while (k >= 0 && digits[k] == '9') digits[k--] = '0';
            if (k >= 0) {
                ++digits[k];
            } else {
                std::memmove(digits + 1, digits, static_cast<size_t>(count++));
                digits[0] = '1';
                ++intDigits;
            }
        }
        if (count == 0) {
            digits[0] = '0';
            count = intDigits = 1;
        }
    }
    while (count < intDigits + decimals) digits[count++] = '0';
    size_t n = 0;
    if (intDigits <= 0) {
        out[n++] = '0';
    } else {
        int first = 0;
        while (first < intDigits - 1 && digits[first] == '0') ++first;
        for (int i = first; i < intDigits; ++i) out[n++] = digits[i];
    }
    if (decimals == 0) return n;
    out[n++] = '.';
    for (int i = 0; i < decimals; ++i) {
        const int at = intDigits + i;   // place of this decimal among the digits
        out[n++] = at < 0 ? '0' : digits[at];
    }
    return n;
}

}  // namespace

size_t FormatTSqlStrInto(double value, int width, int decimals, char* out)
{
    if (width <= 0) return 0;
    const size_t room = static_cast<size_t>(width);
    decimals = std::clamp(decimals, 0, 16);
    if (const auto ordinary = OrdinaryDigitsOf(std::fabs(value)))
        if (const auto n = FormatOrdinaryInto(*ordinary, value < 0, width, decimals, out)) return *n;
    if (std::isfinite(value)) {
        const SignificantDigits digits = DigitsOf(value);
        char text[340];
        for (int d = decimals; d >= 0; --d) {
            if (digits.IntDigits + (d > 0 ? d + 1 : 0) > width) continue;   // cannot fit, however rounded
            size_t n = RoundedDecimal(digits, d, text + 1);
            const bool negative = value < 0 && std::any_of(text + 1, text + 1 + n, [](char c) { return c > '0'; });
            const char* shown = text + 1;
            if (negative) {
                text[0] = '-';
                shown = text;
                ++n;
            }
            if (n > room) continue;
            std::memset(out, ' ', room - n);
            std::memcpy(out + (room - n), shown, n);
            return room;
        }
    }
    std::memset(out, '*', room);
    return room;
}

std::string FormatTSqlStr(double value, int width, int decimals)
{
    std::string text(static_cast<size_t>(std::max(width, 0)), ' ');
    text.resize(FormatTSqlStrInto(value, width, decimals, text.data()));
    return text;
}

size_t TSqlLen(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    size_t n = 0;
    for (size_t i = 0; i < end; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

int CompareTSqlText(const char* a, size_t na, const char* b, size_t nb)
{
    while (na > 0 && a[na - 1] == ' ') --na;
    while (nb > 0 && b[nb - 1] == ' ') --nb;
    size_t n = std::min(na, nb);
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        x = static_cast<unsigned char>(LowerChar(static_cast<char>(x)));
        y = static_cast<unsigned char>(LowerChar(static_cast<char>(y)));
        if (x != y) return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// ---- the SQLite functions ----

namespace {

void ResultText(sqlite3_context* ctx, const std::string& s)
{
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string ValueText(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// Str(x[, width[, decimals]])
void StrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    int width = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (width <= 0 || width > 8000 || decimals < 0) return sqlite3_result_null(ctx);
    char small[64];
    std::string large;
    char* out = small;
    if (width > static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(width));
        out = large.data();
    }
    const size_t n = FormatTSqlStrInto(sqlite3_value_double(argv[0]), width, decimals, out);
    sqlite3_result_text(ctx, out, static_cast<int>(n), SQLITE_TRANSIENT);
}

void LenFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(TSqlLen(ValueText(argv[0]))));
}

void GetDateFunction(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, NowText()); }

// The bytes of a text value as stored, without the NUL-ended copy of sqlite3_value_text.
std::string_view ValueView(sqlite3_value* v)
{
    const char* p = static_cast<const char*>(sqlite3_value_blob(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// First n UTF-8 characters of s.
std::string_view FirstCharacters(std::string_view s, int n)
{
    if (n <= 0) return s;
    size_t i = 0;
    int chars = 0;
    while (i < s.size()) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n) break;
            ++chars;
        }
        ++i;
    }
    return s.substr(0, i);
}

int CharacterCount(std::string_view s)
{
    int n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string NumberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return std::to_string(sqlite3_value_int64(v));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.15g", sqlite3_value_double(v));
    return buf;
}

// A date or date-time text in the given style: 126 ISO 8601, 120/121/20/21 ODBC, 23 date only.
// A part of `text`, or `buffer` when the style changes a character.
std::string_view DateStyleText(std::string_view text, int style, std::string& buffer)
{
    TDate d;
    if (!ParseIsoDate(text.data(), text.size(), d)) return text;
    if (style == 23 || text.size() == 10) return text.substr(0, 10);
    if (style != 126) return text;
    buffer.assign(text);
    buffer[10] = 'T';
    return buffer;
}

// tsql_convert(type, length, x[, style]): convert(type(length), x, style) of T-SQL.
void ConvertFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* x = argv[2];
    if (sqlite3_value_type(x) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string type = ValueText(argv[0]);
    int length = sqlite3_value_int(argv[1]);
    int style = argc > 3 ? sqlite3_value_int(argv[3]) : 0;
    if (type == "varchar" || type == "nvarchar" || type == "char" || type == "nchar") {
        // Every listed date passes here: without a copy unless the text changes.
        std::string buffer;
        std::string_view text =
            sqlite3_value_type(x) == SQLITE_TEXT ? DateStyleText(ValueView(x), style, buffer) : (buffer = NumberText(x));
        text = FirstCharacters(text, length == 0 ? 30 : length);
        const int chars = CharacterCount(text);
        if ((type == "char" || type == "nchar") && chars < length) {
            std::string padded(text);
            padded.append(static_cast<size_t>(length - chars), ' ');
            return ResultText(ctx, padded);
        }
        // An empty view may have no data, and a null pointer would make the result NULL.
        return sqlite3_result_text(ctx, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (type == "date" || type == "datetime" || type == "smalldatetime" || type == "datetime2") {
        std::string text = ValueText(x);
        TDate d;
        if (!ParseIsoDate(text.data(), text.size(), d)) {
            std::string msg = "Conversion failed when converting date and/or time from character string: " + text;
            return sqlite3_result_error(ctx, msg.c_str(), -1);
        }
        if (type == "date") return ResultText(ctx, text.substr(0, 10));
        std::string r = text.size() > 10 ? text : text + " 00:00:00.000";
        r[10] = ' ';
        return ResultText(ctx, r);
    }
    if (type == "int" || type == "bigint" || type == "smallint" || type == "tinyint")
        return sqlite3_result_int64(ctx, sqlite3_value_int64(x));
    if (type == "decimal" || type == "numeric" || type == "float" || type == "real" || type == "money")
        return sqlite3_result_double(ctx, sqlite3_value_double(x));
    std::string msg = "convert: type " + type + " is not supported";
    sqlite3_result_error(ctx, msg.c_str(), -1);
}

int TSqlCollation(void*, int na, const void* a, int nb, const void* b)
{
    return CompareTSqlText(static_cast<const char*>(a), static_cast<size_t>(na), static_cast<const char*>(b),
                           static_cast<size_t>(nb));
}

// tsql_date(x): the date a DATE column holds, "yyyy-mm-dd", of a text that begins with a date
// and goes on with a time of day; anything else as it is.
void DateFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* x = argv[0];
    if (sqlite3_value_type(x) == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(x));
        const auto n = static_cast<size_t>(sqlite3_value_bytes(x));
        TDate date;
        if (n > 10 && ParseIsoDate(text, n, date)) return sqlite3_result_text(ctx, text, 10, SQLITE_TRANSIENT);
    }
    sqlite3_result_value(ctx, x);
}

}  // namespace

void RegisterTSqlFunctions(sqlite3* db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (int argc = 1; argc <= 3; ++argc)
        sqlite3_create_function_v2(db, "str", argc, pure, nullptr, StrFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "len", 1, pure, nullptr, LenFunction, nullptr, nullptr, nullptr);
    // Deterministic: T-SQL takes getdate() once per statement, and so SQLite computes it once per run.
    sqlite3_create_function_v2(db, "getdate", 0, pure, nullptr, GetDateFunction, nullptr, nullptr, nullptr);
    for (int argc = 3; argc <= 4; ++argc)
        sqlite3_create_function_v2(db, "tsql_convert", argc, pure, nullptr, ConvertFunction, nullptr, nullptr,
                                   nullptr);
    sqlite3_create_function_v2(db, "tsql_date", 1, pure, nullptr, DateFunction, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, TSqlCollation, nullptr);
}

void RegisterSessionUser(sqlite3* db, const std::string* user)
{
    // Not deterministic: the user may change between statements of one prepared form.
    sqlite3_create_function_v2(
        db, "mhosp_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, const_cast<std::string*>(user),
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            const auto* text = static_cast<const std::string*>(sqlite3_user_data(ctx));
            if (text->empty()) return sqlite3_result_null(ctx);
            sqlite3_result_text(ctx, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
}

}  // namespace engine
