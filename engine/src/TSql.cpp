// Token rewrites from SQL Server's dialect into SQLite's (the list stands in engine/TSql.h).
// Tokens are views into the statement; each rule is one pass over them.
#include "engine/TSql.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

namespace engine {

namespace {

// ASCII only: the classes do not depend on the process locale.
constexpr bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlankChar(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsWordStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c == '#' || c >= 0x80; }
constexpr bool IsWordChar(unsigned char c) { return IsWordStart(c) || IsDigit(c) || c == '$'; }
constexpr char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lower(std::string_view s)
{
    std::string r(s);
    for (auto& c : r) c = LowerChar(c);
    return r;
}

bool EqualsLower(std::string_view text, std::string_view lowerWord)
{
    return text.size() == lowerWord.size() &&
           std::equal(text.begin(), text.end(), lowerWord.begin(), [](char a, char b) { return LowerChar(a) == b; });
}

bool IsWord(const Token& t, std::string_view lowerWord)
{
    return t.Kind == TokenKind::Word && EqualsLower(t.Text, lowerWord);
}

// Byte by byte: the texts compared are a few characters, too short to pay for a call of memcmp.
bool SameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool IsPunct(const Token& t, std::string_view p) { return t.Kind == TokenKind::Punct && SameBytes(t.Text, p); }

size_t QuotedEnd(std::string_view s, size_t i, char close)
{
    // i is at the opening quote; a doubled closing quote stands for itself.
    size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            if (close != ']' && j + 1 < s.size() && s[j + 1] == close) { j += 2; continue; }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

// Index of the next (or previous) token that is not blank; npos/-1 at the ends.
size_t NextSolid(const std::vector<Token>& t, size_t i)
{
    while (i < t.size() && t[i].Kind == TokenKind::Space) ++i;
    return i;
}

ptrdiff_t PrevSolid(const std::vector<Token>& t, ptrdiff_t i)
{
    while (i >= 0 && t[static_cast<size_t>(i)].Kind == TokenKind::Space) --i;
    return i;
}

// For each '(' / ')' and case / end the index of its partner; -1 where it has none.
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
            if (paren != IsPunct(t[o], "(")) continue;   // not its partner: leave both unmatched
            open.pop_back();
            match[o] = static_cast<ptrdiff_t>(i);
            match[i] = static_cast<ptrdiff_t>(o);
        }
    }
    return match;
}

bool IsCharTypeName(std::string_view name)
{
    if (name.size() > 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    for (std::string_view type : {"varchar", "nvarchar", "char", "nchar", "text", "ntext"})
        if (EqualsLower(name, type)) return true;
    return false;
}

// The end of the number starting at i: digits, letters and '.', and a sign after an exponent's 'e'.
size_t NumberEnd(std::string_view s, size_t i)
{
    size_t j = i;
    while (j < s.size() &&
           (IsAsciiLetter(static_cast<unsigned char>(s[j])) || IsDigit(static_cast<unsigned char>(s[j])) || s[j] == '.' ||
            ((s[j] == '+' || s[j] == '-') && LowerChar(s[j - 1]) == 'e' && IsDigit(static_cast<unsigned char>(s[i])))))
        ++j;
    return j;
}

size_t PunctLength(std::string_view s, size_t i)
{
    static constexpr std::string_view twoChar[] = {"<>", "<=", ">=", "!=", "||", "==", "<<", ">>"};
    std::string_view two = s.substr(i, 2);
    return std::any_of(std::begin(twoChar), std::end(twoChar), [&](std::string_view p) { return SameBytes(two, p); })
               ? 2
               : 1;
}

}  // namespace

TokenList Tokenize(std::string_view s)
{
    TokenList list;
    auto& out = list.Tokens;
    out.reserve(s.size() / 2 + 4);   // room never written is never paged in
    size_t i = 0;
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
        unsigned char next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : '\0';
        if (IsBlankChar(c)) {
            push(TokenKind::Space, skip(i, IsBlankChar));
        } else if (c == '-' && next == '-') {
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
    size_t n = 0;
    for (const auto& t : tokens) n += t.Text.size();
    std::string out;
    out.reserve(n);
    for (const auto& t : tokens) out += t.Text;
    return out;
}

// isnull( is a postfix `x ISNULL` in SQLite and PostgreSQL; the function is ifnull or coalesce there.
void RenameIsNull(TokenList& list, std::string_view replacement)
{
    auto& t = list.Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "isnull")) continue;
        size_t n = NextSolid(t, i + 1);
        if (n < t.size() && IsPunct(t[n], "(")) t[i].Text = replacement;
    }
}

namespace {

// convert(type[(n[,m])], ...: the type's token, the ',' after the type and the length n.
struct ConvertHead {
    size_t Type, Comma;
    std::string_view Length;
};

std::optional<ConvertHead> ReadConvertHead(const std::vector<Token>& t, size_t i)
{
    if (!IsWord(t[i], "convert")) return {};
    size_t open = NextSolid(t, i + 1);
    if (open >= t.size() || !IsPunct(t[open], "(")) return {};
    size_t type = NextSolid(t, open + 1);
    if (type >= t.size() || t[type].Kind != TokenKind::Word) return {};
    std::string_view length = "0";
    size_t after = NextSolid(t, type + 1);
    if (after < t.size() && IsPunct(t[after], "(")) {
        size_t n = NextSolid(t, after + 1);
        if (n >= t.size()) return {};
        if (t[n].Kind == TokenKind::Number) length = t[n].Text;
        else if (IsWord(t[n], "max")) length = "-1";
        else return {};
        size_t close = NextSolid(t, n + 1);
        if (close < t.size() && IsPunct(t[close], ",")) {   // decimal(p,s): the scale is not needed
            close = NextSolid(t, close + 1);
            close = NextSolid(t, close + 1);
        }
        if (close >= t.size() || !IsPunct(t[close], ")")) return {};
        after = NextSolid(t, close + 1);
    }
    if (after >= t.size() || !IsPunct(t[after], ",")) return {};
    return ConvertHead{type, after, length};
}

}  // namespace

