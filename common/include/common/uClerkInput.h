// What the windows ask of the clerk.
#pragma once

#include <string>

// A yes/no question in a "确认" box; true for yes.
bool Confirmed(const std::string& question);
