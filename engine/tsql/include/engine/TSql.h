// The T-SQL compatibility layer: SQL Server statements rewritten, on tokens, into SQLite's or
// PostgreSQL's dialect (one tokenizer, a named rule set per dialect), and the SQL Server
// functions that SQLite lacks.
//
// Where: the tokens in TSqlTokens.cpp; the rules of both dialects side by side in TSqlRules.cpp;
// the or-chains (BalanceOrChains, OrChainsToValues) in TSqlOrChains.cpp; the translation and
// its cache in TSql.cpp; the values of Str, len and the collation's comparison in TSqlValues.cpp
// (the SQLite functions that call them are the embedded engine's, engine/sqlite/src/SqliteFunctions.cpp).
//
// SQLite's rule set (Dialect::Sqlite), and how:
//   isnull(a,b)                      rule RenameIsNull: SQLite's ifnull (isnull is a keyword there)
//   convert(varchar(n), x, 126)      rule ConvertTypeArgument: tsql_convert('varchar',n,x,126);
//     (nvarchar/char/nchar/date/datetime/int/decimal/float types too; style 126/120/121/23 give
//      dates as yyyy-mm-dd and date-times as yyyy-mm-ddThh:mm:ss; the text is cut to n characters)
//   a + b between text operands      rule TextConcatenation: a || b. An operand is text when it is a
//     string literal, a column whose declared type is text (TSqlContext::TextColumns), or a call of
//     Str, convert/cast to a character type, ltrim/rtrim/upper/lower/substring/left/right/replace,
//     or of isnull/coalesce whose first argument is text
//   datediff(day, a, b)              rule DateDiffDays: tsql_datediff(a, b), the days from a to b
//   update T set T.Col=... from      rule UnqualifySetTargets: the qualifier left of '=' is dropped
//     (SQLite runs UPDATE ... FROM itself)
//   long or-chains                   rule BalanceOrChains: a chain of more than
//     TSqlContext::MaxFlatOrTerms terms becomes a balanced tree of parenthesised halves, so its
//     depth grows with log2 of the terms (SQLite refuses expressions deeper than 1000)
//   long key lists                   rule BalanceOrChains too: a chain whose terms all compare
//     the same columns with literals, in a statement on one table T naming them unqualified,
//     becomes (rowid in (select tsql_k.rowid from (values (v1,w1),...) tsql_v join T tsql_k on
//     tsql_k.c1=tsql_v.column1 and ...)); with TSqlContext::BindKeyRows, and when every literal
//     is a text or a decimal number (no hex), the rows leave the text: the values list becomes
//     tsql_rows(:tsql_rows1), the virtual table over Translation::Rows, and each tsql_v.columnN
//     is compared as +tsql_v.columnN (no affinity, as a literal of a values list)
//   Str(x[,width[,decimals]])        function: right-aligned, rounded half away from zero,
//     decimals given up to fit, '*' x width when the integer part does not fit, null stays null
//   len(x)                           function: characters without the trailing blanks
//   length(x)                        SQLite's own
//   getdate()                        function: local time 'yyyy-mm-dd hh:mm:ss.fff', one value per
//                                    run of a statement as in T-SQL (registered deterministic, so
//                                    SQLite computes it once per run, not once per row)
//   cast(x as varchar(n))            SQLite's own cast (to text)
//   text comparison                  collation TSQL on the schema's text columns: ASCII letters
//                                    without regard to case, trailing blanks ignored
//   DateCol = x, x < DateCol,        rule DatesAsDates: tsql_date(DateCol), the date a DATE column
//   case DateCol when ...              holds without the time of day that another system may have
//                                    written with it (PostgreSQL's date columns drop it); a
//                                    column (TSqlContext::DateColumns) beside a comparison, before
//                                    between or in, or after case, but never a target of set
//   SysObjects                       a table of the schema listing the procedures held
//   select top n ...                 rule TopToLimit: select ... limit n (the statement's own
//                                    select, when no union follows it)
//
// PostgreSQL's rule set (Dialect::Postgres; the functions are the server's, engine/PgDatabase.h):
//   isnull(a,b)                      rule IsNullToCoalesce: coalesce
//   convert(t, x[, style]), t no text  rule ConvertToCast: cast(x as t) (date, datetime, int,
//                                    decimal(p,s), float, money, ...)
//   convert(varchar(n), x, 126)      rule ConvertTypeArgument, as for SQLite; tsql_convert is a
//                                    server function
//   a + b, update T set T.Col=       rules TextConcatenation and UnqualifySetTargets, as for SQLite
//   datediff(day, a, b)              rule DateDiffDays, as for SQLite; tsql_datediff a server function
//   TextColumn = 5                   rule QuoteNumbersBesideText: TextColumn = '5'
//   x like 'a%'                      rule CaseBlindLike: x collate "default" ilike 'a%'
//   order by a, b desc               rule NullsSortLow: a nulls first, b desc nulls last (nulls
//                                    sort before every value, as in SQL Server)
//   getdate(), and a call of it with    rule ConstantCallsOnce: (select getdate()), (select
//     literals only                    tsql_convert('varchar',10,getdate(),126)): one value per
//                                    run of the statement, worked out once, not once per row;
//                                    beside a date column (TSqlContext::DateColumns) read as a
//                                    date inside: (select cast(... as date))
//   long or-chains of key terms     rule OrChainsToValues: ((c1,c2) in (values (v1,w1),...)) when
//                                    every term compares the same columns with values; other
//                                    chains stay as they are (PostgreSQL has no depth limit); with
//                                    TSqlContext::BindKeyRows, in a single statement on one table T
//                                    naming the columns unqualified and each column's values of
//                                    one kind, (ctid = any(array(select ... from unnest($1::text[],
//                                    $2::bigint[],...) tsql_v cross join lateral (select ctid from
//                                    T where c1=tsql_v.column1 ... offset 0) ...))): one array
//                                    parameter per key column (Translation::Rows, in order), each
//                                    row looked up by T's index
//   select top n ...                 rule TopToLimit, as for SQLite
//   Str, len, getdate, text comparison (the ICU collation tsql), dates compared with texts: the
//   server's objects.
// Nothing inside string literals, quoted names or comments is ever changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

