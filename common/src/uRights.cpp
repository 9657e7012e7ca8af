#include "common/uRights.h"

#include "common/uServices.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace {

bool IsRightSeparator(char ch) { return ch == ',' || ch == ';' || ch == ' ' || ch == '\t'; }

}  // namespace

bool HoldsRight(const std::string& rightsText, int right)
{
    const std::string rights = Trim(rightsText);
    const std::string number = IntToStr(right);
    bool listed = false;
    for (char ch : rights) listed = listed || IsRightSeparator(ch);
    if (!listed) return rights.find(number) != std::string::npos;
    size_t start = 0;
    while (start <= rights.size()) {
        size_t end = start;
        while (end < rights.size() && !IsRightSeparator(rights[end])) ++end;
        if (rights.compare(start, end - start, number) == 0) return true;
        start = end + 1;
    }
    return false;
}

void DisableCommandsWithoutRight(TComponent* owner)
{
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        TComponent* component = owner->Components(i);
        auto* button = dynamic_cast<TButton*>(component);
        auto* item = dynamic_cast<TMenuItem*>(component);
        if ((!button && !item) || component->Tag() == 0) continue;
        if (HoldsRight(FuncStorage->RightParam(), component->Tag())) continue;
        if (button) button->SetEnabled(false);
        if (item) item->SetEnabled(false);
    }
}
