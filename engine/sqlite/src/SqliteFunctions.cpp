// The SQL Server functions and text comparison as SQLite functions, registered on every
// connection; the values they compute are the translator's (engine/TSql.h).
#include "engine/SqliteFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "engine/DateText.h"
#include "engine/TSql.h"
#include "platform/SysUtils.h"

namespace engine {

namespace {

void ResultText(sqlite3_context* ctx, const std::string& s)
{
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string ValueText(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

// Str(x[, width[, decimals]])
void StrFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    int width = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    int decimals = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (width <= 0 || width > 8000 || decimals < 0) return sqlite3_result_null(ctx);
    char small[64];
    std::string large;
    char* out = small;
    if (width > static_cast<int>(sizeof small)) {
        large.resize(static_cast<size_t>(width));
        out = large.data();
    }
    const size_t n = FormatTSqlStrInto(sqlite3_value_double(argv[0]), width, decimals, out);
    sqlite3_result_text(ctx, out, static_cast<int>(n), SQLITE_TRANSIENT);
}

void LenFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(TSqlLen(ValueText(argv[0]))));
}

void GetDateFunction(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, NowText()); }

// The bytes of a text value as stored, without the NUL-ended copy of sqlite3_value_text.
std::string_view ValueView(sqlite3_value* v)
{
    const char* p = static_cast<const char*>(sqlite3_value_blob(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

std::string NumberText(sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return std::to_string(sqlite3_value_int64(v));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.15g", sqlite3_value_double(v));
    return buf;
}

// A date or date-time text in the given style: 126 ISO 8601, 120/121/20/21 ODBC, 23 date only.
// A part of `text`, or `buffer` when the style changes a character.
std::string_view DateStyleText(std::string_view text, int style, std::string& buffer)
{
    TDate d;
    if (!ParseIsoDate(text.data(), text.size(), d)) return text;
    if (style == 23 || text.size() == 10) return text.substr(0, 10);
    if (style != 126) return text;
    buffer.assign(text);
    buffer[10] = 'T';
    return buffer;
}

// tsql_convert(type, length, x[, style]): convert(type(length), x, style) of T-SQL.
void ConvertFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    sqlite3_value* x = argv[2];
    if (sqlite3_value_type(x) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string type = ValueText(argv[0]);
    int length = sqlite3_value_int(argv[1]);
    int style = argc > 3 ? sqlite3_value_int(argv[3]) : 0;
    if (type == "varchar" || type == "nvarchar" || type == "char" || type == "nchar") {
        // Every listed date passes here: without a copy unless the text changes.
        std::string buffer;
        std::string_view text = sqlite3_value_type(x) == SQLITE_TEXT ? DateStyleText(ValueView(x), style, buffer)
                                                                     : (buffer = NumberText(x));
        text = FirstCharacters(text, length == 0 ? 30 : length);
        const int chars = static_cast<int>(CharacterCount(text));
        if ((type == "char" || type == "nchar") && chars < length) {
            std::string padded(text);
            padded.append(static_cast<size_t>(length - chars), ' ');
            return ResultText(ctx, padded);
        }
        // An empty view may have no data, and a null pointer would make the result NULL.
        return sqlite3_result_text(ctx, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT);
    }
    if (type == "date" || type == "datetime" || type == "smalldatetime" || type == "datetime2") {
        std::string text = ValueText(x);
        TDate d;
        if (!ParseIsoDate(text.data(), text.size(), d)) {
            std::string msg = "Conversion failed when converting date and/or time from character string: " + text;
            return sqlite3_result_error(ctx, msg.c_str(), -1);
        }
        if (type == "date") return ResultText(ctx, text.substr(0, 10));
        std::string r = text.size() > 10 ? text : text + " 00:00:00.000";
        r[10] = ' ';
        return ResultText(ctx, r);
    }
    if (type == "int" || type == "bigint" || type == "smallint" || type == "tinyint")
        return sqlite3_result_int64(ctx, sqlite3_value_int64(x));
    if (type == "decimal" || type == "numeric" || type == "float" || type == "real" || type == "money")
        return sqlite3_result_double(ctx, sqlite3_value_double(x));
    std::string msg = "convert: type " + type + " is not supported";
    sqlite3_result_error(ctx, msg.c_str(), -1);
}

int TSqlCollation(void*, int na, const void* a, int nb, const void* b)
{
    return CompareTSqlText(static_cast<const char*>(a), static_cast<size_t>(na), static_cast<const char*>(b),
                           static_cast<size_t>(nb));
}

// tsql_date(x): the date a DATE column holds, "yyyy-mm-dd", of a text that begins with a date
// and goes on with a time of day; anything else as it is.
void DateFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3_value* x = argv[0];
    if (sqlite3_value_type(x) == SQLITE_TEXT) {
        const char* text = reinterpret_cast<const char*>(sqlite3_value_text(x));
        const auto n = static_cast<size_t>(sqlite3_value_bytes(x));
        TDate date;
        if (n > 10 && ParseIsoDate(text, n, date)) return sqlite3_result_text(ctx, text, 10, SQLITE_TRANSIENT);
    }
    sqlite3_result_value(ctx, x);
}

// tsql_datediff(a, b): datediff(day, a, b) of T-SQL, the days from date a to date b; null when
// either is null or no date.
void DateDiffFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    TDate a, b;
    const std::string ta = ValueText(argv[0]), tb = ValueText(argv[1]);
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL ||
        !ParseIsoDate(ta.data(), ta.size(), a) || !ParseIsoDate(tb.data(), tb.size(), b))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, b.Days - a.Days);
}

}  // namespace

