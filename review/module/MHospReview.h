// Module-wide references of the review module: one set per loaded library, all empty at load.
#pragma once

#include "common/uServices.h"

class TfrmReview;
class TfrmReturnReason;
class TfrmBillEvents;

// The main window that the last CreateModule made.
extern TfrmReview* frmReview;

// Dialogs, created on demand, shown modally and freed again.
extern TfrmReturnReason* frmReturnReason;
extern TfrmBillEvents* frmBillEvents;
