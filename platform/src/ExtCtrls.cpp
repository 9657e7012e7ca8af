#include "platform/ExtCtrls.h"

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

TSplitter::TSplitter(TComponent* owner) : TControl(owner) { SetWidth(3); }
