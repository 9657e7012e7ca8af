/*
 * Panel and splitter controls; a panel's client area loses one unit on each side for every bevel
 * cut it shows.
 */
#include "platform/ExtCtrls.h"

#include <algorithm>

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

TRect TPanel::ClientRect() const
{
    const int inset = (bevelOuter_ != TBevelCut::bvNone) + (bevelInner_ != TBevelCut::bvNone);
    return {inset, inset, std::max(0, Width() - 2 * inset), std::max(0, Height() - 2 * inset)};
}

TSplitter::TSplitter(TComponent* owner) : TControl(owner) { SetWidth(3); }