// convert(type[(n[,m])], x[, style]) -> tsql_convert('type', n, x[, style]): SQLite would read
// the type as a call of a function named after it.
void ConvertTypeArgument(TokenList& list)
{
    auto& t = list.Tokens;
    std::vector<Token> out;
    out.reserve(t.size() + 8);
    for (size_t i = 0; i < t.size();) {
        auto head = ReadConvertHead(t, i);
        if (!head) {
            out.push_back(t[i++]);
            continue;
        }
        out.push_back({TokenKind::Word, "tsql_convert"});
        out.insert(out.end(), t.begin() + static_cast<ptrdiff_t>(i + 1), t.begin() + static_cast<ptrdiff_t>(head->Type));
        out.push_back({TokenKind::String, list.Keep("'" + Lower(t[head->Type].Text) + "'")});
        out.push_back({TokenKind::Punct, ","});
        out.push_back({TokenKind::Number, head->Length});
        i = head->Comma;
    }
    t = std::move(out);
}

namespace {

bool IsTextColumn(const Token& t, const TSqlContext& context)
{
    std::string_view name = t.Text;
    if (t.Kind == TokenKind::QuotedName && name.size() >= 2) name = name.substr(1, name.size() - 2);
    else if (t.Kind != TokenKind::Word) return false;
    return context.TextColumns.count(Lower(name)) > 0;
}

bool IsTextFunctionCall(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t name,
                        size_t open, size_t close, const TSqlContext& context);

// The first argument of a call: a literal, a (qualified) column, or a call.
bool IsTextFirstArgument(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t open,
                         size_t close, const TSqlContext& context)
{
    size_t first = NextSolid(t, open + 1);
    if (first >= close) return false;
    if (t[first].Kind == TokenKind::String) return true;
    size_t next = NextSolid(t, first + 1);
    if (t[first].Kind == TokenKind::Word && next < close && IsPunct(t[next], "(")) {
        ptrdiff_t end = match[next];
        return end >= 0 && IsTextFunctionCall(t, match, first, next, static_cast<size_t>(end), context);
    }
    if (next < close && IsPunct(t[next], ".")) {
        size_t column = NextSolid(t, next + 1);
        return column < close && IsTextColumn(t[column], context);
    }
    return IsTextColumn(t[first], context);
}

bool IsTextFunctionCall(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t name,
                        size_t open, size_t close, const TSqlContext& context)
{
    static const std::unordered_set<std::string_view> textFunctions = {
        "str", "ltrim", "rtrim", "upper", "lower", "substring", "left", "right", "replace", "trim"};
    // These take the type of their first argument, as in T-SQL.
    static const std::unordered_set<std::string_view> firstArgumentType = {"ifnull", "isnull", "coalesce"};
    std::string fn = Lower(t[name].Text);
    if (textFunctions.count(fn)) return true;
    if (firstArgumentType.count(fn)) return IsTextFirstArgument(t, match, open, close, context);
    if (fn == "tsql_convert" || fn == "convert") {
        size_t first = NextSolid(t, open + 1);
        return first < close && IsCharTypeName(t[first].Text);
    }
    if (fn == "cast") {
        int depth = 0;
        for (size_t k = open + 1; k < close; ++k) {
            if (IsPunct(t[k], "(")) ++depth;
            else if (IsPunct(t[k], ")")) --depth;
            else if (depth == 0 && IsWord(t[k], "as")) {
                size_t type = NextSolid(t, k + 1);
                return type < close && IsCharTypeName(t[type].Text);
            }
        }
    }
    return false;
}

bool IsTextOperandBefore(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t plus,
                         const TSqlContext& context)
{
    ptrdiff_t j = PrevSolid(t, static_cast<ptrdiff_t>(plus) - 1);
    if (j < 0) return false;
    const Token& k = t[static_cast<size_t>(j)];
    if (k.Kind == TokenKind::String) return true;
    if (IsPunct(k, ")")) {
        ptrdiff_t open = match[static_cast<size_t>(j)];
        if (open < 0) return false;
        ptrdiff_t name = PrevSolid(t, open - 1);
        return name >= 0 && t[static_cast<size_t>(name)].Kind == TokenKind::Word &&
               IsTextFunctionCall(t, match, static_cast<size_t>(name), static_cast<size_t>(open),
                                          static_cast<size_t>(j), context);
    }
    return IsTextColumn(k, context);
}

bool IsTextOperandAfter(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t plus,
                        const TSqlContext& context)
{
    size_t j = NextSolid(t, plus + 1);
    if (j >= t.size()) return false;
    const Token& k = t[j];
    if (k.Kind == TokenKind::String) return true;
    size_t n = NextSolid(t, j + 1);
    if (k.Kind == TokenKind::Word && n < t.size() && IsPunct(t[n], "(")) {
        ptrdiff_t close = match[n];
        return close >= 0 && IsTextFunctionCall(t, match, j, n, static_cast<size_t>(close), context);
    }
    if (n < t.size() && IsPunct(t[n], ".")) {
        size_t column = NextSolid(t, n + 1);
        return column < t.size() && IsTextColumn(t[column], context);
    }
    return IsTextColumn(k, context);
}

}  // namespace

// a + b with text on both sides is a concatenation in T-SQL and '||' in SQLite.
void TextConcatenation(TokenList& list, const TSqlContext& context)
{
    auto& t = list.Tokens;
    std::vector<ptrdiff_t> match;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsPunct(t[i], "+")) continue;
        if (match.empty()) match = MatchGroups(t);
        if (IsTextOperandBefore(t, match, i, context) && IsTextOperandAfter(t, match, i, context)) t[i].Text = "||";
    }
}

