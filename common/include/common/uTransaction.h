// One change of the database as one transaction, with the module's failure report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ComObj.h"

enum class TTranResult { Committed, Refused, Failed };

// Runs `work` between BeginTranFor(scopes) and CommitTran; `scopes` (common/uWriteScopes.h)
// names everything `work` may change. When `work` returns false it found the data overtaken and
// wrote nothing that may stay: RollbackTran, and the caller tells the user why.
// On an error, BeginTran's own included: RollbackTran, then Alert(failureText + "\r\n" + the
// error's message), the database's own text and the statement as the alert's details.
TTranResult RunTransaction(const std::string& failureText, const std::vector<std::string>& scopes,
                           const std::function<bool()>& work);

// Runs `body` between db.BeginTranFor(scopes) and CommitTran, its result returned; rolled back
// when it throws, the exception going on to the caller: for work that reports by exceptions.
template <class F> auto InTransaction(IDataCtl& db, const std::vector<std::string>& scopes, F&& body)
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
