// The service objects a module creates by programmatic identifier: "Quillan.DataCtl" over the
// host's connection, "Quillan.FuncStorage" with the login, "Quillan.CodeSearch" over DataCtl.
#pragma once

#include <memory>

#include "services/HostUser.h"

// Registers the three for `user`, whose code the connection writes into the bill events; the
// report engine prints amounts in the user's money format.
void RegisterHostServices(const std::shared_ptr<engine::Connection>& db, const HostUser& user);
void UnregisterHostServices();
