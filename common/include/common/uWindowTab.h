// A tab of a module's main window as the window sees it. The tab holds its components (by the
// names the window gives them) and its handlers; the window builds the components, then binds,
// shows and reloads its tabs in their order.
#pragma once

#include "platform/ComCtrls.h"

class TWindowTab {
public:
    TWindowTab() = default;
    virtual ~TWindowTab() = default;
    TWindowTab(const TWindowTab&) = delete;
    TWindowTab& operator=(const TWindowTab&) = delete;

    virtual TTabSheet* Sheet() const = 0;
    // The handlers onto the tab's components, once they exist.
    virtual void Bind() = 0;
    // Each time the window is shown: the tab's lists from the database, its captions and colours.
    virtual void Show() = 0;
    // The tab's lists from the database again.
    virtual void Refresh() = 0;
    // F5: the same, for a tab that comes back to where the user was.
    virtual void RefreshInPlace() { Refresh(); }
};
