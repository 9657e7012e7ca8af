// The compensation of a member's stays of one year as county schemes write their policy: the
// basic scheme (ratio bands above the deductible, item classes, stay kinds, a lower deductible
// for a later stay, single-disease fixed payments, the annual cap), the serious-illness layer
// above it and the medical assistance of the member's household category.
//
//   compensation::MemberYear year;            // the member's amounts before the stay
//   compensation::Reckoning r = compensation::ReckonStayOfYear(policy, stay, year);
//   year = compensation::After(year, r);      // before the next stay
//
// Every amount is exact in ten-thousandths and rounded to the cent (half away from zero) once
// per layer: the band slices are summed before rounding.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compensation/Compensation.h"

namespace compensation {

struct Layer {
    double Deductible = 0;
    std::vector<Band> Bands;  // by From, the first at 0
    double Cap = 0;           // of the year
};

// 1 ordinary stay, 2 referral (转诊), 3 out-of-county (县外); as o_CbZyBxDj.StayKind holds them.
enum class StayKind { Ordinary = 1, Referral = 2, OutOfCounty = 3 };
StayKind StayKindOf(const std::string& code);

// What a stay kind changes: its own deductible, its own single ratio in place of the bands.
struct KindRule {
    std::optional<double> Deductible;
    std::optional<double> Ratio;
};

// 单病种定额 of a diagnosis or delivery kind: a fixed fund payment, or a fixed total of which the
// member pays a fixed share; never more than the stay's fee less the member's share.
struct FixedPayment {
    double FundPays = 0;  // when above 0
    double Total = 0;
    double MemberShare = 0;
};

// 医疗救助 of a household category: a share of what the member still pays, up to a yearly cap.
struct Assistance {
    double Share = 0;
    double Cap = 0;
};

struct Policy {
    Layer Basic;
    double ClassBSelfShare = 0;          // 乙类 items count after this self-paid share
    std::string DefaultClass = kClassA;  // for an item without a class in the catalogue
    std::map<StayKind, KindRule> Kinds;
    std::optional<double> LaterStayDeductible;  // from the member's second stay of the year
    std::map<std::string, FixedPayment> Fixed;  // by diagnosis code
    std::optional<Layer> Serious;               // 大病保险
    std::map<std::string, Assistance> AssistanceByCategory;

    static constexpr const char* kClassA = "甲";
    static constexpr const char* kClassB = "乙";
    static constexpr const char* kClassC = "丙";
};

// The simple rule as a policy of one band.
Policy PolicyOf(const Rule& rule);

struct PolicyStay {
    std::vector<Item> Items;
    StayKind Kind = StayKind::Ordinary;
    std::string IllCode{};
    std::string HouseholdCategory{};  // the member's 医疗救助 category, empty for none
};

// The member's amounts of the year before a stay.
struct MemberYear {
    int Stays = 0;        // settled stays
    double Basic = 0;     // basic compensations
    double SelfPaid = 0;  // of the reimbursable amounts, what the basic scheme left to the member
    double Serious = 0;
    double Assistance = 0;
};

// An item's amount counted by its class: 甲 whole, 乙 less the self-paid share, 丙 nothing.
double ClassedReimbursable(const Policy& policy, const Item& item);

Reckoning ReckonStayOfYear(const Policy& policy, const PolicyStay& stay, const MemberYear& before);
MemberYear After(const MemberYear& before, const Reckoning& r);
// The year's stays in order, each seeing those before it.
std::vector<Reckoning> ReckonYear(const Policy& policy, const std::vector<PolicyStay>& stays);

}  // namespace compensation
