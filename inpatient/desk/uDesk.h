// The inpatient desk's work as plain functions over a DataCtl: admission, fee items, discharge,
// settlement and its cancelling. Every statement is T-SQL through the DataCtl, so both engines
// run it; the windows, the tests and the benchmarks call the same functions.
//
//   const TRegistrationKey stay = desk::Admit(*DataCtl, clerk, admission, Date());
//   desk::RecordFee(*DataCtl, clerk, stay, {"X0001", 2, Date()}, Date());
//   const desk::TStaySums shown = desk::ReadStaySums(*DataCtl, stay);
//   desk::Settle(*DataCtl, clerk, stay, Date(), shown, Date());
//
// Each change runs in one transaction of the scopes it names (its institution's; the member's
// where two institutions' desks could meet), re-checks what it relies on inside it, and throws
// desk::ERefusal with the clerk's message when the data do not allow it: nothing is written
// then. The ...Within forms do the same inside a transaction the caller holds.
#pragma once

#include <string>
#include <vector>

#include "common/uRegistration.h"
#include "platform/ComObj.h"
#include "platform/SysUtils.h"

namespace desk {

// The right numbers of the desk's commands (its subsystem is "4").
inline constexpr int kRightAdmit = 21;
inline constexpr int kRightRecordFees = 22;
inline constexpr int kRightSettle = 23;
inline constexpr int kRightCancelSettlement = 24;
inline constexpr int kRightView = 25;

// What the data do not allow, in the clerk's words; nothing was written.
class ERefusal : public Exception {
public:
    using Exception::Exception;
};

// The desk's user and institution.
struct TClerk {
    std::string UserCode, UserName, OrgCode, OrgName, AreaCode;
};

// "member:" + card + "/" + number: the scope of a member's stays at every institution.
std::string MemberScope(const std::string& coopMedCode, const std::string& idNo);

// ---- admission

struct TFamilyMember {
    std::string IDNo, Name, Sex, BirthDay, RelationName;
    bool HouseHolder = false;
    bool Enrolled = false;     // for the year asked
    std::string InHospitalAt;  // the institution of an open stay, "" when none
};
// The members of the card, in their order; empty when the card is unknown.
std::vector<TFamilyMember> ReadFamily(IDataCtl& db, const std::string& coopMedCode, int year);

struct TAdmission {
    std::string CoopMedCode, IDNo;
    TDate InDate;
    std::string PatientNo, DeptName, DoctorName, IllCode, IllName;
    std::string ExpenseKind = "21";
    std::string ExpressionsID;
};

// Refused: a member not in the register or not enrolled for the year of admission, in hospital
// anywhere, an admission date after `today`, a hospital number used at the institution that
// year, a field missing or too long. The stay has the member's next DiagNo and, as InHosCount,
// the member's stays of that year with this one.
TRegistrationKey Admit(IDataCtl& db, const TClerk& clerk, const TAdmission& admission, TDate today);
TRegistrationKey AdmitWithin(IDataCtl& db, const TClerk& clerk, const TAdmission& admission, TDate today);
std::vector<std::string> AdmissionScopes(const TClerk& clerk, const TAdmission& admission);

// ---- fee items

struct TCatalogueItem {
    std::string ItemCode, ItemName, Gg, Unit, FeeTypeCode, FeeTypeName;
    double Price = 0;
};
// Items whose code or pinyin initials begin with `typed`, or whose name holds it, by code; at
// most `limit` of them. Nothing for an empty text.
std::vector<TCatalogueItem> SearchCatalogue(IDataCtl& db, const std::string& typed, int limit = 50);
// Diseases found the same way (code, name, pinyin initials): code and name.
std::vector<std::pair<std::string, std::string>> SearchDiseases(IDataCtl& db, const std::string& typed, int limit = 50);

struct TFeeEntry {
    std::string ItemCode;
    double Num = 0;
    TDate YyDate;
};

// Price x quantity to the cent, halves away from zero.
double AmountOf(double price, double num);

// A new line of the stay from the catalogue: its amount, and its reimbursable part by its
// category's rule (all of it, none for a category the scheme does not reimburse). Refused for a
// stay settled or unknown, an unknown item or one without price, a quantity not above zero, a
// date outside the stay. The stay's totals follow. Returns the line's FeeNo.
int RecordFee(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, const TFeeEntry& entry, TDate today);
int RecordFeeWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, const TFeeEntry& entry,
                    TDate today);
// A correction: a new line with the negated quantity and amounts that names line `feeNo`. Refused
// for a line that is a correction itself or corrected already, and for a settled stay.
int CancelFee(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, int feeNo, TDate today);
int CancelFeeWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, int feeNo, TDate today);
// A request for the special approval of the stay's item (o_CbZyBxTpb, status "1"), for the
// review to grant ("3") or refuse. Refused when one is asked or granted already.
void RequestApproval(IDataCtl& db, const TRegistrationKey& stay, const std::string& itemCode);
void RequestApprovalWithin(IDataCtl& db, const TRegistrationKey& stay, const std::string& itemCode);
// The institution's scope: the stay's lines and totals are the institution's.
std::vector<std::string> StayScopesOf(const TRegistrationKey& stay);

// ---- discharge and settlement

// The stay's lines as the settlement counts them.
struct TStaySums {
    int Lines = 0;
    double Fee = 0, CanFreeFee = 0;
    bool operator==(const TStaySums&) const = default;
};
TStaySums ReadStaySums(IDataCtl& db, const TRegistrationKey& stay);

// The discharge date waits for the settlement in o_CbZyCyDj. Refused before the admission, after
// `today`, before a fee line's date, for a stay settled already.
void RegisterDischarge(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate, TDate today);
void RegisterDischargeWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate,
                             TDate today);

struct TSettlement {
    double Fee = 0, CanFreeFee = 0, FreeFee = 0;
    int DayCount = 0;
};
// Discharge (as RegisterDischarge checks it) and settlement at once: the sums by top-level fee
// category into o_CbZyJsMxb, the settlement o_CbZyJsb, the compensation by the scheme's rules
// (compensation/, no more than the year's cap leaves after every other settled stay of the
// member), all written to the stay with its settlement date `today`. Refused when the stay's
// lines are no longer `shown`, and for what the reckoning refuses (no rule for the year ...).
TSettlement Settle(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate,
                   const TStaySums& shown, TDate today);
TSettlement SettleWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay, TDate outDate,
                         const TStaySums& shown, TDate today);
// The institution's and the member's: the cap is the member's at every institution.
std::vector<std::string> SettlementScopes(const TRegistrationKey& stay);

// Back to discharged and not settled (the discharge date waits again); the engine writes the
// event. Refused for a stay not settled, on a bill, or whose member is in hospital again.
void CancelSettlement(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay);
void CancelSettlementWithin(IDataCtl& db, const TClerk& clerk, const TRegistrationKey& stay);

}  // namespace desk
