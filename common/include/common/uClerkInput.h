// What the windows ask of the clerk.
#pragma once

#include <string>

// A yes/no question in a box captioned `caption`; true for yes.
bool Confirmed(const std::string& question, const std::string& caption = "确认");
// The same for a step that cannot be undone: No is the default, so a hasty Enter does nothing.
bool ConfirmedIrreversible(const std::string& question, const std::string& caption = "确认");
