// What the desk's functions share: reading a statement's rows, the stay's own condition, money.
#pragma once

#include <string>

#include "common/uRegistration.h"
#include "platform/ComObj.h"
#include "platform/DBClient.h"

namespace desk {

// The rows of one select, read by field name.
class TRows {
public:
    TRows(IDataCtl& db, const std::string& sql);
    TClientDataSet& operator*() { return rows_; }
    TClientDataSet* operator->() { return &rows_; }
    bool Empty() const { return rows_.RecordCount() == 0; }
    std::string Text(const char* field) const { return rows_.FieldByName(field).AsString(); }
    double Number(const char* field) const { return rows_.FieldByName(field).AsFloat(); }
    int64_t Whole(const char* field) const { return rows_.FieldByName(field).AsInteger(); }

private:
    TClientDataSet rows_{nullptr};
};

// " where OrgCode='..' and CoopMedCode='..' and IDNo=n and DiagNo=n"
std::string StayWhere(const TRegistrationKey& stay);
// A money amount as it goes into a statement: its cents, exact.
std::string SqlMoney(double amount);
// Rounded to the cent, halves away from zero.
double Cents(double amount);

// Runs `body` between BeginTranFor(scopes) and CommitTran; rolled back when it throws.
template <class F>
auto InTransaction(IDataCtl& db, const std::vector<std::string>& scopes, F&& body)
{
    db.BeginTranFor(scopes);
    try {
        auto result = body();
        db.CommitTran();
        return result;
    } catch (...) {
        db.RollbackTran();
        throw;
    }
}

}  // namespace desk
