// What the windows ask of the clerk and check of what the clerk typed.
#pragma once

#include <cstddef>
#include <string>

// A yes/no question in a box captioned `caption`; true for yes.
bool Confirmed(const std::string& question, const std::string& caption = "确认");
// The same for a step that cannot be undone: No is the default, so a hasty Enter does nothing.
bool ConfirmedIrreversible(const std::string& question, const std::string& caption = "确认");

// Characters, not bytes: the server counts a column's width so, and SQLite would keep any length.
size_t CharacterCount(const std::string& utf8);
