// The value of a dataset field, a tree-list cell or a login parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/SysUtils.h"

enum class TVarKind : uint8_t { Null, Integer, Float, Text, Date };

class Variant {
public:
    Variant() = default;
    Variant(int v) : v_(int64_t{v}) {}
    Variant(int64_t v) : v_(v) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(TDate v) : v_(v) {}

    TVarKind Kind() const { return static_cast<TVarKind>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }

    // Conversions as the framework does them: null reads as "" or 0; text converts
    // through StrToInt/StrToFloat (EConvertError); a date reads as yyyy-mm-dd.
    std::string AsString() const;
    // AsString without a copy: a Text value shows its own text, Null shows ""; the other
    // kinds are converted into `buffer`, which the view then shows.
    std::string_view AsText(std::string& buffer) const;
    int64_t AsInteger() const;
    double AsFloat() const;
    TDate AsDate() const;
    // The text of a Text value, without a copy; nullptr for the other kinds.
    const std::string* IfText() const { return std::get_if<std::string>(&v_); }

    friend bool operator==(const Variant&, const Variant&) = default;

private:
    std::variant<std::monostate, int64_t, double, std::string, TDate> v_;
};
