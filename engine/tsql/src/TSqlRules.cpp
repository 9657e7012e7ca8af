// The rewrites of both dialects, rule by rule: the SQLite and the PostgreSQL form of a rule
// side by side (the list stands in engine/TSql.h; the or-chains in TSqlOrChains.cpp).
#include <algorithm>
#include <optional>
#include <unordered_set>
#include <utility>

#include "TSqlTokens.h"

namespace engine {

// ---- isnull ----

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

// ---- convert ----

namespace {

bool IsCharTypeName(std::string_view name)
{
    if (name.size() > 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    for (std::string_view type : {"varchar", "nvarchar", "char", "nchar", "text", "ntext"})
        if (EqualsLower(name, type)) return true;
    return false;
}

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
        if (t[n].Kind == TokenKind::Number)
            length = t[n].Text;
        else if (IsWord(t[n], "max"))
            length = "-1";
        else
            return {};
        size_t close = NextSolid(t, n + 1);
        if (close < t.size() && IsPunct(t[close], ",")) {  // decimal(p,s): the scale is not needed
            const size_t scale = NextSolid(t, close + 1);
            // Anything else there is no type's argument, and dropped it would be lost.
            if (scale >= t.size() || t[scale].Kind != TokenKind::Number) return {};
            close = NextSolid(t, scale + 1);
        }
        if (close >= t.size() || !IsPunct(t[close], ")")) return {};
        after = NextSolid(t, close + 1);
    }
    if (after >= t.size() || !IsPunct(t[after], ",")) return {};
    return ConvertHead{type, after, length};
}

// PostgreSQL's name of a T-SQL type that is not a character type; empty for one it lacks.
std::string_view PgTypeOf(std::string_view type)
{
    static constexpr std::pair<std::string_view, std::string_view> types[] = {{"date", "date"},
                                                                              {"datetime", "timestamp(3)"},
                                                                              {"smalldatetime", "timestamp(0)"},
                                                                              {"datetime2", "timestamp"},
                                                                              {"int", "integer"},
                                                                              {"bigint", "bigint"},
                                                                              {"smallint", "smallint"},
                                                                              {"tinyint", "smallint"},
                                                                              {"decimal", "numeric"},
                                                                              {"numeric", "numeric"},
                                                                              {"float", "double precision"},
                                                                              {"real", "real"},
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
        cast.insert(cast.end(), t.begin() + static_cast<ptrdiff_t>(head->Comma + 1),
                    t.begin() + static_cast<ptrdiff_t>(end));
        cast.push_back({TokenKind::Space, " "});
        cast.push_back({TokenKind::Word, "as"});
        cast.push_back({TokenKind::Space, " "});
        cast.push_back({TokenKind::Word, pgType});
        if (pgType == "numeric" && head->Length != "0")  // decimal(p,s): the type's own arguments
            cast.push_back({TokenKind::Punct, list.Keep(Join({t.begin() + static_cast<ptrdiff_t>(head->Type + 1),
                                                              t.begin() + static_cast<ptrdiff_t>(head->Comma)}))});
        cast.push_back({TokenKind::Punct, ")"});
        t.erase(t.begin() + static_cast<ptrdiff_t>(i), t.begin() + static_cast<ptrdiff_t>(close + 1));
        t.insert(t.begin() + static_cast<ptrdiff_t>(i), cast.begin(), cast.end());
        return true;
    }
    return false;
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
        out.insert(out.end(), t.begin() + static_cast<ptrdiff_t>(i + 1),
                   t.begin() + static_cast<ptrdiff_t>(head->Type));
        out.push_back({TokenKind::String, list.Keep("'" + Lower(t[head->Type].Text) + "'")});
        out.push_back({TokenKind::Punct, ","});
        out.push_back({TokenKind::Number, head->Length});
        i = head->Comma;
    }
    t = std::move(out);
}

// convert(type, x[, style]) to a type that is no text becomes cast(x as type): PostgreSQL
// keeps the value's type, which a function of the type's name could not.
void ConvertToCast(TokenList& list)
{
    while (ConvertOnceToCast(list)) {}
}

// ---- datediff ----

