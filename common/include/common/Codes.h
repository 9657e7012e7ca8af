// Codes of the scheme database that the module tests, writes or turns into words,
// and the names of the tables its statements name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace codes {

// o_CbZyZdb.CheckStatus
inline constexpr const char* kStatusMade = "1";
inline constexpr const char* kStatusSubmitted = "2";
inline constexpr const char* kStatusFirstReview = "3";
inline constexpr const char* kStatusSecondReview = "4";
inline constexpr const char* kStatusReturned = "9";
// "制单", "上报", "一审", "二审", "退单"; an unknown status has no words ("").
std::string CheckStatusWords(std::string_view status);

// Every check column's values ("1" ticked, "2" clear).
inline constexpr const char* kYes = "1";
inline constexpr const char* kNo = "2";

// o_CbZyBxDj.LimitDef: the first character is the kind, the rest the amount.
inline constexpr char kLimitNone = '0';
inline constexpr char kLimitCeiling = '1';
inline constexpr char kLimitQuota = '2';
// As the approval form prints it: "不限", "限额" + amount, "定额" + amount; an unknown kind or
// an empty text stays as it is.
std::string LimitDefWords(std::string_view limitDef);

// Widths in characters of the o_CbZyZdb texts that saving a bill writes.
inline constexpr size_t kBillCodeWidth = 20;
inline constexpr size_t kBillNameWidth = 100;
inline constexpr size_t kPrincipalNameWidth = 50;

// Tick values of the lists with the column "选择".
inline constexpr const char* kTicked = "1";
inline constexpr const char* kUnticked = "2";

// Node kinds of the bill trees (value 1 of a node).
inline constexpr const char* kNodeSeries = "1";
inline constexpr const char* kNodeBill = "2";

// Bill Type: which table family holds the bill.
inline constexpr const char* kTypeWorking = "1";
inline constexpr const char* kTypeArchive = "2";

// Table families: "o" working tables (the only ones written), "s" archive tables.
inline constexpr const char* kWorking = "o";
inline constexpr const char* kArchive = "s";
// The family of a bill Type: "o" for "1", "s" for anything else.
const char* FamilyOfType(std::string_view type);

// Tables with a working and an archive twin, named without the family prefix.
inline constexpr const char* kRegistrations = "_CbZyBxDj";
inline constexpr const char* kFeeItems = "_CbZyBxDjZb";
inline constexpr const char* kSpecialApprovals = "_CbZyBxTpb";
inline constexpr const char* kBills = "_CbZyZdb";
inline constexpr const char* kSettlements = "_CbZyJsb";
inline constexpr const char* kSettlementAmounts = "_CbZyJsMxb";
// Family + table, e.g. Table("o", kBills) == "o_CbZyZdb".
std::string Table(std::string_view family, const char* table);

// Reference tables, read only.
inline constexpr const char* kServiceUnits = "p_Ylfwdw";
inline constexpr const char* kMembers = "p_CbNhGrXx";
inline constexpr const char* kHomeProperties = "p_HomeProperty";
inline constexpr const char* kItemCatalogue = "p_BxXm";
inline constexpr const char* kFormulas = "p_ZyBxGs";
inline constexpr const char* kFeeTypes = "p_Fylb";
inline constexpr const char* kUserRights = "r_UserRights";
inline constexpr const char* kRoleItems = "r_RoleItem";
inline constexpr const char* kSubSystems = "r_SubSysInfo";
inline constexpr const char* kBillCheckList = "r_BillCheckList";

// The fee procedure whose presence the start-up checks.
inline constexpr const char* kFeeProcedure = "Pro_Zy_FeeInterFace";

}  // namespace codes
