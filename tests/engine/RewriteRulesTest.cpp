// The T-SQL rewrite rules and functions, one table of cases each.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/TSql.h"

namespace {

// A statement, or a piece of one, and the exact text it must become. Blanks and letter case count
// in the comparison, so a rule that tidies spacing fails here.
struct RewriteCase {
    const char* In;
    const char* Out;
};

// The schema knowledge shared by the tests below. Target and BindKeyRows keep their defaults,
// under which the SQLite forms are expected and key values stay in the text; tests that need
// otherwise change their own copy.
engine::TSqlContext Context()
{
    engine::TSqlContext c;
    // Names are given in lower case but found in any case and behind a qualifier, as in AgeUnit or
    // a.PatientName. Age is left out on purpose of the cases: Age+AgeUnit must stay a sum.
    c.TextColumns = {"ageunit", "patientname", "orgcode"};
    c.DateColumns = {"indate", "outdate"};
    // A chain of up to four terms stays flat, which is why the chains meant to be rewritten below
    // have five.
    c.MaxFlatOrTerms = 4;
    return c;
}

// Runs all the rules of the dialect, not just the one a test is named after, so an expected text
// must also show what the others do to it. Bound rows are dropped; tests that need them call
// TranslateTSql themselves.
std::string Apply(const char* in) { return engine::TranslateTSql(in, Context()).Text; }

TEST(RewriteRules, IsNullBecomesIfNull)
{
    // Only a name followed by a parenthesis is the T-SQL function. The postfix test "a isnull" is
    // valid SQLite and must survive, as must the word inside a literal. The blank in "ISNULL ("
    // stays, since only the name is replaced.
    const RewriteCase cases[] = {
        {"select isnull(Fee,0) from t", "select ifnull(Fee,0) from t"},
        {"select ISNULL (Fee,0) from t", "select ifnull (Fee,0) from t"},
        {"select 'isnull(x)' from t where a isnull", "select 'isnull(x)' from t where a isnull"},
        {"(case isnull(c.Status,'') when '' then 2 else 1 end)",
         "(case ifnull(c.Status,'') when '' then 2 else 1 end)"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after one fails, and the input is
    // printed to tell them apart.
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, ConvertTypeArgument)
{
    // A type such as varchar(10) cannot be passed to a SQL function, so it is split into a quoted
    // name and a length. Without a length 0 is passed, and a scale is dropped: decimal(19,4)
    // becomes 'decimal',19.
    const RewriteCase cases[] = {
        {"convert(varchar(10),InDate,126) as InDate", "tsql_convert('varchar',10,InDate,126) as InDate"},
        {"convert( nvarchar ( 20 ) , x)", "tsql_convert( 'nvarchar',20, x)"},
        {"convert(varchar,getdate(),126)", "tsql_convert('varchar',0,getdate(),126)"},
        {"convert(decimal(19,4), Fee)", "tsql_convert('decimal',19, Fee)"},
        {"select 'convert(varchar(10),x,126)'", "select 'convert(varchar(10),x,126)'"},
        // what is no type's argument stays, literals above all, finished or not
        {"convert(a(0,''),", "convert(a(0,''),"},
        {"convert(decimal(19,'4'), Fee)", "convert(decimal(19,'4'), Fee)"},
        {"convert(varchar('10'), x)", "convert(varchar('10'), x)"},
        {"convert(decimal(19,4),'x'", "tsql_convert('decimal',19,'x'"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, PlusBetweenTextsConcatenates)
{
    // A plus becomes || only where both sides are known to be texts: by a literal, a text column,
    // a cast to varchar or a function such as Str. In 1e+5+2 the first plus belongs to the number.
    // The isnull cases also show the renaming to ifnull on the same text.
    const RewriteCase cases[] = {
        {"cast(Age as varchar(100))+AgeUnit as Age", "cast(Age as varchar(100))||AgeUnit as Age"},
        {"'(' + OrgCode + ')' + a.PatientName", "'(' || OrgCode || ')' || a.PatientName"},
        {"Str(Fee,15,2)+'元'", "Str(Fee,15,2)||'元'"},
        {"a.Fee+a.CanFreeFee", "a.Fee+a.CanFreeFee"},  // numbers stay sums
        {"cast(Age as int)+1", "cast(Age as int)+1"},
        {"Age+AgeUnit", "Age+AgeUnit"},  // Age is a number
        {"select 'a'+'b' where x='c+d'", "select 'a'||'b' where x='c+d'"},
        {"1e+5+2", "1e+5+2"},
        // isnull takes its first argument's type
        {"isnull(OrgCode,'-')+'/'+isnull(cast(BillNo as varchar(10)),'-')",
         "ifnull(OrgCode,'-')||'/'||ifnull(cast(BillNo as varchar(10)),'-')"},
        {"isnull(a.PatientName,'')+AgeUnit", "ifnull(a.PatientName,'')||AgeUnit"},
        {"isnull(TotalFee,0)+isnull(FreeFee,0)", "ifnull(TotalFee,0)+ifnull(FreeFee,0)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, UpdateSetTargetsLoseQualifier)
{
    // SQLite takes only bare column names as targets of set. The qualifier goes from the target
    // alone: the values and the where clause need theirs to tell the tables apart, and a select
    // with t.a=1 is a comparison, not an assignment.
    const RewriteCase cases[] = {
        {" update o_CbZyZdb set o_CbZyZdb.Fee=a.TotalFee,o_CbZyZdb.CanFreeFee=a.CanFreeFee  from (select 1) a where o_CbZyZdb.BillCode='x'",
         " update o_CbZyZdb set Fee=a.TotalFee,CanFreeFee=a.CanFreeFee  from (select 1) a where o_CbZyZdb.BillCode='x'"},
        {"update t set t.a = b.c + 1, x=(select y.z from y) where t.k=1",
         "update t set a = b.c + 1, x=(select y.z from y) where t.k=1"},
        {"update t set a='t.b=1' where t.k=1", "update t set a='t.b=1' where t.k=1"},
        {"select t.a=1 from t", "select t.a=1 from t"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, DateColumnsCompareAsTheirDates)
{
    // A date column is wrapped on either side of a comparison, before between and in, and as the
    // operand of case. It stays bare in is not null, in order by and as an argument of convert. In
    // "InDate = OutDate" within set, the target stays and the value is wrapped, because the target
    // must remain a column name.
    const RewriteCase cases[] = {
        {" (case InDate when convert(varchar(10),getdate(),126) then '1' else '0' end) as IfInToday",
         " (case tsql_date(InDate) when tsql_convert('varchar',10,getdate(),126) then '1' else '0' end) as IfInToday"},
        {"select a.OutDate from t a where a.OutDate>='2024-03-01' and '2024-03-08' >= OUTDATE",
         "select a.OutDate from t a where tsql_date(a.OutDate)>='2024-03-01' and '2024-03-08' >= tsql_date(OUTDATE)"},
        {"select 1 from t where InDate between '2024-03-01' and '2024-03-08' or OutDate in ('2024-03-08')",
         "select 1 from t where tsql_date(InDate) between '2024-03-01' and '2024-03-08' or tsql_date(OutDate) in ('2024-03-08')"},
        // Targets of set, lists of columns and values, and order stay as they are.
        {" update t  set OutDate=null,DayCount=null,InDate = OutDate where InDate='2024-03-01'",
         " update t  set OutDate=null,DayCount=null,InDate = tsql_date(OutDate) where tsql_date(InDate)='2024-03-01'"},
        {"insert into t(InDate,OutDate) values ('2024-03-01',null)",
         "insert into t(InDate,OutDate) values ('2024-03-01',null)"},
        {"select InDate, convert(varchar(10),OutDate,126) from t where OutDate is not null order by OutDate desc",
         "select InDate, tsql_convert('varchar',10,OutDate,126) from t where OutDate is not null order by OutDate desc"},
        {"select 'InDate=1' from t", "select 'InDate=1' from t"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, LongOrChainsBecomeBalanced)
{
    // SQLite nests a flat chain of or one level per term and limits the depth of an expression.
    // Halving keeps it shallow: five terms split into two and three, the three into one and two.
    // The outer parentheses keep the chain a single operand beside an and. Key terms of one shape
    // become lists instead, where the pairs are still needed: ('1',4) passes both single lists but
    // is no wanted key.
    const RewriteCase cases[] = {
        {"where a=1 or b=2", "where a=1 or b=2"},  // short chains stay
        {"where a=1 or b=2 or c=3 or d=4 or e=5", "where ((a=1 or b=2) or (c=3 or (d=4 or e=5)))"},
        {"where (t1) or (t2) or (t3) or (t4) or (t5) and z is null",
         "where (((t1) or (t2)) or ((t3) or ((t4) or (t5) and z is null)))"},
        {"where k in (1) and (a or b or c or d or e) order by x",
         "where k in (1) and (((a or b) or (c or (d or e)))) order by x"},
        {"select 'a or b or c or d or e' where x=1", "select 'a or b or c or d or e' where x=1"},
        {" where (OrgCode='1' and IDNo=1) or (OrgCode='1' and IDNo=2) or (OrgCode='2' and IDNo=1) or "
         "(OrgCode='2' and IDNo=-3) or (orgcode = 'or' and IDNo=4)",
         " where (OrgCode in ('1','2','or') and IDNo in (1,2,-3,4) and (OrgCode,IDNo) in "
         "(values ('1',1),('1',2),('2',1),('2',-3),('or',4)))"},
        {" where (a=1 and b=2) or (a=1) or (a=2 and b=3) or (a=3 and b=4) or (a=4 and b=5)",  // shapes differ
         " where (((a=1 and b=2) or (a=1)) or ((a=2 and b=3) or ((a=3 and b=4) or (a=4 and b=5))))"},
        {"select case when a or b or c or d or e then 1 end, f or g",
         "select case when ((a or b) or (c or (d or e))) then 1 end, f or g"},
        // What the rule adds at the end goes before a closing comment or an unterminated literal.
        {"where a or b or c or d or e -- note", "where ((a or b) or (c or (d or e))) -- note"},
        {"where a or b or c or d or e /* note", "where ((a or b) or (c or (d or e))) /* note"},
        {"where a or b or c or d or 'e''", "where ((a or b) or (c or (d or )))'e''"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

// In a statement on one table, a long key list is looked up row by row through the table's key.
TEST(RewriteRules, KeyListsOfOneTableJoinTheTable)
{
    // Five terms, one more than MaxFlatOrTerms, with a negative number among them so that the sign
    // must travel with its value.
    const std::string terms =
        "(a=1 and b='x') or (a=2 and b='y') or (a=3 and b='z') or (a=4 and b='w') or (a=-5 and b='v')";
    // The key values drive the join, and T is looked up for each of them. As the outer test is
    // rowid in (...), a key given twice still selects its row once. The join names the table
    // itself, even where the statement has an alias for it, as in "from T x".
    const std::string join =
        "(rowid in (select tsql_k.rowid from (values (1,'x'),(2,'y'),(3,'z'),(4,'w'),(-5,'v')) tsql_v "
        "join T tsql_k on tsql_k.a=tsql_v.column1 and tsql_k.b=tsql_v.column2))";
    // The fallback when the statement does not leave one plain table: a bare column such as a does
    // not say whether it belongs to T or U, so no join on T can be built from it. Each column's
    // list comes first, then the pairs that decide.
    const std::string lists = "(a in (1,2,3,4,-5) and b in ('x','y','z','w','v') and (a,b) in "
                              "(values (1,'x'),(2,'y'),(3,'z'),(4,'w'),(-5,'v')))";
    const std::pair<std::string, std::string> cases[] = {
        {" select count(*) as Cnt from T where (" + terms + ") and c is null",
         " select count(*) as Cnt from T where (" + join + ") and c is null"},
        {" update T  set c =1 where " + terms, " update T  set c =1 where " + join},
        {" insert into U(c) select sum(a) from T x where " + terms,
         " insert into U(c) select sum(a) from T x where " + join},
        {" select 1 from U where k in (select a from T where " + terms + ")",
         " select 1 from U where k in (select a from T where " + join + ")"},
        // more than one table, or columns qualified: the lists
        {" select 1 from T, U where " + terms, " select 1 from T, U where " + lists},
        {" select 1 from T join U on 1=1 where " + terms, " select 1 from T join U on 1=1 where " + lists},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(engine::TranslateTSql(in, Context()).Text, out) << in;
}

// The rows of a translation, a row a line: integers as digits, texts in quotes, reals as r and
// their digits.
std::string RowsOf(const engine::Translation& translation)
{
    std::string text;
    for (const engine::KeyRows& rows : translation.Rows) {
        for (size_t i = 0; i < rows.Values.size(); ++i) {
            const engine::KeyValue& v = rows.Values[i];
            // Values lie in one flat array, row after row. With two columns, index 1 gets a comma
            // before it, index 2 a semicolon as it starts a row, and index 0 nothing.
            text += i % rows.Columns ? "," : i ? ";" : "";
            // Texts and reals keep their characters in the shared Texts string and point into it
            // by offset and length. For an integer the piece cut out here is not used.
            const std::string digits = rows.Texts.substr(v.TextOffset, v.TextLength);
            if (v.Kind == engine::KeyKind::Text)
                text += "'" + digits + "'";
            else if (v.Kind == engine::KeyKind::Real)
                text += (v.Negative ? "r-" : "r") + digits;
            else
                text += std::to_string(v.Integer);
        }
        // Ends each key list, so two lists in one statement show as two lines. A translation
        // without bound rows gives an empty string.
        text += "\n";
    }
    return text;
}

// With bound rows, the key join reads tsql_rows and the rows leave the text; where a literal
// is no text or decimal number, the values list stays.
TEST(RewriteRules, KeyListsOfOneTableLeaveTheTextAsBoundRows)
{
    // Builds a chain of five key terms in which a and b set only the first; the others are i and
    // 'ki'. A case can thus put one unusual literal into an otherwise plain list: terms("0x10",
    // "'k0'") starts with (a=0x10 and b='k0') or (a=1 and b='k1').
    auto terms = [](std::string_view a, std::string_view b) {
        std::string t;
        for (int i = 0; i < 5; ++i)
            t += std::string(i ? " or " : "") + "(a=" + (i ? std::to_string(i) : std::string(a)) +
                 " and b=" + (i ? "'k" + std::to_string(i) + "'" : std::string(b)) + ")";
        return t;
    };
    const std::string plain = terms("0", "'k0'");
    // The expected join with the n-th parameter, numbered from 1 in the order of the lists in the
    // text. In SQLite the unary plus makes the value a plain expression without affinity, so the
    // type of the table's own column decides the comparison and the lookup goes into T.
    auto join = [](int n) {
        return "(rowid in (select tsql_k.rowid from tsql_rows(:tsql_rows" + std::to_string(n) +
               ") tsql_v join T tsql_k on tsql_k.a=+tsql_v.column1 and tsql_k.b=+tsql_v.column2))";
    };
    const std::string rows = "0,'k0';1,'k1';2,'k2';3,'k3';4,'k4'\n";
    // The expected text when the first literal cannot be bound. One such literal keeps the whole
    // list in the text, not just its own row.
    auto values = [&](std::string_view a) {
        return "(rowid in (select tsql_k.rowid from (values (" + std::string(a) +
               ",'k0'),(1,'k1'),(2,'k2'),(3,'k3'),(4,'k4')) tsql_v join T tsql_k on tsql_k.a=tsql_v.column1 and "
               "tsql_k.b=tsql_v.column2))";
    };
    // Rows is in the notation of RowsOf and empty where nothing may be bound. The fields are
    // strings, not pointers as in RewriteCase, because the cases are put together at run time.
    struct Case {
        std::string In, Out, Rows;
    };
    // The literals sit at the edges of a 64-bit integer. -9223372036854775808 still fits, although
    // its digits without the sign do not, so sign and digits must be read together.
    // 9223372036854775808 no longer fits and is bound as a real. A doubled quote is bound as one,
    // and 007 as 7.
    const Case cases[] = {
        {" select count(*) as Cnt from T where (" + plain + ") and c is null",
         " select count(*) as Cnt from T where (" + join(1) + ") and c is null", rows},
        {" update T  set c =1 where " + plain, " update T  set c =1 where " + join(1), rows},
        {" insert into U(c) select sum(a) from T x where " + plain,
         " insert into U(c) select sum(a) from T x where " + join(1), rows},
        {" select 1 from U where k in (select a from T where " + plain + ") and j in (select a from T where " +
             terms("-7", "'k0'") + ")",
         " select 1 from U where k in (select a from T where " + join(1) + ") and j in (select a from T where " +
             join(2) + ")",
         rows + "-7,'k0';1,'k1';2,'k2';3,'k3';4,'k4'\n"},
        // literals as SQLite reads them
        {" delete from T where " + terms("-9223372036854775808", "'it''s'"), " delete from T where " + join(1),
         "-9223372036854775808,'it's';1,'k1';2,'k2';3,'k3';4,'k4'\n"},
        {" delete from T where " + terms("007", "''"), " delete from T where " + join(1),
         "7,'';1,'k1';2,'k2';3,'k3';4,'k4'\n"},
        // reals, and too large an integer, which SQLite reads as a real
        {" delete from T where " + terms("-1.5e-3", "'k0'"), " delete from T where " + join(1),
         "r-1.5e-3,'k0';1,'k1';2,'k2';3,'k3';4,'k4'\n"},
        {" delete from T where " + terms("9223372036854775808", "'k0'"), " delete from T where " + join(1),
         "r9223372036854775808,'k0';1,'k1';2,'k2';3,'k3';4,'k4'\n"},
        // a hex, or a number SQLite refuses: the values list
        {" delete from T where " + terms("0x10", "'k0'"), " delete from T where " + values("0x10"), ""},
        {" delete from T where " + terms("1e", "'k0'"), " delete from T where " + values("1e"), ""},
        {" delete from T where " + terms("1.2.3", "'k0'"), " delete from T where " + values("1.2.3"), ""},
        // more than one table: the lists, as without bound rows
        {" select 1 from T, U where " + plain,
         " select 1 from T, U where (a in (0,1,2,3,4) and b in ('k0','k1','k2','k3','k4') and (a,b) in "
         "(values (0,'k0'),(1,'k1'),(2,'k2'),(3,'k3'),(4,'k4')))",
         ""},
    };
    engine::TSqlContext context = Context();
    // The one setting that differs from the test before; the same kind of key list now leaves the
    // text.
    context.BindKeyRows = true;
    for (const auto& c : cases) {
        // Text and rows come from the same translation, because a :tsql_rows1 in the text means
        // nothing without the rows that belong to it.
        const engine::Translation translation = engine::TranslateTSql(c.In, context);
        EXPECT_EQ(translation.Text, c.Out) << c.In;
        EXPECT_EQ(RowsOf(translation), c.Rows) << c.In;
    }
}

// tsql_rows has eight columns: a key of nine keeps its values list.
TEST(RewriteRules, AKeyWiderThanTheBoundRowsKeepsItsValues)
{
    std::string chain;
    // Five terms, so the chain is long enough for the rule and only the width of the key can keep
    // the rows from being bound.
    for (int t = 0; t < 5; ++t) {
        chain += t ? " or (" : "(";
        // All nine columns of a term get the value t: the first is (c1=0 and c2=0 and so on to
        // c9=0), the next the same with 1.
        for (int c = 1; c <= 9; ++c) chain += (c > 1 ? " and c" : "c") + std::to_string(c) + "=" + std::to_string(t);
        chain += ")";
    }
    engine::TSqlContext context = Context();
    context.BindKeyRows = true;
    const engine::Translation translation = engine::TranslateTSql(" delete from T where " + chain, context);
    // Both checks are needed: no rows alone would also hold if the chain had been left as it was,
    // and the second shows that it did become a values list.
    EXPECT_TRUE(translation.Rows.empty());
    EXPECT_NE(translation.Text.find("(values (0,0,0,0,0,0,0,0,0),(1,"), std::string::npos) << translation.Text;
}

TEST(RewriteRules, StatementsWithoutTSqlStayByteForByte)
{
    // Text that looks like T-SQL but is not: a doubled quote in a literal, isnull as a quoted
    // name, convert in brackets and isnull(x) in a comment. The double blanks and the line end
    // must come back as well.
    const char* same[] = {" select OrgCode,OrgName  from p_Ylfwdw  where OrgCode='32''01' order by OrgCode ",
                          "select \"isnull\" from [convert] -- isnull(x)\n"};
    for (const char* s : same) EXPECT_EQ(Apply(s), s);
}

// The counterpart of Apply for Postgres, with the same columns and the same limit for chains, so
// that differences in the result come from the dialect alone.
std::string ApplyPg(const char* in)
{
    engine::TSqlContext c = Context();
    c.Target = engine::Dialect::Postgres;
    return engine::TranslateTSql(in, c).Text;
}

// Lists the names in the order in which RulesOf gives the rules, since the comparison below covers
// the order as well as the set.
std::vector<std::string_view> RuleNames(engine::Dialect d)
{
    std::vector<std::string_view> names;
    for (const auto& rule : engine::RulesOf(d)) names.push_back(rule.Name);
    return names;
}

TEST(RewriteRules, EachDialectHasItsNamedRulesOverTheSameTokens)
{
    using V = std::vector<std::string_view>;
    // A rule added, renamed or moved must be changed here too. Later rules see the text as earlier
    // ones left it, so a new place in the list can change results.
    EXPECT_EQ(RuleNames(engine::Dialect::Sqlite),
              (V{"RenameIsNull", "ConvertTypeArgument", "DateDiffDays", "TextConcatenation", "UnqualifySetTargets",
                 "DatesAsDates", "BalanceOrChains", "TopToLimit"}));
    // ConvertToCast stands before ConvertTypeArgument: it takes the types Postgres can cast, such
    // as decimal(19,4), and leaves varchar to the rule after it. DatesAsDates and BalanceOrChains
    // are missing here, as only the SQLite list has them.
    EXPECT_EQ(RuleNames(engine::Dialect::Postgres),
              (V{"IsNullToCoalesce", "ConvertToCast", "ConvertTypeArgument", "DateDiffDays", "TextConcatenation",
                 "UnqualifySetTargets", "QuoteNumbersBesideText", "CaseBlindLike", "NullsSortLow", "ConstantCallsOnce",
                 "OrChainsToValues", "TopToLimit"}));
}

// The statement's own select only; a union, a top in a subquery or a word top stay as they are.
TEST(RewriteRules, SelectTopBecomesALimitAtTheEnd)
{
    // The limit goes behind the last word but before trailing blanks or a semicolon. In a union a
    // limit at the end would cut the combined rows, where top 5 cuts only the first select, so
    // such a statement is left alone. In "select top from t" no number follows, so top is a
    // column.
    const RewriteCase cases[] = {
        {" select top 50 ItemCode,ItemName from p_BxXm where PyCode like 'ZS%' order by ItemCode ",
         " select ItemCode,ItemName from p_BxXm where PyCode like 'ZS%' order by ItemCode limit 50 "},
        {"select TOP 3 * from t;", "select * from t limit 3;"},
        {"select top 5 a from t union all select b from u", "select top 5 a from t union all select b from u"},
        {"select a from t where b in (select top 1 c from u)", "select a from t where b in (select top 1 c from u)"},
        {"select top from t", "select top from t"},
        {"select 'top 5' from t", "select 'top 5' from t"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, DateDiffDays)
{
    // Day and dd name the same unit, which is dropped because tsql_datediff counts days only. A
    // month must not be rewritten, or it would quietly be counted in days. The bare name datediff
    // is a column, not a call.
    const RewriteCase cases[] = {
        {"datediff(day,d.InDate,d.OutDate)=0", "tsql_datediff(d.InDate,d.OutDate)=0"},
        {"DATEDIFF ( dd , a, b)", "tsql_datediff ( a, b)"},
        // other units, and what is no call, stay for the engine to refuse or run
        {"datediff(month,a,b)", "datediff(month,a,b)"},
        {"select 'datediff(day,a,b)', datediff from t", "select 'datediff(day,a,b)', datediff from t"},
    };
    for (const auto& c : cases) EXPECT_EQ(Apply(c.In), c.Out) << c.In;
}

TEST(RewriteRules, PostgresDialect)
{
    // Postgres sorts nulls as the highest values and SQL Server as the lowest, hence nulls first
    // for ascending and nulls last for descending, unless the order already says. A call such as
    // getdate() goes into a subquery of its own, which Postgres evaluates once rather than for
    // each row. It is cast to a date only beside a bare date column, so OutDate.x gets no cast,
    // nor does a target of set. A chain whose last term carries a further condition is no pure key
    // list and stays.
    const RewriteCase cases[] = {
        // IsNullToCoalesce
        {"select isnull(Fee,0) from t where a isnull", "select coalesce(Fee,0) from t where a isnull"},
        // ConvertToCast, then ConvertTypeArgument for texts
        {"convert(varchar(10),InDate,126) as InDate", "tsql_convert('varchar',10,InDate,126) as InDate"},
        {"convert(datetime, x, 120)", "cast( x as timestamp(3))"},
        {"convert(decimal(19,4), Fee)", "cast( Fee as numeric(19,4))"},
        {"convert(decimal(19,''), Fee)", "convert(decimal(19,''), Fee)"},
        {"convert(int, convert(varchar(4), f(a,b)))", "cast( tsql_convert('varchar',4, f(a,b)) as integer)"},
        // TextConcatenation and UnqualifySetTargets, shared with SQLite
        {"cast(Age as varchar(100))+AgeUnit as Age", "cast(Age as varchar(100))||AgeUnit as Age"},
        {"isnull(a.PatientName,'')+AgeUnit", "coalesce(a.PatientName,'')||AgeUnit"},
        {" update o_CbZyZdb set o_CbZyZdb.Fee=a.Fee from (select 1) a where o_CbZyZdb.BillCode='x'",
         " update o_CbZyZdb set Fee=a.Fee from (select 1) a where o_CbZyZdb.BillCode='x'"},
        // QuoteNumbersBesideText: only beside a text column
        {"where OrgCode=320101 and 2 <> t.orgcode and IDNo=1 and len(OrgCode)=2",
         "where OrgCode='320101' and '2' <> t.orgcode and IDNo=1 and len(OrgCode)=2"},
        // CaseBlindLike
        {" where OrgCode like '3201%' and a.PatientName not like 'x%'",
         " where OrgCode collate \"default\" ilike '3201%' and a.PatientName collate \"default\" not ilike 'x%'"},
        // NullsSortLow
        {" order by OutDate desc,InDate desc ", " order by OutDate desc nulls last,InDate desc nulls last "},
        {"select (select max(x) from t order by a) from u order by f(a, b), c nulls last, (case when d then 1 end)",
         "select (select max(x) from t order by a nulls first) from u order by f(a, b) nulls first, c nulls last, "
         "(case when d then 1 end) nulls first"},
        // ConstantCallsOnce: getdate() with the calls around it that add literals only
        // (beside a date column read as a date once)
        {" (case InDate when convert(varchar(10),getdate(),126) then '1' else '0' end) as IfInToday",
         " (case InDate when (select cast(tsql_convert('varchar',10,getdate(),126) as date)) then '1' else '0' end) as IfInToday"},
        {" case a.OutDate when left(getdate(),10) then 1 end, PatientName = getdate(), getdate() >= OutDate, "
         "getdate() < OutDate.x",
         " case a.OutDate when (select cast(left(getdate(),10) as date)) then 1 end, PatientName = (select getdate()), "
         "(select cast(getdate() as date)) >= OutDate, (select getdate()) < OutDate.x"},
        {" update t set OutDate = getdate() where InDate < getdate()",
         " update t set OutDate = (select getdate()) where InDate < (select cast(getdate() as date))"},
        {"select getdate(), left(PatientName, len(getdate())), max(getdate()), left(rtrim(getdate()),10) from t",
         "select (select getdate()), left(PatientName, (select len(getdate()))), max((select getdate())), "
         "(select left(rtrim(getdate()),10)) from t"},
        {"select 'getdate()', getdate (), x.getdate from t",
         "select 'getdate()', (select getdate ()), x.getdate from t"},
        // OrChainsToValues: chains of key terms become a row-value list; others stay
        {"where a=1 or b=2 or c=3 or d=4 or e=5", "where a=1 or b=2 or c=3 or d=4 or e=5"},
        {" where (OrgCode='1' and IDNo=1) or (OrgCode='1' and IDNo=2) or (OrgCode='2' and IDNo=1) or "
         "(OrgCode='2' and IDNo=-3) or (orgcode = 'or' and IDNo=4) and BillNo is null",
         " where (OrgCode='1' and IDNo=1) or (OrgCode='1' and IDNo=2) or (OrgCode='2' and IDNo=1) or "
         "(OrgCode='2' and IDNo=-3) or (orgcode = 'or' and IDNo=4) and BillNo is null"},
        {" where ((OrgCode='1' and IDNo=1) or (OrgCode='1' and IDNo=2) or (OrgCode='2' and IDNo=1) or "
         "(OrgCode='2' and IDNo=-3) or (orgcode = 'or' and IDNo=4)) and BillNo is null",
         " where (((OrgCode,IDNo) in (values ('1',1),('1',2),('2',1),('2',-3),('or',4)))) and BillNo is null"},
        {"select 'isnull(x) like 5' from t", "select 'isnull(x) like 5' from t"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplyPg(c.In), c.Out) << c.In;
}

// With bound key rows a key list of one table leaves the text as one array per column, where each
// column's values are of one kind it takes as it is; elsewhere it stays a row-value list.
TEST(RewriteRules, PostgresKeyListsOfOneTableAreBoundAsArrays)
{
    engine::TSqlContext c = Context();
    c.Target = engine::Dialect::Postgres;
    c.BindKeyRows = true;
    // Mixes what must be bound correctly: a doubled quote, a negative number and a column name in
    // another case, which must still count as the same column.
    const std::string keys = "(OrgCode='1' and IDNo=1) or (OrgCode='1' and IDNo=2) or (OrgCode='it''s' and IDNo=-3) or "
                             "(OrgCode='2' and IDNo=4) or (orgcode='2' and IDNo=5)";
    const engine::Translation bound = engine::TranslateTSql(" update o_CbZyBxDj set BillNo=9 where (" + keys + ")", c);
    // One array per column, $1 for the texts and $2 for the integers, which unnest sets side by
    // side again as rows. The offset 0 keeps Postgres from merging the inner select into the join,
    // so the table is searched for each key. The rows found are then taken by their ctid.
    EXPECT_EQ(bound.Text, " update o_CbZyBxDj set BillNo=9 where ((ctid = any(array(select tsql_k.ctid from "
                          "unnest($1::text[],$2::bigint[]) tsql_v(column1,column2) cross join lateral (select ctid "
                          "from o_CbZyBxDj where OrgCode=tsql_v.column1 and IDNo=tsql_v.column2 offset 0) tsql_k))))");
    // ASSERT, because the next line reads the first element, which must exist.
    ASSERT_EQ(bound.Rows.size(), 1u);
    EXPECT_EQ(bound.Rows[0].RowCount(), 5u);
    // Each adds just one thing that forbids binding: a column with values of two kinds, a number
    // for a text column and a text for a number, a second table, or a second statement. An array
    // has one element type, so a mixed column has none that fits.
    const std::string unbound[] = {
        " select count(*) from o_CbZyBxDj where (" + keys +
            " or (OrgCode='3' and IDNo=1.5))",                                                // a real beside integers
        " select count(*) from o_CbZyBxDj where (" + keys + " or (OrgCode=3 and IDNo='6'))",  // a text for a number
        " select count(*) from o_CbZyBxDj r join o_CbZyZdb z on 1=1 where (" + keys + ")",    // two tables
        " delete from o_CbZyBxDj where (" + keys + "); delete from o_CbZyJsb where (" + keys + ")",  // two statements
    };
    // The list must still have been rewritten, with its values in the text; an unchanged chain of
    // or would fail the second check.
    for (const std::string& sql : unbound) {
        const engine::Translation t = engine::TranslateTSql(sql, c);
        EXPECT_TRUE(t.Rows.empty()) << sql;
        EXPECT_NE(t.Text.find("in (values ("), std::string::npos) << t.Text;
    }
}

TEST(TSqlFunctions, Str)
{
    // The width counts the whole text with sign and point. 1234.5678 at width 6 would be 1234.57,
    // seven characters, so one decimal goes and 1234.6 fits. Each attempt rounds the value itself
    // again, not the last result. A value that rounds to zero loses its minus, as -0.001 does.
    struct {
        double Value;
        int Width, Decimals;
        const char* Out;
    } cases[] = {
        {1350.5, 15, 2, "        1350.50"},
        {0, 15, 2, "           0.00"},
        {-12.345, 10, 2, "    -12.35"},  // half away from zero
        {2.675, 6, 2, "  2.68"},         // the decimal value decides, not its binary neighbour
        {1.005, 6, 2, "  1.01"},
        {123.45, 6, 1, " 123.5"},
        {1234.5678, 6, 2, "1234.6"},  // decimals given up to fit
        {12345.6, 5, 2, "12346"},
        {123456, 5, 0, "*****"},  // integer part too wide
        {123.45, 2, 2, "**"},
        {7, 10, 0, "         7"},
        {9.99999, 8, 4, " 10.0000"},
        {-0.001, 6, 2, "  0.00"},
        {1, 15, 4, "         1.0000"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::FormatTSqlStr(c.Value, c.Width, c.Decimals), c.Out) << c.Value;
}

TEST(TSqlFunctions, StrOfNonFiniteValuesIsAsterisks)
{
    // HUGE_VAL is infinity on the usual platforms. Neither it nor a NaN has digits to show, so the
    // field is filled as for a number that is too wide.
    EXPECT_EQ(engine::FormatTSqlStr(HUGE_VAL, 6, 2), "******");
    EXPECT_EQ(engine::FormatTSqlStr(-HUGE_VAL, 6, 2), "******");
    EXPECT_EQ(engine::FormatTSqlStr(std::nan(""), 4, 0), "****");
    // 1e308 is finite but has 309 digits before the point, far more than the 20 allowed.
    EXPECT_EQ(engine::FormatTSqlStr(1e308, 20, 2), std::string(20, '*'));
    // Only the length is checked: 301 digits and two decimals fit into 8,000 characters, and the
    // result must be padded to the full width, not cut to some smaller buffer.
    EXPECT_EQ(engine::FormatTSqlStr(1e300, 8000, 2).size(), 8000u);
}

// An amount of at most four decimals, as a count of ten-thousandths, rounded and shown with
// integers only: what Str must give for the amount as a decimal.
std::string StrOfTenThousandths(int64_t amount, int width, int decimals)
{
    // Tries the wished decimals first and one fewer each time the text is too wide, always
    // starting from the full amount so that no rounding is built on another.
    for (int d = decimals; d >= 0; --d) {
        // Becomes the number of ten-thousandths in one step of the last decimal shown: 100 for two
        // decimals, 1 for four.
        int64_t unit = 1;
        for (int i = d; i < 4; ++i) unit *= 10;
        const int64_t magnitude = amount < 0 ? -amount : amount;
        // Adding half a step to the magnitude rounds halves away from zero for both signs. For
        // 12.345 at two decimals, (123450 + 50) / 100 is 1235, later split by scale 100 into 12
        // and 35.
        const int64_t rounded = (magnitude + unit / 2) / unit;
        int64_t scale = 1;
        for (int i = 0; i < d; ++i) scale *= 10;
        std::string text = std::to_string(rounded / scale);
        if (d > 0) {
            std::string fraction = std::to_string(rounded % scale);
            // The remainder loses its leading zeros as a number: 1.05 leaves 5, which must be
            // shown as 05.
            text += "." + std::string(static_cast<size_t>(d) - fraction.size(), '0') + fraction;
        }
        // Checks the rounded value, not the amount, so that a small negative amount shows as 0.00
        // without a sign.
        if (amount < 0 && rounded != 0) text = "-" + text;
        if (static_cast<int>(text.size()) <= width)
            return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
    }
    // Reached when the number does not fit even without decimals.
    return std::string(static_cast<size_t>(width), '*');
}

TEST(TSqlFunctions, StrOfAmountsRoundsTheirDecimalValue)
{
    // A fixed seed gives the same amounts in every run, so a failure can be repeated.
    std::mt19937_64 random(13);
    // Counted in ten-thousandths, from amounts up to 0.1 to just under ten thousand million. The
    // largest have 14 digits, which a double still tells apart, so the division below loses
    // nothing that matters at 15 significant digits.
    const int64_t ranges[] = {1000, 1000000, 100000000, 1000000000000, 99999999999999};
    for (int i = 0; i < 400000; ++i) {
        const int64_t range = ranges[i % 5];
        // The remainder runs from 0 to twice the range, so subtracting the range gives every
        // amount from -range to +range, both ends included.
        const int64_t amount = static_cast<int64_t>(random() % static_cast<uint64_t>(2 * range + 1)) - range;
        // Widths run from 4 to 16. The narrow ones force decimals to be dropped or the field to be
        // filled with asterisks, the wide ones show the padding.
        const int width = 4 + i % 13;
        const int decimals = i % 5;
        const double value = static_cast<double>(amount) / 10000.0;
        // ASSERT stops at the first difference, which keeps a broken rounding from printing
        // hundreds of thousands of failures.
        ASSERT_EQ(engine::FormatTSqlStr(value, width, decimals), StrOfTenThousandths(amount, width, decimals))
            << amount << " " << width << " " << decimals;
    }
}

// With room for every digit, Str shows the 15 significant digits of the binary value as printf
// rounds them (to nearest, ties to even): from 1 up to 10^15 these come without printf.
TEST(TSqlFunctions, StrShowsFifteenSignificantDigitsAsPrintfRoundsThem)
{
    std::mt19937_64 random(29);
    // Edges picked by hand: values whose rounding carries into a new digit, such as
    // 9.999999999999995, halves beside an odd and an even last digit, and 0.5, 1e15 and 1e20,
    // which lie outside the range from 1 up to 10^15.
    std::vector<double> values = {1,
                                  9.999999999999995,
                                  99999999999999.95,
                                  999999999999999.4,
                                  999999999999999.5,
                                  123456789012345.5,
                                  123456789012344.5,
                                  1e14,
                                  0.5,
                                  1e15,
                                  1e20};
    for (int i = 0; i < 300000; ++i) {
        // A power of two from 2^0 to 2^49, so that small and large values are equally likely.
        const double unit = std::ldexp(1.0, static_cast<int>(random() % 50));
        // The divisor is 2^52, so a random multiple of unit / 2^52 is added to unit. That reaches
        // every double from unit up to, but not including, twice unit.
        values.push_back(unit + static_cast<double>(random() % (uint64_t{1} << 52)) * unit / 4503599627370496.0);
    }
    for (int i = 0; i < 20000; ++i)  // ties at the fifteenth digit
        values.push_back(static_cast<double>(100000000000000 + random() % 900000000000000) + 0.5);
    for (double value : values) {
        char printed[40];
        // One digit before the point and 14 after it make the 15 significant digits.
        std::snprintf(printed, sizeof printed, "%.14e", value);
        // The text is a digit, the point, 14 digits and the e, which makes 17 characters, so the
        // exponent with its sign starts at index 17.
        const int exponent = std::atoi(printed + 17);
        std::string digits = std::string(1, printed[0]) + std::string(printed + 2, 14);
        // Just enough decimals to show all 15 digits: exponent 2, as in 123.4, leaves 12. From
        // exponent 14 on there is no room for any.
        const int decimals = std::max(14 - exponent, 0);
        std::string expected = exponent >= 0 ? digits.substr(0, static_cast<size_t>(exponent) + 1) : "0";
        // Digits beyond the fifteenth are shown as zeros: 1e20 has exponent 20, so six zeros
        // follow its 15 digits.
        if (exponent >= 14) expected += std::string(static_cast<size_t>(exponent - 14), '0');
        // Below 1 the digits move behind the point, after one zero fewer than the negative
        // exponent says: 0.5 has exponent -1 and gets none, and its 15 digits fill the 15
        // decimals.
        if (decimals > 0)
            expected += "." + (exponent >= 0 ? digits.substr(static_cast<size_t>(exponent) + 1)
                                             : std::string(static_cast<size_t>(-exponent - 1), '0') +
                                                   digits.substr(0, 15 + exponent + 1));
        // Width 40 holds the longest of these values, so no decimals are given up and the padding
        // can be stripped before comparing.
        const std::string shown = engine::FormatTSqlStr(value, 40, decimals);
        ASSERT_EQ(shown.substr(shown.find_first_not_of(' ')), expected) << printed;
        // One column wider for the minus, so the padding is the same as without it and the sign
        // must stand right before the first digit.
        ASSERT_EQ(engine::FormatTSqlStr(-value, 41, decimals), std::string(40 - expected.size(), ' ') + "-" + expected)
            << printed;
    }
}

// Str of a value from its 15 printed significant digits, with decimal digits only: rounded half
// up at `decimals`, fewer decimals while it does not fit, else asterisks. For 1 <= |value| < 10^15.
std::string StrOfPrintedDigits(double value, int width, int decimals)
{
    char printed[40];
    std::snprintf(printed, sizeof printed, "%.14e", std::fabs(value));
    const std::string digits = std::string(1, printed[0]) + std::string(printed + 2, 14);
    // The exponent plus one is the number of digits before the point. It is at least 1 only for
    // magnitudes from 1 up, which the code below relies on.
    const int intDigits = std::atoi(printed + 17) + 1;
    for (int d = decimals; d >= 0; --d) {
        // How many digits stay, those before the point and d after it. Beyond the 15 printed ones
        // zeros are filled in, and there is nothing left to round.
        const size_t keep = static_cast<size_t>(intDigits + d);
        std::string kept = digits.substr(0, std::min(keep, digits.size()));
        kept.resize(keep, '0');
        if (keep < digits.size() && digits[keep] >= '5') {
            // Carries through nines by hand. 9.99999 at four decimals keeps 99999, and the next
            // digit is 9: all five turn to 0 and a 1 goes in front, giving 100000, which is
            // 10.0000.
            size_t k = keep;
            while (k > 0 && kept[k - 1] == '9') kept[--k] = '0';
            if (k == 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[k - 1];
        }
        // Counts the decimals from the end, because a carry may have made the text one digit
        // longer at the front.
        std::string text = kept.substr(0, kept.size() - static_cast<size_t>(d));
        if (d > 0) text += "." + kept.substr(kept.size() - static_cast<size_t>(d));
        // No check for zero is needed: a magnitude of at least 1 never rounds to 0.
        if (value < 0) text = "-" + text;
        if (static_cast<int>(text.size()) <= width)
            return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
    }
    return std::string(static_cast<size_t>(width), '*');
}

TEST(TSqlFunctions, StrRoundsAnyDoubleAsItsPrintedDigits)
{
    std::mt19937_64 random(31);
    for (int i = 0; i < 300000; ++i) {
        const double unit = std::ldexp(1.0, static_cast<int>(random() % 50));
        double value = unit + static_cast<double>(random() % (uint64_t{1} << 52)) * unit / 4503599627370496.0;
        // Every third value is set to whole cents, and the odd ones among those get half a cent
        // more. Random doubles would hardly ever land on these points, where binary and decimal
        // rounding part.
        if (i % 3 == 0) value = std::round(value * 100) / 100 + (i % 2 ? 0.005 : 0.0);  // on and at halves of cents
        if (i % 2) value = -value;
        // Widths from 1 to 24 and up to 7 decimals, drawn independently, so a number meets too
        // little room as well as plenty.
        const int width = 1 + static_cast<int>(random() % 24), decimals = static_cast<int>(random() % 8);
        ASSERT_EQ(engine::FormatTSqlStr(value, width, decimals), StrOfPrintedDigits(value, width, decimals))
            << value << " " << width << " " << decimals;
    }
}

TEST(TSqlFunctions, LenIgnoresTrailingBlanksAndCountsCharacters)
{
    // Only blanks at the end are ignored, those in front count. The Chinese name is three
    // characters long although it takes more bytes, so the length must not be taken from the size
    // of the string.
    EXPECT_EQ(engine::TSqlLen("08 "), 2u);
    EXPECT_EQ(engine::TSqlLen("  ab"), 4u);
    EXPECT_EQ(engine::TSqlLen("城关镇 "), 3u);
    EXPECT_EQ(engine::TSqlLen(""), 0u);
}

TEST(TSqlFunctions, TextComparisonLikeSqlServer)
{
    // The function takes pointers with lengths, so the texts need no end mark and the lengths must
    // be passed along.
    auto cmp = [](const std::string& a, const std::string& b) {
        return engine::CompareTSqlText(a.data(), a.size(), b.data(), b.size());
    };
    // Equal despite letter case and the two blanks at the end. So keys that differ only in these
    // match each other, as they do under a case-blind SQL Server collation.
    EXPECT_EQ(cmp("abc", "ABC  "), 0);
    EXPECT_EQ(cmp("王建国", "王建国 "), 0);
    EXPECT_LT(cmp("ab", "abc"), 0);
    EXPECT_GT(cmp("b", "A"), 0);
    EXPECT_NE(cmp(" a", "a"), 0);  // leading blanks count
}

}  // namespace
