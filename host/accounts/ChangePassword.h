// "修改密码": a user changes their own password, through engine::Accounts as the admin tool does.
#pragma once

#include "services/HostUser.h"

// The form of the old password and the new one twice; a box tells when it is changed.
void ChangePassword(engine::Accounts& accounts, const HostUser& user);
