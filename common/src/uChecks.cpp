/*
 * Checks stays and their fee items against numbered rules, each written as one SQL select.
 * RecomputeHits replaces the stored hits in one transaction and HitsSql lists them, while
 * SaveMayGoOn evaluates the same selects without storing anything and asks the clerk. The caller
 * chooses the stays with a condition on alias d; in the rules a is the fee item, x the catalogue
 * entry and o the institution. The selects must keep the same columns in the same order, because
 * they are inserted by position and joined by union all.
 */
#include "common/uChecks.h"

#include <functional>
#include <map>

#include "common/Query.h"
#include "common/uServices.h"
#include "common/uTransaction.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace {

// The key's columns named as the hits' columns, for the union the save reads.
const std::string kStayKeyAs = "d.OrgCode as OrgCode,d.CoopMedCode as CoopMedCode,d.IDNo as IDNo,d.DiagNo as DiagNo";
const std::string kItemKeyAs = "a.OrgCode as OrgCode,a.CoopMedCode as CoopMedCode,a.IDNo as IDNo,a.DiagNo as DiagNo";
const std::string kItemKey = "a.OrgCode,a.CoopMedCode,a.IDNo,a.DiagNo";
// An inner join, so a stay without fee items gives no item or group hits.
const std::string kItemsOfStay =
    " from o_CbZyBxDj d join o_CbZyBxDjZb a on a.OrgCode=d.OrgCode and a.CoopMedCode=d.CoopMedCode and "
    "a.IDNo=d.IDNo and a.DiagNo=d.DiagNo ";
// Items missing from the catalogue drop out here and escape the rules that use this join; R21
// finds them by itself.
const std::string kCatalogue = " join p_BxXm x on x.ItemCode=a.ItemCode ";
const std::string kInstitution = " join p_Ylfwdw o on o.OrgCode=d.OrgCode ";

// The ".0" forces a decimal division: 5 cents become 0.05, where 5/100 would be 0 in whole
// numbers.
std::string Tolerance(const TCheckRule& r) { return "(" + std::to_string(r.ToleranceCents) + "/100.0)"; }
// No suggestion strikes more than the item's reimbursable amount.
std::string Capped(const std::string& amount)
{
    // With an excess of 30 and a reimbursable amount of 20 the result is 20; an item without a
    // reimbursable amount gives 0.
    return "(case when " + amount + ">isnull(a.CanFreeFee,0) then isnull(a.CanFreeFee,0) else " + amount + " end)";
}

// One hit per fee item: `from` after the items of the stay, `where` the item's fault.
std::string ItemHits(const TCheckRule& r, const std::string& joins, const std::string& fault, const std::string& atRisk,
                     const std::string& suggested, const std::string& stayWhere)
{
    // The brackets around both conditions matter: each may contain "or", which would otherwise
    // escape the "and" between them.
    return "select " + kItemKeyAs + ",a.FeeNo as FeeNo,'" + r.Code + "' as RuleCode," + atRisk + " as AtRisk," +
           suggested + " as Suggested,'' as Detail" + kItemsOfStay + joins + " where (" + stayWhere + ") and (" +
           fault + ")";
}

// One hit per group of fee items (an item's day or stay), on the group's last line.
std::string GroupHits(const TCheckRule& r, const std::string& joins, const std::string& where,
                      const std::string& groupBy, const std::string& having, const std::string& excess,
                      const std::string& stayWhere)
{
    // The quantity above the limit is valued at the highest price in the group, and the same
    // figure is suggested without Capped.
    const std::string atRisk = "(" + excess + ")*max(a.Price)";
    // groupBy either starts with a comma or is empty; empty makes the whole stay one group.
    return "select " + kItemKeyAs + ",max(a.FeeNo) as FeeNo,'" + r.Code + "' as RuleCode," + atRisk + " as AtRisk," +
           atRisk + " as Suggested,'' as Detail" + kItemsOfStay + joins + " where (" + stayWhere + ") and (" + where +
           ") group by " + kItemKey + groupBy + " having " + having;
}

