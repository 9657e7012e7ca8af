// SQL Server's functions and comparisons as PostgreSQL objects. Function parameters take the
// collation of their arguments, so nothing here matches patterns on a text (the collation tsql
// is non-deterministic, and PostgreSQL refuses patterns under it).
#include "PgServerObjects.h"

namespace engine {

namespace {

// date <op> text and text <op> date compare as dates, as SQL Server converts the text (STABLE:
// reading a date from a text depends on DateStyle).
std::vector<std::string> DateTextComparisons()
{
    struct Op {
        const char* Symbol;
        const char* Name;
        const char* Commutator;
        const char* Negator;
    };
    const Op ops[] = {{"=", "eq", "=", "<>"},  {"<>", "ne", "<>", "="}, {"<", "lt", ">", ">="},
                      {"<=", "le", ">=", ">"}, {">", "gt", "<", "<="},  {">=", "ge", "<=", "<"}};
    std::vector<std::string> all;
    for (const Op& op : ops) {
        const std::string s = op.Symbol, name = op.Name;
        all.push_back("CREATE FUNCTION tsql_date_" + name +
                      "_text(date, text) RETURNS boolean LANGUAGE sql STABLE "
                      "PARALLEL SAFE AS 'SELECT $1 " +
                      s + " $2::date'");
        all.push_back("CREATE FUNCTION tsql_text_" + name +
                      "_date(text, date) RETURNS boolean LANGUAGE sql STABLE "
                      "PARALLEL SAFE AS 'SELECT $1::date " +
                      s + " $2'");
    }
    for (const Op& op : ops) {
        const std::string s = op.Symbol, name = op.Name;
        all.push_back("CREATE OPERATOR " + s + " (LEFTARG = date, RIGHTARG = text, FUNCTION = tsql_date_" + name +
                      "_text, COMMUTATOR = " + op.Commutator + ", NEGATOR = " + op.Negator + ")");
        all.push_back("CREATE OPERATOR " + s + " (LEFTARG = text, RIGHTARG = date, FUNCTION = tsql_text_" + name +
                      "_date, COMMUTATOR = " + op.Commutator + ", NEGATOR = " + op.Negator + ")");
    }
    return all;
}

}  // namespace

std::vector<std::string> PgServerObjectStatements()
{
    std::vector<std::string> all = {
        // Letters without regard to case (level 2 keeps accents apart); blanks ignorable, so
        // trailing blanks do not count (nor, unlike SQL Server, blanks inside a text).
        "CREATE COLLATION tsql (provider = icu, locale = 'und-u-ka-shifted-ks-level2-kv-space', "
        "deterministic = false)",

        // Str(x, width, decimals): rounded half away from zero, decimals given up to fit, '*' x
        // width when the integer part does not fit, null stays null. The common case inlines.
        "CREATE FUNCTION tsql_str_fit(x numeric, width integer, decimals integer) RETURNS text LANGUAGE plpgsql "
        "IMMUTABLE STRICT PARALLEL SAFE AS $$ DECLARE t text; BEGIN "
        "FOR d IN REVERSE least(decimals, 16)..0 LOOP t := round(x, d)::text; "
        "IF length(t) <= width THEN RETURN lpad(t, width); END IF; END LOOP; "
        "RETURN repeat('*', width); END $$",
        "CREATE FUNCTION str(x numeric, width integer DEFAULT 10, decimals integer DEFAULT 0) RETURNS text "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE WHEN width <= 0 OR width > 8000 OR decimals < 0 "
        "THEN NULL WHEN length(round(x, least(decimals, 16))::text) <= width "
        "THEN lpad(round(x, least(decimals, 16))::text, width) ELSE tsql_str_fit(x, width, decimals) END $$",
        "CREATE FUNCTION str(x double precision, width integer DEFAULT 10, decimals integer DEFAULT 0) RETURNS text "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT str(x::numeric, width, decimals) $$",

        // len: characters without the trailing blanks.
        "CREATE FUNCTION len(x text) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
        "$$ SELECT length(rtrim(x, ' ')) $$",
        // getdate(): local time as the SQLite engine gives it, 'yyyy-mm-dd hh:mm:ss.fff'.
        "CREATE FUNCTION getdate() RETURNS text LANGUAGE sql STABLE PARALLEL SAFE AS "
        "$$ SELECT to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS.MS') $$",

        // tsql_convert(type, n, x[, style]): convert(varchar(n), x, style) of T-SQL. The text is
        // cut to n characters (30 when no length was given, none for max); char types are padded.
        "CREATE FUNCTION tsql_fit(type text, n integer, x text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS "
        "$$ SELECT CASE WHEN lower(type) IN ('char', 'nchar') AND n > 0 THEN rpad(x, n) "
        "WHEN n < 0 THEN x ELSE left(x, CASE WHEN n = 0 THEN 30 ELSE n END) END $$",
        // Dates as yyyy-mm-dd; date-times in style 126 as yyyy-mm-ddThh:mm:ss.
        "CREATE FUNCTION tsql_convert(type text, n integer, x text, style integer DEFAULT 0) RETURNS text "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT tsql_fit(type, n, CASE "
        "WHEN NOT (x COLLATE \"C\" ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}') THEN x "
        "WHEN style = 23 OR length(x) = 10 THEN left(x, 10) "
        "WHEN style = 126 THEN overlay(x PLACING 'T' FROM 11 FOR 1) ELSE x END) $$",
        // STABLE as to_char is: a function declared more constant than what it calls is not
        // inlined, and runs once per row.
        "CREATE FUNCTION tsql_convert(type text, n integer, x date, style integer DEFAULT 0) RETURNS text "
        "LANGUAGE sql STABLE PARALLEL SAFE AS $$ SELECT tsql_fit(type, n, to_char(x, 'YYYY-MM-DD')) $$",
        "CREATE FUNCTION tsql_convert(type text, n integer, x numeric, style integer DEFAULT 0) RETURNS text "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT tsql_fit(type, n, trim_scale(x)::text) $$",
        "CREATE FUNCTION tsql_convert(type text, n integer, x double precision, style integer DEFAULT 0) "
        "RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT tsql_fit(type, n, x::text) $$",
        "CREATE FUNCTION tsql_convert(type text, n integer, x bigint, style integer DEFAULT 0) RETURNS text "
        "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT tsql_fit(type, n, x::text) $$",
    };
    for (auto& s : DateTextComparisons()) all.push_back(std::move(s));
    return all;
}

// The fee functions are still those of version 3.
std::vector<std::string> PgProcedureStatements() { return PgFeeFunctionsOfVersion3(); }

// The accounts' gate for the desks (engine/Accounts.h): definer functions, so that the desks'
// role needs no right on h_User, h_LoginLock, h_LoginLog or h_Secret.
std::vector<std::string> PgAccountFunctionStatements()
{
    const std::string definer = " SECURITY DEFINER SET search_path = public, pg_temp AS $$ ";
    return {
        // A code without a user gets a salt of its own too, the same at every call.
        "CREATE FUNCTION mhosp_login_salt(code text) RETURNS text LANGUAGE sql STABLE" + definer +
            "SELECT coalesce((SELECT PasswordSalt FROM h_User WHERE UserCode = code), "
            "left(encode(sha256(convert_to((SELECT Value FROM h_Secret WHERE Name = 'salt') || lower(rtrim(code)), "
            "'UTF8')), 'hex'), 32)) $$",
        "CREATE FUNCTION mhosp_login(code text, key text, host text) "
        "RETURNS TABLE(outcome text, user_name text, org_code text) LANGUAGE plpgsql VOLATILE" +
            definer +
            "DECLARE f bigint; until text; stored text; off text; "
            "now_utc text := to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'); "
            "BEGIN "
            "INSERT INTO h_LoginLock(UserCode, Failures) VALUES (code, 0) ON CONFLICT (UserCode) DO NOTHING; "
            "SELECT Failures, LockedUntil INTO f, until FROM h_LoginLock WHERE UserCode = code FOR UPDATE; "
            "IF until IS NOT NULL AND until > now_utc THEN outcome := 'locked'; "
            "ELSE "
            "SELECT UserName, OrgCode, PasswordKey, Disabled INTO user_name, org_code, stored, off "
            "FROM h_User WHERE UserCode = code; "
            "IF FOUND AND off = '0' AND stored = encode(sha256(decode(key, 'hex')), 'hex') THEN "
            "outcome := 'accepted'; DELETE FROM h_LoginLock WHERE UserCode = code; "
            "ELSE user_name := NULL; org_code := NULL; "
            "IF f + 1 >= 5 THEN outcome := 'locked'; UPDATE h_LoginLock SET Failures = 0, LockedUntil = "
            "to_char(clock_timestamp() AT TIME ZONE 'UTC' + interval '5 minutes', 'YYYY-MM-DD HH24:MI:SS') "
            "WHERE UserCode = code; "
            "ELSE outcome := 'refused'; UPDATE h_LoginLock SET Failures = f + 1, LockedUntil = NULL "
            "WHERE UserCode = code; END IF; "
            "END IF; END IF; "
            "INSERT INTO h_LoginLog VALUES (to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS'), code, left(host, 100), "
            "CASE outcome WHEN 'accepted' THEN '成功' WHEN 'locked' THEN '锁定' ELSE '失败' END); "
            "RETURN NEXT; END $$",
        "CREATE FUNCTION mhosp_change_password(code text, old_key text, new_salt text, new_key text, host text) "
        "RETURNS text LANGUAGE plpgsql VOLATILE" +
            definer +
            "DECLARE result text; BEGIN "
            "SELECT outcome INTO result FROM mhosp_login(code, old_key, host); "
            "IF result = 'accepted' THEN UPDATE h_User SET PasswordSalt = new_salt, "
            "PasswordKey = encode(sha256(decode(new_key, 'hex')), 'hex') WHERE UserCode = code; END IF; "
            "RETURN result; END $$",
        "CREATE FUNCTION mhosp_has_users() RETURNS boolean LANGUAGE sql STABLE" + definer +
            "SELECT EXISTS (SELECT 1 FROM h_User) $$",
        // Only while no user exists: the first desk to ask makes the administrator.
        "CREATE FUNCTION mhosp_add_first_administrator(code text, name text, org text, org_name text, salt text, "
        "key text) RETURNS boolean LANGUAGE plpgsql VOLATILE" +
            definer +
            "BEGIN LOCK TABLE h_User IN EXCLUSIVE MODE; "
            "IF EXISTS (SELECT 1 FROM h_User) THEN RETURN false; END IF; "
            "INSERT INTO p_Ylfwdw(OrgCode, OrgName) SELECT org, org_name "
            "WHERE NOT EXISTS (SELECT 1 FROM p_Ylfwdw WHERE OrgCode = org); "
            "INSERT INTO h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) "
            "VALUES (code, name, org, salt, encode(sha256(decode(key, 'hex')), 'hex')); "
            "INSERT INTO r_UserRights(UserCode, RoleCode) VALUES (code, 'ADMIN'); "
            "RETURN true; END $$",
    };
}

}  // namespace engine