// update T set T.Col=... : SQLite takes only bare column names on the left of '='.
void UnqualifySetTargets(TokenList& list)
{
    auto& t = list.Tokens;
    for (size_t u = 0; u < t.size(); ++u) {
        if (!IsWord(t[u], "update")) continue;
        size_t set = u + 1;
        while (set < t.size() && !IsWord(t[set], "set") && !IsPunct(t[set], ";")) ++set;
        if (set >= t.size() || !IsWord(t[set], "set")) continue;
        int depth = 0;
        bool expectTarget = true;
        for (size_t i = set + 1; i < t.size(); ++i) {
            const Token& k = t[i];
            if (k.Kind == TokenKind::Space) continue;
            if (IsPunct(k, "(")) { ++depth; expectTarget = false; continue; }
            if (IsPunct(k, ")")) { if (--depth < 0) break; continue; }
            if (depth > 0) continue;
            if (IsWord(k, "from") || IsWord(k, "where") || IsPunct(k, ";")) break;
            if (IsPunct(k, ",")) { expectTarget = true; continue; }
            if (!expectTarget) continue;
            expectTarget = false;
            size_t dot = NextSolid(t, i + 1);
            size_t column = dot < t.size() ? NextSolid(t, dot + 1) : t.size();
            size_t eq = column < t.size() ? NextSolid(t, column + 1) : t.size();
            bool qualified = (k.Kind == TokenKind::Word || k.Kind == TokenKind::QuotedName) && dot < t.size() &&
                             IsPunct(t[dot], ".") && column < t.size() &&
                             (t[column].Kind == TokenKind::Word || t[column].Kind == TokenKind::QuotedName) &&
                             eq < t.size() && IsPunct(t[eq], "=");
            if (qualified) t.erase(t.begin() + static_cast<ptrdiff_t>(i), t.begin() + static_cast<ptrdiff_t>(column));
        }
    }
}

namespace {

bool IsChainBoundary(const Token& k)
{
    static constexpr std::string_view words[] = {
        "select", "from", "where", "having", "group", "order", "by", "union", "all", "except", "intersect", "limit",
        "offset", "on", "using", "join", "when", "then", "else", "set", "values", "into", "returning", "as",
        "distinct"};
    if (k.Kind == TokenKind::Punct) return IsPunct(k, ",") || IsPunct(k, ";");
    if (k.Kind != TokenKind::Word || k.Text.size() > 9) return false;
    return std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return IsWord(k, w); });
}

// One equality of a term "(a=1 and b.c='x' and d=-2)": [qualifier.]column = [-]literal.
struct Equality {
    std::string_view Qualifier, Column;
    bool Negative = false;
    std::string_view Literal;
};

bool SameText(std::string_view a, std::string_view b) { return CompareTSqlText(a.data(), a.size(), b.data(), b.size()) == 0; }

// Spelled alike, as nearly always, or alike to the collation.
bool SameColumn(const Equality& a, const Equality& b)
{
    return (SameBytes(a.Qualifier, b.Qualifier) || SameText(a.Qualifier, b.Qualifier)) &&
           (SameBytes(a.Column, b.Column) || SameText(a.Column, b.Column));
}

struct LiteralHash {
    size_t operator()(const Equality& e) const { return std::hash<std::string_view>()(e.Literal) ^ e.Negative; }
};

struct SameLiteral {
    bool operator()(const Equality& a, const Equality& b) const
    {
        return a.Negative == b.Negative && a.Literal == b.Literal;
    }
};

void AppendColumn(std::string& out, const Equality& e)
{
    if (!e.Qualifier.empty()) (out += e.Qualifier) += '.';
    out += e.Column;
}

void AppendLiteral(std::string& out, const Equality& e)
{
    if (e.Negative) out += '-';
    out += e.Literal;
}

// The equalities of a parenthesised conjunction of equalities in tokens [b, e).
bool ParseEqualities(const std::vector<Token>& t, size_t b, size_t e, std::vector<Equality>& equalities)
{
    auto solid = [&](size_t i) {
        while (i < e && t[i].Kind == TokenKind::Space) ++i;
        return i;
    };
    size_t i = solid(b);
    if (i >= e || !IsPunct(t[i], "(")) return false;
    size_t last = e;
    while (last > i && t[last - 1].Kind == TokenKind::Space) --last;
    if (last == 0 || !IsPunct(t[last - 1], ")")) return false;
    e = last - 1;
    i = solid(i + 1);
    while (true) {
        Equality q;
        if (i >= e || t[i].Kind != TokenKind::Word) return false;
        q.Column = t[i].Text;
        i = solid(i + 1);
        if (i < e && IsPunct(t[i], ".")) {
            i = solid(i + 1);
            if (i >= e || t[i].Kind != TokenKind::Word) return false;
            q.Qualifier = q.Column;
            q.Column = t[i].Text;
            i = solid(i + 1);
        }
        if (i >= e || !IsPunct(t[i], "=")) return false;
        i = solid(i + 1);
        if (i < e && IsPunct(t[i], "-")) {
            q.Negative = true;
            i = solid(i + 1);
        }
        if (i >= e || (t[i].Kind != TokenKind::String && t[i].Kind != TokenKind::Number)) return false;
        if (q.Negative && t[i].Kind != TokenKind::Number) return false;
        q.Literal = t[i].Text;
        equalities.push_back(q);
        i = solid(i + 1);
        if (i >= e) return true;
        if (!IsWord(t[i], "and")) return false;
        i = solid(i + 1);
    }
}

// SQLite's grammar of a decimal number: digits with an optional point, or a point and digits;
// then an optional exponent.
bool IsDecimalNumber(std::string_view s)
{
    auto digits = [&](size_t i) {
        while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i]))) ++i;
        return i;
    };
    size_t i = digits(0);
    const bool leading = i > 0;
    if (i < s.size() && s[i] == '.') {
        const size_t fraction = digits(i + 1);
        if (!leading && fraction == i + 1) return false;
        i = fraction;
    } else if (!leading) {
        return false;
    }
    if (i < s.size() && LowerChar(s[i]) == 'e') {
        if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
        const size_t exponent = digits(i + 1);
        if (exponent == i + 1) return false;
        i = exponent;
    }
    return i == s.size();
}