// datediff(day, a, b) -> tsql_datediff(a, b): the days from a to b, a function of either engine
// (SQLite would read the unit as a column). Other units are left for the engine to refuse.
void DateDiffDays(TokenList& list)
{
    auto& t = list.Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "datediff")) continue;
        const size_t open = NextSolid(t, i + 1);
        if (open >= t.size() || !IsPunct(t[open], "(")) continue;
        const size_t unit = NextSolid(t, open + 1);
        if (unit >= t.size() || !(IsWord(t[unit], "day") || IsWord(t[unit], "dd"))) continue;
        const size_t comma = NextSolid(t, unit + 1);
        if (comma >= t.size() || !IsPunct(t[comma], ",")) continue;
        t[i].Text = "tsql_datediff";
        t.erase(t.begin() + static_cast<ptrdiff_t>(open + 1), t.begin() + static_cast<ptrdiff_t>(comma + 1));
    }
}

// ---- text operands: a + b, TextColumn = 5 ----

namespace {

bool IsTextColumn(const Token& t, const TSqlContext& context)
{
    std::string_view name = t.Text;
    if (t.Kind == TokenKind::QuotedName && name.size() >= 2)
        name = name.substr(1, name.size() - 2);
    else if (t.Kind != TokenKind::Word)
        return false;
    return context.TextColumns.count(Lower(name)) > 0;
}

bool IsTextFunctionCall(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t name, size_t open,
                        size_t close, const TSqlContext& context);

// The first argument of a call: a literal, a (qualified) column, or a call.
bool IsTextFirstArgument(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t open, size_t close,
                         const TSqlContext& context)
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

bool IsTextFunctionCall(const std::vector<Token>& t, const std::vector<ptrdiff_t>& match, size_t name, size_t open,
                        size_t close, const TSqlContext& context)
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
            if (IsPunct(t[k], "("))
                ++depth;
            else if (IsPunct(t[k], ")"))
                --depth;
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

bool IsComparison(const Token& k)
{
    for (std::string_view op : {"=", "<>", "!=", "<", ">", "<=", ">="})
        if (IsPunct(k, op)) return true;
    return false;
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
            auto dotAfter = [&](size_t k) {
                size_t d = NextSolid(t, k + 1);
                return d < t.size() && IsPunct(t[d], ".") ? d : 0;
            };
            if (column < t.size())
                if (size_t dot = dotAfter(column)) column = NextSolid(t, dot + 1);  // a qualified column
            besideText = column < t.size() && IsComparison(t[next]) && IsTextColumn(t[column], context);
        }
        if (besideText) t[i] = {TokenKind::String, list.Keep("'" + std::string(t[i].Text) + "'")};
    }
}

// ---- update ... set ----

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
            if (IsPunct(k, "(")) {
                ++depth;
                expectTarget = false;
                continue;
            }
            if (IsPunct(k, ")")) {
                if (--depth < 0) break;
                continue;
            }
            if (depth > 0) continue;
            if (IsWord(k, "from") || IsWord(k, "where") || IsPunct(k, ";")) break;
            if (IsPunct(k, ",")) {
                expectTarget = true;
                continue;
            }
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

// ---- dates (SQLite) ----

namespace {

bool IsDateColumn(const Token& k, const TSqlContext& context)
{
    return k.Kind == TokenKind::Word && context.DateColumns.count(Lower(k.Text)) > 0;
}

// Whether the column after token `before` is a target of set: `before` is the set itself, or
// a comma of its list (no select, where or parenthesis between them).
bool IsSetTarget(const std::vector<Token>& t, ptrdiff_t before)
{
    if (before < 0) return false;
    if (IsWord(t[static_cast<size_t>(before)], "set")) return true;
    if (!IsPunct(t[static_cast<size_t>(before)], ",")) return false;
    int depth = 0;
    for (ptrdiff_t i = before - 1; i >= 0; --i) {
        const Token& k = t[static_cast<size_t>(i)];
        if (IsPunct(k, ")"))
            ++depth;
        else if (IsPunct(k, "(") && --depth < 0)
            return false;
        else if (depth == 0 && IsWord(k, "set"))
            return true;
        else if (depth == 0 && (IsWord(k, "select") || IsWord(k, "where") || IsWord(k, "values")))
            return false;
    }
    return false;
}

}  // namespace

