// The tokenizer: a statement cut into views of words, names, literals, blanks and punctuation.
#include "TSqlTokens.h"

namespace engine {

namespace {

// Cuts a SQL text into consecutive tokens and puts it back together, with helpers that search text
// and tokens. Tokenize picks a branch from the current byte and the one after it, asks a helper
// where that token ends, and continues from there, so the tokens cover the input without gaps and
// Join gives it back byte for byte. MatchGroups then works on such a token list, and its results
// are indexes into that same list. Malformed input is not rejected: an unclosed quote or block
// comment simply runs to the end of the text.
constexpr bool IsBlankChar(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsWordStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c == '#' || c >= 0x80; }
constexpr bool IsWordChar(unsigned char c) { return IsWordStart(c) || IsDigit(c) || c == '$'; }

// Returns the index just past the closing quote. For 'it''s' starting at 0, the pair at 3 and 4 is
// stepped over and the quote at 6 closes, giving 7.
size_t QuotedEnd(std::string_view s, size_t i, char close)
{
    // i is at the opening quote; a doubled closing quote stands for itself.
    size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

// The end of the number starting at i: digits, letters and '.', and a sign after an exponent's 'e'.
size_t NumberEnd(std::string_view s, size_t i)
{
    size_t j = i;
    // Callers start on a digit or a '.', so a sign is never reached at j == i and s[j - 1] stays
    // inside the number. "1e-5" is one number, while "1-5" ends before the minus.
    while (j < s.size() &&
           (IsAsciiLetter(static_cast<unsigned char>(s[j])) || IsDigit(static_cast<unsigned char>(s[j])) ||
            s[j] == '.' ||
            ((s[j] == '+' || s[j] == '-') && LowerChar(s[j - 1]) == 'e' && IsDigit(static_cast<unsigned char>(s[i])))))
        ++j;
    return j;
}

size_t PunctLength(std::string_view s, size_t i)
{
    static constexpr std::string_view twoChar[] = {"<>", "<=", ">=", "!=", "||", "==", "<<", ">>"};
    // At the last byte substr yields a single character, which matches no pair, so the length
    // falls back to 1.
    std::string_view two = s.substr(i, 2);
    return std::any_of(std::begin(twoChar), std::end(twoChar), [&](std::string_view p) { return SameBytes(two, p); })
               ? 2
               : 1;
}

}  // namespace

std::string Lower(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = LowerChar(c);
    return r;
}

// A stack of open indexes pairs each closer with the innermost opener. In "(case when 1 end)"
// token 1 pairs with 7 and token 0 with 8, blanks counted.
std::vector<ptrdiff_t> MatchGroups(const std::vector<Token>& t)
{
    std::vector<ptrdiff_t> match(t.size(), -1);
    std::vector<size_t> open;
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsPunct(t[i], "(") || IsWord(t[i], "case")) {
            open.push_back(i);
        } else if (IsPunct(t[i], ")") || IsWord(t[i], "end")) {
            if (open.empty()) continue;
            size_t o = open.back();
            bool paren = IsPunct(t[i], ")");
            // The opener stays on the stack, so a later closer of its own kind can still pair with
            // it.
            if (paren != IsPunct(t[o], "(")) continue;  // not its partner: leave both unmatched
            open.pop_back();
            match[o] = static_cast<ptrdiff_t>(i);
            match[i] = static_cast<ptrdiff_t>(o);
        }
    }
    return match;
}

TokenList Tokenize(std::string_view s)
{
    TokenList list;
    auto& out = list.Tokens;
    out.reserve(s.size() / 2 + 4);  // room never written is never paged in
    size_t i = 0;
    // Every branch must pass an end beyond i, or the main loop would not advance.
    auto push = [&](TokenKind kind, size_t end) {
        out.push_back({kind, s.substr(i, end - i)});
        i = end;
    };
    auto skip = [&](size_t j, auto isPart) {
        while (j < s.size() && isPart(static_cast<unsigned char>(s[j]))) ++j;
        return j;
    };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // At the last byte '\0' stands in, so no two-character opening can match there.
        unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : '\0';
        if (IsBlankChar(c)) {
            push(TokenKind::Space, skip(i, IsBlankChar));
        } else if (c == '-' && next == '-') {
            // The line break is left out of the comment and starts the next blank token.
            push(TokenKind::Space, std::min(s.find('\n', i), s.size()));
        } else if (c == '/' && next == '*') {
            size_t j = s.find("*/", i + 2);
            push(TokenKind::Space, j == std::string_view::npos ? s.size() : j + 2);
        } else if (c == '\'') {
            push(TokenKind::String, QuotedEnd(s, i, '\''));
        } else if (c == '"' || c == '`') {
            push(TokenKind::QuotedName, QuotedEnd(s, i, static_cast<char>(c)));
        } else if (c == '[') {
            push(TokenKind::QuotedName, QuotedEnd(s, i, ']'));
        } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
            push(TokenKind::Number, NumberEnd(s, i));
        } else if (IsWordStart(c)) {
            push(TokenKind::Word, skip(i + 1, IsWordChar));
        } else if (c == '@' || c == ':' || c == '?') {
            push(TokenKind::Parameter, skip(i + 1, IsWordChar));
        } else {
            push(TokenKind::Punct, i + PunctLength(s, i));
        }
    }
    return list;
}

std::string Join(const std::vector<Token>& tokens)
{
    // Summing the sizes first lets the result be allocated once.
    size_t n = 0;
    for (const auto& t : tokens) n += t.Text.size();
    std::string out;
    out.reserve(n);
    for (const auto& t : tokens) out += t.Text;
    return out;
}

// Whether `text` holds `lowerWord` in any letter case, without a lowered copy of the text (the
// save's statements run to 720 KB): each case of its first letter found by memchr.
bool HoldsCaseBlind(std::string_view text, std::string_view lowerWord)
{
    // The word must already be lowercase, since only the text's side is lowered in the comparison.
    if (lowerWord.empty()) return true;
    const char lower = lowerWord[0];
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    size_t atLower = text.find(lower), atUpper = upper == lower ? std::string_view::npos : text.find(upper);
    while (atLower != std::string_view::npos || atUpper != std::string_view::npos) {
        // npos is the largest size_t, so min picks the earlier remaining hit even when one search
        // has run out.
        const size_t at = std::min(atLower, atUpper);
        if (EqualsLower(text.substr(at, lowerWord.size()), lowerWord)) return true;
        // Only the search that produced this hit moves on; the other keeps its position, so
        // neither rescans text it has passed.
        if (at == atLower)
            atLower = text.find(lower, at + 1);
        else
            atUpper = text.find(upper, at + 1);
    }
    return false;
}

}  // namespace engine
