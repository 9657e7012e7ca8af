// Results and parameters: PostgreSQL's types as the packet's kinds, result columns spelt as SQL
// Server spells them, parameters as texts, and the key lists as arrays.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "PgSession.h"
#include "engine/DateText.h"
#include "engine/Schema.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

// The numbers are the fixed OIDs of PostgreSQL's built-in types. A type not listed, such as
// timestamp, stays the text the server sent.
TVarKind KindOf(Oid type)
{
    switch (type) {
    case 16:                            // bool
    case 20:                            // int8
    case 21:                            // int2
    case 23:                            // int4
    case 26: return TVarKind::Integer;  // oid
    case 700:                           // float4
    case 701:                           // float8
    case 790:                           // money
    case 1700: return TVarKind::Float;  // numeric
    case 1082: return TVarKind::Date;
    default: return TVarKind::Text;
    }
}

// `p` is the value in the server's text format, `n` its length. NULL never gets here: ReadPacket
// handles it first.
void AppendCell(TDataPacket& packet, const char* p, int n, TVarKind kind)
{
    switch (kind) {
    case TVarKind::Integer: {
        // Booleans share the Integer kind but arrive as 't' or 'f', which from_chars would not
        // read.
        if (*p == 't' || *p == 'f') return packet.AppendInteger(*p == 't');
        int64_t v = 0;
        std::from_chars(p, p + n, v);
        return packet.AppendInteger(v);
    }
    case TVarKind::Float: {
        double v = 0;
        std::from_chars(p, p + n, v);
        return packet.AppendFloat(v);
    }
    case TVarKind::Date: {
        TDate d;
        // Relies on the session's DateStyle ISO. A date that ParseIsoDate does not accept is kept
        // as text rather than lost, so a Date column can hold text cells.
        if (ParseIsoDate(p, static_cast<size_t>(n), d)) return packet.AppendDate(d);
        return packet.AppendText(std::string_view(p, static_cast<size_t>(n)));
    }
    default: return packet.AppendText(std::string_view(p, static_cast<size_t>(n)));
    }
}

bool HasUpperCase(std::string_view s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// How the statement spells its words: an alias after `as` first, then a spelling with capitals.
std::unordered_map<std::string, std::string> StatementSpellings(const std::string& statement)
{
    // Keyed by the lower-case word. In "select billcode, BillCode as Bill", billcode is first
    // spelt "billcode", then "BillCode" because that has capitals, and bill is spelt "Bill" as an
    // alias.
    std::unordered_map<std::string, std::string> spelled;
    std::unordered_set<std::string> aliases;
    const TokenList tokens = Tokenize(statement);
    const auto& t = tokens.Tokens;
    std::string_view previous;
    for (const auto& k : t) {
        if (k.Kind != TokenKind::Word) continue;
        std::string lower = LowerCase(std::string(k.Text));
        // `previous` is the last word; tokens of other kinds in between do not reset it.
        const bool alias = LowerCase(std::string(previous)) == "as";
        previous = k.Text;
        // The first alias of a name is final: later uses, however spelt, do not change it.
        if (aliases.count(lower)) continue;
        auto [it, added] = spelled.emplace(lower, k.Text);
        // An alias replaces even a spelling with capitals found earlier; other words replace only
        // one without capitals.
        if (alias)
            aliases.insert(lower), it->second = k.Text;
        else if (!added && !HasUpperCase(it->second))
            it->second = k.Text;
    }
    return spelled;
}

}  // namespace

const SchemaNames& Names()
{
    // Built on the first call and shared from then on; C++ makes the initialization of a local
    // static thread-safe.
    static const SchemaNames names = [] {
        SchemaNames n;
        std::unordered_map<std::string, int> kinds;  // bits: 1 text, 2 date, 4 other
        for (const auto& t : SchemeTables())
            for (const auto& c : t.Columns) {
                std::string lower = LowerCase(c.Name);
                // emplace keeps the first spelling when several tables have a column of this name;
                // the map below tells them apart by table.
                n.Spelling.emplace(lower, c.Name);
                n.TableColumnSpelling.emplace(LowerCase(t.Name) + "." + lower, c.Name);
                kinds[lower] |= c.Kind == ColumnKind::Text ? 1 : c.Kind == ColumnKind::Date ? 2 : 4;
            }
        // Only names with one kind in all tables enter a set. A column that is text in one table
        // and a date in another has bits 1 and 2, so 3, and enters neither.
        for (const auto& [name, k] : kinds)
            if (k == 1)
                n.TextColumns.insert(name);
            else if (k == 2)
                n.DateColumns.insert(name);
        return n;
    }();
    return names;
}

std::string ParameterText(const Variant& v)
{
    switch (v.Kind()) {
    case TVarKind::Float: {
        char buf[48];
        // 15 significant digits give decimals back as they were written: 0.1 goes out as "0.1",
        // where 17 digits would give 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.15g", v.AsFloat());
        return buf;
    }
    case TVarKind::Date: return IsoDateText(v.AsDate());
    default: return v.AsString();
    }
}

