// Version 3: the compensation rules by year and institution level, the institution's level, the
// fee categories not reimbursed; on PostgreSQL the fee procedures that reckon by them.
// Frozen as written for version 3.
#include "engine/Schema.h"

namespace engine {

namespace {

// The reckoning of the library's calculation, on the stay of `family`; the earlier
// compensations of the year from both families, a stay held in both counted once.
std::string PgFeeFunction(const std::string& name, const std::string& family)
{
    // The prefix picks the tables of the stay being reckoned: "o" reads o_CbZyJsb, o_CbZyBxTpb and
    // o_CbZyBxDjZb. The year's earlier compensations name both prefixes outright and don't follow
    // it. Prefix and name go into the SQL unquoted, so both must be plain identifiers.
    const std::string f = family;
    // The answer is '0&' and a message, or '1&', the amount, '#' and its explanation. Parameters
    // share names with columns, so the body uses $1 to $4. Eighteen digits at most keep the bigint
    // casts from overflowing. An approved item (Status '3') counts its whole Fee even in a
    // category not reimbursed, as that case is tested first. With 5000 reimbursable, deductible
    // 500, ratio 0.6, cap 20000 and 18000 paid earlier, (5000 - 500) x 0.6 = 2700 is cut to the
    // 2000 left. A null cap counts as 0 and pays nothing. Stays leaving on one day rank by
    // OrgCode, then DiagNo.
    return "CREATE OR REPLACE FUNCTION " + name +
           "(OrgCode text, CoopMedCode text, IDNo text, DiagNo text, Type text DEFAULT NULL) RETURNS text "
           "LANGUAGE plpgsql STABLE AS $fee$\n"
           "#variable_conflict use_column\n"
           "DECLARE out_date date; lvl text; r record; reimb numeric; earlier numeric; amount numeric; "
           "cap_left numeric;\n"
           "BEGIN\n"
           "IF coalesce($2, '') = '' THEN RETURN '0&住院登记的医疗证号为空，不能计算补偿金额。'; END IF;\n"
           "IF coalesce($1, '') = '' OR coalesce($3, '') COLLATE \"C\" !~ '^[0-9]{1,18}$' "
           "OR coalesce($4, '') COLLATE \"C\" !~ '^[0-9]{1,18}$' THEN "
           "RETURN '0&住院登记信息不完整，不能计算补偿金额。'; END IF;\n"
           "IF NOT EXISTS (SELECT 1 FROM p_CbNhGrXx m WHERE m.CoopMedCode = $2 AND m.IDNo = $3::bigint) THEN "
           "RETURN '0&未找到参合人员（医疗证号' || $2 || '，个人编号' || $3 || '），不能计算补偿金额。'; END IF;\n"
           "SELECT j.OutDate INTO out_date FROM " +
           f +
           "_CbZyJsb j WHERE j.OrgCode = $1 AND j.CoopMedCode = $2 "
           "AND j.IDNo = $3::bigint AND j.DiagNo = $4::bigint;\n"
           "IF out_date IS NULL THEN RETURN '0&该住院登记尚未出院结算，不能计算补偿金额。'; END IF;\n"
           "SELECT nullif(trim(o.OrgLevel), '') INTO lvl FROM p_Ylfwdw o WHERE o.OrgCode = $1;\n"
           "IF lvl IS NULL THEN RETURN '0&该医疗机构未设定级别，不能计算补偿金额。'; END IF;\n"
           "SELECT coalesce(b.Deductible, 0) AS d, coalesce(b.Ratio, 0) AS q, coalesce(b.Cap, 0) AS c INTO r "
           "FROM p_ZyBcFa b WHERE b.BcYear = extract(year FROM out_date) AND b.OrgLevel = lvl;\n"
           "IF NOT FOUND THEN RETURN '0&' || extract(year FROM out_date)::integer || '年度没有' || lvl || "
           "'级医疗机构的住院补偿方案，不能计算补偿金额。'; END IF;\n"
           "SELECT coalesce(sum(CASE WHEN EXISTS (SELECT 1 FROM " +
           f +
           "_CbZyBxTpb t WHERE t.OrgCode = i.OrgCode "
           "AND t.CoopMedCode = i.CoopMedCode AND t.IDNo = i.IDNo AND t.DiagNo = i.DiagNo AND t.ItemCode = i.ItemCode "
           "AND t.Status = '3') THEN coalesce(i.Fee, 0) WHEN EXISTS (SELECT 1 FROM p_Fylb c WHERE c.IfBc = '2' AND "
           "c.FeeTypeCode = left(i.FeeTypeCode, 2)) THEN 0 ELSE coalesce(i.CanFreeFee, 0) END), 0) INTO reimb "
           "FROM " +
           f +
           "_CbZyBxDjZb i WHERE i.OrgCode = $1 AND i.CoopMedCode = $2 AND i.IDNo = $3::bigint "
           "AND i.DiagNo = $4::bigint;\n"
           "SELECT coalesce(sum(s.FreeFee), 0) INTO earlier FROM (SELECT w.OrgCode, w.DiagNo, w.OutDate, w.FreeFee "
           "FROM o_CbZyJsb w WHERE w.CoopMedCode = $2 AND w.IDNo = $3::bigint UNION ALL SELECT a.OrgCode, a.DiagNo, "
           "a.OutDate, a.FreeFee FROM s_CbZyJsb a WHERE a.CoopMedCode = $2 AND a.IDNo = $3::bigint AND NOT EXISTS "
           "(SELECT 1 FROM o_CbZyJsb x WHERE x.OrgCode = a.OrgCode AND x.CoopMedCode = a.CoopMedCode AND "
           "x.IDNo = a.IDNo AND x.DiagNo = a.DiagNo)) s WHERE extract(year FROM s.OutDate) = "
           "extract(year FROM out_date) AND (s.OutDate < out_date OR (s.OutDate = out_date AND (s.OrgCode < $1 OR "
           "(s.OrgCode = $1 AND s.DiagNo < $4::bigint))));\n"
           "amount := least(round(greatest(reimb - r.d, 0) * r.q, 2), greatest(r.c - earlier, 0));\n"
           "cap_left := greatest(r.c - earlier, 0) - amount;\n"
           "RETURN '1&' || to_char(amount, 'FM999999999999990.00') || '#可报销费用' || "
           "to_char(reimb, 'FM999999999999990.00') || '元，起付线' || to_char(r.d, 'FM999999999999990.00') || "
           "'元，补偿比例' || trim_scale(round(r.q * 100, 2))::text || '%，本次补偿' || "
           "to_char(amount, 'FM999999999999990.00') || '元；封顶线' || to_char(r.c, 'FM999999999999990.00') || "
           "'元，本年此前已补偿' || to_char(earlier, 'FM999999999999990.00') || '元，尚余' || "
           "to_char(cap_left, 'FM999999999999990.00') || '元。';\n"
           "END $fee$";
}

}  // namespace

// Both functions share one body and differ only in the tables they read for the stay. CREATE OR
// REPLACE lets the statements run again on a database that already has them.
std::vector<std::string> PgFeeFunctionsOfVersion3()
{
    return {PgFeeFunction("Pro_Zy_FeeInterFace", "o"), PgFeeFunction("Pro_Zy_SFeeInterFace", "s")};
}

// Existing fee categories get IfBc '1' from the default and so go on counting; only '2' shuts a
// category out. Existing institutions get a null OrgLevel, and until it is filled in the server's
// functions answer '0&' with the message that no level is set.
std::vector<std::string> StatementsOfVersion3(EngineKind engine)
{
    // SQLite gets the same table and columns but no procedure, since it cannot store one.
    if (engine == EngineKind::Sqlite)
        return {
            "CREATE TABLE p_ZyBcFa (BcYear INTEGER NOT NULL, OrgLevel VARCHAR(2) COLLATE TSQL NOT NULL, Deductible "
            "DECIMAL(19,4), Ratio DECIMAL(19,4), Cap DECIMAL(19,4), PRIMARY KEY (BcYear, OrgLevel))",
            "ALTER TABLE p_Ylfwdw ADD COLUMN OrgLevel VARCHAR(2) COLLATE TSQL",
            "ALTER TABLE p_Fylb ADD COLUMN IfBc VARCHAR(2) COLLATE TSQL DEFAULT '1'",
        };
    std::vector<std::string> all = {
        "CREATE TABLE p_ZyBcFa (BcYear bigint NOT NULL, OrgLevel varchar(2) COLLATE tsql NOT NULL, Deductible "
        "numeric(19,4), Ratio numeric(19,4), Cap numeric(19,4), PRIMARY KEY (BcYear, OrgLevel))",
        "ALTER TABLE p_Ylfwdw ADD COLUMN OrgLevel varchar(2) COLLATE tsql",
        "ALTER TABLE p_Fylb ADD COLUMN IfBc varchar(2) COLLATE tsql DEFAULT '1'",
    };
    // The functions go last, after the table and columns they read. PL/pgSQL does not look these
    // up when a function is created, so a wrong column name would show only when a call reaches
    // it.
    for (auto& s : PgFeeFunctionsOfVersion3()) all.push_back(std::move(s));
    return all;
}

}  // namespace engine
