// How wide the peer makes a list's columns: as wide as what they show (适合列宽), never cutting
// the widest card number, date or amount of their rows, with room for the sort arrow. The widths
// a user gave stay theirs; the caller keeps its own widths from being saved as the user's.
#pragma once

class QHeaderView;
class QTreeView;
class TdxTreeList;

namespace peers {

class TreeListModel;
struct ListLayout;

// Every shown column as wide as its widest cell and its caption.
void FitToContents(const TdxTreeList& list, QTreeView& view);

// A shown column whose width the user has not set (in `kept`) widens to its widest key value.
void WidenToKeyValues(const TdxTreeList& list, QTreeView& view, const TreeListModel& model, const ListLayout& kept);

// The sort arrow goes beside the caption of a narrow column, not over it.
void RoomForTheArrow(QHeaderView& header, int column);

}  // namespace peers
