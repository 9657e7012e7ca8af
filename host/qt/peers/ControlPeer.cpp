/*
 * Keeps a Qt widget in step with a control. BuildPeers makes the peer and registers it; PushAll
 * then copies the state across and, through TProp::Children, builds the peers below in the same
 * way. Later changes arrive one property at a time through Changed, which blocks the widget's
 * signals around Push. User actions come back through event hooks and signal connections set up in
 * the constructor. The helpers at the end translate keys and manage the application's stack of
 * override cursors.
 */
#include "qt/peers/ControlPeer.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QSignalBlocker>

#include "platform/Menus.h"
#include "qt/peers/Look.h"
#include "qt/peers/PeerFactory.h"

namespace peers {

namespace {

// The target is the hook's parent, so the hook lives as long as the target and nobody has to
// remove or delete it.
class EventHook : public QObject {
public:
    EventHook(QObject* target, int type, std::function<bool(QEvent*)> react)
        : QObject(target), type_(type), react_(std::move(react))
    {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == type_ && react_(event); }

private:
    int type_;
    std::function<bool(QEvent*)> react_;
};

}  // namespace

ControlPeer::ControlPeer(TControl& control, QWidget* widget) : control_(control), widget_(widget)
{
    widget->setObjectName(Qs(control.Name()));
    // Returning false lets the widget still handle the focus event itself.
    OnEvent(widget, QEvent::FocusIn, [this](QEvent*) {
        FocusedByUser();
        return false;
    });
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [this](const QPoint& pos) {
        if (control_.PopupMenu()) ShowPopupMenu(*control_.PopupMenu(), widget_->mapToGlobal(pos));
    });
}

// The form tracks the focused control, as the framework's does.
void ControlPeer::FocusedByUser()
{
    // Blocked signals do not stop events, so a focus set by Push(TProp::Focus) also arrives here;
    // the Focused check ends that round trip.
    if (!control_.Focused() && control_.CanFocus() && control_.ParentForm()) control_.SetFocus();
}

// The QPointer is null if Qt already deleted the widget with its parent, and deleting null does
// nothing. Otherwise the delete also ends the hooks and connections that captured this peer.
ControlPeer::~ControlPeer() { delete widget_.data(); }

void ControlPeer::Changed(TProp what)
{
    if (!widget_) return;
    // Without the blocker a pushed value would come back through the widget's signals as if the
    // user had entered it.
    const QSignalBlocker blocker(widget_);
    Push(what);
}

void ControlPeer::PushAll()
{
    // Order counts: Nodes goes before FocusedNode and Children before ActivePage, so that what is
    // selected already exists. TProp::Focus is left out, so building a peer does not ask for the
    // focus.
    for (TProp p : {TProp::Font, TProp::Color, TProp::Caption, TProp::Hint, TProp::Enabled, TProp::PopupMenu,
                    TProp::Checked, TProp::Value, TProp::ReadOnly, TProp::Bevel, TProp::Columns, TProp::Nodes,
                    TProp::Bounds, TProp::Visible, TProp::Children, TProp::ActivePage, TProp::FocusedNode}) {
        Changed(p);
    }
    PushTabStop();
}

// Tab passes over a control without a tab stop; a click still focuses it.
void ControlPeer::PushTabStop()
{
    // Only a policy that includes tabbing is lowered: StrongFocus becomes ClickFocus, while
    // NoFocus stays as it is.
    if (!control_.TabStop() && (widget_->focusPolicy() & Qt::TabFocus)) widget_->setFocusPolicy(Qt::ClickFocus);
}

void ControlPeer::Push(TProp what)
{
    switch (what) {
    case TProp::Bounds: PushBounds(); break;
    case TProp::Visible:
        if (PlacedByParent()) widget_->setVisible(control_.Visible());
        break;
    case TProp::Enabled: widget_->setEnabled(control_.Enabled()); break;
    case TProp::Color: PushColor(); break;
    case TProp::Font: PushFont(); break;
    case TProp::Hint: widget_->setToolTip(Qs(control_.Hint())); break;
    case TProp::PopupMenu: PushPopupMenu(); break;
    case TProp::Focus:
        // Only gaining the focus is pushed; a control that lost it leaves the widget alone.
        if (control_.Focused()) widget_->setFocus(Qt::OtherFocusReason);
        break;
    case TProp::Children:
        // Children are attached before aligning, so each already has its widget when the layout is
        // worked out.
        AdoptChildren();
        AlignChildren(control_);
        break;
    default: break;
    }
}

