// Module-wide references of the inpatient desk: one set per loaded library, all empty at load.
#pragma once

#include "common/uServices.h"

class TfrmInpatient;

// The main window that the last CreateModule made.
extern TfrmInpatient* frmInpatient;
