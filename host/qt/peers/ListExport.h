// A list written to a file as the user sees it: the rows and columns the view shows, in the
// order shown.
#pragma once

#include <QString>

class QTreeView;
class TdxTreeList;

namespace peers {

// An .xlsx file (amounts as numbers in the list's format) or any other name as CSV in UTF-8 with
// a BOM. Exception naming the file when it cannot be written.
void ExportList(const TdxTreeList& list, const QTreeView& view, const QString& file);

}  // namespace peers
