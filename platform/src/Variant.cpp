/*
 * Converts a Variant to the type the caller asks for. Each conversion visits the stored
 * alternative and hands text and number formatting to SysUtils, so a text that doesn't parse
 * raises EConvertError from there. Null converts to the empty value of the target: empty text,
 * zero or a default TDate.
 */
#include "platform/Variant.h"

#include <cmath>

namespace {

// Joins lambdas into one visitor; std::visit picks the one for the held type, and a type without a
// match fails to compile.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
template <class... F> Overloaded(F...) -> Overloaded<F...>;

int64_t FloatToInteger(double v)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double r = std::round(v);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // limits lie just inside the 64-bit range, which the cast needs.
    if (!(r >= -9.2e18 && r <= 9.2e18)) throw EConvertError("'" + FloatToStr(v) + "' is not a valid integer value");
    return static_cast<int64_t>(r);
}

}  // namespace

std::string Variant::AsString() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return std::string(); },
                          [](int64_t v) { return IntToStr(v); },
                          [](double v) { return FloatToStr(v); },
                          [](const std::string& v) { return v; },
                          [](TDate v) { return DateToStr(v); },
                      },
                      v_);
}

// The view points into this Variant when it holds text, otherwise into buffer, so it lasts only
// while both stay unchanged. Null leaves buffer as it was.
std::string_view Variant::AsText(std::string& buffer) const
{
    if (const std::string* text = IfText()) return *text;
    if (IsNull()) return {};
    buffer = AsString();
    return buffer;
}

int64_t Variant::AsInteger() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return int64_t{0}; },
                          [](int64_t v) { return v; },
                          [](double v) { return FloatToInteger(v); },
                          [](const std::string& v) { return StrToInt64(v); },
                          [](TDate v) { return int64_t{v.Days}; },
                      },
                      v_);
}

double Variant::AsFloat() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return 0.0; },
                          [](int64_t v) { return static_cast<double>(v); },
                          [](double v) { return v; },
                          [](const std::string& v) { return StrToFloat(v); },
                          [](TDate v) { return static_cast<double>(v.Days); },
                      },
                      v_);
}

TDate Variant::AsDate() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return TDate{}; },
                          [](int64_t v) { return TDate{static_cast<int32_t>(v)}; },
                          [](double v) { return TDate{static_cast<int32_t>(std::floor(v))}; },
                          [](const std::string& v) { return StrToDate(v); },
                          [](TDate v) { return v; },
                      },
                      v_);
}
