// The main window's column tables that a dialog derives its own from.
#pragma once

#include <vector>

#include "common/uLayout.h"

// The columns of the add-registrations dialog's list: the bill-making list's, less those
// the dialog does not show.
std::vector<TColumnDef> AddBillColumns();
