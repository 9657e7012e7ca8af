#include "qt/peers/ListExport.h"

#include <functional>
#include <vector>

#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStringList>
#include <QTreeView>

#include <xlsxwriter.h>

#include "platform/OsServices.h"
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
void ForEachShownRow(const QTreeView& view, const QModelIndex& parent,
                     const std::function<void(const QModelIndex&)>& visit)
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

// An amount as a money column shows it ("-1,234.00", "-￥12.50"): a spreadsheet reads it as the
// number it is, and it cannot hold a formula.
bool IsShownAmount(const QString& text)
{
    static const QRegularExpression amount(QStringLiteral("^[-+]?[￥¥$]?[0-9][0-9,]*(\\.[0-9]+)?$"));
    return amount.match(text).hasMatch();
}

// A cell as a spreadsheet takes it from CSV: one that it would run as a formula (beginning with
// =, +, -, @, a tab or a carriage return) gets an apostrophe in front, so that it shows as the
// text the list showed, except an amount of a money column; quoted when it holds a separator, a
// quote or a line break (CR as well as LF, either ends a row otherwise).
QString CsvField(const QString& text, bool money = false)
{
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field[0]) && !(money && IsShownAmount(field)))
        field.prepend(QLatin1Char('\''));
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n')) &&
        !field.contains(QLatin1Char('\r')))
        return field;
    field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

void WriteCsv(const TdxTreeList& list, const QTreeView& view, const QString& file)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception("The list could not be written to " + Std(file) + ": " + Std(out.errorString()));
    const std::vector<ShownColumn> columns = ShownColumns(list, view);
    const auto writeLine = [&](const QStringList& fields) {
        out.write((fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    };
    out.write("\xEF\xBB\xBF");  // spreadsheet programs read UTF-8 only with its mark
    QStringList captions;
    for (const ShownColumn& c : columns) captions << CsvField(Qs(list.Columns(c.Index)->Caption()));
    writeLine(captions);
    ForEachShownRow(view, {}, [&](const QModelIndex& index) {
        QStringList fields;
        for (const ShownColumn& c : columns)
            fields << CsvField(CellText(view.model()->index(index.row(), c.Index, index.parent())), c.Money != nullptr);
        writeLine(fields);
    });
    if (!out.flush()) throw Exception("The list could not be written to " + Std(file) + ": " + Std(out.errorString()));
}

}  // namespace

// The list holds patients' data: the owner alone may read it, as the database.
void ExportList(const TdxTreeList& list, const QTreeView& view, const QString& file)
{
    MakeOwnerOnlyFile(Std(file));
    if (file.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        WriteXlsx(list, view, file);
    else
        WriteCsv(list, view, file);
}

}  // namespace peers
