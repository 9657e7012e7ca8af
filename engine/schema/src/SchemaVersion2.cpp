// Version 2: the host's accounts (users, roles' rights texts, lock-out, login log) move into the
// schema. A version-1 database holds at most the demo users of an h_User that the host made on
// its own; their passwords were kept in another form, so that table goes and the host asks for
// the first administrator.
#include "engine/Schema.h"

namespace engine {

// The order of the statements matters: the old h_User is dropped before the new one is made, and
// the tables come before the SQL-language functions, whose bodies PostgreSQL by default checks on
// creation. The h_Secret salt is drawn when the INSERT runs, so each database gets its own. It is
// 64 hex digits on both engines, a SHA-256 of two random UUIDs or 32 random bytes (32 x 2 = 64),
// and fills Value exactly. mhosp_login_salt hashes it with the user code, so that an unknown code
// also gets a 32-digit salt, the same at each call.
std::vector<std::string> StatementsOfVersion2(EngineKind engine)
{
    // mhosp_login first ensures a lock row, then takes it FOR UPDATE, so that two tries at one
    // code are counted one after the other. With Failures at 4, a wrong key makes 4 + 1 >= 5: the
    // outcome is 'locked', the count returns to 0 and LockedUntil lies five minutes ahead. Until
    // then the key is not looked at. The times compare as text because both are UTC in one
    // fixed-width form. mhosp_change_password goes through mhosp_login, so a wrong old key counts
    // and is logged too. LOCK TABLE makes a second mhosp_add_first_administrator wait for the
    // first.
    if (engine == EngineKind::Postgres)
        return {
            "DROP TABLE IF EXISTS h_User",
            "CREATE TABLE h_User (UserCode varchar(20) COLLATE tsql NOT NULL, UserName varchar(50) COLLATE tsql "
            "NOT NULL, OrgCode varchar(20) COLLATE tsql NOT NULL, PasswordSalt varchar(64) COLLATE tsql NOT NULL, "
            "PasswordKey varchar(64) COLLATE tsql NOT NULL, Disabled varchar(1) COLLATE tsql NOT NULL DEFAULT "
            "'0', PRIMARY KEY (UserCode))",
            "CREATE TABLE h_Role (RoleCode varchar(20) COLLATE tsql NOT NULL, RoleName varchar(50) COLLATE tsql, "
            "RightParam varchar(200) COLLATE tsql NOT NULL DEFAULT '', PRIMARY KEY (RoleCode))",
            "CREATE TABLE h_LoginLock (UserCode varchar(20) COLLATE tsql NOT NULL, Failures bigint NOT NULL "
            "DEFAULT 0, LockedUntil varchar(19) COLLATE tsql, PRIMARY KEY (UserCode))",
            "CREATE TABLE h_LoginLog (LoginTime varchar(23) COLLATE tsql NOT NULL, UserCode varchar(20) COLLATE "
            "tsql, HostName varchar(100) COLLATE tsql, Result varchar(10) COLLATE tsql)",
            "CREATE INDEX ix_h_LoginLog_Time ON h_LoginLog (LoginTime)",
            "CREATE TABLE h_Secret (Name varchar(20) COLLATE tsql NOT NULL, Value varchar(64) COLLATE tsql NOT "
            "NULL, PRIMARY KEY (Name))",
            "INSERT INTO h_Secret VALUES ('salt', encode(sha256(convert_to(gen_random_uuid()::text || "
            "gen_random_uuid()::text, 'UTF8')), 'hex'))",
            "INSERT INTO h_Role(RoleCode, RoleName, RightParam) VALUES ('ADMIN', '系统管理员', '')",
            "CREATE FUNCTION mhosp_login_salt(code text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET "
            "search_path = public, pg_temp AS $$ SELECT coalesce((SELECT PasswordSalt FROM h_User WHERE UserCode "
            "= code), left(encode(sha256(convert_to((SELECT Value FROM h_Secret WHERE Name = 'salt') || "
            "lower(rtrim(code)), 'UTF8')), 'hex'), 32)) $$",
            "CREATE FUNCTION mhosp_login(code text, key text, host text) RETURNS TABLE(outcome text, user_name "
            "text, org_code text) LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS "
            "$$ DECLARE f bigint; until text; stored text; off text; now_utc text := to_char(clock_timestamp() AT "
            "TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'); BEGIN INSERT INTO h_LoginLock(UserCode, Failures) VALUES "
            "(code, 0) ON CONFLICT (UserCode) DO NOTHING; SELECT Failures, LockedUntil INTO f, until FROM "
            "h_LoginLock WHERE UserCode = code FOR UPDATE; IF until IS NOT NULL AND until > now_utc THEN outcome "
            ":= 'locked'; ELSE SELECT UserName, OrgCode, PasswordKey, Disabled INTO user_name, org_code, stored, "
            "off FROM h_User WHERE UserCode = code; IF FOUND AND off = '0' AND stored = encode(sha256(decode(key, "
            "'hex')), 'hex') THEN outcome := 'accepted'; DELETE FROM h_LoginLock WHERE UserCode = code; ELSE "
            "user_name := NULL; org_code := NULL; IF f + 1 >= 5 THEN outcome := 'locked'; UPDATE h_LoginLock SET "
            "Failures = 0, LockedUntil = to_char(clock_timestamp() AT TIME ZONE 'UTC' + interval '5 minutes', "
            "'YYYY-MM-DD HH24:MI:SS') WHERE UserCode = code; ELSE outcome := 'refused'; UPDATE h_LoginLock SET "
            "Failures = f + 1, LockedUntil = NULL WHERE UserCode = code; END IF; END IF; END IF; INSERT INTO "
            "h_LoginLog VALUES (to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS'), code, left(host, 100), "
            "CASE outcome WHEN 'accepted' THEN '成功' WHEN 'locked' THEN '锁定' ELSE '失败' END); RETURN NEXT; END $$",
            "CREATE FUNCTION mhosp_change_password(code text, old_key text, new_salt text, new_key text, host "
            "text) RETURNS text LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS "
            "$$ DECLARE result text; BEGIN SELECT outcome INTO result FROM mhosp_login(code, old_key, host); IF "
            "result = 'accepted' THEN UPDATE h_User SET PasswordSalt = new_salt, PasswordKey = "
            "encode(sha256(decode(new_key, 'hex')), 'hex') WHERE UserCode = code; END IF; RETURN result; END $$",
            "CREATE FUNCTION mhosp_has_users() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET "
            "search_path = public, pg_temp AS $$ SELECT EXISTS (SELECT 1 FROM h_User) $$",
            "CREATE FUNCTION mhosp_add_first_administrator(code text, name text, org text, org_name text, salt "
            "text, key text) RETURNS boolean LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, "
            "pg_temp AS $$ BEGIN LOCK TABLE h_User IN EXCLUSIVE MODE; IF EXISTS (SELECT 1 FROM h_User) THEN "
            "RETURN false; END IF; INSERT INTO p_Ylfwdw(OrgCode, OrgName) SELECT org, org_name WHERE NOT EXISTS "
            "(SELECT 1 FROM p_Ylfwdw WHERE OrgCode = org); INSERT INTO h_User(UserCode, UserName, OrgCode, "
            "PasswordSalt, PasswordKey) VALUES (code, name, org, salt, encode(sha256(decode(key, 'hex')), "
            "'hex')); INSERT INTO r_UserRights(UserCode, RoleCode) VALUES (code, 'ADMIN'); RETURN true; END $$",
        };
    // SQLite has no stored functions, so this branch makes only the tables, the index and the two
    // seed rows; h_User starts empty. TSQL is not one of SQLite's built-in collations: the
    // connection must have registered it before these statements run, or the first CREATE TABLE
    // that names it fails. The lengths match the server's, but SQLite does not enforce them and
    // stores a longer text whole where PostgreSQL refuses it. The 19 characters of LockedUntil fit
    // 'YYYY-MM-DD HH:MM:SS' (10 + 1 + 8), and the 23 of LoginTime add a point and milliseconds.
    return {
        "DROP TABLE IF EXISTS h_User",
        "CREATE TABLE h_User (UserCode VARCHAR(20) COLLATE TSQL NOT NULL, UserName VARCHAR(50) COLLATE TSQL "
        "NOT NULL, OrgCode VARCHAR(20) COLLATE TSQL NOT NULL, PasswordSalt VARCHAR(64) COLLATE TSQL NOT NULL, "
        "PasswordKey VARCHAR(64) COLLATE TSQL NOT NULL, Disabled VARCHAR(1) COLLATE TSQL NOT NULL DEFAULT "
        "'0', PRIMARY KEY (UserCode))",
        "CREATE TABLE h_Role (RoleCode VARCHAR(20) COLLATE TSQL NOT NULL, RoleName VARCHAR(50) COLLATE TSQL, "
        "RightParam VARCHAR(200) COLLATE TSQL NOT NULL DEFAULT '', PRIMARY KEY (RoleCode))",
        "CREATE TABLE h_LoginLock (UserCode VARCHAR(20) COLLATE TSQL NOT NULL, Failures INTEGER NOT NULL "
        "DEFAULT 0, LockedUntil VARCHAR(19) COLLATE TSQL, PRIMARY KEY (UserCode))",
        "CREATE TABLE h_LoginLog (LoginTime VARCHAR(23) COLLATE TSQL NOT NULL, UserCode VARCHAR(20) COLLATE "
        "TSQL, HostName VARCHAR(100) COLLATE TSQL, Result VARCHAR(10) COLLATE TSQL)",
        "CREATE INDEX ix_h_LoginLog_Time ON h_LoginLog (LoginTime)",
        "CREATE TABLE h_Secret (Name VARCHAR(20) COLLATE TSQL NOT NULL, Value VARCHAR(64) COLLATE TSQL NOT "
        "NULL, PRIMARY KEY (Name))",
        "INSERT INTO h_Secret VALUES ('salt', lower(hex(randomblob(32))))",
        "INSERT INTO h_Role(RoleCode, RoleName, RightParam) VALUES ('ADMIN', '系统管理员', '')",
    };
}

}  // namespace engine
