#include "qt/report/ReportSpreadsheet.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <xlsxwriter.h>

#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace report {

namespace {

// Texts whose left edges lie within this distance share a column.
constexpr double kColumnSnapMm = 1.0;

std::vector<double> ColumnEdges(const TRMPreparedReport& report)
{
    std::vector<double> lefts;
    for (const TRMPage& page : report.Pages)
        for (const TRMPageItem& item : page.Items)
            if (item.Kind == TRMPageItem::TKind::Text) lefts.push_back(item.Left);
    std::sort(lefts.begin(), lefts.end());
    std::vector<double> edges;
    for (double left : lefts)
        if (edges.empty() || left - edges.back() > kColumnSnapMm) edges.push_back(left);
    return edges;
}

lxw_col_t ColumnOf(const std::vector<double>& edges, double left)
{
    const auto it = std::upper_bound(edges.begin(), edges.end(), left + kColumnSnapMm);
    return static_cast<lxw_col_t>(std::max<ptrdiff_t>(0, it - edges.begin() - 1));
}

// An amount as the report prints it ("1,234.50"), read back as a number.
bool AsAmount(const std::string& text, double& value)
{
    std::string digits;
    for (char c : text)
        if (c != ',') digits += c;
    return !digits.empty() && digits.find_first_not_of("0123456789.-") == std::string::npos && TryStrToFloat(digits, value);
}

void Check(lxw_error error, const std::string& file)
{
    if (error != LXW_NO_ERROR) throw Exception("The spreadsheet " + file + " could not be written: " + lxw_strerror(error));
}

}  // namespace

// The sheet holds patients' data: the owner alone may read it, as the database.
void WriteSpreadsheet(const TRMPreparedReport& report, const std::string& file)
{
    MakeOwnerOnlyFile(file);
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (!workbook) throw Exception("The spreadsheet " + file + " could not be created");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00");

    const std::vector<double> edges = ColumnEdges(report);
    for (size_t c = 0; c < edges.size(); ++c) {
        const double next = c + 1 < edges.size() ? edges[c + 1] : edges[c] + 30;
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), std::max(4.0, (next - edges[c]) / 2.0), nullptr);
    }
    lxw_row_t row = 0;
    for (const TRMPage& page : report.Pages) {
        std::map<std::pair<int, lxw_col_t>, std::string> cells;   // (band print, column) -> text
        for (const TRMPageItem& item : page.Items) {
            if (item.Kind != TRMPageItem::TKind::Text || item.Text.empty()) continue;
            std::string& cell = cells[{item.BandRow, ColumnOf(edges, item.Left)}];
            cell += cell.empty() ? item.Text : " " + item.Text;
        }
        int lastBand = -1;
        for (const auto& [key, text] : cells) {
            if (lastBand >= 0 && key.first != lastBand) ++row;
            lastBand = key.first;
            double value = 0;
            if (AsAmount(text, value)) worksheet_write_number(sheet, row, key.second, value, amount);
            else worksheet_write_string(sheet, row, key.second, text.c_str(), nullptr);
        }
        row += 2;   // a blank row between pages
    }
    Check(workbook_close(workbook), file);
}

}  // namespace report
