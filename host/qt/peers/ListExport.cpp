#include "qt/peers/ListExport.h"

#include <functional>
#include <vector>

#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStringList>
#include <QTreeView>

#include <xlsxwriter.h>

#include "platform/SysUtils.h"
#include "platform/dxTL.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportSpreadsheet.h"

namespace peers {

namespace {

struct ShownColumn {
    int Index;
    const TdxTreeListCurrencyColumn* Money;
};

std::vector<ShownColumn> ShownColumns(const TdxTreeList& list, const QTreeView& view)
{
    std::vector<ShownColumn> columns;
    const QHeaderView* header = view.header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (view.isColumnHidden(c) || header->sectionSize(c) == 0) continue;
        columns.push_back({c, dynamic_cast<const TdxTreeListCurrencyColumn*>(list.Columns(c))});
    }
    return columns;
}

QString CellText(const QModelIndex& index)
{
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) return check.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
    return index.data(Qt::DisplayRole).toString();
}

// Visits the rows the view shows, children after their parent.
void ForEachShownRow(const QTreeView& view, const QModelIndex& parent, const std::function<void(const QModelIndex&)>& visit)
{
    const QAbstractItemModel* model = view.model();
    for (int r = 0; r < model->rowCount(parent); ++r) {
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
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) throw Exception("The list could not be written to " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const std::vector<ShownColumn> columns = ShownColumns(list, view);
    std::vector<lxw_format*> formats;
    for (lxw_col_t c = 0; c < columns.size(); ++c) {
        const ShownColumn& column = columns[c];
        // As the CSV writes it: through the header's text, so never a byte that is no UTF-8.
        const std::string caption = Std(Qs(list.Columns(column.Index)->Caption()));
        worksheet_write_string(sheet, 0, c, report::SheetText(caption).c_str(), bold);
        worksheet_set_column(sheet, c, c, view.header()->sectionSize(column.Index) / 7.0, nullptr);
        lxw_format* format = nullptr;
        if (column.Money) {
            format = workbook_add_format(book);
            format_set_num_format(format, report::SheetNumberFormat(column.Money->DisplayFormat()).c_str());
        }
        formats.push_back(format);
    }
    const auto& model = static_cast<const QAbstractItemModel&>(*view.model());
    lxw_row_t row = 0;
    ForEachShownRow(view, {}, [&](const QModelIndex& index) {
        ++row;
        const auto* node = static_cast<const TdxTreeListNode*>(index.internalPointer());
        for (lxw_col_t c = 0; c < columns.size(); ++c) {
            double amount = 0;
            if (columns[c].Money && AmountOf(node, columns[c].Index, amount)) {
                worksheet_write_number(sheet, row, c, amount, formats[c]);
                continue;
            }
            const QString text = CellText(model.index(index.row(), columns[c].Index, index.parent()));
            if (!text.isEmpty()) worksheet_write_string(sheet, row, c, report::SheetText(Std(text)).c_str(), nullptr);
        }
    });
    Check(workbook_close(book), file);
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
    if (!out.flush()) throw Exception("The list could not be written to " + Std(file) + ": " + Std(out.errorString()));
}

}  // namespace

QString CsvField(const QString& text)
{
    // A spreadsheet program ends a record at a CR as at an LF.
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\r\n]"));
    if (!text.contains(needsQuotes)) return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void ExportList(const TdxTreeList& list, const QTreeView& view, const QString& file)
{
    if (file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) WriteXlsx(list, view, file);
    else WriteCsv(list, view, file);
}

}  // namespace peers
