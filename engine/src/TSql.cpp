// Token rewrites from SQL Server's dialect into SQLite's (the list stands in engine/TSql.h).
#include "engine/TSql.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c >= 0x80; }

std::string Lower(const std::string& s)
{
    std::string r = s;
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool IsWord(const Token& t, const char* lowerWord)
{
    if (t.Kind != TokenKind::Word || t.Text.size() != std::strlen(lowerWord)) return false;
    for (size_t i = 0; i < t.Text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(t.Text[i])) != lowerWord[i]) return false;
    return true;
}

bool IsPunct(const Token& t, const char* p)
{
    if (t.Kind != TokenKind::Punct || t.Text.empty() || t.Text[0] != p[0]) return false;
    return p[1] == '\0' ? t.Text.size() == 1 : t.Text.compare(1, std::string::npos, p + 1) == 0;
}

size_t QuotedEnd(const std::string& s, size_t i, char close)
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

bool IsCharTypeName(std::string name)
{
    name = Lower(name);
    if (name.size() > 2 && name.front() == '\'' && name.back() == '\'') name = name.substr(1, name.size() - 2);
    return name == "varchar" || name == "nvarchar" || name == "char" || name == "nchar" || name == "text" ||
           name == "ntext";
}

}  // namespace

std::vector<Token> Tokenize(const std::string& s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 3 + 4);
    size_t i = 0;
    auto push = [&](TokenKind kind, size_t end) {
        out.push_back({kind, std::string(s.data() + i, end - i)});
        i = end;
    };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            size_t j = i;
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            push(TokenKind::Space, j);
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            size_t j = s.find('\n', i);
            push(TokenKind::Space, j == std::string::npos ? s.size() : j);
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            size_t j = s.find("*/", i + 2);
            push(TokenKind::Space, j == std::string::npos ? s.size() : j + 2);
        } else if (c == '\'') {
            push(TokenKind::String, QuotedEnd(s, i, '\''));
        } else if (c == '"' || c == '`') {
            push(TokenKind::QuotedName, QuotedEnd(s, i, static_cast<char>(c)));
        } else if (c == '[') {
            push(TokenKind::QuotedName, QuotedEnd(s, i, ']'));
        } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '.' ||
                                    ((s[j] == '+' || s[j] == '-') && (s[j - 1] == 'e' || s[j - 1] == 'E') &&
                                     std::isdigit(static_cast<unsigned char>(s[i])))))
                ++j;
            push(TokenKind::Number, j);
        } else if (IsWordStart(c)) {
            size_t j = i + 1;
            while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
            push(TokenKind::Word, j);
        } else if ((c == '@' || c == ':' || c == '?') ) {
            size_t j = i + 1;
            while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
            push(TokenKind::Parameter, j);
        } else {
            static const char* twoChar[] = {"<>", "<=", ">=", "!=", "||", "==", "<<", ">>"};
            size_t len = 1;
            if (std::strchr("<>!|=", c) && i + 1 < s.size())
                for (const char* p : twoChar)
                    if (s[i] == p[0] && s[i + 1] == p[1]) len = 2;
            push(TokenKind::Punct, i + len);
        }
    }
    return out;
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

// isnull( is SQLite's postfix `x ISNULL`; the function is ifnull there.
void RenameIsNull(std::vector<Token>& t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "isnull")) continue;
        size_t n = NextSolid(t, i + 1);
        if (n < t.size() && IsPunct(t[n], "(")) t[i].Text = "ifnull";
    }
}

// convert(type[(n[,m])], x[, style]) -> tsql_convert('type', n, x[, style]): SQLite would read
// the type as a call of a function named after it.
void ConvertTypeArgument(std::vector<Token>& t)
{
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsWord(t[i], "convert")) continue;
        size_t open = NextSolid(t, i + 1);
        if (open >= t.size() || !IsPunct(t[open], "(")) continue;
        size_t type = NextSolid(t, open + 1);
        if (type >= t.size() || t[type].Kind != TokenKind::Word) continue;
        std::string length = "0";
        size_t after = NextSolid(t, type + 1);
        if (after < t.size() && IsPunct(t[after], "(")) {
            size_t n = NextSolid(t, after + 1);
            if (n >= t.size()) continue;
            if (t[n].Kind == TokenKind::Number) length = t[n].Text;
            else if (IsWord(t[n], "max")) length = "-1";
            else continue;
            size_t close = NextSolid(t, n + 1);
            if (close < t.size() && IsPunct(t[close], ",")) {   // decimal(p,s): the scale is not needed
                close = NextSolid(t, close + 1);
                close = NextSolid(t, close + 1);
            }
            if (close >= t.size() || !IsPunct(t[close], ")")) continue;
            after = NextSolid(t, close + 1);
        }
        if (after >= t.size() || !IsPunct(t[after], ",")) continue;
        std::vector<Token> replacement = {{TokenKind::String, "'" + Lower(t[type].Text) + "'"},
                                          {TokenKind::Punct, ","},
                                          {TokenKind::Number, length}};
        t.erase(t.begin() + static_cast<ptrdiff_t>(type), t.begin() + static_cast<ptrdiff_t>(after));
        t.insert(t.begin() + static_cast<ptrdiff_t>(type), replacement.begin(), replacement.end());
        t[i].Text = "tsql_convert";
    }
}