// The target of a translation: each has its own rule set over the same tokens.
enum class Dialect { Sqlite, Postgres };

struct TSqlContext {
    std::unordered_set<std::string> TextColumns;  // lower-case names of text columns
    std::unordered_set<std::string> DateColumns;  // lower-case names of date columns
    size_t MaxFlatOrTerms = 64;
    Dialect Target = Dialect::Sqlite;
    bool BindKeyRows = false;  // key lists of one table leave the text as Translation::Rows
};

// One value of a key row, as SQLite reads its literal: an integer; a text (its bytes in
// KeyRows::Texts, quotes taken off and '' read as '); or a real, whose digits (in Texts) SQLite
// itself turns into `Real` before the rows are bound, then negated when `Negative`.
enum class KeyKind : uint8_t { Integer, Real, Text };

struct KeyValue {
    KeyKind Kind = KeyKind::Integer;
    bool Negative = false;
    uint32_t TextOffset = 0, TextLength = 0;
    int64_t Integer = 0;
    double Real = 0;
};

// The rows of one key list taken out of a statement, row after row.
struct KeyRows {
    size_t Columns = 0;
    std::vector<KeyValue> Values;
    std::string Texts;
    size_t RowCount() const { return Columns ? Values.size() / Columns : 0; }
};

// The most key columns that tsql_rows has (column1 ... column8).
inline constexpr size_t kMaxKeyColumns = 8;

// The parameter that the statement's index-th key list (from 0) is bound to.
std::string KeyRowsParameter(size_t index);

// A translated statement and the key rows it reads through its tsql_rows parameters.
struct Translation {
    std::string Text;
    std::vector<KeyRows> Rows;
};

enum class TokenKind { Space, Word, QuotedName, String, Number, Parameter, Punct };

struct Token {
    TokenKind Kind;
    std::string_view Text;  // into the statement, or into the TokenList's own texts
};

// A statement's tokens. They view the statement, which must outlive them; a text a rule makes
// up is kept by the list (moving the list keeps the views valid, copying it would not).
class TokenList {
public:
    TokenList() = default;
    TokenList(TokenList&&) = default;
    TokenList& operator=(TokenList&&) = default;

    std::vector<Token> Tokens;

    std::string_view Keep(std::string text) { return kept_.emplace_back(std::move(text)); }

    std::vector<KeyRows> Rows;  // taken out of the text, in the order of their parameters

private:
    std::deque<std::string> kept_;  // a deque: its strings never move
};

TokenList Tokenize(std::string_view sql);
std::string Join(const std::vector<Token>& tokens);

// The rules, each on the token list in place.
void RenameIsNull(TokenList& tokens, std::string_view replacement = "ifnull");
void ConvertTypeArgument(TokenList& tokens);
void TextConcatenation(TokenList& tokens, const TSqlContext& context);
void UnqualifySetTargets(TokenList& tokens);
void DatesAsDates(TokenList& tokens, const TSqlContext& context);
void BalanceOrChains(TokenList& tokens, size_t maxFlatTerms, bool bindKeyRows = false);
void TopToLimit(TokenList& tokens);
// PostgreSQL's.
void ConvertToCast(TokenList& tokens);
void QuoteNumbersBesideText(TokenList& tokens, const TSqlContext& context);
void CaseBlindLike(TokenList& tokens);
void NullsSortLow(TokenList& tokens);
void ConstantCallsOnce(TokenList& tokens, const TSqlContext& context);
void OrChainsToValues(TokenList& tokens, size_t maxFlatTerms,
                      const std::unordered_set<std::string>* textColumns = nullptr);

// A named rule of a dialect. It is tried only on statements whose lower-cased text contains
// `Trigger` (or, where the words come from the database, for which `Triggers` says so), so most
// statements are never tokenized.
struct TSqlRule {
    std::string_view Name;
    std::string_view Trigger;
    void (*Apply)(TokenList& tokens, const TSqlContext& context);
    bool (*Triggers)(std::string_view sql, const TSqlContext& context) = nullptr;
};

// The rules of a dialect, in the order they run.
const std::vector<TSqlRule>& RulesOf(Dialect dialect);

// The rules of context.Target in order; the text is `sql` unchanged when no rule applies.
Translation TranslateTSql(const std::string& sql, const TSqlContext& context);

// The translations of recent statements, with their rows (up to 512 of up to 16 KB each; a
// longer statement is translated each time, not worth hashing).
class TranslationCache {
public:
    Translation Translate(const std::string& tsql, const TSqlContext& context);
    void Clear() { translations_.clear(); }

private:
    std::unordered_map<std::string, Translation> translations_;
};

// T-SQL STR(value, width, decimals) of a non-null value; infinities and NaN show as asterisks.
std::string FormatTSqlStr(double value, int width = 10, int decimals = 0);
// The same written into `out`, which has room for `width` characters; returns the length.
size_t FormatTSqlStrInto(double value, int width, int decimals, char* out);
// T-SQL LEN: characters (UTF-8 code points) without trailing blanks.
size_t TSqlLen(const std::string& text);
// The collation's comparison: <0, 0, >0.
int CompareTSqlText(const char* a, size_t na, const char* b, size_t nb);

}  // namespace engine