void DatesAsDates(TokenList& list, const TSqlContext& context)
{
    auto& t = list.Tokens;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsDateColumn(t[i], context)) continue;
        size_t first = i;  // with its qualifier
        const ptrdiff_t dot = PrevSolid(t, static_cast<ptrdiff_t>(i) - 1);
        if (dot >= 0 && IsPunct(t[static_cast<size_t>(dot)], ".")) {
            const ptrdiff_t qualifier = PrevSolid(t, dot - 1);
            if (qualifier >= 0) first = static_cast<size_t>(qualifier);
        }
        const ptrdiff_t before = PrevSolid(t, static_cast<ptrdiff_t>(first) - 1);
        const size_t after = NextSolid(t, i + 1);
        const bool comparedAfter =
            after < t.size() && (IsComparison(t[after]) || IsWord(t[after], "between") || IsWord(t[after], "in"));
        const bool comparedBefore = before >= 0 && (IsComparison(t[static_cast<size_t>(before)]) ||
                                                    IsWord(t[static_cast<size_t>(before)], "case"));
        if (!comparedAfter && !comparedBefore) continue;
        if (comparedAfter && IsPunct(t[after], "=") && IsSetTarget(t, before)) continue;
        t.insert(t.begin() + static_cast<ptrdiff_t>(i) + 1, Token{TokenKind::Punct, ")"});
        t.insert(t.begin() + static_cast<ptrdiff_t>(first), Token{TokenKind::Punct, "("});
        t.insert(t.begin() + static_cast<ptrdiff_t>(first), Token{TokenKind::Word, "tsql_date"});
        i += 3;
    }
}

// ---- like and order by (PostgreSQL) ----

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
        const Token collate[] = {{TokenKind::Space, " "},
                                 {TokenKind::Word, "collate"},
                                 {TokenKind::Space, " "},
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
    std::vector<std::pair<size_t, bool>> ends;  // an item's last token, and whether it sorts descending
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
        const Token nulls[] = {{TokenKind::Space, " "},
                               {TokenKind::Word, "nulls"},
                               {TokenKind::Space, " "},
                               {TokenKind::Word, descending ? "last" : "first"}};
        t.insert(t.begin() + static_cast<ptrdiff_t>(end + 1), std::begin(nulls), std::end(nulls));
    }
}

// ---- getdate (PostgreSQL) ----

namespace {

// Calls that give one value for the same arguments and may stand in a sub-select.
bool IsScalarCall(std::string_view name)
{
    for (std::string_view f : {"tsql_convert", "left", "right", "substring", "ltrim", "rtrim", "upper", "lower",
                               "coalesce", "str", "len", "replace"})
        if (EqualsLower(name, f)) return true;
    return false;
}

// Whether the tokens of a call's arguments in (open, close), leaving out [inner, innerEnd], are
// literals and commas only.
bool OnlyLiteralsBeside(const std::vector<Token>& t, size_t open, size_t close, size_t inner, size_t innerEnd)
{
    for (size_t k = open + 1; k < close; ++k) {
        if (k == inner) {
            k = innerEnd;
            continue;
        }
        const Token& x = t[k];
        if (x.Kind != TokenKind::Space && x.Kind != TokenKind::String && x.Kind != TokenKind::Number &&
            !IsPunct(x, ","))
            return false;
    }
    return true;
}

// Whether the call in [first, last] is compared with a date column: DateCol = call, call < DateCol,
// case DateCol when call (not set DateCol = call, an assignment).
bool ComparedWithDateColumn(const std::vector<Token>& t, size_t first, size_t last, const TSqlContext& context)
{
    auto columnBefore = [&](ptrdiff_t k) { return k >= 0 && IsDateColumn(t[static_cast<size_t>(k)], context); };
    const ptrdiff_t before = PrevSolid(t, static_cast<ptrdiff_t>(first) - 1);
    if (before >= 0 && IsComparison(t[static_cast<size_t>(before)])) {
        const ptrdiff_t column = PrevSolid(t, before - 1);
        return columnBefore(column) &&
               !(IsPunct(t[static_cast<size_t>(before)], "=") && IsSetTarget(t, PrevSolid(t, column - 1)));
    }
    if (before >= 0 && IsWord(t[static_cast<size_t>(before)], "when")) {
        const ptrdiff_t column = PrevSolid(t, before - 1);
        ptrdiff_t head = PrevSolid(t, column - 1);
        if (head >= 0 && IsPunct(t[static_cast<size_t>(head)], ".")) head = PrevSolid(t, PrevSolid(t, head - 1) - 1);
        return columnBefore(column) && head >= 0 && IsWord(t[static_cast<size_t>(head)], "case");
    }
    const size_t after = NextSolid(t, last + 1);
    if (after >= t.size() || !IsComparison(t[after])) return false;
    const size_t column = NextSolid(t, after + 1);
    const size_t dot = column < t.size() ? NextSolid(t, column + 1) : t.size();
    if (dot < t.size() && IsPunct(t[dot], ".")) return false;  // a qualifier, not the column
    return column < t.size() && IsDateColumn(t[column], context);
}

}  // namespace