namespace {

bool IsTextFunctionCall(const std::vector<Token>& t, size_t name, size_t open, size_t close)
{
    static const std::unordered_set<std::string> textFunctions = {
        "str", "ltrim", "rtrim", "upper", "lower", "substring", "left", "right", "replace", "trim"};
    std::string fn = Lower(t[name].Text);
    if (textFunctions.count(fn)) return true;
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

bool IsTextColumn(const Token& t, const TSqlContext& context)
{
    std::string name = t.Text;
    if (t.Kind == TokenKind::QuotedName && name.size() >= 2) name = name.substr(1, name.size() - 2);
    else if (t.Kind != TokenKind::Word) return false;
    return context.TextColumns.count(Lower(name)) > 0;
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
               IsTextFunctionCall(t, static_cast<size_t>(name), static_cast<size_t>(open), static_cast<size_t>(j));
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
        return close >= 0 && IsTextFunctionCall(t, j, n, static_cast<size_t>(close));
    }
    if (n < t.size() && IsPunct(t[n], ".")) {
        size_t column = NextSolid(t, n + 1);
        return column < t.size() && IsTextColumn(t[column], context);
    }
    return IsTextColumn(k, context);
}

}  // namespace

// a + b with text on both sides is a concatenation in T-SQL and '||' in SQLite.
void TextConcatenation(std::vector<Token>& t, const TSqlContext& context)
{
    std::vector<ptrdiff_t> match;
    for (size_t i = 0; i < t.size(); ++i) {
        if (!IsPunct(t[i], "+")) continue;
        if (match.empty()) match = MatchGroups(t);
        if (IsTextOperandBefore(t, match, i, context) && IsTextOperandAfter(t, match, i, context)) t[i].Text = "||";
    }
}

// update T set T.Col=... : SQLite takes only bare column names on the left of '='.
void UnqualifySetTargets(std::vector<Token>& t)
{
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
    static const char* const words[] = {"select", "from", "where", "having", "group", "order", "by", "union",
                                        "all", "except", "intersect", "limit", "offset", "on", "using", "join",
                                        "when", "then", "else", "set", "values", "into", "returning", "as",
                                        "distinct"};
    if (k.Kind == TokenKind::Punct) return k.Text == "," || k.Text == ";";
    if (k.Kind != TokenKind::Word || k.Text.size() > 9) return false;
    for (const char* w : words)
        if (IsWord(k, w)) return true;
    return false;
}

// "(a=1 and b.c='x' and d=-2)": the column names and values of a conjunction of equalities.
bool ParseEqualities(const std::vector<Token>& t, size_t b, size_t e, std::vector<std::string>& columns,
                     std::vector<std::string>& values)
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
        if (i >= e || t[i].Kind != TokenKind::Word) return false;
        std::string column = t[i].Text;
        i = solid(i + 1);
        if (i < e && IsPunct(t[i], ".")) {
            i = solid(i + 1);
            if (i >= e || t[i].Kind != TokenKind::Word) return false;
            column += "." + t[i].Text;
            i = solid(i + 1);
        }
        if (i >= e || !IsPunct(t[i], "=")) return false;
        i = solid(i + 1);
        std::string value;
        if (i < e && IsPunct(t[i], "-")) {
            value = "-";
            i = solid(i + 1);
        }
        if (i >= e || (t[i].Kind != TokenKind::String && t[i].Kind != TokenKind::Number)) return false;
        if (!value.empty() && t[i].Kind != TokenKind::Number) return false;
        value += t[i].Text;
        columns.push_back(std::move(column));
        values.push_back(std::move(value));
        i = solid(i + 1);
        if (i >= e) return true;
        if (!IsWord(t[i], "and")) return false;
        i = solid(i + 1);
    }
}

