// The host's own commands in the shell's "系统" menu, above "退出": "修改密码" for everyone;
// "用户管理" and "补偿方案" for administrators.
#pragma once

#include "services/HostUser.h"

class Shell;

void AddSystemCommands(Shell& shell, engine::Connection& db, const HostUser& user);
