// The SQL Server functions and text comparison: the values they compute (declared in
// engine/TSql.h), which the SQLite functions and the server's objects follow.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "TSqlTokens.h"
#include "engine/TSql.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

// The 15 significant digits of |value| (so that binary noise, 1.005 held as 1.00499..., does
// not decide the rounding of an amount meant as a decimal) and the place of its point.
struct SignificantDigits {
    char Digits[15];
    int IntDigits;  // digits before the point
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
    int exponent10 = 0;  // 10^exponent10 <= magnitude < 10^(exponent10 + 1)
    while (magnitude >= static_cast<double>(kPowersOfTen[exponent10 + 1])) ++exponent10;
    const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - static_cast<int>(bits >> 52);  // magnitude = mantissa / 2^shift, shift in 3..52
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfTen[14 - exponent10];
    OrdinaryDigits d{static_cast<uint64_t>(scaled >> shift), exponent10 + 1};
    const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (d.Digits & 1))) ++d.Digits;
    if (d.Digits == kPowersOfTen[15]) {  // rounded up to the next power of ten
        d.Digits = kPowersOfTen[14];
        ++d.IntDigits;
    }
    return d;
}

// Str of an ordinary value, rounded half away from zero at `decimals` as RoundedDecimal rounds
// the same digits, with fewer decimals when it does not fit; none when no decimals fit or the
// rounded digits would not fit in 64 bits (the general way then decides).
std::optional<size_t> FormatOrdinaryInto(const OrdinaryDigits& digits, bool negative, int width, int decimals,
                                         char* out)
{
    for (int d = decimals; d >= 0; --d) {
        if (digits.IntDigits + (d > 0 ? d + 1 : 0) > width) continue;  // cannot fit, however rounded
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
    const int keep = intDigits + decimals;  // digits kept before rounding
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
        const int at = intDigits + i;  // place of this decimal among the digits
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
            if (digits.IntDigits + (d > 0 ? d + 1 : 0) > width) continue;  // cannot fit, however rounded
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
    return CharacterCount(std::string_view(text.data(), end));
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

}  // namespace engine
