// What the T-SQL rules share about tokens: character classes, the look at neighbours, groups.
// Private to the engine's T-SQL layer (engine/TSql.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TSql.h"

namespace engine {

// ASCII only: the classes do not depend on the process locale.
constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s);

inline bool EqualsLower(std::string_view text, std::string_view lowerWord)
{
    return text.size() == lowerWord.size() &&
           std::equal(text.begin(), text.end(), lowerWord.begin(), [](char a, char b) { return LowerChar(a) == b; });
}

inline bool IsWord(const Token& t, std::string_view lowerWord)
{
    return t.Kind == TokenKind::Word && EqualsLower(t.Text, lowerWord);
}

// Byte by byte: the texts compared are a few characters, too short to pay for a call of memcmp.
inline bool SameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

inline bool IsPunct(const Token& t, std::string_view p) { return t.Kind == TokenKind::Punct && SameBytes(t.Text, p); }

// Index of the next (or previous) token that is not blank; npos/-1 at the ends.
inline size_t NextSolid(const std::vector<Token>& t, size_t i)
{
    while (i < t.size() && t[i].Kind == TokenKind::Space) ++i;
    return i;
}

inline ptrdiff_t PrevSolid(const std::vector<Token>& t, ptrdiff_t i)
{
    while (i >= 0 && t[static_cast<size_t>(i)].Kind == TokenKind::Space) --i;
    return i;
}

// For each '(' / ')' and case / end the index of its partner; -1 where it has none.
std::vector<ptrdiff_t> MatchGroups(const std::vector<Token>& t);

// Whether `text` holds `lowerWord` in any letter case, without a lowered copy of the text.
bool HoldsCaseBlind(std::string_view text, std::string_view lowerWord);

}  // namespace engine
