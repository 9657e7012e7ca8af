// "创建第一个管理员": on a database without users, the first administrator (code, name,
// institution, password twice), made through engine::Accounts as the admin tool makes one.
#pragma once

#include <optional>

#include "services/HostUser.h"

// Asks for the first administrator, makes them and logs them in; nothing when cancelled.
std::optional<HostUser> AskFirstAdministrator(engine::Accounts& accounts);
