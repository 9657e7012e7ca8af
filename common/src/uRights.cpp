#include "common/uRights.h"

#include "common/uServices.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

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