// One hit for the stay itself (FeeNo 0): the reviewer judges it, nothing is suggested.
std::string StayHits(const TCheckRule& r, const std::string& joins, const std::string& fault,
                     const std::string& stayWhere)
{
    // Keeps the column list of the item hits, with the stay's whole reimbursable amount at risk.
    return "select " + kStayKeyAs + ",0 as FeeNo,'" + r.Code +
           "' as RuleCode,isnull(d.CanFreeFee,0) as AtRisk,0 as Suggested,'' as Detail from o_CbZyBxDj d " + joins +
           " where (" + stayWhere + ") and (" + fault + ")";
}

// Another stay of the member, working or archived, for which `condition` holds on e.
std::string OtherStay(const std::string& condition)
{
    // The result is two exists terms joined by a bare "or", so a caller that adds an "and" must
    // put it in brackets. The stay itself is excluded by its institution and DiagNo.
    std::string any;
    for (const char* family : {"o", "s"})
        any += std::string(any.empty() ? "" : " or ") + "exists (select 1 from " + family +
               "_CbZyBxDj e where e.CoopMedCode=d.CoopMedCode and e.IDNo=d.IDNo and not (e.OrgCode=d.OrgCode and "
               "e.DiagNo=d.DiagNo) and " +
               condition + ")";
    return any;
}

using TRuleSql = std::function<std::string(const TCheckRule&, const std::string&)>;