// A literal as SQLite reads it, added to `rows`: a text; a decimal integer that fits (a real
// when it does not, as SQLite takes it); a real. False for any other (a hex), which stays in
// the text.
bool AddKeyValue(KeyRows& rows, const Equality& e)
{
    KeyValue value;
    value.Negative = e.Negative;
    const std::string_view literal = e.Literal;
    value.TextOffset = static_cast<uint32_t>(rows.Texts.size());
    if (literal.front() == '\'') {
        value.Kind = KeyKind::Text;
        for (size_t i = 1; i + 1 < literal.size(); ++i) {
            rows.Texts += literal[i];
            if (literal[i] == '\'') ++i;   // '' stands for '
        }
    } else if (!IsDecimalNumber(literal)) {
        return false;
    } else {
        uint64_t magnitude = 0;
        const bool digitsOnly =
            std::all_of(literal.begin(), literal.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
        const bool fits = digitsOnly &&
                          std::from_chars(literal.data(), literal.data() + literal.size(), magnitude).ec == std::errc() &&
                          magnitude <= static_cast<uint64_t>(INT64_MAX) + (e.Negative ? 1 : 0);
        if (fits) {
            value.Integer = e.Negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        } else {
            value.Kind = KeyKind::Real;
            rows.Texts += literal;
        }
    }
    value.TextLength = static_cast<uint32_t>(rows.Texts.size() - value.TextOffset);
    rows.Values.push_back(value);
    return true;
}

// The rows of a key list, when SQLite can be given every value of it as data.
std::optional<KeyRows> KeyRowsOf(std::span<const Equality> all, size_t width)
{
    KeyRows rows;
    rows.Columns = width;
    rows.Values.reserve(all.size());
    for (const Equality& e : all)
        if (!AddKeyValue(rows, e)) return {};
    return rows;
}

class OrChainBalancer {
public:
    // With `valuesOnly` a chain becomes a row-value list or stays as it is, never a tree; with
    // `bindKeyRows` the rows of a key join go to the list's Rows where every literal allows.
    OrChainBalancer(TokenList& list, size_t maxFlatTerms, bool valuesOnly, bool bindKeyRows)
        : list_(list), t_(list.Tokens), match_(MatchGroups(t_)), maxFlatTerms_(maxFlatTerms), valuesOnly_(valuesOnly),
          bindKeyRows_(bindKeyRows), needsWork_(t_.size(), 0)
    {
        // A group needs work when it, or a group inside it, holds a chain longer than allowed.
        std::vector<std::pair<size_t, size_t>> open;   // group start, ors seen at its level
        for (size_t i = 0; i < t_.size(); ++i) {
            if (match_[i] > static_cast<ptrdiff_t>(i)) {
                open.emplace_back(i, 0);
            } else if (match_[i] >= 0 && match_[i] < static_cast<ptrdiff_t>(i) && !open.empty()) {
                auto [start, ors] = open.back();
                open.pop_back();
                if (ors + 1 > maxFlatTerms_) needsWork_[start] = 1;
                if (needsWork_[start] && !open.empty()) needsWork_[open.back().first] = 1;
            } else if (!open.empty() && IsWord(t_[i], "or")) {
                ++open.back().second;
            }
        }
    }

    // Appends tokens [b, e) to `out`, each chain on this level that is too long rebuilt there.
    // `table` is the one table that the enclosing statement reads or changes, if it names one.
    void Level(size_t b, size_t e, std::vector<Token>& out, std::optional<std::string_view> table = {})
    {
        if (auto own = TableOfLevel(b, e)) table = *own;
        size_t chainStart = out.size();
        std::vector<size_t> ors;   // where in `out`
        auto endChain = [&] {
            if (ors.size() + 1 > maxFlatTerms_) Rebuild(out, chainStart, ors, table.value_or(""));
            ors.clear();
        };
        bool atChainStart = true;
        for (size_t i = b; i < e;) {
            if (std::exchange(atChainStart, false))
                if (std::optional<size_t> end = PlainChainFrom(i, e, out, table.value_or(""))) {
                    i = *end;
                    continue;
                }
            const Token& k = t_[i];
            const bool opens = Opens(i, e);
            if (opens && !needsWork_[i]) {
                size_t close = static_cast<size_t>(match_[i]);
                out.insert(out.end(), t_.begin() + static_cast<ptrdiff_t>(i), t_.begin() + static_cast<ptrdiff_t>(close + 1));
                i = close + 1;
            } else if (opens) {
                size_t close = static_cast<size_t>(match_[i]);
                out.push_back(k);
                Level(i + 1, close, out, table);
                out.push_back(t_[close]);
                i = close + 1;
            } else if (IsWord(k, "or")) {
                ors.push_back(out.size());
                out.push_back(k);
                ++i;
            } else if (IsChainBoundary(k)) {
                endChain();
                out.push_back(k);
                chainStart = out.size();
                atChainStart = true;
                ++i;
            } else {
                out.push_back(k);
                ++i;
            }
        }
        endChain();
    }

private:
    using Range = std::pair<size_t, size_t>;

    // The statement on tokens [b, e), not counting nested groups: the name of its one table
    // after from or update; "" when it reads more than one (or update ... from); none when it
    // names no table at this level.
    std::optional<std::string_view> TableOfLevel(size_t b, size_t e) const
    {
        static constexpr std::string_view endsTable[] = {"where", "set", "group", "order", "union", "having"};
        std::optional<std::string_view> table;
        for (size_t i = b; i < e; ++i) {
            if (match_[i] > static_cast<ptrdiff_t>(i) && static_cast<size_t>(match_[i]) < e) {
                i = static_cast<size_t>(match_[i]);
                continue;
            }
            if (!IsWord(t_[i], "from") && !IsWord(t_[i], "update")) continue;
            if (table) return "";   // a second table
            size_t name = NextSolid(t_, i + 1);
            if (name >= e || t_[name].Kind != TokenKind::Word) return "";
            size_t after = NextSolid(t_, name + 1);
            auto ends = [&](size_t k) {
                return k >= e || std::any_of(std::begin(endsTable), std::end(endsTable),
                                             [&](std::string_view w) { return IsWord(t_[k], w); });
            };
            if (!ends(after) && t_[after].Kind == TokenKind::Word && !IsWord(t_[after], "join") &&
                !IsWord(t_[after], "inner") && !IsWord(t_[after], "left") && !IsWord(t_[after], "cross"))
                after = NextSolid(t_, after + 1);   // an alias
            if (!ends(after)) return "";
            table = t_[name].Text;
            i = name;
        }
        return table;
    }

    // A '(' or case whose partner lies before e.
    bool Opens(size_t i, size_t e) const
    {
        return (IsPunct(t_[i], "(") || IsWord(t_[i], "case")) && match_[i] > static_cast<ptrdiff_t>(i) &&
               static_cast<size_t>(match_[i]) < e;
    }

    // A long chain from token i whose groups need no work (a key list): rebuilt as a row-value
    // list straight from the statement's tokens into `out`, its terms never copied. The token
    // after it; none when the chain is short, nests work or is no list of keys.
    std::optional<size_t> PlainChainFrom(size_t i, size_t e, std::vector<Token>& out, std::string_view table)
    {
        std::vector<size_t> ors;
        size_t end = i;
        for (; end < e && !IsChainBoundary(t_[end]); ++end) {
            if (Opens(end, e)) {
                if (needsWork_[end]) return {};
                end = static_cast<size_t>(match_[end]);
            } else if (IsWord(t_[end], "or")) {
                ors.push_back(end);
            }
        }
        if (ors.size() + 1 <= maxFlatTerms_) return {};
        const std::vector<Range> terms = Terms(t_, i, end, ors);
        std::optional<std::string> rebuilt = RowValueIn(t_, terms, valuesOnly_ ? std::string_view() : table);
        if (!rebuilt) return {};
        out.insert(out.end(), t_.begin() + static_cast<ptrdiff_t>(i), t_.begin() + static_cast<ptrdiff_t>(terms.front().first));
        out.push_back({TokenKind::Punct, list_.Keep(std::move(*rebuilt))});
        out.insert(out.end(), t_.begin() + static_cast<ptrdiff_t>(terms.back().second), t_.begin() + static_cast<ptrdiff_t>(end));
        return end;
    }

    // The chain in out[start, end) with its ors at `ors`, rebuilt in place; blanks around it stay.
    void Rebuild(std::vector<Token>& out, size_t start, const std::vector<size_t>& ors, std::string_view table)
    {
        const std::vector<Range> terms = Terms(out, start, out.size(), ors);
        const std::vector<Token> trailing(out.begin() + static_cast<ptrdiff_t>(terms.back().second), out.end());
        std::vector<Token> rebuilt;
        if (auto rowValueIn = RowValueIn(out, terms, valuesOnly_ ? std::string_view() : table))
            rebuilt.push_back({TokenKind::Punct, list_.Keep(std::move(*rowValueIn))});
        else if (valuesOnly_) return;
        else Build(out, terms, 0, terms.size(), rebuilt);
        out.resize(terms.front().first);
        out.insert(out.end(), rebuilt.begin(), rebuilt.end());
        out.insert(out.end(), trailing.begin(), trailing.end());
    }

    // The terms of expr[start, end) between the ors, without their blanks.
    static std::vector<Range> Terms(const std::vector<Token>& expr, size_t start, size_t end, const std::vector<size_t>& ors)
    {
        std::vector<Range> terms;
        terms.reserve(ors.size() + 1);
        auto addTerm = [&](size_t b, size_t e) {
            while (b < e && expr[b].Kind == TokenKind::Space) ++b;
            while (e > b && expr[e - 1].Kind == TokenKind::Space) --e;
            terms.emplace_back(b, e);
        };
        for (size_t o : ors) {
            addTerm(start, o);
            start = o + 1;
        }
        addTerm(start, end);
        return terms;
    }

    // Terms that all compare the same columns with values become, in a statement on one table T
    // whose columns they name unqualified,
    //   (rowid in (select tsql_k.rowid from (values (v1,w1),...) tsql_v join T tsql_k
    //              on tsql_k.c1=tsql_v.column1 and tsql_k.c2=tsql_v.column2))
    // one look-up of T's key per row of values (with bound rows, tsql_rows(:tsql_rowsN) in place
    // of the values list); elsewhere
    //   (c1 in (v1,...) and c2 in (...) and (c1,c2) in (values (v1,w1),...))
    // where the per-column lists let SQLite look rows up through an index (it scans for a
    // row-value list alone) and the row-value list keeps the meaning exact. `valuesOnly`: the
    // row-value list alone, ((c1,c2) in (values (v1,w1),...)).
    std::optional<std::string> RowValueIn(const std::vector<Token>& expr, const std::vector<Range>& terms,
                                          std::string_view table)
    {
        std::vector<Equality> all;   // term after term, `width` equalities each
        all.reserve(terms.size() * 4);
        size_t width = 0;
        for (const auto& [b, e] : terms) {
            const size_t from = all.size();
            if (!ParseEqualities(expr, b, e, all)) return {};
            if (from == 0) width = all.size();
            else if (!std::equal(all.begin(), all.begin() + static_cast<ptrdiff_t>(width),
                                 all.begin() + static_cast<ptrdiff_t>(from), all.end(), SameColumn))
                return {};
        }
        const std::span<const Equality> columns(all.data(), width);
        const bool unqualified = std::all_of(columns.begin(), columns.end(), [](const Equality& c) { return c.Qualifier.empty(); });
        if (!table.empty() && unqualified) {
            if (bindKeyRows_ && width <= kMaxKeyColumns)
                if (std::optional<KeyRows> rows = KeyRowsOf(all, width)) {
                    list_.Rows.push_back(std::move(*rows));
                    return KeyJoin(table, columns, "tsql_rows(" + KeyRowsParameter(list_.Rows.size() - 1) + ")", "+");
                }
            return KeyJoin(table, columns, "(values " + RowsText(all, width) + ")", "");
        }
        std::string text = "(";
        for (size_t k = 0; k < width && !valuesOnly_; ++k) {
            AppendColumn(text, columns[k]);
            ((text += " in (") += DistinctList(all, width, k)) += ") and ";
        }
        text += '(';
        for (size_t k = 0; k < width; ++k) {
            if (k) text += ',';
            AppendColumn(text, columns[k]);
        }
        ((text += ") in (values ") += RowsText(all, width)) += "))";
        return text;
    }

    // (v1,w1),(v2,w2),...
    static std::string RowsText(std::span<const Equality> all, size_t width)
    {
        std::string rows;
        for (size_t i = 0; i < all.size(); ++i) {
            rows += i % width ? "," : i ? "),(" : "(";
            AppendLiteral(rows, all[i]);
        }
        return rows + ")";
    }

    // The k-th column's values, each once, in the order of their first term.
    static std::string DistinctList(std::span<const Equality> all, size_t width, size_t k)
    {
        std::unordered_set<Equality, LiteralHash, SameLiteral> seen;
        seen.reserve(all.size() / width);
        std::string list;
        for (size_t i = k; i < all.size(); i += width) {
            if (!seen.insert(all[i]).second) continue;
            if (!list.empty()) list += ',';
            AppendLiteral(list, all[i]);
        }
        return list;
    }

    // `source` is the rows, named tsql_v; `operandPrefix` goes before each of its columns.
    static std::string KeyJoin(std::string_view table, std::span<const Equality> columns, const std::string& source,
                               std::string_view operandPrefix)
    {
        std::string text = "(rowid in (select tsql_k.rowid from ";
        ((((text += source) += " tsql_v join ") += table) += " tsql_k on ");
        for (size_t k = 0; k < columns.size(); ++k) {
            if (k) text += " and ";
            ((((text += "tsql_k.") += columns[k].Column) += '=') += operandPrefix) += "tsql_v.column";
            text += std::to_string(k + 1);
        }
        return text + "))";
    }

    static void Build(const std::vector<Token>& expr, const std::vector<Range>& terms, size_t lo, size_t hi,
                      std::vector<Token>& out)
    {
        if (hi - lo == 1) {
            out.insert(out.end(), expr.begin() + static_cast<ptrdiff_t>(terms[lo].first),
                       expr.begin() + static_cast<ptrdiff_t>(terms[lo].second));
            return;
        }
        size_t mid = lo + (hi - lo) / 2;
        out.push_back({TokenKind::Punct, "("});
        Build(expr, terms, lo, mid, out);
        out.push_back({TokenKind::Space, " "});
        out.push_back({TokenKind::Word, "or"});
        out.push_back({TokenKind::Space, " "});
        Build(expr, terms, mid, hi, out);
        out.push_back({TokenKind::Punct, ")"});
    }

    TokenList& list_;
    const std::vector<Token>& t_;
    std::vector<ptrdiff_t> match_;
    size_t maxFlatTerms_;
    bool valuesOnly_;
    bool bindKeyRows_;
    std::vector<char> needsWork_;   // by group start
};

}  // namespace

