/*
 * Sets column widths from what the cells show. Fitting gives a column the width of its contents,
 * while the other two functions only ever widen. To find the widest value cheaply, rows are
 * compared by an estimated text length, and only the winner is measured in pixels. A column that
 * is hidden or has width 0 is left as it is.
 */
#include "qt/peers/ColumnFit.h"

#include <algorithm>
#include <string_view>

#include <QHeaderView>
#include <QTreeView>

#include "platform/dxTL.h"
#include "qt/peers/ListLayout.h"
#include "qt/peers/TreeListModel.h"

namespace peers {

namespace {

// Card numbers, dates, amounts: digits with their separators, which a cell must never cut.
bool IsKeyValue(std::string_view text)
{
    // "2024-01-05" and "1,200.50" pass; "A12" fails at its letter, and "-" fails for want of a
    // digit.
    bool digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9')
            digit = true;
        else if (text.substr(i).starts_with("\xEF\xBF\xA5"))
            i += 2;  // ￥
        else if (text.substr(i).starts_with("\xC2\xA5"))
            i += 1;  // ¥
        else if (std::string_view("-+.,:/% ").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    }
    return digit;
}

// How long a value comes out in its column, to find the widest without formatting every one:
// an amount by the digits before its decimal point, anything else by its text.
size_t ShownLength(const TdxTreeListColumn& column, const TdxCellValue& cell)
{
    if (cell.Kind() == TVarKind::Null) return 0;
    const bool money = dynamic_cast<const TdxTreeListCurrencyColumn*>(&column) != nullptr;
    if (cell.Kind() != TVarKind::Text) return column.DisplayText(cell.Get()).size();
    const std::string_view text = cell.Text();
    // Decimals are left out, as the column may show more or fewer than the text has: "1234.5" and
    // "1234" both give 5. The added 1 lets even an empty whole part count.
    if (money) return std::min(text.find('.'), text.size()) + 1;
    // Plain text gives 0 and so never widens its column.
    return IsKeyValue(text) ? text.size() : 0;
}

}  // namespace

void FitToContents(const TdxTreeList& list, QTreeView& view)
{
    // Fitting a column of width 0 would open it.
    for (int i = 0; i < list.ColumnCount(); ++i)
        if (!view.isColumnHidden(i) && view.header()->sectionSize(i) > 0) view.resizeColumnToContents(i);
}

void WidenToKeyValues(const TdxTreeList& list, QTreeView& view, const TreeListModel& model, const ListLayout& kept)
{
    for (int c = 0; c < list.ColumnCount(); ++c) {
        if (view.isColumnHidden(c) || view.header()->sectionSize(c) == 0) continue;
        if (!kept.Widths.empty() && kept.Widths[static_cast<size_t>(c)] > 0) continue;  // the user's width
        const TdxTreeListColumn& column = *list.Columns(c);
        TdxTreeListNode* widest = nullptr;
        size_t longest = 0;
        list.ForEachNode([&](TdxTreeListNode& node) {
            const size_t length = ShownLength(column, node.Cell(c));
            // On equal lengths the first row stays the one measured.
            if (length > longest) {
                longest = length;
                widest = &node;
            }
        });
        if (!widest) continue;
        const int needed = view.sizeHintForIndex(model.IndexOf(widest, c)).width() + 1;  // + the grid line
        // Only widens: a column at 90 that needs 75 stays at 90.
        if (view.header()->sectionSize(c) < needed) view.header()->resizeSection(c, needed);
    }
}

void RoomForTheArrow(QHeaderView& header, int column)
{
    if (header.isSectionHidden(column) || header.sectionSize(column) == 0) return;
    const int needed = header.sectionSizeHint(column);
    if (header.sectionSize(column) >= needed) return;
    header.resizeSection(column, needed);
}

}  // namespace peers
