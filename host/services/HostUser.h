// The logged-in user as the host hands it to the module; the accounts are engine::Accounts,
// shared with the admin tool.
#pragma once

#include "engine/Accounts.h"

using HostUser = engine::LoggedInUser;
