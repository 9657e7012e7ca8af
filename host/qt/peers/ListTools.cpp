/*
 * Remembers the column layout of lists, exports a list as its view shows it, and tests rows for a
 * search text. Layouts are kept in QSettings under a key made from the layout owner, the window's
 * caption and the list's name; loading, saving and forgetting do nothing until SetLayoutOwner has
 * named an owner. ExportList chooses the format by file name, and both writers take columns and
 * rows from the same two helpers, so their content follows the same order and hiding. Write
 * failures reach the caller as Exception.
 */
#include "qt/peers/ListTools.h"

#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QTreeView>

#include <xlsxwriter.h>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "platform/dxTL.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportSpreadsheet.h"

namespace peers {

namespace {

QString& LayoutOwner()
{
    static QString owner;
    return owner;
}

ElisionWatcher& Watcher()
{
    static ElisionWatcher watcher;
    return watcher;
}

// Lists of one name stand in more than one window (both detail dialogs have dxTLFeeInfo).
QString LayoutKey(const TdxTreeList& list)
{
    // The caption is part of the key, so a window whose caption changes gets a separate layout.
    // The three-argument arg() fills all places in one pass, so a percent sign in a caption does
    // no harm.
    const TCustomForm* form = list.ParentForm();
    const QString window = form && !form->Caption().empty() ? Qs(form->Caption()) : QStringLiteral("main");
    return QStringLiteral("lists/%1/%2/%3").arg(LayoutOwner(), window, Qs(list.Name()));
}

std::vector<int> IntsOf(const QVariant& value)
{
    // A missing setting yields an empty list, which the size checks in LoadListLayout then treat
    // as no layout.
    std::vector<int> ints;
    for (const QVariant& v : value.toList()) ints.push_back(v.toInt());
    return ints;
}

// Index is the column's number in the list and model, not its place on screen; Money is null
// unless the column holds currency.
struct ShownColumn {
    int Index;
    const TdxTreeListCurrencyColumn* Money;
};

std::vector<ShownColumn> ShownColumns(const TdxTreeList& list, const QTreeView& view)
{
    std::vector<ShownColumn> columns;
    const QHeaderView* header = view.header();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walks the header from left to right, so if column 2 was dragged to the front, it is
        // exported first.
        const int c = header->logicalIndex(visual);
        if (view.isColumnHidden(c) || header->sectionSize(c) == 0) continue;
        columns.push_back({c, dynamic_cast<const TdxTreeListCurrencyColumn*>(list.Columns(c))});
    }
    return columns;
}

QString CellText(const QModelIndex& index)
{
    const QVariant check = index.data(Qt::CheckStateRole);
    // A check column exports a tick or nothing, and its display text is not used.
    if (check.isValid()) return check.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
    return index.data(Qt::DisplayRole).toString();
}

// Visits the rows the view shows, children after their parent.
void ForEachShownRow(const QTreeView& view, const QModelIndex& parent, const std::function<void(const QModelIndex&)>& visit)
{
    const QAbstractItemModel* model = view.model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
        // Skipping a hidden row skips its children too. Children of a collapsed row are not hidden
        // in this sense and are visited.
        if (view.isRowHidden(r, parent)) continue;
        const QModelIndex row = model->index(r, 0, parent);
        visit(row);
        ForEachShownRow(view, row, visit);
    }
}

bool AmountOf(const TdxTreeListNode* node, int column, double& value)
{
    const std::string text = Trim(node->Strings(column));
    return !text.empty() && TryStrToFloat(text, value);
}

void Check(lxw_error error, const QString& file)
{
    if (error != LXW_NO_ERROR)
        throw Exception("The list could not be written to " + Std(file) + ": " + lxw_strerror(error));
}

void WriteXlsx(const TdxTreeList& list, const QTreeView& view, const QString& file)
{
    const std::string path = Std(file);
    // The library gathers the workbook in memory and writes the file when it is closed, so most
    // file errors show only at workbook_close. The formats belong to the workbook and are freed
    // with it.
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) throw Exception("The list could not be written to " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const std::vector<ShownColumn> columns = ShownColumns(list, view);
    std::vector<lxw_format*> formats;
    for (lxw_col_t c = 0; c < columns.size(); ++c) {
        const ShownColumn& column = columns[c];
        worksheet_write_string(sheet, 0, c, list.Columns(column.Index)->Caption().c_str(), bold);
        // The library wants widths in characters, the header gives pixels: 140 pixels become 20.
        worksheet_set_column(sheet, c, c, view.header()->sectionSize(column.Index) / 7.0, nullptr);
        lxw_format* format = nullptr;
        if (column.Money) {
            format = workbook_add_format(book);
            format_set_num_format(format, report::SheetNumberFormat(column.Money->DisplayFormat()).c_str());
        }
        // Null entries are stored too, so formats and columns share one index.
        formats.push_back(format);
    }
    const auto& model = static_cast<const QAbstractItemModel&>(*view.model());
    lxw_row_t row = 0;
    ForEachShownRow(view, {}, [&](const QModelIndex& index) {
        // Row 0 holds the captions, so counting up first puts the first list row in row 1.
        ++row;
        // Relies on the view's model keeping the list node in each index's internal pointer.
        const auto* node = static_cast<const TdxTreeListNode*>(index.internalPointer());
        for (lxw_col_t c = 0; c < columns.size(); ++c) {
            double amount = 0;
            // Amounts are written as numbers so that a spreadsheet can add them up; a money cell
            // that is empty or no number falls through to the text branch.
            if (columns[c].Money && AmountOf(node, columns[c].Index, amount)) {
                worksheet_write_number(sheet, row, c, amount, formats[c]);
                continue;
            }
            const QString text = CellText(model.index(index.row(), columns[c].Index, index.parent()));
            if (!text.isEmpty()) worksheet_write_string(sheet, row, c, Std(text).c_str(), nullptr);
        }
    });
    Check(workbook_close(book), file);
}

