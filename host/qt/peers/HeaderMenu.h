// A list's header menu: 适合列宽, 恢复默认布局, 导出列表... and 查找(Ctrl+F). The export is its own:
// the file asked for (the documents folder, the list's name, .xlsx or CSV), then written as the
// view shows the list.
#pragma once

#include <functional>

class QPoint;
class QTreeView;
class TdxTreeList;

namespace peers {

// What the list's peer does for the menu's other commands.
struct HeaderMenuCommands {
    std::function<void()> FitColumns;
    std::function<void()> ResetLayout;
    std::function<void()> OpenFindBar;
};

// The menu over `view`, the list's main view, at `globalPos`.
void ShowHeaderMenu(const TdxTreeList& list, QTreeView& view, const QPoint& globalPos,
                    const HeaderMenuCommands& commands);

}  // namespace peers
