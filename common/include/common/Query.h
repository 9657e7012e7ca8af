// The one way the module's windows read: a statement through the host's DataCtl into a
// client dataset.
#pragma once

#include <memory>
#include <string>

#include "platform/DBClient.h"

// Runs `sql` through DataCtl.OpenSql, loads the rows into `dataSet`, then ends the query
// with CloseSql; errors of the host reach the caller, the statement in their details.
void OpenQueryInto(TClientDataSet* dataSet, const std::string& sql);

// The same into a dataset of the caller's own: the rows a check reads and forgets, which
// belong in no window's component.
std::unique_ptr<TClientDataSet> OpenRows(const std::string& sql);
