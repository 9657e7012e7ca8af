// The inpatient compensation of one stay by the scheme's rules.
//
//   compensation::Reckoning r = compensation::Reckon(rule, items, earlierThisYear);
//   compensation::Answer(r)            // "1&1234.56#可报销费用..." as the module reads it
//   compensation::AnswerForStay(select, key, "o")   // read from the scheme database, then Answer
//
// The rule of the year of discharge and the institution's level (p_ZyBcFa by p_Ylfwdw.OrgLevel):
// the reimbursable amount of a stay is the sum of its fee items' (ItemReimbursable: the full Fee
// for an item with a special approval, o_CbZyBxTpb.Status '3'; nothing for an item of a top-level
// category not reimbursed, p_Fylb.IfBc '2'; its CanFreeFee otherwise, which is nothing for an item
// that does not count, IfPass '2'). The registration's and the settlement's CanFreeFee are that
// sum, as the demo writes them; the server functions reckon by the same rule. The amount is
// (reimbursable - deductible) x ratio, rounded to the cent (half away from zero), none below the
// line, and no more than what the annual cap leaves after the member's earlier compensations of
// that year.
// All sums are exact in ten-thousandths, as the database's money columns hold them.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DataPacket.h"

namespace compensation {

struct Rule {
    double Deductible = 0;  // 起付线
    double Ratio = 0;       // 补偿比例, 0.65 for 65 %
    double Cap = 0;         // 封顶线
};

struct Item {
    std::string FeeTypeCode;
    double Fee = 0;
    double CanFreeFee = 0;
    bool SpeciallyApproved = false;
    bool CategoryReimbursed = true;
    std::string Class{};  // 甲, 乙 or 丙 from the catalogue; empty for the policy's default
};

// The item's reimbursable amount: the one definition the lists, the forms, the settlement and
// the reckoning share.
double ItemReimbursable(const Item& item);

struct CategoryAmounts {
    std::string FeeTypeCode;
    double Fee = 0;
    double Reimbursable = 0;
    double Free = 0;  // the category's share of the amount; the shares sum to it
};

// A ratio from an amount above the deductible up to the next band's From; the last has no end.
struct Band {
    double From = 0;
    double Ratio = 0;
};

// A layer above the basic scheme: what it reckons on, its deductible, amount and yearly cap.
struct LayerAmount {
    bool Applies = false;
    double Base = 0;  // 大病保险: the year's self-paid amount to date; 医疗救助: what is left to pay
    double Deductible = 0;
    double Share = 0;         // 医疗救助's share
    std::vector<Band> Bands;  // 大病保险's
    double Amount = 0;
    double Cap = 0;
    double Earlier = 0;
    double CapLeft = 0;
    std::string Category;  // 医疗救助's household category
};

struct Reckoning {
    Rule Applied;             // the deductible, the first band's ratio, the cap
    std::vector<Band> Bands;  // more than one where the policy writes bands
    double Fee = 0;
    double Reimbursable = 0;
    double Earlier = 0;  // the member's compensations of the year before this stay
    double Amount = 0;
    double CapLeft = 0;                       // what the cap leaves after this stay
    std::vector<CategoryAmounts> Categories;  // by category code
    std::string FixedFor;  // the diagnosis of a single-disease fixed payment, empty for the ratio rule
    double FixedTotal = 0, FixedMemberShare = 0;
    double SelfPaid = 0;  // of the reimbursable amount, what the basic scheme leaves to the member
    LayerAmount Serious, Assistance;
    double Total = 0;  // the three layers
};

Reckoning Reckon(const Rule& rule, const std::vector<Item>& items, double earlierThisYear);

// The reckoning in words, as the approval form prints it (UTF-8).
// With the layers above the basic scheme, each in a sentence of its own and their total.
std::string PrintText(const Reckoning& r);
std::string SeriousText(const Reckoning& r);     // 大病保险's sentence
std::string AssistanceText(const Reckoning& r);  // 医疗救助's sentence
// The fee interface's answers: "1&<amount>#<print text>" and "0&<reason>".
std::string Answer(const Reckoning& r);
std::string RefusalAnswer(const std::string& reason);
// An amount as the answers write it: two decimals.
std::string MoneyText(double amount);

// A refusal with its reason in the clerk's words.
class ERefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kNoCardText = "住院登记的医疗证号为空，不能计算补偿金额。";
inline constexpr const char* kIncompleteKeyText = "住院登记信息不完整，不能计算补偿金额。";
inline constexpr const char* kNotSettledText = "该住院登记尚未出院结算，不能计算补偿金额。";
inline constexpr const char* kNoLevelText = "该医疗机构未设定级别，不能计算补偿金额。";
// "未找到参合人员（医疗证号<card>，个人编号<n>），不能计算补偿金额。"
std::string MemberNotFoundText(const std::string& card, const std::string& idNo);
// "<year>年度没有<level>级医疗机构的住院补偿方案，不能计算补偿金额。"
std::string NoRulesText(int year, const std::string& level);

struct StayKey {
    std::string OrgCode, CoopMedCode, IDNo, DiagNo;
};

// Runs one T-SQL select and gives its rows: the host's DataCtl or the engine's connection.
using TSelect = std::function<TDataPacket(const std::string& tsql)>;

// Which of the member's other settled stays of the year the cap counts: those before this one
// (by discharge date, then institution and stay number), as a reprint reckons a stay; or every
// other one, as a settlement being written must, so that the year's stays never pay more than
// the cap together whatever order they are settled in.
enum class EarlierStays { BeforeThisOne, AllOthers };

// The stay of the family "o" (working tables) or "s" (archive tables) reckoned from the scheme
// database; the earlier compensations come from both families, a stay held in both counted once.
// ERefusal when the card number is empty or the key incomplete, the member is unknown, the stay is not settled, or the
// institution's level or the year's rule is missing.
Reckoning ReckonStay(const TSelect& select, const StayKey& key, const std::string& family,
                     EarlierStays earlier = EarlierStays::BeforeThisOne);
// ReckonStay as the fee interface answers it, a refusal included.
std::string AnswerForStay(const TSelect& select, const StayKey& key, const std::string& family);

}  // namespace compensation
