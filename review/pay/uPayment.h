// The scheme office's payment of archived bills (拨付), as plain functions over a DataCtl: the
// review window, the admin tool (mhosp-sql DB pay ...) and the tests call the same functions.
//
//   const pay::TPayer office{"2002", rightParam};
//   const pay::TMadeBatch made = pay::MakeBatch(*DataCtl, office, "320101", {bill1, bill2});
//   pay::ConfirmBatch(*DataCtl, office, made.BatchNo);    // paid: it can no longer be cancelled
//
// A batch holds archived bills of one institution, with the institution's bank account as it
// stood when the batch was made; a bill is in one batch at most (the database's key). Each
// change runs in one transaction, re-checks inside it what the caller saw, and throws
// pay::ERefusal with the office's message when the data or the payer's rights do not allow it:
// nothing is written then.
#pragma once

#include <string>
#include <vector>

#include "common/uBill.h"
#include "common/uPaidBill.h"
#include "platform/ComObj.h"
#include "platform/SysUtils.h"

namespace pay {

// The right numbers of the payment's commands (subsystem "3", the review's).
inline constexpr int kRightMakeBatch = 15;     // making and cancelling a batch
inline constexpr int kRightConfirmBatch = 16;  // confirming it paid

inline constexpr const char* kStatusMade = "0";
inline constexpr const char* kStatusConfirmed = "1";
inline constexpr const char* kStatusCancelled = "9";

class ERefusal : public Exception {
public:
    using Exception::Exception;
};

struct TPayer {
    std::string UserCode;
    std::string RightParam;  // the command rights text, as FuncStorage gives it
};

// An archived bill not in a batch yet; Amount its stays' compensation (FreeFee), to the cent.
struct TPayableBill {
    TBillKey Key;
    std::string WriteDate;
    int Stays = 0;
    double Amount = 0;
};
std::vector<TPayableBill> PayableBills(IDataCtl& db, const std::string& orgCode);

struct TBankAccount {
    std::string BankName, AccountName, AccountNo;
};
// Refused: an unknown institution, a field missing or too long.
void SetBankAccount(IDataCtl& db, const TPayer& payer, const std::string& orgCode, const TBankAccount& account);

struct TMadeBatch {
    int BatchNo = 0;
    int Bills = 0;
    double Amount = 0;
    // Bills the caller listed that were no longer payable inside the transaction ("320101/5"):
    // left out of the batch.
    std::vector<std::string> LeftOut;
};
// Refused: no right 15, an institution without a bank account, no bill left payable.
TMadeBatch MakeBatch(IDataCtl& db, const TPayer& payer, const std::string& orgCode, const std::vector<TBillKey>& bills);
// Refused: no right 16, a batch that is not (or no longer) made but unconfirmed.
void ConfirmBatch(IDataCtl& db, const TPayer& payer, int batchNo);
// Its bills become payable again. Refused: no right 15, a batch confirmed or cancelled already.
void CancelBatch(IDataCtl& db, const TPayer& payer, int batchNo);

struct TBatch {
    int BatchNo = 0;
    std::string OrgCode, OrgName, BankName, AccountName, AccountNo, Status;
    int Bills = 0;
    double Amount = 0;
    std::string MakerCode, MakeTime, ConfirmerCode, ConfirmTime;
};
// The batches of the institution ("" for all), latest first.
std::vector<TBatch> Batches(IDataCtl& db, const std::string& orgCode);
TBatch BatchOf(IDataCtl& db, int batchNo);  // ERefusal when there is none

// The payment list of a batch: its bills with their stays and amounts, by bill.
struct TPaidBill {
    TBillKey Key;
    std::string WriteDate;
    int Stays = 0;
    double Amount = 0;
};
std::vector<TPaidBill> BatchBills(IDataCtl& db, int batchNo);

// "已拨付" (confirmed), "待拨付" (made), "已作废".
std::string StatusName(const std::string& status);

}  // namespace pay
