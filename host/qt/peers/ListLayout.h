// The layout a user gave a list (column widths, order, sort), kept per user and list in the
// host's settings under lists/USER/WINDOW/LIST.
#pragma once

#include <vector>

#include <QString>

class QHeaderView;
class TdxTreeList;

namespace peers {

// Whose layouts are kept: the logged-in user's code (empty: nobody's, nothing is kept).
void SetLayoutOwner(const QString& userCode);

// A list's layout as the user left it: column widths by column index (0: not set) and the
// columns in the order shown.
struct ListLayout {
    std::vector<int> Widths;
    std::vector<int> Order;
    int SortColumn = -1;  // -1: the database's order
    bool Descending = false;
};
// Nothing when the user has not changed the list's layout.
ListLayout LoadListLayout(const TdxTreeList& list);
void SaveListLayout(const TdxTreeList& list, const QHeaderView& header);  // the sort as the list's columns say
void ForgetListLayout(const TdxTreeList& list);

}  // namespace peers