// getdate() is one value for the whole statement, and so is a call of it with literals
// (convert(varchar(10),getdate(),126)): as a sub-select the server works it out once, not
// once per row (a text's convert costs a pattern match). Compared with a date column it is
// read as a date there too, once, as the comparison of a date with a text would per row.
void ConstantCallsOnce(TokenList& list, const TSqlContext& context)
{
    auto& t = list.Tokens;
    const std::vector<ptrdiff_t> match = MatchGroups(t);
    struct Span {
        size_t First, Last;
        bool AsDate;
    };
    std::vector<Span> spans;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "getdate")) continue;
        const size_t open = NextSolid(t, i + 1);
        if (open >= t.size() || !IsPunct(t[open], "(") || match[open] != static_cast<ptrdiff_t>(NextSolid(t, open + 1)))
            continue;
        size_t first = i, last = static_cast<size_t>(match[open]);
        for (;;) {
            ptrdiff_t outer = static_cast<ptrdiff_t>(first) - 1;
            for (int depth = 0; outer >= 0; --outer) {
                if (IsPunct(t[static_cast<size_t>(outer)], ")"))
                    ++depth;
                else if (IsPunct(t[static_cast<size_t>(outer)], "(") && depth-- == 0)
                    break;
            }
            if (outer < 0 || match[static_cast<size_t>(outer)] < 0) break;
            const ptrdiff_t name = PrevSolid(t, outer - 1);
            const size_t close = static_cast<size_t>(match[static_cast<size_t>(outer)]);
            if (name < 0 || t[static_cast<size_t>(name)].Kind != TokenKind::Word ||
                !IsScalarCall(t[static_cast<size_t>(name)].Text) ||
                !OnlyLiteralsBeside(t, static_cast<size_t>(outer), close, first, last))
                break;
            first = static_cast<size_t>(name);
            last = close;
        }
        spans.push_back({first, last, ComparedWithDateColumn(t, first, last, context)});
        i = last;
    }
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        const Token asDate[] = {{TokenKind::Space, " "},   {TokenKind::Word, "as"}, {TokenKind::Space, " "},
                                {TokenKind::Word, "date"}, {TokenKind::Punct, ")"}, {TokenKind::Punct, ")"}};
        t.insert(t.begin() + static_cast<ptrdiff_t>(s->Last + 1), s->AsDate ? std::begin(asDate) : std::end(asDate) - 1,
                 std::end(asDate));
        const Token head[] = {{TokenKind::Punct, "("},
                              {TokenKind::Word, "select"},
                              {TokenKind::Space, " "},
                              {TokenKind::Word, "cast"},
                              {TokenKind::Punct, "("}};
        t.insert(t.begin() + static_cast<ptrdiff_t>(s->First), std::begin(head), std::end(head) - (s->AsDate ? 0 : 2));
    }
}

// ---- select top n ----

