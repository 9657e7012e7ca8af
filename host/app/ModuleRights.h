// Which of the modules found beside the host a user sees: those whose subsystem one of the
// user's roles grants (r_UserRights, r_RoleItem, r_SubSysInfo).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ModuleLibrary.h"

namespace engine {
class Connection;
}

// The subsystem (r_SubSysInfo.SubSysCode) of a descriptor's function group: "Logic" the
// scheme's business subsystem "1", "Check" the review's "3"; empty for a group the host does
// not know, whose module nobody sees.
std::string SubsystemOfGroup(const std::string& groupCode);

// True when a role of the user holds a right of the subsystem.
bool RoleGrantsSubsystem(engine::Connection& db, const std::string& userCode, const std::string& subSysCode);

// The modules whose subsystem the user's roles grant, in their order; the others are unloaded.
std::vector<std::unique_ptr<ModuleLibrary>> GrantedModules(engine::Connection& db, const std::string& userCode,
                                                           std::vector<std::unique_ptr<ModuleLibrary>> modules);
