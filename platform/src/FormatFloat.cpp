// FormatFloat with the form framework's semantics. The value is first written with
// 15 significant decimal digits and rounded half away from zero on those digits, so that
// 1.005 formats as "1.01" although the binary value lies a little below it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace {

// |value| = 0.Digits x 10^Point; no trailing zeros in Digits; empty Digits is zero.
struct Decimal {
    std::string Digits;
    int Point = 0;
    bool IsZero() const { return Digits.empty(); }
};

void StripTrailingZeros(Decimal& d)
{
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
}

Decimal ToDecimal(double value)
{
    Decimal d;
    if (value == 0) return d;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));  // d.ddddddddddddddde+xx
    d.Digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
    d.Point = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    StripTrailingZeros(d);
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero.
void RoundTo(Decimal& d, int keep)
{
    if (keep >= static_cast<int>(d.Digits.size())) return;
    if (keep < 0) {
        d = {};
        return;
    }
    const bool up = d.Digits[keep] >= '5';
    d.Digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[i] == '9') d.Digits[i--] = '0';
        if (i < 0) {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Point;
        } else {
            ++d.Digits[i];
        }
    }
    StripTrailingZeros(d);
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// Index of the quote that closes the one at `open`.
size_t ClosingQuote(const std::string& format, size_t open)
{
    const size_t close = format.find(format[open], open + 1);
    if (close == std::string::npos) throw EConvertError("Format '" + format + "' has an unterminated quote");
    return close;
}