void RegisterTSqlFunctions(sqlite3* db)
{
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (int argc = 1; argc <= 3; ++argc)
        sqlite3_create_function_v2(db, "str", argc, pure, nullptr, StrFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "len", 1, pure, nullptr, LenFunction, nullptr, nullptr, nullptr);
    // Deterministic: T-SQL takes getdate() once per statement, and so SQLite computes it once per run.
    sqlite3_create_function_v2(db, "getdate", 0, pure, nullptr, GetDateFunction, nullptr, nullptr, nullptr);
    for (int argc = 3; argc <= 4; ++argc)
        sqlite3_create_function_v2(db, "tsql_convert", argc, pure, nullptr, ConvertFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_date", 1, pure, nullptr, DateFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_datediff", 2, pure, nullptr, DateDiffFunction, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, TSqlCollation, nullptr);
}

void RegisterSessionUser(sqlite3* db, const std::string* user)
{
    // Not deterministic: the user may change between statements of one prepared form.
    sqlite3_create_function_v2(
        db, "mhosp_user", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, const_cast<std::string*>(user),
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            const auto* text = static_cast<const std::string*>(sqlite3_user_data(ctx));
            if (text->empty()) return sqlite3_result_null(ctx);
            sqlite3_result_text(ctx, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
}

void RegisterPendingReason(sqlite3* db, PendingReason* pending)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(
        db, "mhosp_reason", 2, flags, pending,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            auto* p = static_cast<PendingReason*>(sqlite3_user_data(ctx));
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
            p->Level = sqlite3_value_int(argv[0]);
            p->Text = text ? text : "";
            sqlite3_result_int(ctx, p->Level);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "mhosp_pending_reason", 1, flags, pending,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            const auto* p = static_cast<const PendingReason*>(sqlite3_user_data(ctx));
            if (p->Level != sqlite3_value_int(argv[0]) || p->Text.empty()) return sqlite3_result_null(ctx);
            sqlite3_result_text(ctx, p->Text.data(), static_cast<int>(p->Text.size()), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "mhosp_reason_level", 0, flags, pending,
        [](sqlite3_context* ctx, int, sqlite3_value**) {
            const auto* p = static_cast<const PendingReason*>(sqlite3_user_data(ctx));
            if (p->Level < 1 || p->Level > 2) return sqlite3_result_null(ctx);
            sqlite3_result_int(ctx, p->Level);
        },
        nullptr, nullptr, nullptr);
}

}  // namespace engine
