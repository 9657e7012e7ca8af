// The Qt side of one control: a widget that shows the control's state. The control keeps
// all state; Changed(what) pushes that part into the widget with the widget's signals
// blocked, and the widget's signals call the control's user-action methods.
#pragma once

#include <functional>

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/Controls.h"

namespace peers {

// A command the user started runs under the wait cursor (a save of 10,000 stays takes a moment);
// a box or window it opens for the user's answer shows the arrow (see UserAnswers).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// While the user answers a box or works in a modal window: the arrow over a busy cursor.
class UserAnswers {
public:
    UserAnswers();
    ~UserAnswers();
    UserAnswers(const UserAnswers&) = delete;
    UserAnswers& operator=(const UserAnswers&) = delete;
    bool OverBusyCursor() const { return overBusy_; }

private:
    bool overBusy_;
};

class ControlPeer : public TControlPeer {
public:
    ControlPeer(TControl& control, QWidget* widget);
    ~ControlPeer() override;
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    void Changed(TProp what) override;
    // Pushes the whole state, then gives peers to the children.
    void PushAll();

    TControl& Control() const { return control_; }
    QWidget* Widget() const { return widget_; }
    // Where the children's widgets go.
    virtual QWidget* ChildContainer() const { return widget_; }

protected:
    // One property into the widget; the signals are blocked while it runs.
    virtual void Push(TProp what);
    // Places a child's widget (a page control makes it a tab).
    virtual void AttachChild(ControlPeer& child);
    // Whether the model's bounds place this widget (false where Qt sizes it: tab pages, top-level forms).
    virtual bool PlacedByParent() const { return control_.Parent() != nullptr; }
    // Where the widget goes inside its parent: the model's bounds.
    virtual QRect Geometry() const;
    // The widget whose colour role shows the control's Color.
    virtual QPalette::ColorRole ColorRole() const { return QPalette::Window; }

private:
    void FocusedByUser();
    void PushBounds();
    void PushColor();
    void PushFont();
    void PushPopupMenu();
    void PushTabStop();
    void AdoptChildren();

    TControl& control_;
    QPointer<QWidget> widget_;
};

// Runs `react` for events of `type` arriving at `target`; `react` returns true to swallow them.
void OnEvent(QObject* target, int type, std::function<bool(QEvent*)> react);

// The framework's key code of the key (0 for keys no handler looks at) and its shift state.
uint16_t VirtualKeyOf(const QKeyEvent& e);
int ShiftStateOf(const QKeyEvent& e);

// The control's peer, when it has one of ours.
ControlPeer* PeerOf(const TControl& control);

// Gives `control` and its children peers (those without one), placed in `parent`.
ControlPeer& BuildPeers(TControl& control, QWidget* parent);

}  // namespace peers
