// The host's own commands in the shell's "系统" menu, above "退出": "修改密码", "注销/切换用户" (back
// to the login) and "关于" (the program, the database `target`, the user, the modules) for
// everyone; "用户管理" and "补偿方案" for administrators.
#pragma once

#include <string>

#include "services/HostUser.h"

class Shell;

void AddSystemCommands(Shell& shell, engine::Connection& db, const std::string& target, const HostUser& user);
