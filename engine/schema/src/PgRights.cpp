// What the server itself enforces, whatever program a desk's role sends the statements from:
// a login yields a session that only the server can open (a random token, its hash in
// h_Session with the user's rights and institutions as the login read them); row-level
// security on every table gives a session's reads and writes their institutions; statement
// triggers check what each write changes against the session's rights; the bill events and the
// review's reasons are written by definer triggers alone. Connections of the database's owner
// (the administrator's tool, installation, upgrades) are trusted and pass unchecked.
//
// Every definer function here runs with search_path pg_catalog, pg_temp and names its tables
// with their schema, so a desk's temporary table never stands in for one of ours.
#include "PgRights.h"

#include <sstream>

namespace engine {

namespace {

constexpr const char* kDefiner = " SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ ";
constexpr const char* kFixedPath = " SET search_path = pg_catalog, pg_temp AS $$ ";

// The session, its rights and its institutions; a connection without a valid token has none.
std::vector<std::string> SessionObjects()
{
    const std::string definer = kDefiner;
    return {
        "CREATE TABLE IF NOT EXISTS public.h_Session (TokenHash text PRIMARY KEY, UserCode text NOT NULL, OrgCode text NOT NULL, "
        "Rights integer[] NOT NULL, BillAll boolean NOT NULL, Orgs text[] COLLATE public.tsql NOT NULL, "
        "Administrator boolean NOT NULL, Started timestamptz NOT NULL DEFAULT now())",
        "CREATE TABLE IF NOT EXISTS public.h_LoginRate (Source text PRIMARY KEY, WindowStart timestamptz NOT NULL, "
        "Attempts integer NOT NULL)",
        // One row per writers' scope ("org:320101", "rules", "accounts"): a writer locks and marks
        // the rows of its scopes through mhosp_lock_scopes, which no desk can take by hand. Scopes
        // compare as the texts do, so "org:qx01" and "org:QX01" are one institution's.
        "CREATE TABLE IF NOT EXISTS public.mhosp_scope (Scope text COLLATE public.tsql PRIMARY KEY, Writes bigint NOT NULL DEFAULT 0)",
        // The owner (and superusers) administer the database; their connections are not checked.
        "CREATE OR REPLACE FUNCTION public.mhosp_trusted() RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) + "SELECT pg_has_role(session_user, 'pg_database_owner', 'MEMBER') $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_session() RETURNS public.h_Session LANGUAGE sql STABLE" + definer +
            "SELECT s.* FROM public.h_Session s WHERE s.TokenHash = "
            "encode(sha256(convert_to(coalesce(current_setting('mhosp.session', true), ''), 'UTF8')), 'hex') $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_session_user() RETURNS text LANGUAGE sql STABLE" +
            std::string(kFixedPath) + "SELECT (public.mhosp_session()).UserCode $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_has_any(wanted integer[]) RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) + "SELECT coalesce((public.mhosp_session()).Rights && wanted, false) $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_administrator() RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) + "SELECT coalesce((public.mhosp_session()).Administrator, false) $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_logged_in() RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) + "SELECT public.mhosp_session_user() IS NOT NULL $$",
        // A reviewer (11 to 14) works for every institution; a clinic's clerk (billing 1 to 8, the
        // inpatient desk 21 to 25) for its own and
        // those its roles grant, or every one with isBillAll "1".
        "CREATE OR REPLACE FUNCTION public.mhosp_sees_all() RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) +
            "SELECT coalesce((SELECT s.Rights && '{11,12,13,14}' OR s.BillAll FROM public.mhosp_session() s), false) $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_writes_all() RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) +
            "SELECT coalesce((SELECT s.Rights && '{11,12,13,14}' OR (s.BillAll AND s.Rights && '{1,2,3,4,5,6,7,8,21,22,23,24,25}') "
            "FROM public.mhosp_session() s), false) $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_session_orgs() RETURNS text[] LANGUAGE sql STABLE" +
            std::string(kFixedPath) + "SELECT coalesce((public.mhosp_session()).Orgs, '{}') $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_writes_orgs() RETURNS text[] LANGUAGE sql STABLE" +
            std::string(kFixedPath) +
            "SELECT CASE WHEN public.mhosp_has_any('{1,2,3,4,5,6,7,8,21,22,23,24,25}') THEN public.mhosp_session_orgs() "
            "ELSE '{}' END $$",
        // Opens a session for a user whose password was checked (or, for the owner's tests and
        // tools, one given outright): the token is returned once and only its hash kept.
        "CREATE OR REPLACE FUNCTION public.mhosp_open_session(code text, org text, rights integer[], bill_all boolean, "
        "right_code text, administrator boolean) RETURNS text LANGUAGE plpgsql VOLATILE" +
            definer +
            "DECLARE token text := encode(sha256(convert_to(gen_random_uuid()::text || gen_random_uuid()::text || "
            "clock_timestamp()::text, 'UTF8')), 'hex'); BEGIN "
            "DELETE FROM public.h_Session WHERE Started < now() - interval '30 days'; "
            "INSERT INTO public.h_Session(TokenHash, UserCode, OrgCode, Rights, BillAll, Orgs, Administrator) "
            "SELECT encode(sha256(convert_to(token, 'UTF8')), 'hex'), code, org, rights, bill_all, "
            "array(SELECT org UNION SELECT d.OrgCode FROM public.r_UserRights a, public.r_RoleItem b, "
            "public.r_SubSysInfo c, public.r_BillCheckList d WHERE a.RoleCode = b.RoleCode AND NOT EXISTS "
            "(SELECT 1 FROM public.h_Role r WHERE r.RoleCode = a.RoleCode AND r.Disabled = '1') AND "
            "b.SubSysCode = c.SubSysCode AND b.RoleCode = d.RoleCode AND b.RightCode = d.RightCode AND "
            "b.SubSysCode = d.SubSysCode AND b.IsBillAll = '2' AND c.SubSysCode = '1' AND d.BillCheck = '1' "
            "AND a.UserCode = code AND b.RightCode = right_code), administrator; "
            "RETURN token; END $$",
        "REVOKE ALL ON FUNCTION public.mhosp_open_session(text, text, integer[], boolean, text, boolean) FROM PUBLIC",
        "CREATE OR REPLACE FUNCTION public.mhosp_close_session() RETURNS void LANGUAGE sql VOLATILE" + definer +
            "DELETE FROM public.h_Session WHERE TokenHash = "
            "encode(sha256(convert_to(coalesce(current_setting('mhosp.session', true), ''), 'UTF8')), 'hex') $$",
        // The reason of the change that the next statement makes (0: a bill's return, 1 and 2:
        // the amount struck off at that level), for this transaction only.
        "CREATE OR REPLACE FUNCTION public.mhosp_reason(level integer, reason text) RETURNS integer LANGUAGE sql VOLATILE" +
            std::string(kFixedPath) +
            "SELECT set_config('mhosp.reason', coalesce(left(reason, 200), ''), true), "
            "set_config('mhosp.reason_level', level::text, true); SELECT level $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_pending_reason(level integer) RETURNS text LANGUAGE sql STABLE" +
            std::string(kFixedPath) +
            "SELECT CASE WHEN current_setting('mhosp.reason_level', true) = level::text "
            "THEN nullif(current_setting('mhosp.reason', true), '') END $$",
        // The user the events name: the session's; the owner's tools name the one they set.
        "CREATE OR REPLACE FUNCTION public.mhosp_user() RETURNS text LANGUAGE sql STABLE" + definer +
            "SELECT coalesce(public.mhosp_session_user(), CASE WHEN public.mhosp_trusted() THEN "
            "nullif(current_setting('mhosp.user', true), '') END) $$",
    };
}

// Writers' scopes. A desk locks only scopes it may write: its institutions (a reviewer every
// one), a member's ("member:CARD/NO", the inpatient desk's) for a clinic, "rules" for an
// administrator, "accounts" for anyone logged in. Each writer marks the
// rows, so a writer that waited for another one fails with serialization_failure when the
// other committed after its snapshot, and begins again on a fresh one (engine/PgDatabase.h).
std::vector<std::string> ScopeObjects()
{
    return {
        "CREATE OR REPLACE FUNCTION public.mhosp_may_lock(scope text) RETURNS boolean LANGUAGE sql STABLE" +
            std::string(kFixedPath) +
            "SELECT public.mhosp_trusted() OR CASE "
            "WHEN scope = 'accounts' THEN public.mhosp_logged_in() "
            "WHEN scope = 'rules' THEN public.mhosp_administrator() "
            "WHEN scope LIKE 'member:%' THEN public.mhosp_has_any('{1,2,3,4,5,6,7,8,21,22,23,24,25}') "
            "WHEN scope LIKE 'org:%' THEN public.mhosp_writes_all() OR "
            "substr(scope, 5) COLLATE public.tsql = ANY (public.mhosp_writes_orgs()) "
            "ELSE false END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_lock_scopes(scopes text[], wait boolean) RETURNS integer LANGUAGE plpgsql "
        "VOLATILE" +
            std::string(kDefiner) +
            "DECLARE s text; n integer := 0; BEGIN "
            "FOREACH s IN ARRAY scopes LOOP IF NOT public.mhosp_may_lock(s) THEN "
            "RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = '本用户无权修改' || s || '的数据'; END IF; END LOOP; "
            "INSERT INTO public.mhosp_scope(Scope) SELECT DISTINCT u FROM unnest(scopes) u "
            "WHERE NOT EXISTS (SELECT 1 FROM public.mhosp_scope m WHERE m.Scope = u) ON CONFLICT DO NOTHING; "
            "IF wait THEN PERFORM 1 FROM public.mhosp_scope WHERE Scope = ANY (scopes) ORDER BY Scope FOR UPDATE; "
            "ELSE PERFORM 1 FROM public.mhosp_scope WHERE Scope = ANY (scopes) ORDER BY Scope FOR UPDATE NOWAIT; "
            "END IF; "
            "UPDATE public.mhosp_scope SET Writes = Writes + 1 WHERE Scope = ANY (scopes); "
            "GET DIAGNOSTICS n = ROW_COUNT; RETURN n; END $$",
        // An unscoped writer (installation, upgrade, demo data) waits for every writer, and
        // every writer for it; only the owner's connections may.
        "CREATE OR REPLACE FUNCTION public.mhosp_lock_database(wait boolean) RETURNS void LANGUAGE plpgsql VOLATILE" +
            std::string(kDefiner) +
            "BEGIN IF NOT public.mhosp_trusted() THEN "
            "RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = '本用户无权独占数据库'; END IF; "
            "IF wait THEN LOCK TABLE public.mhosp_scope IN EXCLUSIVE MODE; "
            "ELSE LOCK TABLE public.mhosp_scope IN EXCLUSIVE MODE NOWAIT; END IF; END $$",
    };
}

// The login functions, from version 2 on hardened: a code is normalised as on the embedded
// engine (trailing blanks dropped; anything but 1 to 20 printable ASCII characters without
// blanks or quotes is no code, answered as an unknown one and never counted); at most
// kLoginAttemptsPerMinute attempts a minute from one source address, beyond which nothing is
// checked and nothing written; the log takes at most 20 characters of a code and 100 of a host.
std::vector<std::string> LoginObjects()
{
    const std::string definer = kDefiner;
    const std::string perMinute = std::to_string(kLoginAttemptsPerMinute);
    return {
        "CREATE OR REPLACE FUNCTION public.mhosp_login_code(code text) RETURNS text LANGUAGE sql IMMUTABLE" +
            std::string(kFixedPath) +
            "SELECT CASE WHEN rtrim(code, ' ') COLLATE \"C\" ~ '^[!#-&(-~]{1,20}$' "
            "THEN rtrim(code, ' ') END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_login_salt(code text) RETURNS text LANGUAGE sql STABLE" + definer +
            "SELECT coalesce((SELECT u.PasswordSalt FROM public.h_User u WHERE u.UserCode = public.mhosp_login_code(code)), "
            "left(encode(sha256(convert_to((SELECT v.Value FROM public.h_Secret v WHERE v.Name = 'salt') || "
            "lower(coalesce(public.mhosp_login_code(code), code)), 'UTF8')), 'hex'), 32)) $$",
        // True while the caller's source has attempts left this minute; counts this one.
        "CREATE OR REPLACE FUNCTION public.mhosp_login_allowed() RETURNS boolean LANGUAGE plpgsql VOLATILE" + definer +
            "DECLARE n integer; src text := coalesce(host(inet_client_addr()), 'local'); BEGIN "
            "INSERT INTO public.h_LoginRate AS r VALUES (src, clock_timestamp(), 1) ON CONFLICT (Source) DO UPDATE "
            "SET WindowStart = CASE WHEN r.WindowStart < clock_timestamp() - interval '1 minute' "
            "THEN clock_timestamp() ELSE r.WindowStart END, "
            "Attempts = CASE WHEN r.WindowStart < clock_timestamp() - interval '1 minute' THEN 1 "
            "ELSE r.Attempts + 1 END RETURNING Attempts INTO n; RETURN n <= " +
            perMinute + "; END $$",
        "REVOKE ALL ON FUNCTION public.mhosp_login_allowed() FROM PUBLIC",
        // One attempt, counted and logged; no session.
        "CREATE OR REPLACE FUNCTION public.mhosp_check_login(given text, key text, host text) "
        "RETURNS TABLE(outcome text, user_name text, org_code text) LANGUAGE plpgsql VOLATILE" +
            definer +
            "DECLARE f bigint; until text; stored text; off text; code text := public.mhosp_login_code(given); "
            "now_utc text := to_char(clock_timestamp() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'); "
            "BEGIN outcome := 'refused'; "
            "IF NOT public.mhosp_login_allowed() THEN RETURN NEXT; RETURN; END IF; "
            "IF code IS NOT NULL THEN "
            "INSERT INTO public.h_LoginLock(UserCode, Failures) VALUES (code, 0) ON CONFLICT (UserCode) DO NOTHING; "
            "SELECT l.Failures, l.LockedUntil INTO f, until FROM public.h_LoginLock l WHERE l.UserCode = code FOR UPDATE; "
            "IF until IS NOT NULL AND until > now_utc THEN outcome := 'locked'; "
            "ELSE "
            "SELECT u.UserName, u.OrgCode, u.PasswordKey, u.Disabled INTO user_name, org_code, stored, off "
            "FROM public.h_User u WHERE u.UserCode = code; "
            "IF FOUND AND off = '0' AND key ~ '^[0-9a-fA-F]{64}$' AND stored = encode(sha256(decode(key, 'hex')), 'hex') THEN "
            "outcome := 'accepted'; DELETE FROM public.h_LoginLock WHERE UserCode = code; "
            "ELSE user_name := NULL; org_code := NULL; "
            "IF f + 1 >= 5 THEN outcome := 'locked'; UPDATE public.h_LoginLock SET Failures = 0, LockedUntil = "
            "to_char(clock_timestamp() AT TIME ZONE 'UTC' + interval '5 minutes', 'YYYY-MM-DD HH24:MI:SS') "
            "WHERE UserCode = code; "
            "ELSE UPDATE public.h_LoginLock SET Failures = f + 1, LockedUntil = NULL WHERE UserCode = code; END IF; "
            "END IF; END IF; END IF; "
            "INSERT INTO public.h_LoginLog VALUES (to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS'), "
            "left(coalesce(code, given), 20), left(host, 100), "
            "CASE outcome WHEN 'accepted' THEN '成功' WHEN 'locked' THEN '锁定' ELSE '失败' END); "
            "RETURN NEXT; END $$",
        "REVOKE ALL ON FUNCTION public.mhosp_check_login(text, text, text) FROM PUBLIC",
        "DROP FUNCTION IF EXISTS public.mhosp_login(text, text, text)",
        // An accepted login opens the session of the user's rights as their roles give them now.
        "CREATE OR REPLACE FUNCTION public.mhosp_login(code text, key text, host text) "
        "RETURNS TABLE(outcome text, user_name text, org_code text, session_token text) LANGUAGE plpgsql VOLATILE" +
            definer +
            "DECLARE c text := public.mhosp_login_code(code); rights integer[]; billing record; BEGIN "
            "SELECT l.outcome, l.user_name, l.org_code INTO outcome, user_name, org_code "
            "FROM public.mhosp_check_login(code, key, host) l; "
            "IF outcome = 'accepted' THEN "
            "SELECT coalesce(array_agg(DISTINCT x::integer), '{}') INTO rights FROM public.h_Role r "
            "JOIN public.r_UserRights u ON u.RoleCode = r.RoleCode "
            "CROSS JOIN LATERAL regexp_split_to_table(r.RightParam COLLATE \"C\", '\\s*,\\s*') x "
            "WHERE u.UserCode = c AND r.Disabled = '0' AND x COLLATE \"C\" ~ '^[0-9]{1,3}$'; "
            "SELECT coalesce(bool_or(b.IsBillAll = '1'), false) AS bill_all, "
            "(array_agg(b.RightCode ORDER BY CASE WHEN b.IsBillAll = '2' THEN 0 ELSE 1 END, b.RoleCode))[1] AS right_code "
            "INTO billing FROM public.r_UserRights a JOIN public.r_RoleItem b ON a.RoleCode = b.RoleCode "
            "WHERE a.UserCode = c AND b.SubSysCode = '1' AND NOT EXISTS "
            "(SELECT 1 FROM public.h_Role r WHERE r.RoleCode = a.RoleCode AND r.Disabled = '1'); "
            "session_token := public.mhosp_open_session(c, org_code, rights, billing.bill_all, billing.right_code, "
            "EXISTS (SELECT 1 FROM public.r_UserRights a WHERE a.UserCode = c AND a.RoleCode = 'ADMIN')); "
            "END IF; RETURN NEXT; END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_change_password(code text, old_key text, new_salt text, "
        "new_key text, host text) RETURNS text LANGUAGE plpgsql VOLATILE" +
            definer +
            "DECLARE result text; BEGIN "
            "SELECT l.outcome INTO result FROM public.mhosp_check_login(code, old_key, host) l; "
            "IF result = 'accepted' THEN UPDATE public.h_User SET PasswordSalt = new_salt, "
            "PasswordKey = encode(sha256(decode(new_key, 'hex')), 'hex') WHERE UserCode = public.mhosp_login_code(code); "
            "END IF; RETURN result; END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_has_users() RETURNS boolean LANGUAGE sql STABLE" + definer +
            "SELECT EXISTS (SELECT 1 FROM public.h_User) $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_add_first_administrator(code text, name text, org text, "
        "org_name text, salt text, key text) RETURNS boolean LANGUAGE plpgsql VOLATILE" +
            definer +
            "BEGIN LOCK TABLE public.h_User IN EXCLUSIVE MODE; "
            "IF EXISTS (SELECT 1 FROM public.h_User) THEN RETURN false; END IF; "
            "INSERT INTO public.p_Ylfwdw(OrgCode, OrgName) SELECT org, org_name "
            "WHERE NOT EXISTS (SELECT 1 FROM public.p_Ylfwdw WHERE OrgCode = org); "
            "INSERT INTO public.h_User(UserCode, UserName, OrgCode, PasswordSalt, PasswordKey) "
            "VALUES (code, name, org, salt, encode(sha256(decode(key, 'hex')), 'hex')); "
            "INSERT INTO public.r_UserRights(UserCode, RoleCode) VALUES (code, 'ADMIN'); "
            "RETURN true; END $$",
    };
}

// The bill events, written by definer triggers (no desk may insert, change or delete one)
// with the session's user; a returned bill's event takes the reason given with mhosp_reason.
std::vector<std::string> EventObjects()
{
    const std::string columns = "INSERT INTO public.o_CbZyZdbEvent(BillCode,BillNo,FromStatus,ToStatus,Action,"
                                "UserCode,EventTime,Reason,OrgCode,CoopMedCode,IDNo,DiagNo) ";
    const std::string who = "public.mhosp_user(),to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')";
    const std::string archived = "OLD.CheckStatus='4' AND EXISTS (SELECT 1 FROM public.s_CbZyZdb s "
                                 "WHERE s.BillCode=OLD.BillCode AND s.BillNo=OLD.BillNo)";
    return {
        "CREATE OR REPLACE FUNCTION public.mhosp_bill_event() RETURNS trigger LANGUAGE plpgsql" +
            std::string(kDefiner) + "BEGIN IF TG_OP = 'INSERT' THEN " + columns +
            "SELECT NEW.BillCode,NEW.BillNo,NULL,NEW.CheckStatus,'制单'," + who +
            ",NULL,NULL,NULL,NULL,NULL; "
            "ELSIF TG_OP = 'UPDATE' THEN IF NEW.CheckStatus IS DISTINCT FROM OLD.CheckStatus THEN " +
            columns +
            "SELECT NEW.BillCode,NEW.BillNo,OLD.CheckStatus,NEW.CheckStatus,CASE NEW.CheckStatus WHEN '2' THEN "
            "'上报' WHEN '9' THEN '退单' ELSE '审核' END," +
            who +
            ",CASE WHEN NEW.CheckStatus = '9' THEN public.mhosp_pending_reason(0) END,NULL,NULL,NULL,NULL; END IF; "
            "ELSIF " +
            archived + " THEN " + columns + "SELECT OLD.BillCode,OLD.BillNo,OLD.CheckStatus,OLD.CheckStatus,'归档'," +
            who + ",NULL,NULL,NULL,NULL,NULL; ELSE " + columns +
            "SELECT OLD.BillCode,OLD.BillNo,OLD.CheckStatus,NULL,'取消'," + who +
            ",NULL,NULL,NULL,NULL,NULL; END IF; RETURN NULL; END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_stay_event() RETURNS trigger LANGUAGE plpgsql" +
            std::string(kDefiner) + "BEGIN EXECUTE $q$" + columns +
            "SELECT e.BillCode,e.BillNo,z.CheckStatus,z.CheckStatus,e.Action," + who +
            ",NULL,e.OrgCode,e.CoopMedCode,e.IDNo,e.DiagNo "
            "FROM (SELECT row_number() OVER () AS RowNo,* FROM mhosp_old_stays) o "
            "JOIN (SELECT row_number() OVER () AS RowNo,* FROM mhosp_new_stays) n ON n.RowNo=o.RowNo "
            "CROSS JOIN LATERAL (VALUES (1,'移出',o.BillCode,o.BillNo,o.OrgCode,o.CoopMedCode,o.IDNo,o.DiagNo),"
            "(2,'添加',n.BillCode,n.BillNo,n.OrgCode,n.CoopMedCode,n.IDNo,n.DiagNo)) "
            "e(Side,Action,BillCode,BillNo,OrgCode,CoopMedCode,IDNo,DiagNo) "
            "LEFT JOIN public.o_CbZyZdb z ON z.BillCode=e.BillCode AND z.BillNo=e.BillNo "
            "WHERE e.BillNo IS NOT NULL AND (o.BillCode IS DISTINCT FROM n.BillCode OR o.BillNo IS DISTINCT FROM "
            "n.BillNo) ORDER BY o.RowNo,e.Side$q$; RETURN NULL; END $$",
        // The reason of each amount struck off, per fee item and level: the one given with
        // mhosp_reason for the level named (none for an amount of 0), else the first level's
        // carried to the second where the second's amount is set to the first's. Named to fire
        // before the strike-off's event (triggers fire by name), which takes the reason.
        "CREATE OR REPLACE FUNCTION public.mhosp_reason_event() RETURNS trigger LANGUAGE plpgsql" +
            std::string(kDefiner) +
            "DECLARE lvl integer := CASE WHEN current_setting('mhosp.reason_level', true) IN ('1','2') THEN "
            "current_setting('mhosp.reason_level', true)::integer END; "
            "carry boolean := lvl IS NULL AND coalesce(NEW.KnockOffFee,0) = coalesce(NEW.KnockOffFee1,0); BEGIN "
            "IF lvl IS NULL AND NOT carry THEN RETURN NULL; END IF; "
            "DELETE FROM public.o_CbZyBxDjZbReason r WHERE r.OrgCode=NEW.OrgCode AND r.CoopMedCode=NEW.CoopMedCode "
            "AND r.IDNo=NEW.IDNo AND r.DiagNo=NEW.DiagNo AND r.FeeNo=NEW.FeeNo AND r.CheckLevel=coalesce(lvl, 2); "
            "IF carry THEN "
            "INSERT INTO public.o_CbZyBxDjZbReason SELECT r.OrgCode,r.CoopMedCode,r.IDNo,r.DiagNo,r.FeeNo,2,"
            "r.Reason,r.UserCode,r.EventTime FROM public.o_CbZyBxDjZbReason r WHERE r.OrgCode=NEW.OrgCode "
            "AND r.CoopMedCode=NEW.CoopMedCode AND r.IDNo=NEW.IDNo AND r.DiagNo=NEW.DiagNo AND r.FeeNo=NEW.FeeNo "
            "AND r.CheckLevel=1 AND coalesce(NEW.KnockOffFee,0) > 0; "
            "ELSIF (CASE lvl WHEN 1 THEN coalesce(NEW.KnockOffFee1,0) ELSE coalesce(NEW.KnockOffFee,0) END) > 0 THEN "
            "INSERT INTO public.o_CbZyBxDjZbReason VALUES (NEW.OrgCode,NEW.CoopMedCode,NEW.IDNo,NEW.DiagNo,NEW.FeeNo,"
            "lvl,public.mhosp_pending_reason(lvl)," +
            who + "); END IF; RETURN NULL; END $$",
        "CREATE OR REPLACE TRIGGER tr_o_CbZyBxDjZb_Cause AFTER UPDATE OF KnockOffFee1, KnockOffFee ON public.o_CbZyBxDjZb "
        "FOR EACH ROW EXECUTE FUNCTION public.mhosp_reason_event()",
    };
}

// mhosp_protect(table, kind, institution column, rights): the table's policies and the desks'
// privileges by its kind, recorded in mhosp_protected so that mhosp_grant_desk gives a desks'
// role made later the same. Kinds:
//   working    read and written within the session's institutions, writes with one of `rights`
//   archive    read within the institutions, rows added with the archive's right (14)
//   written    read within the institutions; rows written by the server's triggers only
//   reference  read by everyone, written by administrators
//   members    read by sessions, written by administrators
//   accounts   read by everyone, written by the owner's connections only
//   private    nothing for the desks
std::vector<std::string> ProtectionObjects()
{
    return {
        "CREATE TABLE IF NOT EXISTS public.mhosp_protected (TableName regclass PRIMARY KEY, Kind text NOT NULL)",
        "CREATE OR REPLACE FUNCTION public.mhosp_grant_desk_table(tbl regclass, kind text, desk name) RETURNS void "
        "LANGUAGE plpgsql" +
            std::string(kFixedPath) +
            "BEGIN EXECUTE format('REVOKE ALL ON %s FROM %I', tbl, desk); "
            "IF kind <> 'private' THEN EXECUTE format('GRANT %s ON %s TO %I', CASE "
            "WHEN kind IN ('working', 'reference', 'members') THEN 'SELECT, INSERT, UPDATE, DELETE' "
            "WHEN kind = 'archive' THEN 'SELECT, INSERT' ELSE 'SELECT' END, tbl, desk); END IF; END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_grant_desk(desk name) RETURNS void LANGUAGE plpgsql" +
            std::string(kFixedPath) +
            "DECLARE p record; BEGIN "
            "EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM %I', desk); "
            "FOR p IN SELECT * FROM public.mhosp_protected LOOP "
            "PERFORM public.mhosp_grant_desk_table(p.TableName, p.Kind, desk); END LOOP; END $$",
        "CREATE OR REPLACE FUNCTION public.mhosp_protect(tbl regclass, kind text, org text DEFAULT NULL, "
        "rights integer[] DEFAULT '{1,2,3,4,5,6,7,8,11,12,13,14,21,22,23,24,25}') RETURNS void LANGUAGE plpgsql" +
            std::string(kFixedPath) +
            "DECLARE sees text := format('(SELECT public.mhosp_sees_all()) OR %I = ANY ((SELECT "
            "public.mhosp_session_orgs())::text[])', lower(coalesce(org, 'none'))); "
            "writes text := format('(SELECT public.mhosp_has_any(%L)) AND ((SELECT public.mhosp_writes_all()) OR %I = "
            "ANY ((SELECT public.mhosp_writes_orgs())::text[]))', rights, lower(coalesce(org, 'none'))); "
            "admin text := '(SELECT public.mhosp_administrator())'; "
            "desk name := current_database() || '_desk'; pol text; BEGIN "
            "EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', tbl); "
            "FOREACH pol IN ARRAY ARRAY['mhosp_read', 'mhosp_insert', 'mhosp_update', 'mhosp_delete'] LOOP "
            "EXECUTE format('DROP POLICY IF EXISTS %I ON %s', pol, tbl); END LOOP; "
            "IF kind IN ('reference', 'accounts') THEN "
            "EXECUTE format('CREATE POLICY mhosp_read ON %s FOR SELECT USING (true)', tbl); "
            "ELSIF kind = 'members' THEN "
            "EXECUTE format('CREATE POLICY mhosp_read ON %s FOR SELECT USING ((SELECT public.mhosp_logged_in()))', tbl); "
            "ELSIF kind IN ('working', 'archive', 'written') THEN "
            "EXECUTE format('CREATE POLICY mhosp_read ON %s FOR SELECT USING (%s)', tbl, sees); END IF; "
            "IF kind IN ('reference', 'members') THEN writes := admin; END IF; "
            "IF kind IN ('working', 'reference', 'members') THEN "
            "EXECUTE format('CREATE POLICY mhosp_insert ON %s FOR INSERT WITH CHECK (%s)', tbl, writes); "
            "EXECUTE format('CREATE POLICY mhosp_update ON %s FOR UPDATE USING (%s) WITH CHECK (%s)', tbl, writes, writes); "
            "EXECUTE format('CREATE POLICY mhosp_delete ON %s FOR DELETE USING (%s)', tbl, writes); "
            "ELSIF kind = 'archive' THEN "
            "EXECUTE format('CREATE POLICY mhosp_insert ON %s FOR INSERT WITH CHECK ((SELECT "
            "public.mhosp_has_any(''{14}'')))', tbl); END IF; "
            "INSERT INTO public.mhosp_protected VALUES (tbl, kind) ON CONFLICT (TableName) DO UPDATE SET Kind = "
            "excluded.Kind; "
            "IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = desk) THEN "
            "PERFORM public.mhosp_grant_desk_table(tbl, kind, desk); END IF; END $$",
    };
}

// Every table of version 7 by its kind (one line a table: a later step protects its own).
std::vector<std::string> ProtectedTables()
{
    struct Row {
        const char* Table;
        const char* Kind;
        const char* Org;
    };
    const Row rows[] = {
        {"o_CbZyBxDj", "working", "OrgCode"},
        {"o_CbZyBxDjZb", "working", "OrgCode"},
        {"o_CbZyBxTpb", "working", "OrgCode"},
        {"o_CbZyZdb", "working", "BillCode"},
        {"o_CbZyJsb", "working", "OrgCode"},
        {"o_CbZyJsMxb", "working", "OrgCode"},
        {"s_CbZyBxDj", "archive", "OrgCode"},
        {"s_CbZyBxDjZb", "archive", "OrgCode"},
        {"s_CbZyBxTpb", "archive", "OrgCode"},
        {"s_CbZyZdb", "archive", "BillCode"},
        {"s_CbZyJsb", "archive", "OrgCode"},
        {"s_CbZyJsMxb", "archive", "OrgCode"},
        {"o_CbZyZdbEvent", "written", "BillCode"},
        {"o_CbZyBxDjZbReason", "written", "OrgCode"},
        {"p_Ylfwdw", "reference", nullptr},
        {"p_HomeProperty", "reference", nullptr},
        {"p_BxXm", "reference", nullptr},
        {"p_ZyBxGs", "reference", nullptr},
        {"p_Fylb", "reference", nullptr},
        {"p_ZyBcFa", "reference", nullptr},
        {"SysObjects", "reference", nullptr},
        {"p_CbNhGrXx", "members", nullptr},
        {"h_Role", "accounts", nullptr},
        {"r_UserRights", "accounts", nullptr},
        {"r_RoleItem", "accounts", nullptr},
        {"r_SubSysInfo", "accounts", nullptr},
        {"r_BillCheckList", "accounts", nullptr},
        {"mhosp_schema", "accounts", nullptr},
        {"h_User", "private", nullptr},
        {"h_LoginLock", "private", nullptr},
        {"h_LoginLog", "private", nullptr},
        {"h_Secret", "private", nullptr},
        {"h_Session", "private", nullptr},
        {"h_LoginRate", "private", nullptr},
        {"mhosp_scope", "private", nullptr},
        {"mhosp_protected", "private", nullptr},
        {"o_CbZyCyDj", "working", "OrgCode"},
        {"o_CbZyJsEvent", "written", "OrgCode"},
        {"p_CbNhCbNd", "members", nullptr},
        {"p_Jbzd", "reference", nullptr},
    };
    // A desks' role made before: tables of later versions are no longer its by default.
    std::vector<std::string> all = {
        "DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = current_database() || '_desk') THEN "
        "EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE ALL ON TABLES FROM %I', "
        "current_database() || '_desk'); END IF; END $$"};
    for (const Row& r : rows)
        all.push_back(std::string("SELECT public.mhosp_protect('public.") + r.Table + "', '" + r.Kind + "'" +
                      (r.Org ? std::string(", '") + r.Org + "'" : "") + ")");
    return all;
}

}  // namespace

std::vector<std::string> PgRightsStatements()
{
    std::vector<std::string> all;
    for (auto* part : {&SessionObjects, &ScopeObjects, &LoginObjects, &EventObjects, &ProtectionObjects,
                       &PgWriteCheckStatements, &ProtectedTables})
        for (auto& s : part()) all.push_back(std::move(s));
    return all;
}

}  // namespace engine