// t1 or t2 or ... or tn -> ((t1 or t2) or (t3 or t4)) ...: the same truth, depth log2(n).
void BalanceOrChains(TokenList& list, size_t maxFlatTerms, bool bindKeyRows)
{
    auto& t = list.Tokens;
    size_t ors = std::count_if(t.begin(), t.end(), [](const Token& k) { return IsWord(k, "or"); });
    if (ors + 1 <= maxFlatTerms) return;
    std::vector<Token> out;
    out.reserve(t.size() + t.size() / 4);
    OrChainBalancer(list, maxFlatTerms, false, bindKeyRows).Level(0, t.size(), out);
    t = std::move(out);
}

// (a=1 and b='x') or (a=2 and b='y') or ... -> ((a,b) in (values (1,'x'),(2,'y'),...)): one
// hashed list instead of an or per key, which PostgreSQL plans and runs term by term.
void OrChainsToValues(TokenList& list, size_t maxFlatTerms)
{
    auto& t = list.Tokens;
    size_t ors = std::count_if(t.begin(), t.end(), [](const Token& k) { return IsWord(k, "or"); });
    if (ors + 1 <= maxFlatTerms) return;
    std::vector<Token> out;
    out.reserve(t.size());
    OrChainBalancer(list, maxFlatTerms, true, false).Level(0, t.size(), out);
    t = std::move(out);
}


