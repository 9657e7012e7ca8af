// One start of the host as the clerk meets it, run in a fresh process of host_bench.
#pragma once

#include <string>

inline constexpr const char* kOneStartOption = "--one-start";

// Logs the demo clerk in on `database` (a copy, in a folder of its own) and opens the billing
// module; prints the moments of the start on standard output. The process's exit status.
int RunOneStart(const std::string& database);
