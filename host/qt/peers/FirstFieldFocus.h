// A window that opens with no field focused loses what the user types first: every window the
// host shows (its own dialogs and the modules' forms alike) focuses its first field, in tab
// order, unless something in it took the focus already.
#pragma once

class QWidget;

namespace peers {

// Installs the watch over every window of the application; once is enough, more are harmless.
void FocusFirstFieldOfEveryWindow();

// The first enabled, visible, editable field of `window` in tab order; nullptr when it has none.
QWidget* FirstField(QWidget& window);

}  // namespace peers