// Returns row numbers and leaves the rows in place, duplicates included. Rows (2,'a'), (1,'b'),
// (1,'a') give the order 2, 1, 0, from which ArrayText builds {1,1,2} and {"a","b","a"}.
std::vector<size_t> LookUpOrder(const KeyRows& rows)
{
    auto text = [&](const KeyValue& v) { return std::string_view(rows.Texts.data() + v.TextOffset, v.TextLength); };
    auto less = [&](size_t a, size_t b) {
        for (size_t c = 0; c < rows.Columns; ++c) {
            // Values lie row after row, so column c of row a is at a * Columns + c.
            const KeyValue& x = rows.Values[a * rows.Columns + c];
            const KeyValue& y = rows.Values[b * rows.Columns + c];
            // Kinds are compared first, so the tests below see two values of the same kind. Reals
            // compare by sign and then by their digits as text: a consistent order, as std::sort
            // requires, but not a numeric one.
            if (x.Kind != y.Kind) return x.Kind < y.Kind;
            if (x.Kind == KeyKind::Integer && x.Integer != y.Integer) return x.Integer < y.Integer;
            if (x.Negative != y.Negative) return x.Negative < y.Negative;
            if (const int order = text(x).compare(text(y)); order != 0) return order < 0;
        }
        return false;
    };
    std::vector<size_t> order(rows.RowCount());
    for (size_t r = 0; r < order.size(); ++r) order[r] = r;
    std::sort(order.begin(), order.end(), less);
    return order;
}

// Builds PostgreSQL's array literal for one column, "{}" for no rows. It is sent as a parameter,
// so it needs the array's own escaping but no SQL quoting.
std::string ArrayText(const KeyRows& rows, size_t column, const std::vector<size_t>& order)
{
    std::string text = "{";
    for (size_t row : order) {
        const KeyValue& v = rows.Values[row * rows.Columns + column];
        // Longer than the opening brace means that an element has been written before this one.
        if (text.size() > 1) text += ',';
        const std::string_view digits(rows.Texts.data() + v.TextOffset, v.TextLength);
        if (v.Kind == KeyKind::Integer) {
            text += std::to_string(v.Integer);
        } else if (v.Kind == KeyKind::Real) {
            if (v.Negative) text += '-';
            text += digits;
        } else {
            // Texts are always quoted: bare, a comma or brace would break the array, an empty text
            // would be malformed and the word NULL would become a null. Quotes and backslashes
            // inside get a backslash, so a"b becomes "a\"b".
            text += '"';
            for (char c : digits) {
                if (c == '"' || c == '\\') text += '\\';
                text += c;
            }
            text += '"';
        }
    }
    return text + "}";
}

// PostgreSQL folds the names of result columns to lower case; SQL Server returns them as the
// statement spells them, and a table's column (select *) as the table does.
void PgDatabase::RestoreSpelling(PGresult* r, std::vector<TFieldDef>& fields, const std::string& statement)
{
    std::unordered_map<std::string, std::string> spelled;
    bool read = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        TFieldDef& f = fields[i];
        if (f.Name.empty() || LowerCase(f.Name) != f.Name) continue;  // quoted in the statement
        // The statement is tokenized at most once, and only when a column needs it.
        if (!read) spelled = StatementSpellings(statement), read = true;
        if (auto it = spelled.find(f.Name); it != spelled.end()) {
            f.Name = it->second;
            continue;
        }
        // A computed column has no table, so TableName gives an empty text, the lookup by table
        // finds nothing and the name alone decides.
        const std::string table = TableName(PQftable(r, static_cast<int>(i)));
        const auto& names = Names();
        if (auto c = names.TableColumnSpelling.find(table + "." + f.Name); c != names.TableColumnSpelling.end())
            f.Name = c->second;
        else if (auto s = names.Spelling.find(f.Name); s != names.Spelling.end())
            f.Name = s->second;
    }
}

std::string PgDatabase::TableName(unsigned table)
{
    if (table == InvalidOid) return {};
    // Cached by OID, so the columns of one table cost one query and not one each.
    auto it = impl_->tableNames.find(table);
    if (it != impl_->tableNames.end()) return it->second;
    const std::string oid = std::to_string(table);
    const char* values[] = {oid.c_str()};
    // Sent directly and not through Run, so a failure does not throw: the name is then empty, and
    // that is cached too. The result being read is already complete in memory, so the connection
    // is free for this query.
    Result r(PQexecParams(impl_->conn.get(), "select relname from pg_class where oid = $1::oid", 1, nullptr, values,
                          nullptr, nullptr, 0));
    std::string name =
        PQresultStatus(r.get()) == PGRES_TUPLES_OK && PQntuples(r.get()) == 1 ? PQgetvalue(r.get(), 0, 0) : "";
    return impl_->tableNames[table] = name;
}

TDataPacket PgDatabase::ReadPacket(PGresult* r, const std::string& statement)
{
    TDataPacket packet;
    const int n = PQnfields(r), rows = PQntuples(r);
    packet.Fields.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        packet.Fields[static_cast<size_t>(i)].Name = PQfname(r, i);
        packet.Fields[static_cast<size_t>(i)].Kind = KindOf(PQftype(r, i));
    }
    // Names and kinds must stand before the cells: AppendCell needs each field's kind, and the
    // cells follow row by row in field order.
    RestoreSpelling(r, packet.Fields, statement);
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < n; ++i) {
            // PQgetvalue returns an empty string for NULL as well, so only this test keeps NULL
            // apart from an empty text.
            if (PQgetisnull(r, row, i))
                packet.AppendNull();
            else
                AppendCell(packet, PQgetvalue(r, row, i), PQgetlength(r, row, i),
                           packet.Fields[static_cast<size_t>(i)].Kind);
        }
    return packet;
}

}  // namespace engine