const std::map<std::string, TRuleSql>& Rules()
{
    // Built once; the map keeps the codes sorted, and RuleCodes passes that order on. Each entry
    // takes the rule's settings and the condition on the stays.
    static const std::map<std::string, TRuleSql> rules = {
        // The price above the cap of the institution's level.
        {"R01",
         [](const TCheckRule& r, const std::string& w) {
             // Price 12, cap 10 and quantity 3 put 6 at risk. The tolerance applies to the unit
             // price, not to this product.
             const std::string over = "(a.Price-c.PriceCap)*a.Num";
             // The institution is joined first because the cap's join needs o.OrgLevel. An item
             // without a cap for that level gives no hit.
             return ItemHits(r, kInstitution + " join p_BxXmCap c on c.ItemCode=a.ItemCode and c.OrgLevel=o.OrgLevel",
                             "a.Price>c.PriceCap+" + Tolerance(r), over, Capped(over), w);
         }},
        // The quantity of a day, of the stay, above the item's limit.
        {"R02",
         [](const TCheckRule& r, const std::string& w) {
             // Grouped by item and date: a limit of 2 with 5 charged at price 10 gives 3*10 = 30.
             // The limit goes through max() because it is not a grouping column.
             return GroupHits(r, kCatalogue, "x.MaxPerDay is not null", ",a.ItemCode,a.YyDate",
                              "sum(a.Num)>max(x.MaxPerDay)", "sum(a.Num)-max(x.MaxPerDay)", w);
         }},
        {"R03",
         [](const TCheckRule& r, const std::string& w) {
             // The date is missing from the grouping, so the quantity adds up over the whole stay.
             return GroupHits(r, kCatalogue, "x.MaxPerStay is not null", ",a.ItemCode", "sum(a.Num)>max(x.MaxPerStay)",
                              "sum(a.Num)-max(x.MaxPerStay)", w);
         }},
        // Bed days (the items of the category Param) above the stay's day count.
        {"R04",
         [](const TCheckRule& r, const std::string& w) {
             // Without further grouping all bed items of the stay are summed into one hit: 9 bed
             // days for a stay of 7 at price 30 give 60.
             return GroupHits(r, "", "a.FeeTypeCode=" + QuotedStr(r.Param) + " and d.DayCount is not null", "",
                              "sum(a.Num)>max(d.DayCount)", "sum(a.Num)-max(d.DayCount)", w);
         }},
        {"R05",
         [](const TCheckRule& r, const std::string& w) {
             // The days of admission and discharge themselves are allowed. A stay without a
             // discharge date is compared only with its admission, as a comparison with null does
             // not hold.
             return ItemHits(r, "", "a.YyDate<d.InDate or a.YyDate>d.OutDate", "a.Fee", Capped("a.Fee"), w);
         }},
        // The same item at the same price and quantity again on one day: the later lines.
        {"R06",
         [](const TCheckRule& r, const std::string& w) {
             return ItemHits(
                 r, "",
                 "exists (select 1 from o_CbZyBxDjZb b where b.OrgCode=a.OrgCode and b.CoopMedCode=a.CoopMedCode "
                 "and b.IDNo=a.IDNo and b.DiagNo=a.DiagNo and b.FeeNo<a.FeeNo and b.ItemCode=a.ItemCode and "
                 "b.YyDate=a.YyDate and b.Price=a.Price and b.Num=a.Num)",
                 "a.Fee", Capped("a.Fee"), w);
         }},
        {"R07",
         [](const TCheckRule& r, const std::string& w) {
             // An entry with an empty or null Sex fits everyone.
             return ItemHits(r, kCatalogue, "isnull(x.Sex,'')<>'' and d.Sex<>x.Sex", "a.Fee", Capped("a.Fee"), w);
         }},
        {"R08",
         [](const TCheckRule& r, const std::string& w) {
             // Both limits are included in the permitted range, and a null limit leaves its side
             // open.
             return ItemHits(r, kCatalogue, "d.Age<x.AgeMin or d.Age>x.AgeMax", "a.Fee", Capped("a.Fee"), w);
         }},
        {"R09",
         [](const TCheckRule& r, const std::string& w) {
             // Judges the stay by its diagnosis; a stay whose IllCode is not in p_Jbzd drops out
             // of the join.
             return StayHits(r, "join p_Jbzd j on j.IllCode=d.IllCode", "isnull(j.Sex,'')<>'' and d.Sex<>j.Sex", w);
         }},
        {"R10",
         [](const TCheckRule& r, const std::string& w) {
             return StayHits(r, "join p_Jbzd j on j.IllCode=d.IllCode", "d.Age<j.AgeMin or d.Age>j.AgeMax", w);
         }},
        // An item the institution's level may not charge (OrgLevels lists the levels allowed).
        {"R11",
         [](const TCheckRule& r, const std::string& w) {
             // An empty list permits all levels. The level is searched as a piece of text, so a
             // code contained in another listed code matches too.
             return ItemHits(r, kCatalogue + kInstitution,
                             "isnull(x.OrgLevels,'')<>'' and x.OrgLevels not like '%'+o.OrgLevel+'%'", "a.Fee",
                             Capped("a.Fee"), w);
         }},
        {"R12",
         [](const TCheckRule& r, const std::string& w) {
             // Only an approval with Status '3' for this item in this same stay clears it; a row
             // with another status counts like no row.
             return ItemHits(
                 r, kCatalogue,
                 "x.NeedsApproval='1' and not exists (select 1 from o_CbZyBxTpb t where t.OrgCode=a.OrgCode "
                 "and t.CoopMedCode=a.CoopMedCode and t.IDNo=a.IDNo and t.DiagNo=a.DiagNo and "
                 "t.ItemCode=a.ItemCode and t.Status='3')",
                 "a.Fee", Capped("a.Fee"), w);
         }},
        {"R13",
         [](const TCheckRule& r, const std::string& w) {
             // The first and last valid days are included, and a null date leaves that end open.
             return ItemHits(r, kCatalogue, "a.YyDate<x.ValidFrom or a.YyDate>x.ValidTo", "a.Fee", Capped("a.Fee"), w);
         }},
        {"R14",
         [](const TCheckRule& r, const std::string& w) {
             // The whole reimbursable amount is suggested, so Capped would change nothing.
             return ItemHits(r, kCatalogue, "x.ItemClass='丙' and a.CanFreeFee>0", "a.CanFreeFee", "a.CanFreeFee", w);
         }},
        {"R15",
         [](const TCheckRule& r, const std::string& w) {
             // Signed on purpose of the suggestion below: a fee of 102 for 10 at price 10 suggests
             // 2, while a fee of 98 puts -2 at risk and suggests 0.
             const std::string over = "(a.Fee-a.Price*a.Num)";
             return ItemHits(r, "", "abs(a.Fee-a.Price*a.Num)>" + Tolerance(r), over,
                             "(case when " + over + ">0 then " + Capped(over) + " else 0 end)", w);
         }},
        {"R16",
         [](const TCheckRule& r, const std::string& w) {
             // A stay whose fee items have not come yet has no sum to compare.
             const std::string items = "from o_CbZyBxDjZb b where b.OrgCode=d.OrgCode and b.CoopMedCode=d.CoopMedCode "
                                       "and b.IDNo=d.IDNo and b.DiagNo=d.DiagNo";
             // Differences in both directions count, and a null TotalFee is compared as 0.
             return StayHits(r, "",
                             "exists (select 1 " + items + ") and abs(isnull(d.TotalFee,0)-(select sum(b.Fee) " +
                                 items + "))>" + Tolerance(r),
                             w);
         }},
        // A stay admitted and discharged on one day counts one day.
        {"R17",
         [](const TCheckRule& r, const std::string& w) {
             // 1 May to 4 May must count 3 days, and the same day 1. A missing day count becomes
             // -1, so it is reported instead of vanishing in a comparison with null.
             return StayHits(
                 r, "",
                 "d.OutDate is not null and isnull(d.DayCount,-1)<>(case when datediff(day,d.InDate,d.OutDate)=0 "
                 "then 1 else datediff(day,d.InDate,d.OutDate) end)",
                 w);
         }},
        // Admitted again within Days of a discharge at the same institution.
        {"R18",
         [](const TCheckRule& r, const std::string& w) {
             // The limit is strict: with Days 15, a return after 14 days is a hit and after 15 is
             // not. A return on the day of discharge counts as 0 days.
             return StayHits(
                 r, "",
                 OtherStay("e.OrgCode=d.OrgCode and e.OutDate<=d.InDate and datediff(day,e.OutDate,d.InDate)<" +
                           std::to_string(r.Days)),
                 w);
         }},
        // In two institutions on the same days (a transfer on the day of discharge overlaps nothing).
        {"R19",
         [](const TCheckRule& r, const std::string& w) {
             // The brackets keep the discharge test in force for both the working and the archived
             // stays that OtherStay joins by "or".
             return StayHits(r, "",
                             "d.OutDate is not null and (" +
                                 OtherStay("e.OrgCode<>d.OrgCode and e.InDate<d.OutDate and d.InDate<e.OutDate") + ")",
                             w);
         }},
        // Not enrolled in the year of admission, where the scheme keeps its enrolment.
        {"R20",
         [](const TCheckRule& r, const std::string& w) {
             // An empty enrolment table switches the rule off, since otherwise every stay would be
             // a hit. Style 126 writes the year first, so four characters of InDate are its year.
             return StayHits(r, "",
                             "exists (select 1 from p_CbNhCbNd) and not exists (select 1 from p_CbNhCbNd n where "
                             "n.CoopMedCode=d.CoopMedCode and n.IDNo=d.IDNo and cast(n.CbYear as varchar(4))="
                             "convert(varchar(4),d.InDate,126))",
                             w);
         }},
        {"R21",
         [](const TCheckRule& r, const std::string& w) {
             // The counterpart of the catalogue join. Nothing is suggested, so the reviewer
             // decides the amount.
             return ItemHits(r, "", "not exists (select 1 from p_BxXm x where x.ItemCode=a.ItemCode)", "a.Fee", "0", w);
         }},
        {"R22",
         [](const TCheckRule& r, const std::string& w) {
             // Only the part above the fee is suggested: 120 reimbursable on a fee of 100 gives
             // 20.
             return ItemHits(r, "", "a.CanFreeFee>a.Fee+" + Tolerance(r), "a.CanFreeFee-a.Fee", "a.CanFreeFee-a.Fee",
                             w);
         }},
    };
    return rules;
}

