// Docking as the form framework does it: the aligned children of a control take, in the
// order top, bottom, left, right, client (each kind in child order), strips of what is
// left of the parent's client area. Children with alNone keep their bounds.
#pragma once

#include "platform/Controls.h"

namespace peers {

// The area inside the control that its children share (a panel's bevels take a pixel each).
TRect ClientRectOf(const TControl& control);

// Sets the bounds of the aligned children of `parent` in the model.
void AlignChildren(TControl& parent);

}  // namespace peers