QRect ControlPeer::Geometry() const
{
    const TRect r = control_.BoundsRect();
    return {r.Left, r.Top, r.Width, r.Height};
}

void ControlPeer::PushBounds()
{
    if (PlacedByParent()) widget_->setGeometry(Geometry());
    // Runs even when Qt places this widget, because its children still depend on its size.
    AlignChildren(control_);
}

void ControlPeer::PushColor()
{
    const auto color = ResolveColor(control_.Color(), widget_->palette());
    // With no resolved colour, or no role to show it, the palette stays untouched.
    if (!color || ColorRole() == QPalette::NoRole) return;
    QPalette p = widget_->palette();
    p.setColor(ColorRole(), *color);
    widget_->setPalette(p);
    widget_->setAutoFillBackground(ColorRole() == QPalette::Window);
}

void ControlPeer::PushFont()
{
    // A control without a parent has nothing to inherit from, so its own font is set even when
    // ParentFont is on.
    if (control_.ParentFont() && control_.Parent()) return;  // Qt passes the parent's font down
    widget_->setFont(ToQFont(control_.Font()));
}

// The request is connected once, in the constructor; the policy alone switches the menu on and off.
void ControlPeer::PushPopupMenu()
{
    widget_->setContextMenuPolicy(control_.PopupMenu() ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void ControlPeer::AttachChild(ControlPeer& child)
{
    QWidget* w = child.Widget();
    if (w->parentWidget() != ChildContainer()) w->setParent(ChildContainer());
    // Must follow setParent, which hides the widget it moves.
    w->setVisible(child.Control().Visible());
}

void ControlPeer::AdoptChildren()
{
    for (TControl* child : control_.Controls()) {
        ControlPeer* peer = PeerOf(*child);
        // An existing peer is only attached again, so repeated Children pushes make no second
        // widget. A new one goes through BuildPeers, whose PushAll comes back here for the next
        // level down.
        AttachChild(peer ? *peer : BuildPeers(*child, ChildContainer()));
    }
}

void OnEvent(QObject* target, int type, std::function<bool(QEvent*)> react)
{
    new EventHook(target, type, std::move(react));
}

// The key codes of the framework for the keys a handler may look at; 0 for the others.
uint16_t VirtualKeyOf(const QKeyEvent& e)
{
    const int k = e.key();
    // Qt's codes for letters and digits equal the framework's, so Key_A passes through as 65.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<uint16_t>(k);
    // F1 is 112 and the rest follow in order: F5 gives 112 + 4 = 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return static_cast<uint16_t>(112 + k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 32;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

int ShiftStateOf(const QKeyEvent& e)
{
    const auto m = e.modifiers();
    // The flags add up: Shift with Ctrl gives 1 | 4 = 5.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) | (m & Qt::ControlModifier ? 4 : 0);
}

ControlPeer* PeerOf(const TControl& control) { return dynamic_cast<ControlPeer*>(control.Peer()); }

ControlPeer& BuildPeers(TControl& control, QWidget* parent)
{
    if (ControlPeer* existing = PeerOf(control)) return *existing;
    ControlPeer* peer = MakePeer(control, parent);
    // Registered before the push, so PeerOf already finds this peer while PushAll runs.
    control.SetPeer(peer);
    peer->PushAll();
    return *peer;
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

UserAnswers::UserAnswers()
    : overBusy_(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
{
    // The arrow is stacked on top of the wait cursor. The destructor pops just that entry, and
    // only if it was pushed, so the wait cursor shows again.
    if (overBusy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
}

UserAnswers::~UserAnswers()
{
    if (overBusy_) QApplication::restoreOverrideCursor();
}

}  // namespace peers