// The bracketed term lets StaysWhere join several stays with "or".
std::string StayKeyTerm(const TRegistrationKey& k)
{
    return "(d.OrgCode=" + QuotedStr(k.OrgCode) + " and d.CoopMedCode=" + QuotedStr(k.CoopMedCode) +
           " and d.IDNo=" + k.SqlIDNo() + " and d.DiagNo=" + k.SqlDiagNo() + ")";
}

}  // namespace

const std::vector<std::string>& RuleCodes()
{
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> all;
        for (const auto& [code, sql] : Rules()) all.push_back(code);
        return all;
    }();
    return codes;
}

std::string RuleHitsSql(const TCheckRule& rule, const std::string& stayWhere)
{
    const auto found = Rules().find(rule.Code);
    // A code without a rule here gives an empty text, which both callers skip, so an unknown row
    // in p_CheckRule does no harm to the statement.
    return found == Rules().end() ? "" : found->second(rule, stayWhere);
}

std::string StaysWhere(const std::vector<TRegistrationKey>& stays)
{
    // No stays must select nothing; an empty condition would leave "()" in the statements built
    // around it.
    if (stays.empty()) return "1=0";
    std::string where;
    for (const TRegistrationKey& k : stays) where += (where.empty() ? "" : " or ") + StayKeyTerm(k);
    return where;
}

