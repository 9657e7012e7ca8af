// The host's service objects as every module holds them: one set per loaded library, which
// each module's boundary defines, filled anew each time its main window is shown and released
// on unload in the order CodeSearch, FuncStorage, DataCtl.
#pragma once

#include <memory>

#include "platform/ComObj.h"

extern std::shared_ptr<IDataCtl> DataCtl;
extern std::shared_ptr<IFuncStorage> FuncStorage;
extern std::shared_ptr<ICodeSearch> CodeSearch;

// Creates the three service objects from the host's factories into the references.
void ConnectServices();
