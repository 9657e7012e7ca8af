// The command rights of the login: buttons and menu items that change data carry a right
// number in their tag.
#pragma once

#include <string>

#include "platform/Classes.h"

// Rights written as a list ("1,12;18") are matched as whole numbers, so that right 12 does not
// also grant 1 and 2. A text of bare digits ("12") keeps the historical reading: every right
// whose number occurs in it.
bool HoldsRight(const std::string& rightsText, int right);

// Disables every button and menu item owned by `owner` whose tag is a right that
// FuncStorage.RightParam does not hold (tag 0: no right needed).
void DisableCommandsWithoutRight(TComponent* owner);
