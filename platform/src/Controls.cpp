#include "platform/Controls.h"

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/SysUtils.h"

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl()
{
    // The form is told while parent_ is still set, because ParentForm finds it through that link.
    if (TCustomForm* form = ParentForm(); form && form != this) form->ControlRemoved(this);
    // Children belong to their owners, which free them; they only lose their parent here.
    for (TControl* child : children_) child->parent_ = nullptr;
    if (parent_) parent_->RemoveChild(this);
}

void TControl::SetParent(TControl* parent)
{
    if (parent == parent_) return;
    // Walks up from the new parent; meeting this control there means the parent is the control
    // itself or one of its descendants, and the tree would become a loop.
    for (const TControl* p = parent; p; p = p->parent_)
        if (p == this) throw EComponentError("A control cannot be its own parent (" + Name() + ")");
    if (parent_) {
        if (TCustomForm* form = ParentForm()) form->ControlRemoved(this);
        parent_->RemoveChild(this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        parent_->Changed(TProp::Children);
    }
}

// Precondition: c is in children_, since erasing end() is undefined. The child's own parent_ is
// left to the caller.
void TControl::RemoveChild(TControl* c)
{
    children_.erase(std::find(children_.begin(), children_.end(), c));
    Changed(TProp::Children);
}

TCustomForm* TControl::ParentForm() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (auto* form = dynamic_cast<const TCustomForm*>(c)) return const_cast<TCustomForm*>(form);
    return nullptr;
}

void TControl::SetLeft(int v) { SetBounds(v, bounds_.Top, bounds_.Width, bounds_.Height); }
void TControl::SetTop(int v) { SetBounds(bounds_.Left, v, bounds_.Width, bounds_.Height); }
void TControl::SetWidth(int v) { SetBounds(bounds_.Left, bounds_.Top, v, bounds_.Height); }
void TControl::SetHeight(int v) { SetBounds(bounds_.Left, bounds_.Top, bounds_.Width, v); }

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (width < 0 || height < 0)
        throw EComponentError("Negative size " + std::to_string(width) + "x" + std::to_string(height) + " for " +
                              Name());
    const TRect r{left, top, width, height};
    if (r == bounds_) return;
    bounds_ = r;
    Changed(TProp::Bounds);
}

void TControl::SetAlign(TAlign a)
{
    align_ = a;
    Changed(TProp::Bounds);
}

void TControl::ArrangeAligned()
{
    // Own children first: their new bounds decide the client areas that the recursion then
    // divides.
    AlignChildren(*this);
    for (TControl* child : children_) child->ArrangeAligned();
}

namespace {

// Takes the child's strip off `free` and returns the child's bounds.
TRect Dock(const TControl& child, TRect& free)
{
    const int w = std::min(child.Width(), free.Width);
    const int h = std::min(child.Height(), free.Height);
    TRect r = free;
    switch (child.Align()) {
    case TAlign::alTop:
        r.Height = h;
        free.Top += h;
        free.Height -= h;
        break;
    case TAlign::alBottom:
        r.Top = free.Top + free.Height - h;
        r.Height = h;
        free.Height -= h;
        break;
    case TAlign::alLeft:
        r.Width = w;
        free.Left += w;
        free.Width -= w;
        break;
    case TAlign::alRight:
        r.Left = free.Left + free.Width - w;
        r.Width = w;
        free.Width -= w;
        break;
    case TAlign::alClient: break;
    case TAlign::alNone: return child.BoundsRect();
    }
    return r;
}

}  // namespace

void AlignChildren(TControl& parent)
{
    TRect free = parent.ClientRect();
    // The order of kinds decides the corners: top and bottom strips span the full width, left and
    // right share the height between them, and alClient gets the rest. Within one kind the order
    // of the children counts.
    for (TAlign kind : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* child : parent.Controls()) {
            // Hidden children take up no room.
            if (!child->Visible() || child->Align() != kind) continue;
            const TRect r = Dock(*child, free);
            child->SetBounds(r.Left, r.Top, r.Width, r.Height);
        }
    }
}

void TControl::SetVisible(bool v)
{
    if (v == visible_) return;
    visible_ = v;
    Changed(TProp::Visible);
}

void TControl::SetEnabled(bool v)
{
    if (v == enabled_) return;
    enabled_ = v;
    Changed(TProp::Enabled);
}

// One disabled or hidden ancestor is enough to refuse the focus.
bool TControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_ || !c->visible_) return false;
    return true;
}

// Unlike CanFocus this ignores visibility, so a hidden control still takes Click from code.
bool TControl::AcceptsInput() const
{
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void TControl::SetColor(TColor c)
{
    color_ = c;
    Changed(TProp::Color);
}

void TControl::SetFont(const TFont& f)
{
    font_ = f;
    parentFont_ = false;
    Changed(TProp::Font);
}

void TControl::SetCaption(const std::string& text)
{
    if (text == caption_) return;
    caption_ = text;
    Changed(TProp::Caption);
}

void TControl::SetHint(const std::string& h)
{
    hint_ = h;
    Changed(TProp::Hint);
}

void TControl::SetShowHint(bool v)
{
    showHint_ = v;
    Changed(TProp::Hint);
}

void TControl::SetPopupMenu(TPopupMenu* menu)
{
    // Ends the notification for the old menu, unless the same menu is being set again.
    if (popup_ && popup_ != menu) RemoveFreeNotification(popup_);
    popup_ = menu;
    if (popup_) FreeNotification(popup_);
    Changed(TProp::PopupMenu);
}

void TControl::Notification(TComponent* component)
{
    // Called when a watched component goes; clearing popup_ keeps it from dangling.
    if (component != popup_) return;
    popup_ = nullptr;
    Changed(TProp::PopupMenu);
}

void TControl::SetFocus()
{
    TCustomForm* form = ParentForm();
    if (!form || !CanFocus()) throw EComponentError("Cannot focus a disabled or invisible window (" + Name() + ")");
    form->FocusControl(this);
}

bool TControl::Focused() const
{
    const TCustomForm* form = ParentForm();
    return form && form->ActiveControl() == this;
}

void TControl::Click()
{
    if (AcceptsInput()) DoClick();
}

void TControl::DblClick()
{
    if (AcceptsInput()) DoDblClick();
}

// Takes ownership of the peer and releases the one held before.
void TControl::SetPeer(TControlPeer* peer) { peer_.reset(peer); }

// ---- control canvas

TControlCanvas::TControlCanvas(TControl* control) { SetControl(control); }

// Ends the notification, so that the control does not later call a destroyed canvas.
TControlCanvas::~TControlCanvas() { SetControl(nullptr); }

void TControlCanvas::SetControl(TControl* control)
{
    if (control == control_) return;
    if (control_) RemoveFreeNotification(control_);
    control_ = control;
    if (!control_) return;
    SetFont(control_->Font());
    FreeNotification(control_);
}

// While attached, the control's current font is read on each call, so a later change to it shows
// without a new SetControl.
const TFont& TControlCanvas::Font() const { return control_ ? control_->Font() : TCanvas::Font(); }

void TControlCanvas::Notification(TComponent* component)
{
    // The control is half destroyed by now: only the pointer may be dropped.
    if (component == control_) control_ = nullptr;
}