namespace {

// PostgreSQL's name of a T-SQL type that is not a character type; empty for one it lacks.
std::string_view PgTypeOf(std::string_view type)
{
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"date", "date"},           {"datetime", "timestamp(3)"}, {"smalldatetime", "timestamp(0)"},
        {"datetime2", "timestamp"}, {"int", "integer"},           {"bigint", "bigint"},
        {"smallint", "smallint"},   {"tinyint", "smallint"},      {"decimal", "numeric"},
        {"numeric", "numeric"},     {"float", "double precision"}, {"real", "real"},
        {"money", "numeric(19,4)"}};
    for (const auto& [tsql, pg] : types)
        if (EqualsLower(type, tsql)) return pg;
    return {};
}

// The end of the argument starting at i: the next ',' or ')' on its level.
size_t ArgumentEnd(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t i, size_t close)
{
    while (i < close && !IsPunct(t[i], ",")) {
        if (match[i] > static_cast<ptrdiff_t>(i)) i = static_cast<size_t>(match[i]);
        ++i;
    }
    return i;
}

bool ConvertOnceToCast(TokenList& list)
{
    auto& t = list.Tokens;
    std::vector<ptrdiff_t> match = MatchGroups(t);
    for (size_t i = 0; i < t.size(); ++i) {
        auto head = ReadConvertHead(t, i);
        if (!head) continue;
        std::string_view pgType = PgTypeOf(t[head->Type].Text);
        size_t open = NextSolid(t, i + 1);
        if (pgType.empty() || match[open] < 0) continue;
        const size_t close = static_cast<size_t>(match[open]);
        const size_t end = ArgumentEnd(t, match, head->Comma + 1, close);
        std::vector<Token> cast = {{TokenKind::Word, "cast"}, {TokenKind::Punct, "("}};
        cast.insert(cast.end(), t.begin() + static_cast<ptrdiff_t>(head->Comma + 1), t.begin() + static_cast<ptrdiff_t>(end));
        cast.push_back({TokenKind::Space, " "});
        cast.push_back({TokenKind::Word, "as"});
        cast.push_back({TokenKind::Space, " "});
        cast.push_back({TokenKind::Word, pgType});
        if (pgType == "numeric" && head->Length != "0")   // decimal(p,s): the type's own arguments
            cast.push_back({TokenKind::Punct, list.Keep(Join({t.begin() + static_cast<ptrdiff_t>(head->Type + 1),
                                                               t.begin() + static_cast<ptrdiff_t>(head->Comma)}))});
        cast.push_back({TokenKind::Punct, ")"});
        t.erase(t.begin() + static_cast<ptrdiff_t>(i), t.begin() + static_cast<ptrdiff_t>(close + 1));
        t.insert(t.begin() + static_cast<ptrdiff_t>(i), cast.begin(), cast.end());
        return true;
    }
    return false;
}

