/*
 * Turns status, limit and type codes into display words and table names through plain lookups that
 * keep no state.
 */
#include "common/Codes.h"

#include <array>
#include <utility>

namespace codes {
namespace {

using TWords = std::pair<std::string_view, const char*>;

// Gives an empty string for a code outside the table, which lets a caller choose its own fallback.
template <size_t N> std::string Lookup(const std::array<TWords, N>& table, std::string_view code)
{
    for (const auto& [value, words] : table)
        if (value == code) return words;
    return {};
}

constexpr std::array<TWords, 5> kStatusWords{{
    {kStatusMade, "制单"},
    {kStatusSubmitted, "上报"},
    {kStatusFirstReview, "一审"},
    {kStatusSecondReview, "二审"},
    {kStatusReturned, "退单"},
}};

}  // namespace

std::string CheckStatusWords(std::string_view status) { return Lookup(kStatusWords, status); }

std::string LimitDefWords(std::string_view limitDef)
{
    // Leaves before front() and substr(1), which both need at least one character.
    if (limitDef.empty()) return {};
    const std::string amount(limitDef.substr(1));
    switch (limitDef.front()) {
    case kLimitNone: return "不限";
    case kLimitCeiling: return "限额" + amount;
    case kLimitQuota: return "定额" + amount;
    // An unknown leading character returns the text whole, its first character included.
    default: return std::string(limitDef);
    }
}

const char* FamilyOfType(std::string_view type) { return type == kTypeWorking ? kWorking : kArchive; }

std::string Table(std::string_view family, const char* table) { return std::string(family) + table; }

}  // namespace codes
