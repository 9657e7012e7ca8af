// The one way the module's windows read: a statement through the host's DataCtl into a
// client dataset.
#pragma once

#include <string>

#include "platform/DBClient.h"

// Runs `sql` through DataCtl.OpenSql, loads the rows into `dataSet`, then ends the query
// with CloseSql; errors of the host reach the caller.
void OpenQueryInto(TClientDataSet* dataSet, const std::string& sql);