bool IsComparison(const Token& k)
{
    for (std::string_view op : {"=", "<>", "!=", "<", ">", "<=", ">="})
        if (IsPunct(k, op)) return true;
    return false;
}

}  // namespace

// convert(type, x[, style]) to a type that is no text becomes cast(x as type): PostgreSQL
// keeps the value's type, which a function of the type's name could not.
void ConvertToCast(TokenList& list)
{
    while (ConvertOnceToCast(list)) {}
}

// TextColumn = 5 compares texts in PostgreSQL, which refuses text = integer: the number is quoted.
void QuoteNumbersBesideText(TokenList& list, const TSqlContext& context)
{
    auto& t = list.Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].Kind != TokenKind::Number) continue;
        ptrdiff_t op = PrevSolid(t, static_cast<ptrdiff_t>(i) - 1);
        bool besideText = false;
        if (op >= 0 && IsComparison(t[static_cast<size_t>(op)])) {
            ptrdiff_t column = PrevSolid(t, op - 1);
            besideText = column >= 0 && IsTextColumn(t[static_cast<size_t>(column)], context);
        } else {
            size_t next = NextSolid(t, i + 1);
            size_t column = next < t.size() ? NextSolid(t, next + 1) : t.size();
            auto dotAfter = [&](size_t k) { size_t d = NextSolid(t, k + 1); return d < t.size() && IsPunct(t[d], ".") ? d : 0; };
            if (column < t.size())
                if (size_t dot = dotAfter(column)) column = NextSolid(t, dot + 1);   // a qualified column
            besideText = column < t.size() && IsComparison(t[next]) && IsTextColumn(t[column], context);
        }
        if (besideText) t[i] = {TokenKind::String, list.Keep("'" + std::string(t[i].Text) + "'")};
    }
}

// x like 'a%' matches letters without regard to case, as under SQL Server's collation. The
// text columns' collation is non-deterministic, which PostgreSQL's patterns refuse, so the
// pattern match runs under the database's own collation, case-blind.
void CaseBlindLike(TokenList& list)
{
    auto& t = list.Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "like")) continue;
        ptrdiff_t before = PrevSolid(t, static_cast<ptrdiff_t>(i) - 1);
        if (before >= 0 && IsWord(t[static_cast<size_t>(before)], "not")) before = PrevSolid(t, before - 1);
        if (before < 0) continue;
        t[i].Text = "ilike";
        const Token collate[] = {{TokenKind::Space, " "}, {TokenKind::Word, "collate"}, {TokenKind::Space, " "},
                                 {TokenKind::QuotedName, "\"default\""}};
        t.insert(t.begin() + before + 1, std::begin(collate), std::end(collate));
        i += std::size(collate);
    }
}


namespace {

bool EndsOrderClause(const Token& k)
{
    if (IsPunct(k, ")") || IsPunct(k, ";")) return true;
    for (std::string_view w : {"limit", "offset", "union", "except", "intersect", "for", "fetch"})
        if (IsWord(k, w)) return true;
    return false;
}

}  // namespace

// SQL Server sorts nulls before every value, PostgreSQL after: each item of an order by that
// says nothing of nulls gets "nulls first" (ascending) or "nulls last" (descending).
void NullsSortLow(TokenList& list)
{
    auto& t = list.Tokens;
    const std::vector<ptrdiff_t> match = MatchGroups(t);
    std::vector<std::pair<size_t, bool>> ends;   // an item's last token, and whether it sorts descending
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "order")) continue;
        size_t by = NextSolid(t, i + 1);
        if (by >= t.size() || !IsWord(t[by], "by")) continue;
        bool any = false, descending = false, saysNulls = false;
        size_t last = by;
        auto finishItem = [&] {
            if (any && !saysNulls) ends.emplace_back(last, descending);
            any = descending = saysNulls = false;
        };
        for (size_t k = by + 1; k < t.size(); ++k) {
            const Token& x = t[k];
            if (x.Kind == TokenKind::Space) continue;
            if (match[k] > static_cast<ptrdiff_t>(k)) {
                any = true;
                k = last = static_cast<size_t>(match[k]);
                continue;
            }
            if (EndsOrderClause(x)) break;
            if (IsPunct(x, ",")) {
                finishItem();
                continue;
            }
            any = true;
            last = k;
            descending |= IsWord(x, "desc");
            saysNulls |= IsWord(x, "nulls");
        }
        finishItem();
    }
    std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [end, descending] : ends) {
        const Token nulls[] = {{TokenKind::Space, " "}, {TokenKind::Word, "nulls"}, {TokenKind::Space, " "},
                               {TokenKind::Word, descending ? "last" : "first"}};
        t.insert(t.begin() + static_cast<ptrdiff_t>(end + 1), std::begin(nulls), std::end(nulls));
    }
}

