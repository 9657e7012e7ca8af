// The columns of a list's fixed bands at its left edge: a second view over the left of the main
// one, sharing its model and selection (Qt's frozen-column pattern). It scrolls with the main
// view's rows and follows its widths and order; a fixed column widened in the band widens the
// band, so the columns beyond it move along instead of going under it.
#pragma once

#include <functional>
#include <vector>

class QHeaderView;
class QTreeView;
class TdxTreeList;
class TdxTreeListColumn;

namespace peers {

bool InFixedBand(const TdxTreeList& list, const TdxTreeListColumn& column);

// The fixed band's columns stand at the left edge wherever they are among the list's columns (a
// column may join it from the end); each band keeps its columns in index order, or in `order`,
// the order the user gave them.
void OrderColumnsByBand(const TdxTreeList& list, QHeaderView& header, const std::vector<int>& order);

class FrozenBand {
public:
    // `makeListView` gives a new view the look and the events of the list's views; while
    // `placing`, widths set in the band are the peer's, not the user's.
    FrozenBand(TdxTreeList& list, QTreeView& main, std::function<void(QTreeView&)> makeListView, const bool& placing);

    // The fixed columns as the list has them now; the view is made the first time.
    void Show();
    // Over the left of the main view: the fixed columns' width, the header and the rows.
    void Place();
    // Nothing until the list has shown a fixed column.
    QTreeView* View() const { return view_; }

private:
    void Make();

    TdxTreeList& list_;
    QTreeView& main_;
    std::function<void(QTreeView&)> makeListView_;
    const bool& placing_;
    QTreeView* view_ = nullptr;
};

}  // namespace peers