std::string BillStaysWhere(const std::string& billCode, const std::string& billNo)
{
    return "d.BillCode=" + QuotedStr(billCode) + " and d.BillNo=" + SqlWholeNumber(billNo, "单据号");
}

namespace {

// The rules switched on, as the rule table holds them.
std::vector<TCheckRule> EnabledRules()
{
    // Read afresh at each call, so a rule switched on or off counts from the next check.
    std::vector<TCheckRule> all;
    auto rules =
        OpenRows("select RuleCode,Days,ToleranceCents,Param from p_CheckRule where Enabled='1' order by RuleCode");
    for (rules->First(); !rules->Eof(); rules->Next())
        all.push_back({rules->FieldByName("RuleCode").AsString(),
                       static_cast<int>(rules->FieldByName("Days").AsInteger()),
                       static_cast<int>(rules->FieldByName("ToleranceCents").AsInteger()),
                       rules->FieldByName("Param").AsString()});
    return all;
}

}  // namespace

std::vector<std::string> RecomputeHitsStatements(const std::string& stayWhere)
{
    // Comes first, or it would remove the hits inserted after it. It clears the selected stays'
    // hits of all rules, so those of a rule switched off since then go as well.
    std::vector<std::string> all = {
        "delete from o_CbZyCheckHit where exists (select 1 from o_CbZyBxDj d where d.OrgCode=o_CbZyCheckHit.OrgCode "
        "and d.CoopMedCode=o_CbZyCheckHit.CoopMedCode and d.IDNo=o_CbZyCheckHit.IDNo and "
        "d.DiagNo=o_CbZyCheckHit.DiagNo and (" +
        stayWhere + "))"};
    for (const TCheckRule& rule : EnabledRules()) {
        const std::string hits = RuleHitsSql(rule, stayWhere);
        if (!hits.empty())
            all.push_back(
                "insert into o_CbZyCheckHit(OrgCode,CoopMedCode,IDNo,DiagNo,FeeNo,RuleCode,AtRisk,Suggested,Detail) " +
                hits);
    }
    return all;
}

bool RecomputeHits(const std::string& stayWhere, const std::vector<std::string>& scopes)
{
    // Built before the transaction starts, so reading the rule table is not part of it.
    const std::vector<std::string> statements = RecomputeHitsStatements(stayWhere);
    // The work does not refuse, so false means an error, which RunTransaction has already
    // reported. The scopes must cover the institutions of all stays that the condition selects.
    return RunTransaction("检查规则失败！", scopes, [&] {
               for (const std::string& s : statements) DataCtl->execSql(s);
               return true;
           }) == TTranResult::Committed;
}

std::string HitsSql(const std::string& stayWhere)
{
    // The item is joined with a left join because a hit on the stay itself has FeeNo 0 and may
    // match no fee line; its ItemName is then null. Rule names come from p_CheckRule, so a hit
    // without its rule row is not listed.
    return "select h.OrgCode,h.CoopMedCode,h.IDNo,h.DiagNo,h.FeeNo,h.RuleCode,r.RuleName,r.Severity,h.AtRisk,"
           "h.Suggested,h.Detail,a.ItemName,d.PatientName from o_CbZyCheckHit h join o_CbZyBxDj d on "
           "d.OrgCode=h.OrgCode and d.CoopMedCode=h.CoopMedCode and d.IDNo=h.IDNo and d.DiagNo=h.DiagNo "
           "join p_CheckRule r on r.RuleCode=h.RuleCode left join o_CbZyBxDjZb a on a.OrgCode=h.OrgCode and "
           "a.CoopMedCode=h.CoopMedCode and a.IDNo=h.IDNo and a.DiagNo=h.DiagNo and a.FeeNo=h.FeeNo where (" +
           stayWhere + ") order by h.OrgCode,h.CoopMedCode,h.IDNo,h.DiagNo,h.FeeNo,h.RuleCode";
}

