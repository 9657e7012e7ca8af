// The billing module's window tests: the shared fixture support and the main window to drive.
#pragma once

#include "common/uBill.h"
#include "main/uMain.h"
#include "support/FixtureSupport.h"

namespace mt {

// The billing module's window on the services environment.
using TModuleEnv = TWindowEnv<TfrmMain>;

}  // namespace mt
