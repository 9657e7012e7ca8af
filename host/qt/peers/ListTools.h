// What the host adds to every list beyond the component: the layout a user gave it, kept in
// the host's settings; the list as shown written to a spreadsheet or CSV file; the watch on
// texts that a cell cuts.
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

class QHeaderView;
class QTreeView;
class TdxTreeList;

namespace peers {

// Whose layouts are kept: the logged-in user's code (empty: nobody's, nothing is kept).
void SetLayoutOwner(const QString& userCode);

// A list's layout as the user left it: column widths by column index (0: not set) and the
// columns in the order shown.
struct ListLayout {
    std::vector<int> Widths;
    std::vector<int> Order;
    int SortColumn = -1;             // -1: the database's order
    bool Descending = false;
};
// Nothing when the user has not changed the list's layout.
ListLayout LoadListLayout(const TdxTreeList& list);
void SaveListLayout(const TdxTreeList& list, const QHeaderView& header);   // the sort as the list's columns say
void ForgetListLayout(const TdxTreeList& list);

// A cell drew `text` cut short (tests watch for it; an empty function stops the watch).
using ElisionWatcher = std::function<void(const QString& list, const QString& text)>;
void SetElisionWatcher(ElisionWatcher watcher);
const ElisionWatcher& CurrentElisionWatcher();

// The rows and columns the view shows, in the order shown, as the user sees them: an .xlsx
// file (amounts as numbers in the list's format) or any other name as CSV in UTF-8 with a BOM.
// Exception naming the file when it cannot be written.
void ExportList(const TdxTreeList& list, const QTreeView& view, const QString& file);

// Whether some cell of the row shows `text` (case ignored).
bool RowShows(const QTreeView& view, int row, const QString& text);

}  // namespace peers
