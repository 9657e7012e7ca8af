// The checks before a reviewer: rules of p_CheckRule, each one statement over the stays it is
// given that writes its hits per fee item into o_CbZyCheckHit (FeeNo 0: the stay itself), with
// the amount at risk and the amount it suggests to strike. Every rule runs set-wise, one
// statement for all the stays, T-SQL through the host's DataCtl on either engine.
#pragma once

#include <string>
#include <vector>

#include "common/uRegistration.h"

// What the rule table says of a rule (p_CheckRule).
struct TCheckRule {
    std::string Code;
    int Days = 0;
    int ToleranceCents = 0;
    std::string Param;
};

// The statement of rule `rule.Code` over the stays that `stayWhere` picks (a T-SQL condition on
// o_CbZyBxDj d): its hits as OrgCode, CoopMedCode, IDNo, DiagNo, FeeNo, RuleCode, AtRisk,
// Suggested, Detail. "" for a code no rule of this program has.
std::string RuleHitsSql(const TCheckRule& rule, const std::string& stayWhere);
// The codes of every rule of this program, in order.
const std::vector<std::string>& RuleCodes();

// The condition on o_CbZyBxDj d of these stays, or of a bill's.
std::string StaysWhere(const std::vector<TRegistrationKey>& stays);
std::string BillStaysWhere(const std::string& billCode, const std::string& billNo);

// The statements that recompute the hits of the stays `stayWhere` picks with the rules
// switched on: the old hits go, each rule's come. Run them in one transaction.
std::vector<std::string> RecomputeHitsStatements(const std::string& stayWhere);
// Runs them in one transaction of the stays' institutions; false when it failed (alerted).
bool RecomputeHits(const std::string& stayWhere, const std::vector<std::string>& scopes);

// Severities of p_CheckRule.
inline constexpr const char* kBlocks = "1";
inline constexpr const char* kWarns = "2";
inline constexpr const char* kFlags = "3";

// The hits of the stays with their rule's name and severity, ordered by stay, item and rule:
// OrgCode, CoopMedCode, IDNo, DiagNo, FeeNo, RuleCode, RuleName, Severity, AtRisk, Suggested,
// Detail, ItemName, PatientName.
std::string HitsSql(const std::string& stayWhere);

// The clinic's check beside the save, reading only: shows in one box, with the hits as details,
// what blocks the save (false) or warns (the clerk's answer); true when nothing does.
bool SaveMayGoOn(const std::vector<TRegistrationKey>& stays);