class OrChainBalancer {
public:
    // Takes the tokens out of `t` as it goes.
    OrChainBalancer(std::vector<Token>& t, size_t maxFlatTerms)
        : t_(t), match_(MatchGroups(t)), maxFlatTerms_(maxFlatTerms), needsWork_(t.size(), 0)
    {
        // A group needs work when it, or a group inside it, holds a chain longer than allowed.
        std::vector<std::pair<size_t, size_t>> open;   // group start, ors seen at its level
        for (size_t i = 0; i < t.size(); ++i) {
            if (match_[i] > static_cast<ptrdiff_t>(i)) {
                open.emplace_back(i, 0);
            } else if (match_[i] >= 0 && match_[i] < static_cast<ptrdiff_t>(i) && !open.empty()) {
                auto [start, ors] = open.back();
                open.pop_back();
                if (ors + 1 > maxFlatTerms_) needsWork_[start] = 1;
                if (needsWork_[start] && !open.empty()) needsWork_[open.back().first] = 1;
            } else if (!open.empty() && IsWord(t[i], "or")) {
                ++open.back().second;
            }
        }
    }

    void Level(size_t b, size_t e, std::vector<Token>& out)
    {
        std::vector<Token> expr;
        expr.reserve(e - b);
        std::vector<size_t> ors;
        auto flush = [&] {
            if (ors.size() + 1 > maxFlatTerms_) EmitBalanced(expr, ors, out);
            else out.insert(out.end(), std::make_move_iterator(expr.begin()), std::make_move_iterator(expr.end()));
            expr.clear();
            ors.clear();
        };
        for (size_t i = b; i < e;) {
            Token& k = t_[i];
            bool opens = (IsPunct(k, "(") || IsWord(k, "case")) && match_[i] > static_cast<ptrdiff_t>(i) &&
                         static_cast<size_t>(match_[i]) < e;
            if (opens && !needsWork_[i]) {
                size_t close = static_cast<size_t>(match_[i]);
                for (size_t j = i; j <= close; ++j) expr.push_back(std::move(t_[j]));
                i = close + 1;
            } else if (opens) {
                size_t close = static_cast<size_t>(match_[i]);
                expr.push_back(std::move(k));
                Level(i + 1, close, expr);
                expr.push_back(std::move(t_[close]));
                i = close + 1;
            } else if (IsWord(k, "or")) {
                ors.push_back(expr.size());
                expr.push_back(std::move(k));
                ++i;
            } else if (IsChainBoundary(k)) {
                flush();
                out.push_back(std::move(k));
                ++i;
            } else {
                expr.push_back(std::move(k));
                ++i;
            }
        }
        flush();
    }

private:
    using Range = std::pair<size_t, size_t>;

    static void EmitBalanced(const std::vector<Token>& expr, const std::vector<size_t>& ors, std::vector<Token>& out)
    {
        std::vector<Range> terms;
        size_t start = 0;
        auto addTerm = [&](size_t b, size_t e) {
            while (b < e && expr[b].Kind == TokenKind::Space) ++b;
            while (e > b && expr[e - 1].Kind == TokenKind::Space) --e;
            terms.emplace_back(b, e);
        };
        for (size_t o : ors) {
            addTerm(start, o);
            start = o + 1;
        }
        addTerm(start, expr.size());
        size_t lead = 0;
        while (lead < expr.size() && expr[lead].Kind == TokenKind::Space) out.push_back(expr[lead++]);
        if (!EmitRowValueIn(expr, terms, out)) Build(expr, terms, 0, terms.size(), out);
        size_t trail = expr.size();
        while (trail > terms.back().second && expr[trail - 1].Kind == TokenKind::Space) --trail;
        out.insert(out.end(), expr.begin() + static_cast<ptrdiff_t>(trail), expr.end());
    }

    // Terms that all compare the same columns with values become
    //   (c1 in (v1,...) and c2 in (...) and (c1,c2) in (values (v1,w1),...))
    // The per-column lists let SQLite look rows up through an index (it scans for a row-value
    // list alone); the row-value list keeps the meaning exact.
    static bool EmitRowValueIn(const std::vector<Token>& expr, const std::vector<Range>& terms, std::vector<Token>& out)
    {
        std::vector<std::string> columns, values, termColumns;
        std::vector<std::string> lists;
        std::vector<std::unordered_set<std::string>> seen;
        std::string rows;
        for (const auto& [b, e] : terms) {
            termColumns.clear();
            values.clear();
            if (!ParseEqualities(expr, b, e, termColumns, values)) return false;
            if (columns.empty()) {
                columns = termColumns;
                lists.resize(columns.size());
                seen.resize(columns.size());
            } else if (termColumns.size() != columns.size() ||
                       !std::equal(columns.begin(), columns.end(), termColumns.begin(), [](const auto& x, const auto& y) {
                           return CompareTSqlText(x.data(), x.size(), y.data(), y.size()) == 0;
                       })) {
                return false;
            }
            rows += rows.empty() ? "(" : ",(";
            for (size_t k = 0; k < values.size(); ++k) {
                rows += (k ? "," : "") + values[k];
                if (seen[k].insert(values[k]).second) lists[k] += (lists[k].empty() ? "" : ",") + values[k];
            }
            rows += ")";
        }
        std::string text = "(";
        for (size_t k = 0; k < columns.size(); ++k) text += columns[k] + " in (" + lists[k] + ") and ";
        text += "(";
        for (size_t k = 0; k < columns.size(); ++k) text += (k ? "," : "") + columns[k];
        text += ") in (values " + rows + "))";
        out.push_back({TokenKind::Punct, std::move(text)});
        return true;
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

    std::vector<Token>& t_;
    std::vector<ptrdiff_t> match_;
    size_t maxFlatTerms_;
    std::vector<char> needsWork_;   // by group start
};

}  // namespace

