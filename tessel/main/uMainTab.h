// What a tab of the main window may ask of the window (common/uWindowTab.h: what the window asks
// of a tab).
#pragma once

#include <string>

#include "common/Display.h"
#include "common/uWindowTab.h"
#include "platform/ComCtrls.h"
#include "platform/dxTL.h"

// The login's fields, read each time the window is shown.
struct TMainLogin {
    std::string AreaCode;
    std::string OrgCode;
    std::string OrgName;
    int ConnStyle = 0;  // setup.ini's connStyle: 1 where the scheme's database serves many desks
    TLoginColors Colors;
};

// The tabs in the window's order; a change names the tabs it reloads.
enum class TMainTabId { Unbilled, BillMaking, Submit, Returned, History };

class TMainTab;
class TMainPrinting;

class IMainWindow {
public:
    virtual const TMainLogin& Login() const = 0;
    virtual void Reload(TMainTabId tab) = 0;
    virtual TMainTab* TabInFront() const = 0;
    // The printing of tabs 2 and 5 and the fee interface.
    virtual TMainPrinting& Printing() = 0;

protected:
    ~IMainWindow() = default;
};

// A tab of the billing window; Refresh also on F5 and after a change that touched its lists.
class TMainTab : public TWindowTab {
public:
    explicit TMainTab(IMainWindow& window) : FWindow(window) {}

protected:
    const TMainLogin& Login() const { return FWindow.Login(); }
    void Reload(TMainTabId tab) { FWindow.Reload(tab); }

    // A tree painted with the focused row in the login's colour.
    void DressTree(TdxTreeList* tree);
    // A list striped in the login's colours, its row numbers in `rowNumberColumn`, its money
    // columns in the login's format.
    void DressList(TdxTreeList* list, TdxTreeListColumn* rowNumberColumn);
    void DrawStripedRow(TdxCellDrawArgs& cell) const { PaintStripedRow(cell, Login().Colors); }
    static void DrawRowNumber(TdxCellDrawArgs& cell);

    IMainWindow& FWindow;
};

// The vertical captions of the tabs' lists.
inline constexpr const char* kUnbilledCaption = "住院登记信息表";
inline constexpr const char* kBillCaption = "住院报销登记表";
