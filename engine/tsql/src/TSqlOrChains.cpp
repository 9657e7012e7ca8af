// Long or-chains: balanced into a tree or rebuilt as a list of key rows for SQLite, turned into
// a row-value list for PostgreSQL (the rules stand in engine/TSql.h).
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>

#include "TSqlTokens.h"
#include "platform/SysUtils.h"

namespace engine {

std::string KeyRowsParameter(size_t index) { return ":tsql_rows" + std::to_string(index + 1); }

namespace {

bool IsChainBoundary(const Token& k)
{
    static constexpr std::string_view words[] = {
        "select", "from",      "where",  "having", "group",     "order", "by",      "union", "all",
        "except", "intersect", "limit",  "offset", "on",        "using", "join",    "when",  "then",
        "else",   "set",       "values", "into",   "returning", "as",    "distinct"};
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

bool SameText(std::string_view a, std::string_view b)
{
    return CompareTSqlText(a.data(), a.size(), b.data(), b.size()) == 0;
}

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
            if (literal[i] == '\'') ++i;  // '' stands for '
        }
    } else if (!IsDecimalNumber(literal)) {
        return false;
    } else {
        uint64_t magnitude = 0;
        const bool digitsOnly =
            std::all_of(literal.begin(), literal.end(), [](char c) { return IsDigit(static_cast<unsigned char>(c)); });
        const bool fits =
            digitsOnly &&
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
    // With `textColumns` (PostgreSQL) key lists are bound as arrays, one per column.
    OrChainBalancer(TokenList& list, size_t maxFlatTerms, bool valuesOnly, bool bindKeyRows,
                    const std::unordered_set<std::string>* textColumns = nullptr)
        : list_(list), t_(list.Tokens), match_(MatchGroups(t_)), maxFlatTerms_(maxFlatTerms), valuesOnly_(valuesOnly),
          bindKeyRows_(bindKeyRows), textColumns_(textColumns), needsWork_(t_.size(), 0)
    {
        // A group needs work when it, or a group inside it, holds a chain longer than allowed.
        std::vector<std::pair<size_t, size_t>> open;  // group start, ors seen at its level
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
        std::vector<size_t> ors;  // where in `out`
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
                out.insert(out.end(), t_.begin() + static_cast<ptrdiff_t>(i),
                           t_.begin() + static_cast<ptrdiff_t>(close + 1));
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
            if (table) return "";  // a second table
            size_t name = NextSolid(t_, i + 1);
            if (name >= e || t_[name].Kind != TokenKind::Word) return "";
            size_t after = NextSolid(t_, name + 1);
            auto ends = [&](size_t k) {
                return k >= e || std::any_of(std::begin(endsTable), std::end(endsTable),
                                             [&](std::string_view w) { return IsWord(t_[k], w); });
            };
            if (!ends(after) && t_[after].Kind == TokenKind::Word && !IsWord(t_[after], "join") &&
                !IsWord(t_[after], "inner") && !IsWord(t_[after], "left") && !IsWord(t_[after], "cross"))
                after = NextSolid(t_, after + 1);  // an alias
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
        std::optional<std::string> rebuilt = RowValueIn(t_, terms, table);
        if (!rebuilt) return {};
        out.insert(out.end(), t_.begin() + static_cast<ptrdiff_t>(i),
                   t_.begin() + static_cast<ptrdiff_t>(terms.front().first));
        out.push_back({TokenKind::Punct, list_.Keep(std::move(*rebuilt))});
        out.insert(out.end(), t_.begin() + static_cast<ptrdiff_t>(terms.back().second),
                   t_.begin() + static_cast<ptrdiff_t>(end));
        return end;
    }

    // The chain in out[start, end) with its ors at `ors`, rebuilt in place; blanks around it stay.
    void Rebuild(std::vector<Token>& out, size_t start, const std::vector<size_t>& ors, std::string_view table)
    {
        const std::vector<Range> terms = Terms(out, start, out.size(), ors);
        const std::vector<Token> trailing(out.begin() + static_cast<ptrdiff_t>(terms.back().second), out.end());
        std::vector<Token> rebuilt;
        if (auto rowValueIn = RowValueIn(out, terms, table))
            rebuilt.push_back({TokenKind::Punct, list_.Keep(std::move(*rowValueIn))});
        else if (valuesOnly_)
            return;
        else
            Build(out, terms, 0, terms.size(), rebuilt);
        out.resize(terms.front().first);
        out.insert(out.end(), rebuilt.begin(), rebuilt.end());
        out.insert(out.end(), trailing.begin(), trailing.end());
    }

    // The terms of expr[start, end) between the ors, without their blanks.
    static std::vector<Range> Terms(const std::vector<Token>& expr, size_t start, size_t end,
                                    const std::vector<size_t>& ors)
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
        std::vector<Equality> all;  // term after term, `width` equalities each
        all.reserve(terms.size() * 4);
        size_t width = 0;
        for (const auto& [b, e] : terms) {
            const size_t from = all.size();
            if (!ParseEqualities(expr, b, e, all)) return {};
            if (from == 0)
                width = all.size();
            else if (!std::equal(all.begin(), all.begin() + static_cast<ptrdiff_t>(width),
                                 all.begin() + static_cast<ptrdiff_t>(from), all.end(), SameColumn))
                return {};
        }
        const std::span<const Equality> columns(all.data(), width);
        const bool unqualified =
            std::all_of(columns.begin(), columns.end(), [](const Equality& c) { return c.Qualifier.empty(); });
        if (valuesOnly_ && bindKeyRows_ && !table.empty() && unqualified)
            if (std::optional<KeyRows> rows = KeyRowsOf(all, width); rows && ArrayTypesOf(*rows, columns)) {
                std::string lookup = ArrayLookup(table, columns, *rows);
                list_.Rows.push_back(std::move(*rows));
                return lookup;
            }
        if (!valuesOnly_ && !table.empty() && unqualified) {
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

    // The array type of each key column, when every value of it is of one kind that the column
    // takes as it is (a text for a text column, a number for any other).
    std::optional<std::vector<std::string>> ArrayTypesOf(const KeyRows& rows, std::span<const Equality> columns) const
    {
        std::vector<std::string> types;
        for (size_t k = 0; k < columns.size(); ++k) {
            const KeyKind kind = rows.Values[k].Kind;
            for (size_t i = k; i < rows.Values.size(); i += columns.size())
                if (rows.Values[i].Kind != kind) return {};
            const bool textColumn = textColumns_->count(LowerCase(std::string(columns[k].Column))) > 0;
            if ((kind == KeyKind::Text) != textColumn) return {};
            types.push_back(kind == KeyKind::Text ? "text[]" : kind == KeyKind::Integer ? "bigint[]" : "numeric[]");
        }
        return types;
    }

    // The rows of T whose key is one of the arrays' rows, each looked up through T's index (the
    // lateral's offset keeps the planner from hashing the keys, which under the collation tsql
    // costs more than the look-ups), as the row ids of a TID scan:
    //   (ctid = any(array(select tsql_k.ctid from unnest($1::text[],$2::bigint[]) tsql_v(column1,column2)
    //    cross join lateral (select ctid from T where c1=tsql_v.column1 and c2=tsql_v.column2 offset 0) tsql_k)))
    std::string ArrayLookup(std::string_view table, std::span<const Equality> columns, const KeyRows& rows) const
    {
        const std::vector<std::string> types = *ArrayTypesOf(rows, columns);
        size_t parameter = 0;
        for (const KeyRows& earlier : list_.Rows) parameter += earlier.Columns;
        std::string text = "(ctid = any(array(select tsql_k.ctid from unnest(";
        for (size_t k = 0; k < columns.size(); ++k)
            (((text += k ? "," : "") += '$') += std::to_string(++parameter) + "::") += types[k];
        text += ") tsql_v(";
        for (size_t k = 0; k < columns.size(); ++k) (text += k ? ",column" : "column") += std::to_string(k + 1);
        ((text += ") cross join lateral (select ctid from ") += table) += " where ";
        for (size_t k = 0; k < columns.size(); ++k)
            (((text += k ? " and " : "") += columns[k].Column) += "=tsql_v.column") += std::to_string(k + 1);
        return text + " offset 0) tsql_k)))";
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
    const std::unordered_set<std::string>* textColumns_;
    std::vector<char> needsWork_;  // by group start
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
// hashed list instead of an or per key, which PostgreSQL plans and runs term by term. With
// `textColumns` the keys of a one-table statement are bound as arrays instead (one statement
// only: several cannot take parameters).
void OrChainsToValues(TokenList& list, size_t maxFlatTerms, const std::unordered_set<std::string>* textColumns)
{
    auto& t = list.Tokens;
    size_t ors = std::count_if(t.begin(), t.end(), [](const Token& k) { return IsWord(k, "or"); });
    if (ors + 1 <= maxFlatTerms) return;
    auto last = std::find_if(t.rbegin(), t.rend(), [](const Token& k) { return k.Kind != TokenKind::Space; });
    const bool oneStatement = std::none_of(t.begin(), last.base() - (last != t.rend() && IsPunct(*last, ";") ? 1 : 0),
                                           [](const Token& k) { return IsPunct(k, ";"); });
    std::vector<Token> out;
    out.reserve(t.size());
    OrChainBalancer(list, maxFlatTerms, true, textColumns && oneStatement, textColumns).Level(0, t.size(), out);
    t = std::move(out);
}

}  // namespace engine
