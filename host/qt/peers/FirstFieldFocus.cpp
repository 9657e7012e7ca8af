/*
 * Gives a newly shown window's first editable field the focus. One event filter on the application
 * sees the Show events, and FirstField walks the window's focus chain until IsField accepts a
 * widget.
 */
#include "qt/peers/FirstFieldFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace peers {
namespace {

bool IsField(const QWidget& w)
{
    // isVisible also needs every ancestor shown, so a field on a hidden tab page is passed over.
    if (!w.isEnabled() || !w.isVisible() || !(w.focusPolicy() & Qt::TabFocus)) return false;
    if (auto* line = qobject_cast<const QLineEdit*>(&w)) return !line->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(&w)) return !spin->isReadOnly();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(&w)) return !text->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(&w)) return !text->isReadOnly();
    return qobject_cast<const QComboBox*>(&w) != nullptr;
}

class FocusWatch : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        // A window that already has a focus widget keeps it.
        if (!window->isWindow() || window->focusWidget()) return false;
        if (QWidget* field = FirstField(*window)) field->setFocus(Qt::TabFocusReason);
        return false;
    }
};

}  // namespace

QWidget* FirstField(QWidget& window)
{
    // The chain is a ring, so coming back to the window means that no field was found.
    for (QWidget* w = window.nextInFocusChain(); w && w != &window; w = w->nextInFocusChain())
        if (w->window() == &window && IsField(*w)) return w;
    return nullptr;
}

void FocusFirstFieldOfEveryWindow()
{
    static FocusWatch* watch = nullptr;
    // The static pointer makes later calls do nothing; before the application object exists
    // nothing is installed, and a later call can still do it.
    if (watch || !qApp) return;
    watch = new FocusWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

}  // namespace peers
