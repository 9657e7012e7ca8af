/*
 * Runs work inside a database transaction and reports how it ended: true commits, false rolls
 * back, and a std::exception rolls back and alerts the user with failureText and the error's
 * summary.
 */
#include "common/uTransaction.h"

#include <exception>

#include "common/uServices.h"
#include "platform/SysUtils.h"

TTranResult RunTransaction(const std::string& failureText, const std::vector<std::string>& scopes,
                           const std::function<bool()>& work)
{
    try {
        DataCtl->BeginTranFor(scopes);  // inside: a scope busy with another writer fails as the change
        if (!work()) {
            // Refusing shows no alert here; work has to tell the user itself.
            DataCtl->RollbackTran();
            return TTranResult::Refused;
        }
        DataCtl->CommitTran();
        return TTranResult::Committed;
    } catch (const std::exception& e) {
        DataCtl->RollbackTran();
        FuncStorage->AlertDetailed(failureText + "\r\n" + SummaryOf(e), DetailsOf(e));
        return TTranResult::Failed;
    }
}
