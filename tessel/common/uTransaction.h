// One change of the database as one transaction, with the module's failure report.
#pragma once

#include <functional>
#include <string>

enum class TTranResult { Committed, Refused, Failed };

// Runs `work` between BeginTran and CommitTran. When `work` returns false it found the data
// overtaken and wrote nothing that may stay: RollbackTran, and the caller tells the user why.
// On an error, BeginTran's own included: RollbackTran, then Alert(failureText + "\r\n" + the
// error's message), the database's own text and the statement as the alert's details.
TTranResult RunTransaction(const std::string& failureText, const std::function<bool()>& work);
