/*
 * Turns stored codes into the words shown to users, by scanning small constant tables from the
 * front, and picks the table family for a bill's type. A code that no table holds gives an empty
 * text, not an error.
 */
#include "common/Codes.h"

#include <array>
#include <utility>

namespace codes {
namespace {

using TWords = std::pair<std::string_view, const char*>;

template <size_t N>
std::string Lookup(const std::array<TWords, N>& table, std::string_view code)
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

constexpr std::array<TWords, 5> kExpenseWords{{
    {kExpenseOrdinary, "普通住院"},
    {kExpenseSingleDisease, "单病种住院"},
    {kExpenseChildbirth, "正常分娩住院"},
    {kExpenseOtherInpatient, "其他住院"},
    {kExpenseOther, "其他"},
}};

constexpr std::array<TWords, 2> kIfPassWords{{{kYes, "是"}, {kNo, "否"}}};

}  // namespace

std::string CheckStatusWords(std::string_view status) { return Lookup(kStatusWords, status); }
std::string ExpenseKindWords(std::string_view kind) { return Lookup(kExpenseWords, kind); }
std::string IfPassWords(std::string_view ifPass) { return Lookup(kIfPassWords, ifPass); }

// The first character tells the kind of limit and the rest is the amount, kept as text:
// kLimitCeiling followed by 500 gives 限额500.
std::string LimitDefWords(std::string_view limitDef)
{
    // front() and substr(1) need at least one character.
    if (limitDef.empty()) return {};
    const std::string amount(limitDef.substr(1));
    switch (limitDef.front()) {
    case kLimitNone: return "不限";
    case kLimitCeiling: return "限额" + amount;
    case kLimitQuota: return "定额" + amount;
    default: return {};
    }
}

// Any type other than kTypeWorking, an empty one included, means the archive tables.
const char* FamilyOfType(std::string_view type) { return type == kTypeWorking ? kWorking : kArchive; }

std::string Table(std::string_view family, const char* table) { return std::string(family) + table; }

}  // namespace codes