bool IsExponentAt(const std::string& s, size_t i)
{
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

std::vector<std::string> SplitSections(const std::string& format)
{
    std::vector<std::string> sections(1);
    for (size_t i = 0; i < format.size(); ++i) {
        if (IsQuote(format[i])) {
            const size_t close = ClosingQuote(format, i);
            sections.back() += format.substr(i, close - i + 1);
            i = close;
        } else if (format[i] == ';') {
            sections.emplace_back();
        } else {
            sections.back() += format[i];
        }
    }
    return sections;
}

// What a section asks of the number.
struct Layout {
    int IntPlaces = 0;     // '0' and '#' before the decimal point
    int IntMinDigits = 0;  // integer digits from the first '0' on
    int DecPlaces = 0;     // placeholders after the point
    int DecMinDigits = 0;  // decimals up to the last '0'
    bool Thousands = false;
    bool Scientific = false;
};

Layout Analyse(const std::string& section)
{
    Layout l;
    bool afterPoint = false;
    int firstZero = -1;
    for (size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        if (IsQuote(c)) {
            i = ClosingQuote(section, i);
        } else if (IsExponentAt(section, i)) {
            l.Scientific = true;
            break;
        } else if (c == ',') {
            l.Thousands = true;
        } else if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if ((c == '0' || c == '#') && afterPoint) {
            ++l.DecPlaces;
            if (c == '0') l.DecMinDigits = l.DecPlaces;
        } else if (c == '0' || c == '#') {
            if (c == '0' && firstZero < 0) firstZero = l.IntPlaces;
            ++l.IntPlaces;
        }
    }
    l.IntMinDigits = firstZero < 0 ? 0 : l.IntPlaces - firstZero;
    return l;
}

// The number's parts as the section shows them.
struct Parts {
    std::string Int;   // integer digits, padded to the minimum
    std::string Frac;  // decimals between the minimum and the maximum count
    int Exponent = 0;
    bool IsZero = true;
};

std::string FractionDigits(const Decimal& d, int from, const Layout& l)
{
    std::string frac;
    for (int k = 0; k < l.DecPlaces; ++k) {
        const int idx = from + k;
        frac += idx >= 0 && idx < static_cast<int>(d.Digits.size()) ? d.Digits[idx] : '0';
    }
    while (static_cast<int>(frac.size()) > l.DecMinDigits && frac.back() == '0') frac.pop_back();
    return frac;
}

std::string PadLeft(std::string digits, int minDigits)
{
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return digits;
}

Parts FixedParts(Decimal d, const Layout& l)
{
    RoundTo(d, d.Point + l.DecPlaces);
    Parts p;
    p.IsZero = d.IsZero();
    for (int k = 0; k < d.Point; ++k) p.Int += k < static_cast<int>(d.Digits.size()) ? d.Digits[k] : '0';
    p.Int = PadLeft(p.Int, l.IntMinDigits);
    p.Frac = FractionDigits(d, d.Point, l);
    return p;
}

Parts ScientificParts(Decimal d, const Layout& l)
{
    const int intDigits = l.IntPlaces > 0 ? l.IntPlaces : 1;
    RoundTo(d, intDigits + l.DecPlaces);
    Parts p;
    p.IsZero = d.IsZero();
    p.Exponent = p.IsZero ? 0 : d.Point - intDigits;
    for (int k = 0; k < intDigits; ++k) p.Int += k < static_cast<int>(d.Digits.size()) ? d.Digits[k] : '0';
    if (p.IsZero) p.Int = PadLeft("", l.IntMinDigits > 0 ? l.IntMinDigits : 1);
    p.Frac = FractionDigits(d, intDigits, l);
    return p;
}

Parts MakeParts(double value, const Layout& l)
{
    const Decimal d = ToDecimal(value);
    return l.Scientific ? ScientificParts(d, l) : FixedParts(d, l);
}

// Writes the section with the parts at its placeholders.
class Renderer {
public:
    Renderer(const std::string& section, const Layout& layout, const Parts& parts) : s_(section), l_(layout), p_(parts)
    {
    }

    std::string Run()
    {
        for (size_t i = 0; i < s_.size(); ++i) i = Step(i);
        return out_;
    }

private:
    size_t Step(size_t i)
    {
        const char c = s_[i];
        if (IsQuote(c)) {
            const size_t close = ClosingQuote(s_, i);
            out_ += s_.substr(i + 1, close - i - 1);
            return close;
        }
        if (!exponentDone_ && IsExponentAt(s_, i)) return Exponent(i);
        if (exponentDone_)
            out_ += c;
        else if (c == ',') {
        } else if (c == '.' && !afterPoint_)
            Point();
        else if (c == '0' || c == '#')
            Placeholder();
        else
            out_ += c;
        return i;
    }

    void Point()
    {
        afterPoint_ = true;
        if (l_.IntPlaces == 0) IntegerDigits(0, static_cast<int>(p_.Int.size()));
        if (!p_.Frac.empty()) out_ += '.';
    }

    void Placeholder()
    {
        if (afterPoint_) {
            if (decIndex_ < static_cast<int>(p_.Frac.size())) out_ += p_.Frac[decIndex_];
            ++decIndex_;
            return;
        }
        // Placeholder k stands for the digit at position IntPlaces-1-k from the right;
        // the first one also takes every digit beyond the placeholders.
        const int len = static_cast<int>(p_.Int.size());
        const int pos = l_.IntPlaces - 1 - intIndex_;
        if (intIndex_ == 0)
            IntegerDigits(pos, len);
        else if (pos < len)
            IntegerDigits(pos, pos + 1);
        ++intIndex_;
    }

    // Digits at positions [from, to) counted from the right, highest first.
    void IntegerDigits(int from, int to)
    {
        const int len = static_cast<int>(p_.Int.size());
        for (int pos = to - 1; pos >= from; --pos) {
            out_ += p_.Int[len - 1 - pos];
            if (l_.Thousands && !l_.Scientific && pos > 0 && pos % 3 == 0) out_ += ',';
        }
    }

    size_t Exponent(size_t i)
    {
        exponentDone_ = true;
        out_ += s_[i];
        const bool alwaysSign = s_[i + 1] == '+';
        if (p_.Exponent < 0)
            out_ += '-';
        else if (alwaysSign)
            out_ += '+';
        size_t j = i + 2;
        int width = 0;
        while (j < s_.size() && s_[j] == '0' && width < 4) ++j, ++width;
        out_ += PadLeft(std::to_string(std::abs(p_.Exponent)), width);
        return j - 1;
    }

    const std::string& s_;
    const Layout& l_;
    const Parts& p_;
    std::string out_;
    bool afterPoint_ = false, exponentDone_ = false;
    int intIndex_ = 0, decIndex_ = 0;
};

std::string Render(const std::string& section, double value, bool& isZero)
{
    const Layout layout = Analyse(section);
    const Parts parts = MakeParts(value, layout);
    isZero = parts.IsZero;
    return Renderer(section, layout, parts).Run();
}

}  // namespace

std::string FormatFloat(const std::string& format, double value)
{
    if (!std::isfinite(value)) throw EConvertError("Invalid floating point value for format '" + format + "'");
    const std::vector<std::string> sections = SplitSections(format);
    const auto given = [&](size_t k) { return k < sections.size() && !sections[k].empty(); };
    if (!given(0) && !given(1) && !given(2)) return FloatToStr(value);

    bool isZero = false;
    if (value == 0 && given(2)) return Render(sections[2], 0, isZero);
    if (value < 0 && given(1)) {
        const std::string text = Render(sections[1], value, isZero);
        if (!isZero) return text;
    } else if (given(0)) {
        const std::string text = Render(sections[0], value, isZero);
        if (!isZero) return (value < 0 ? "-" : "") + text;
    } else {
        return FloatToStr(value);
    }
    // The value rounds to zero in its section: the zero section, else the first without a sign.
    if (given(2)) return Render(sections[2], 0, isZero);
    return given(0) ? Render(sections[0], 0, isZero) : FloatToStr(0);
}