namespace {

std::string HitLine(TClientDataSet& h)
{
    // FeeNo 0 marks a hit on the stay and is worded as the whole stay; otherwise the line number
    // and item name are shown.
    const std::string item = h.FieldByName("FeeNo").AsInteger() == 0 ? std::string("整个住院")
                                                                     : "第" + h.FieldByName("FeeNo").AsString() +
                                                                           "项 " + h.FieldByName("ItemName").AsString();
    return h.FieldByName("PatientName").AsString() + " " + h.FieldByName("CoopMedCode").AsString() + " " + item + "：" +
           h.FieldByName("RuleCode").AsString() + " " + h.FieldByName("RuleName").AsString() + "，涉及金额 " +
           FormatFloat("0.00", h.FieldByName("AtRisk").AsFloat());
}

}  // namespace

bool SaveMayGoOn(const std::vector<TRegistrationKey>& stays)
{
    // Read only, beside the save's own transaction: the hits the stays would have now.
    std::string unionOfRules;
    // The rules read the stays from the working tables, so they must already be stored there with
    // their fee items.
    const std::string where = StaysWhere(stays);
    for (const TCheckRule& rule : EnabledRules())
        if (const std::string hits = RuleHitsSql(rule, where); !hits.empty())
            unionOfRules += (unionOfRules.empty() ? "" : " union all ") + hits;
    // With no usable rule switched on there is nothing to ask, and an empty union would make no
    // valid statement.
    if (unionOfRules.empty()) return true;
    // The names are joined around the union because the rule selects carry only keys and amounts.
    // Hits of other severities are filtered out in the statement.
    auto hits =
        OpenRows("select h.*,r.RuleName,r.Severity,a.ItemName,d.PatientName from (" + unionOfRules +
                 ") h join p_CheckRule r on "
                 "r.RuleCode=h.RuleCode join o_CbZyBxDj d on d.OrgCode=h.OrgCode and d.CoopMedCode=h.CoopMedCode "
                 "and d.IDNo=h.IDNo and d.DiagNo=h.DiagNo left join o_CbZyBxDjZb a on a.OrgCode=h.OrgCode and "
                 "a.CoopMedCode=h.CoopMedCode and a.IDNo=h.IDNo and a.DiagNo=h.DiagNo and a.FeeNo=h.FeeNo where "
                 "r.Severity in ('1','2') order by h.OrgCode,h.CoopMedCode,h.IDNo,h.DiagNo,h.FeeNo,h.RuleCode");
    std::string blocks, warns;
    int blocking = 0, warning = 0;
    for (hits->First(); !hits->Eof(); hits->Next()) {
        const std::string severity = hits->FieldByName("Severity").AsString();
        if (severity == kBlocks) {
            ++blocking;
            blocks += HitLine(*hits) + "\r\n";
        } else if (severity == kWarns) {
            ++warning;
            warns += HitLine(*hits) + "\r\n";
        }
    }
    // One blocking hit is enough to refuse. The warnings go into the details too, so the clerk can
    // deal with both at once.
    if (blocking > 0) {
        Application->MessageBox("制单信息有 " + std::to_string(blocking) + " 处未通过检查，请改正后再制单！", "检查",
                                MB_OK | MB_ICONERROR, blocks + warns);
        return false;
    }
    if (warning == 0) return true;
    // Warnings alone leave the choice to the clerk; only an explicit yes lets the save go on.
    return Application->MessageBox("制单信息有 " + std::to_string(warning) + " 处需要注意，是否继续制单？", "检查",
                                   MB_YESNO | MB_ICONWARNING, warns) == IDYES;
}
