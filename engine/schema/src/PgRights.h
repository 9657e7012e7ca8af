// The server's own checks of who may do what (engine/src/PgRights.cpp), as version 7 makes them.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Login attempts a minute from one source address; beyond them nothing is checked or written.
inline constexpr int kLoginAttemptsPerMinute = 30;

// Sessions, scopes, the hardened login functions, the events' definer triggers, the policies of
// every table and the write checks, in order.
std::vector<std::string> PgRightsStatements();
// The statement triggers that check each write against the session's rights.
std::vector<std::string> PgWriteCheckStatements();

}  // namespace engine