// t1 or t2 or ... or tn -> ((t1 or t2) or (t3 or t4)) ...: the same truth, depth log2(n).
void BalanceOrChains(std::vector<Token>& t, size_t maxFlatTerms)
{
    size_t ors = 0;
    for (const auto& k : t) ors += IsWord(k, "or");
    if (ors + 1 <= maxFlatTerms) return;
    std::vector<Token> out;
    out.reserve(t.size() + t.size() / 4);
    OrChainBalancer(t, maxFlatTerms).Level(0, t.size(), out);
    t = std::move(out);
}

namespace {

bool ContainsWordCi(const std::string& s, const char* word)
{
    size_t n = std::strlen(word);
    for (size_t i = 0; i + n <= s.size(); ++i) {
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(s[i + k])) == word[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

}  // namespace

std::string TranslateTSql(const std::string& sql, const TSqlContext& context)
{
    bool isnull = ContainsWordCi(sql, "isnull");
    bool convert = ContainsWordCi(sql, "convert");
    bool plus = sql.find('+') != std::string::npos;
    bool update = ContainsWordCi(sql, "update");
    bool ors = ContainsWordCi(sql, "or");
    if (!isnull && !convert && !plus && !update && !ors) return sql;
    std::vector<Token> t = Tokenize(sql);
    if (isnull) RenameIsNull(t);
    if (convert) ConvertTypeArgument(t);
    if (plus) TextConcatenation(t, context);
    if (update) UnqualifySetTargets(t);
    if (ors) BalanceOrChains(t, context.MaxFlatOrTerms);
    return Join(t);
}

// ---- functions ----

namespace {

// |value| rounded half away from zero to `decimals` places, as digits with a '.'.
std::string RoundedDecimal(double value, int decimals)
{
    // 15 significant digits first, so that binary noise (1.005 held as 1.00499...) does not
    // decide the rounding of an amount meant as a decimal.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    digits += buf[0];
    digits.append(buf + 2, 14);
    int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    int intDigits = exponent + 1;                    // digits before the point in `digits`
    int keep = intDigits + decimals;                 // digits kept before rounding
    if (keep < 0) {
        digits = "0";
        intDigits = 1;
    } else {
        if (keep < static_cast<int>(digits.size())) {
            bool up = digits[static_cast<size_t>(keep)] >= '5';
            digits.resize(static_cast<size_t>(keep));
            if (up) {
                int k = keep - 1;
                while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
                if (k >= 0) ++digits[static_cast<size_t>(k)];
                else { digits.insert(digits.begin(), '1'); ++intDigits; }
            }
        }
        if (digits.empty()) { digits = "0"; intDigits = 1; }
    }
    while (static_cast<int>(digits.size()) < intDigits + decimals) digits += '0';
    std::string intPart, fracPart;
    if (intDigits <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<size_t>(-intDigits), '0') + digits;
        fracPart.resize(static_cast<size_t>(decimals), '0');
    } else {
        intPart = digits.substr(0, static_cast<size_t>(intDigits));
        fracPart = digits.substr(static_cast<size_t>(intDigits), static_cast<size_t>(decimals));
    }
    size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    return decimals > 0 ? intPart + "." + fracPart : intPart;
}

}  // namespace

std::string FormatTSqlStr(double value, int width, int decimals)
{
    if (width <= 0) return {};
    decimals = std::clamp(decimals, 0, 16);
    for (int d = decimals; d >= 0; --d) {
        std::string text = RoundedDecimal(value, d);
        bool negative = value < 0 && text.find_first_not_of("0.") != std::string::npos;
        if (negative) text.insert(text.begin(), '-');
        if (static_cast<int>(text.size()) <= width)
            return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
    }
    return std::string(static_cast<size_t>(width), '*');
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
        if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
        if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
        if (x != y) return x < y ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace engine
