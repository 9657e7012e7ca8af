/*
 * Computes docked bounds in the model alone: AlignChildren starts from the rectangle ClientRectOf
 * gives and lets Dock shrink it child by child, so each child gets a share of what the earlier
 * ones left.
 */
#include "qt/peers/Layout.h"

#include <algorithm>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

namespace peers {

TRect ClientRectOf(const TControl& control)
{
    if (auto* form = dynamic_cast<const TCustomForm*>(&control)) {
        // A client size of 0 counts as not set, and the outer size stands in for it.
        return {0, 0, form->ClientWidth() > 0 ? form->ClientWidth() : form->Width(),
                form->ClientHeight() > 0 ? form->ClientHeight() : form->Height()};
    }
    int inset = 0;
    if (auto* panel = dynamic_cast<const TPanel*>(&control)) {
        // Each bevel adds 1, so a panel 100 wide with both has an inset of 2 and a client width of
        // 96.
        inset = (panel->BevelOuter() != TBevelCut::bvNone) + (panel->BevelInner() != TBevelCut::bvNone);
    }
    return {inset, inset, std::max(0, control.Width() - 2 * inset), std::max(0, control.Height() - 2 * inset)};
}

namespace {

// Takes the child's strip off `free` and returns the child's bounds.
TRect Dock(const TControl& child, TRect& free)
{
    // Clamping keeps the free area from going negative; a child that is too large gets what is
    // left.
    const int w = std::min(child.Width(), free.Width);
    const int h = std::min(child.Height(), free.Height);
    TRect r = free;
    switch (child.Align()) {
    case TAlign::alTop: r.Height = h; free.Top += h; free.Height -= h; break;
    case TAlign::alBottom: r.Top = free.Top + free.Height - h; r.Height = h; free.Height -= h; break;
    case TAlign::alLeft: r.Width = w; free.Left += w; free.Width -= w; break;
    case TAlign::alRight: r.Left = free.Left + free.Width - w; r.Width = w; free.Width -= w; break;
    // A client child gets the whole rest and takes nothing off it.
    default: break;
    }
    return r;
}

}  // namespace

void AlignChildren(TControl& parent)
{
    TRect free = ClientRectOf(parent);
    for (TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* child : parent.Controls()) {
            if (!child->Visible() || child->Align() != kind) continue;
            const TRect r = Dock(*child, free);
            if (r != child->BoundsRect()) child->SetBounds(r.Left, r.Top, r.Width, r.Height);
        }
    }
}

}  // namespace peers