// " select top 50 a,b from t where ... order by a" becomes " select a,b from t where ... order by a
// limit 50": only the statement's own select, and only when no union follows it (its limit would
// bind to the last select alone).
void TopToLimit(TokenList& list)
{
    auto& t = list.Tokens;
    const size_t select = NextSolid(t, 0);
    if (select >= t.size() || !IsWord(t[select], "select")) return;
    const size_t top = NextSolid(t, select + 1);
    if (top >= t.size() || !IsWord(t[top], "top")) return;
    const size_t count = NextSolid(t, top + 1);
    if (count >= t.size() || t[count].Kind != TokenKind::Number) return;
    for (const Token& k : t)
        for (std::string_view w : {"union", "except", "intersect", "limit"})
            if (IsWord(k, w)) return;
    const std::string_view rows = t[count].Text;
    size_t end = t.size();
    while (end > count + 1 && (t[end - 1].Kind == TokenKind::Space || IsPunct(t[end - 1], ";"))) --end;
    const Token limit[] = {
        {TokenKind::Space, " "}, {TokenKind::Word, "limit"}, {TokenKind::Space, " "}, {TokenKind::Number, rows}};
    t.insert(t.begin() + static_cast<ptrdiff_t>(end), std::begin(limit), std::end(limit));
    t.erase(t.begin() + static_cast<ptrdiff_t>(top), t.begin() + static_cast<ptrdiff_t>(NextSolid(t, count + 1)));
}

// ---- the rule sets ----

const std::vector<TSqlRule>& RulesOf(Dialect dialect)
{
    static const std::vector<TSqlRule> sqlite = {
        {"RenameIsNull", "isnull", [](TokenList& t, const TSqlContext&) { RenameIsNull(t); }},
        {"ConvertTypeArgument", "convert", [](TokenList& t, const TSqlContext&) { ConvertTypeArgument(t); }},
        {"DateDiffDays", "datediff", [](TokenList& t, const TSqlContext&) { DateDiffDays(t); }},
        {"TextConcatenation", "+", TextConcatenation},
        {"UnqualifySetTargets", "update", [](TokenList& t, const TSqlContext&) { UnqualifySetTargets(t); }},
        {"DatesAsDates", "", DatesAsDates,
         [](std::string_view sql, const TSqlContext& c) {
             return std::any_of(c.DateColumns.begin(), c.DateColumns.end(),
                                [&](const std::string& column) { return HoldsCaseBlind(sql, column); });
         }},
        {"BalanceOrChains", "or",
         [](TokenList& t, const TSqlContext& c) { BalanceOrChains(t, c.MaxFlatOrTerms, c.BindKeyRows); }},
        {"TopToLimit", "top", [](TokenList& t, const TSqlContext&) { TopToLimit(t); }},
    };
    static const std::vector<TSqlRule> postgres = {
        {"IsNullToCoalesce", "isnull", [](TokenList& t, const TSqlContext&) { RenameIsNull(t, "coalesce"); }},
        {"ConvertToCast", "convert", [](TokenList& t, const TSqlContext&) { ConvertToCast(t); }},
        {"ConvertTypeArgument", "convert", [](TokenList& t, const TSqlContext&) { ConvertTypeArgument(t); }},
        {"DateDiffDays", "datediff", [](TokenList& t, const TSqlContext&) { DateDiffDays(t); }},
        {"TextConcatenation", "+", TextConcatenation},
        {"UnqualifySetTargets", "update", [](TokenList& t, const TSqlContext&) { UnqualifySetTargets(t); }},
        {"QuoteNumbersBesideText", "", QuoteNumbersBesideText},
        {"CaseBlindLike", "like", [](TokenList& t, const TSqlContext&) { CaseBlindLike(t); }},
        {"NullsSortLow", "order", [](TokenList& t, const TSqlContext&) { NullsSortLow(t); }},
        {"ConstantCallsOnce", "getdate", ConstantCallsOnce},
        {"OrChainsToValues", "or",
         [](TokenList& t, const TSqlContext& c) {
             OrChainsToValues(t, c.MaxFlatOrTerms, c.BindKeyRows ? &c.TextColumns : nullptr);
         }},
        {"TopToLimit", "top", [](TokenList& t, const TSqlContext&) { TopToLimit(t); }},
    };
    return dialect == Dialect::Sqlite ? sqlite : postgres;
}

}  // namespace engine
