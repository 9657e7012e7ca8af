// Demo data of the scheme database and the demo fee procedures.
//
//   engine::DemoOptions options;            // Scale 1: about 200 registrations
//   options.Scale = 50; options.Seed = 7;   // deterministic from the seed
//   options.Progress = [](int64_t done, int64_t total) { ... };
//   engine::SeedDemoData(db, options);      // one transaction; the schema must exist
//
// What it holds: institutions of the areas "3201" and "3202" (the login institution 320101
// 城关镇卫生院), households and members with property codes, registrations in every state (in
// hospital; discharged and unbilled; on bills with status "1", "2", "3", "4", "9"; archived in the
// s_ tables: each series numbers its archived bills first, numbers otherwise held only in s_CbZyZdb, and the
// series of 320103 has archived bills only, so its next number comes from the archive; no bill or stay
// in both families), fee items over several categories with special approvals and review deductions
// (as the review leaves them: each passed stay's CheckOneFee and CheckFee are its CanFreeFee less
// its items' KnockOffFee1 and KnockOffFee, the second review's amounts starting from the first's),
// items' IfPass and CanFreeFee by the scheme's definition (compensation::ItemReimbursable) and the
// stays' CanFreeFee their sums, each stay's formula that of its category, settlements with rows per fee
// category, admissions and discharges dated today, formulas, every kind of limit definition, the
// rights rows of the demo users below, SysObjects rows for the two procedures, institution levels and
// the compensation rules of this year and the three before it (kDemoRules), with 材料费 (08) not
// reimbursed. The settlements' FreeFee (o_CbZyJsb, o_CbZyJsMxb, and the registrations') are the
// scheme's reckoning (compensation/Compensation.h), member by member in discharge order.
// At 320101 the inpatient desk's own stays, made through its functions (inpatient/desk): one in
// hospital, one discharged and waiting for its settlement, one settled today and not yet billed.
//
// The fee procedures that the demo data lists in SysObjects: engine/FeeProcedures.h.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/FeeProcedures.h"

namespace engine {

class Connection;

inline constexpr const char* kDemoAreaCode = "3201";  // the login's area
inline constexpr const char* kDemoOtherAreaCode = "3202";
inline constexpr const char* kDemoOrgCode = "320101";  // the login institution
inline constexpr const char* kDemoOrgName = "城关镇卫生院";
inline constexpr const char* kDemoArchiveOnlySeries = "320103";  // every bill of it archived

struct DemoInstitution {
    const char* OrgCode;
    const char* OrgName;
    const char* AreaCode;
    const char* Level;  // p_Ylfwdw.OrgLevel
};
// The bank of every demo institution's account; the account's name is the institution's and
// its number "6228" followed by the institution's code.
inline constexpr const char* kDemoBankName = "县农村信用合作联社";
inline constexpr DemoInstitution kDemoInstitutions[] = {
    {"320101", "城关镇卫生院", "3201", "1"}, {"320102", "东山镇卫生院", "3201", "1"},
    {"320103", "西河乡卫生院", "3201", "1"}, {"320104", "县人民医院", "3201", "2"},
    {"320201", "南塘镇卫生院", "3202", "1"}, {"320202", "北岭乡卫生院", "3202", "1"},
    {"320203", "市中医院", "3202", "3"},
};

// p_ZyBcFa of every demo year, by level.
struct DemoRule {
    const char* Level;
    double Deductible, Ratio, Cap;
};
inline constexpr DemoRule kDemoRules[] = {{"1", 100, 0.85, 80000}, {"2", 300, 0.70, 80000}, {"3", 600, 0.55, 80000}};
inline constexpr int kDemoRuleYears = 4;  // this year and the three before
inline constexpr const char* kDemoNotReimbursedType = "08";

// The scheme's demo users, each with a role of its own (h_Role, r_UserRights, r_RoleItem) and the
// password "demo" + code; the clerk 1001 administers the users too. What the host hands the module
// for them: FuncStorage.UserID/UserName/RightParam, CustomParam "isBillAll"/"RightCode".
struct DemoUser {
    const char* UserCode;
    const char* UserName;
    const char* Role;       // r_UserRights.RoleCode
    const char* IsBillAll;  // "1" all institutions, "2" those of r_BillCheckList
    const char* RightCode;
    const char* RightParam;  // the command rights text (right numbers 1..8)
    const char* RoleName;    // h_Role.RoleName
};
inline constexpr DemoUser kDemoClerk = {"1001", "王建国", "R01", "1", "01", "1,2,3,4,5,6,7,8", "收费员"};
inline constexpr DemoUser kDemoRestrictedClerk = {"1002", "李秀英",          "R02",           "2",
                                                  "02",   "1,2,3,4,5,6,7,8", "限定机构收费员"};
inline constexpr DemoUser kDemoViewer = {"1003", "赵文华", "R03", "1", "03", "", "查看员"};
inline constexpr DemoUser kDemoUsers[] = {kDemoClerk, kDemoRestrictedClerk, kDemoViewer};
inline constexpr const char* kDemoSubSysCode = "1";
// The scheme office's reviewers, in the review's subsystem: 2001 reviews first (right 11) and
// returns (13), 2002 reviews second (12), returns and archives (14).
inline constexpr DemoUser kDemoFirstReviewer = {"2001", "孙立平", "R11", "1", "11", "11,13", "一级审核员"};
inline constexpr DemoUser kDemoSecondReviewer = {"2002", "周海燕", "R12", "1", "12", "12,13,14,15,16", "二级审核员"};
inline constexpr DemoUser kDemoReviewers[] = {kDemoFirstReviewer, kDemoSecondReviewer};
inline constexpr const char* kDemoReviewSubSysCode = "3";
// The inpatient desk of 城关镇卫生院, in the desk's subsystem: admits (right 21), records fees (22),
// settles (23), cancels settlements (24) and sees the desk's lists (25).
inline constexpr DemoUser kDemoDeskClerk = {"3001", "刘春梅", "R21", "1", "21", "21,22,23,24,25", "住院登记员"};
inline constexpr DemoUser kDemoDeskUsers[] = {kDemoDeskClerk};
inline constexpr const char* kDemoDeskSubSysCode = "4";
// r_BillCheckList of R02/02/1: BillCheck "1" for 320101 and 320102, "0" for 320103.
inline constexpr const char* kDemoRestrictedGranted[] = {"320101", "320102"};
inline constexpr const char* kDemoRestrictedRefused = "320103";

struct DemoOptions {
    int Scale = 1;  // multiplies the registrations (about 200 per unit of scale)
    uint64_t Seed = 1;
    std::function<void(int64_t done, int64_t total)> Progress;  // registrations written so far
};

struct DemoCounts {
    int64_t Registrations = 0;
    int64_t ArchivedRegistrations = 0;
    int64_t Bills = 0;
    int64_t FeeItems = 0;
};

DemoCounts SeedDemoData(Connection& db, const DemoOptions& options = {});

}  // namespace engine