QString CsvField(const QString& text)
{
    // Only fields with a comma, quote or line break are quoted, with inner quotes doubled: 5"
    // pipe, long becomes "5"" pipe, long".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void WriteCsv(const TdxTreeList& list, const QTreeView& view, const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception("The list could not be written to " + Std(file) + ": " + Std(out.errorString()));
    const std::vector<ShownColumn> columns = ShownColumns(list, view);
    const auto writeLine = [&](const QStringList& fields) { out.write((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8()); };
    out.write("\xEF\xBB\xBF");   // spreadsheet programs read UTF-8 only with its mark
    QStringList captions;
    for (const ShownColumn& c : columns) captions << CsvField(Qs(list.Columns(c.Index)->Caption()));
    writeLine(captions);
    ForEachShownRow(view, {}, [&](const QModelIndex& index) {
        QStringList fields;
        for (const ShownColumn& c : columns)
            fields << CsvField(CellText(view.model()->index(index.row(), c.Index, index.parent())));
        writeLine(fields);
    });
    // Flushed here because the destructor closes the file without reporting an error.
    if (!out.flush()) throw Exception("The list could not be written to " + Std(file) + ": " + Std(out.errorString()));
}

}  // namespace

void SetLayoutOwner(const QString& userCode) { LayoutOwner() = userCode; }

ListLayout LoadListLayout(const TdxTreeList& list)
{
    if (LayoutOwner().isEmpty()) return {};
    QSettings settings;
    const QString key = LayoutKey(list);
    ListLayout layout{IntsOf(settings.value(key + QStringLiteral("/widths"))), IntsOf(settings.value(key + QStringLiteral("/order")))};
    // A layout saved for another number of columns is dropped. Widths and order are checked
    // separately, so one can survive without the other.
    if (layout.Widths.size() != static_cast<size_t>(list.ColumnCount())) layout.Widths.clear();
    if (layout.Order.size() != static_cast<size_t>(list.ColumnCount())) layout.Order.clear();
    const int sorted = settings.value(key + QStringLiteral("/sort"), -1).toInt();
    if (sorted >= 0 && sorted < list.ColumnCount()) layout.SortColumn = sorted;
    layout.Descending = settings.value(key + QStringLiteral("/descending")).toBool();
    return layout;
}

void SaveListLayout(const TdxTreeList& list, const QHeaderView& header)
{
    // A header whose section count differs from the list's columns is not saved; LoadListLayout
    // would drop such a layout anyway.
    if (LayoutOwner().isEmpty() || header.count() != list.ColumnCount()) return;
    QVariantList widths, order;
    for (int i = 0; i < header.count(); ++i) {
        // The same i means two things: a column number for widths, a place on screen for order.
        // With the last of three columns dragged to the front, order is 2, 0, 1 while widths stay
        // in column order. A hidden column is saved as 0.
        widths << (header.isSectionHidden(i) ? 0 : header.sectionSize(i));
        order << header.logicalIndex(i);
    }
    QSettings settings;
    const QString key = LayoutKey(list);
    settings.setValue(key + QStringLiteral("/widths"), widths);
    settings.setValue(key + QStringLiteral("/order"), order);
    int sorted = -1;
    for (int i = 0; i < list.ColumnCount(); ++i)
        if (list.Columns(i)->Sorted() != TdxSortOrder::soNone) sorted = i;
    settings.setValue(key + QStringLiteral("/sort"), sorted);
    settings.setValue(key + QStringLiteral("/descending"), sorted >= 0 && list.Columns(sorted)->Sorted() == TdxSortOrder::soDescending);
}

void ForgetListLayout(const TdxTreeList& list)
{
    if (LayoutOwner().isEmpty()) return;
    // Removing the key takes all four settings stored below it.
    QSettings().remove(LayoutKey(list));
}

void SetElisionWatcher(ElisionWatcher watcher) { Watcher() = std::move(watcher); }
const ElisionWatcher& CurrentElisionWatcher() { return Watcher(); }

void ExportList(const TdxTreeList& list, const QTreeView& view, const QString& file)
{
    // Any other ending, or none, gives CSV.
    if (file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) WriteXlsx(list, view, file);
    else WriteCsv(list, view, file);
}

bool RowShows(const QTreeView& view, int row, const QString& text)
{
    const QAbstractItemModel* model = view.model();
    // Looks at top-level rows only, since the index is made without a parent. Hidden columns do
    // not count, and an empty search text matches every row that has a visible column.
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view.isColumnHidden(c)) continue;
        if (model->index(row, c).data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) return true;
    }
    return false;
}

}  // namespace peers