const std::vector<TSqlRule>& RulesOf(Dialect dialect)
{
    static const std::vector<TSqlRule> sqlite = {
        {"RenameIsNull", "isnull", [](TokenList& t, const TSqlContext&) { RenameIsNull(t); }},
        {"ConvertTypeArgument", "convert", [](TokenList& t, const TSqlContext&) { ConvertTypeArgument(t); }},
        {"TextConcatenation", "+", TextConcatenation},
        {"UnqualifySetTargets", "update", [](TokenList& t, const TSqlContext&) { UnqualifySetTargets(t); }},
        {"BalanceOrChains", "or", [](TokenList& t, const TSqlContext& c) { BalanceOrChains(t, c.MaxFlatOrTerms, c.BindKeyRows); }},
    };
    static const std::vector<TSqlRule> postgres = {
        {"IsNullToCoalesce", "isnull", [](TokenList& t, const TSqlContext&) { RenameIsNull(t, "coalesce"); }},
        {"ConvertToCast", "convert", [](TokenList& t, const TSqlContext&) { ConvertToCast(t); }},
        {"ConvertTypeArgument", "convert", [](TokenList& t, const TSqlContext&) { ConvertTypeArgument(t); }},
        {"TextConcatenation", "+", TextConcatenation},
        {"UnqualifySetTargets", "update", [](TokenList& t, const TSqlContext&) { UnqualifySetTargets(t); }},
        {"QuoteNumbersBesideText", "", QuoteNumbersBesideText},
        {"CaseBlindLike", "like", [](TokenList& t, const TSqlContext&) { CaseBlindLike(t); }},
        {"NullsSortLow", "order", [](TokenList& t, const TSqlContext&) { NullsSortLow(t); }},
        {"OrChainsToValues", "or", [](TokenList& t, const TSqlContext& c) { OrChainsToValues(t, c.MaxFlatOrTerms); }},
    };
    return dialect == Dialect::Sqlite ? sqlite : postgres;
}

namespace {

// A literal or quoted name token that ends at its closing quote (a doubled one stands for itself).
bool IsClosed(std::string_view quoted)
{
    const char close = quoted[0] == '[' ? ']' : quoted[0];
    for (size_t j = 1; j < quoted.size(); ++j) {
        if (quoted[j] != close) continue;
        if (close != ']' && j + 1 < quoted.size() && quoted[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1 == quoted.size();
    }
    return false;
}

// The statement's last token when a rule's text added after it would land inside it: a
// comment running to the end, or an unterminated literal or quoted name.
std::string_view OpenTail(const std::vector<Token>& tokens)
{
    if (tokens.empty()) return {};
    const Token& last = tokens.back();
    const bool comment = last.Kind == TokenKind::Space && (last.Text.starts_with("--") || last.Text.starts_with("/*"));
    const bool quoted = last.Kind == TokenKind::String || last.Kind == TokenKind::QuotedName;
    return comment || (quoted && !IsClosed(last.Text)) ? last.Text : std::string_view();
}

}  // namespace

std::string KeyRowsParameter(size_t index) { return ":tsql_rows" + std::to_string(index + 1); }

namespace {

// Whether `text` holds `lowerWord` in any letter case, without a lowered copy of the text (the
// save's statements run to 720 KB): each case of its first letter found by memchr.
bool HoldsCaseBlind(std::string_view text, std::string_view lowerWord)
{
    if (lowerWord.empty()) return true;
    const char lower = lowerWord[0];
    const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
    size_t atLower = text.find(lower), atUpper = upper == lower ? std::string_view::npos : text.find(upper);
    while (atLower != std::string_view::npos || atUpper != std::string_view::npos) {
        const size_t at = std::min(atLower, atUpper);
        if (EqualsLower(text.substr(at, lowerWord.size()), lowerWord)) return true;
        if (at == atLower) atLower = text.find(lower, at + 1);
        else atUpper = text.find(upper, at + 1);
    }
    return false;
}

}  // namespace

Translation TranslateTSql(const std::string& sql, const TSqlContext& context)
{
    const auto& rules = RulesOf(context.Target);
    std::vector<const TSqlRule*> triggered;
    for (const auto& rule : rules)
        if (HoldsCaseBlind(sql, rule.Trigger)) triggered.push_back(&rule);
    if (triggered.empty()) return {sql, {}};
    TokenList t = Tokenize(sql);
    // The rules work on what comes before an open end, which is put back as it stands.
    if (const std::string_view tail = OpenTail(t.Tokens); !tail.empty()) {
        Translation before = TranslateTSql(sql.substr(0, sql.size() - tail.size()), context);
        before.Text += tail;
        return before;
    }
    for (const TSqlRule* rule : triggered) rule->Apply(t, context);
    return {Join(t.Tokens), std::move(t.Rows)};
}

Translation TranslationCache::Translate(const std::string& tsql, const TSqlContext& context)
{
    constexpr size_t kCached = 512, kLargestCached = 16 * 1024;
    if (tsql.size() > kLargestCached) return TranslateTSql(tsql, context);
    auto it = translations_.find(tsql);
    if (it != translations_.end()) return it->second;
    Translation translated = TranslateTSql(tsql, context);
    if (translations_.size() >= kCached) translations_.clear();
    translations_.emplace(tsql, translated);
    return translated;
}

// ---- functions ----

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

}  // namespace engine
