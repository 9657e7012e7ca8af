#include "qt/report/ReportSpreadsheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <tuple>

#include <xlsxwriter.h>

#include "platform/OsServices.h"
#include "platform/SysUtils.h"

namespace report {

namespace {

// Edges closer than this are one edge: the templates place their objects on whole millimetres.
constexpr double kSnapMm = 0.5;
constexpr double kPointsPerMm = 72.0 / 25.4;
// The sheet's column width counts characters of its default font, about this wide.
constexpr double kMmPerWidthUnit = 1.9;

// The sorted edges of the page's grid, near ones taken as one.
std::vector<double> Edges(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::vector<double> edges;
    for (double v : values)
        if (edges.empty() || v - edges.back() > kSnapMm) edges.push_back(v);
    return edges;
}

// The index of the edge at `at` (within the snap distance).
size_t EdgeIndex(const std::vector<double>& edges, double at)
{
    const auto it = std::lower_bound(edges.begin(), edges.end(), at - kSnapMm);
    return static_cast<size_t>(std::min<ptrdiff_t>(it - edges.begin(), static_cast<ptrdiff_t>(edges.size()) - 1));
}

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

// One section of a FormatFloat format as the spreadsheet's number format: the same digits,
// thousands separators as the sheet writes them (#,##0), every other character a literal.
std::string SheetSection(const std::string& section)
{
    std::string before, integer, after;  // literals before the digits, integer digits, the rest
    bool thousands = false;
    enum { Before, Integer, After } phase = Before;
    const auto literal = [&](const std::string& text) {
        (phase == Before ? before : after) += "\"" + text + "\"";
        if (phase == Integer) phase = After;
    };
    for (size_t i = 0; i < section.size(); ++i) {
        const char c = section[i];
        const bool exponent =
            (c == 'E' || c == 'e') && i + 1 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-');
        if (c == '"' || c == '\'') {
            const size_t end = std::min(section.find(c, i + 1), section.size());
            literal(section.substr(i + 1, end - i - 1));
            i = end;
        } else if (phase != After && IsPlaceholder(c)) {
            phase = Integer;
            integer += c;
        } else if (phase != After && c == ',') {
            thousands = true;
        } else if (phase != After && c == '.') {
            phase = After;
            after += c;
        } else if (phase == After && IsPlaceholder(c)) {
            after += c;
        } else if (exponent) {
            phase = After;
            after += section.substr(i++, 2);
        } else {
            size_t end = i + 1;  // a character of several bytes stays whole
            while (end < section.size() && (static_cast<unsigned char>(section[end]) & 0xC0) == 0x80) ++end;
            literal(section.substr(i, end - i));
            i = end - 1;
        }
    }
    if (thousands) {
        if (integer.size() < 4) integer.insert(0, 4 - integer.size(), '#');
        integer.insert(integer.size() - 3, ",");
    }
    return before + integer + after;
}

// The decimals the format prints: a sum of amounts is stored as printed, to the cent, not as
// the binary fraction the additions left (94.40000000000001).
double AsPrinted(double value, const std::string& format)
{
    const std::string first = format.substr(0, format.find(';'));
    const size_t point = first.find('.');
    if (format.empty() || first.find_first_of("Ee") != std::string::npos) return value;
    int decimals = 0;
    for (size_t i = point == std::string::npos ? first.size() : point + 1; i < first.size() && IsPlaceholder(first[i]);
         ++i)
        ++decimals;
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

lxw_format_alignments HorizontalOf(TRMHAlign a)
{
    switch (a) {
    case TRMHAlign::Center: return LXW_ALIGN_CENTER;
    case TRMHAlign::Right: return LXW_ALIGN_RIGHT;
    default: return LXW_ALIGN_LEFT;
    }
}

lxw_format_alignments VerticalOf(TRMVAlign a)
{
    switch (a) {
    case TRMVAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
    case TRMVAlign::Bottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    default: return LXW_ALIGN_VERTICAL_CENTER;
    }
}

// One cell format for each look the page's texts have: alignment, font, frame, number format.
class CellFormats {
public:
    explicit CellFormats(lxw_workbook* workbook) : workbook_(workbook) {}

    lxw_format* For(const TRMPageItem& item)
    {
        const std::string numberFormat = item.IsNumber ? SheetNumberFormat(item.NumberFormat) : std::string();
        const auto key = std::make_tuple(item.HAlign, item.VAlign, item.WordWrap, item.Frame, item.Font.Name,
                                         item.Font.Size, item.Font.Bold, numberFormat);
        auto it = formats_.find(key);
        if (it != formats_.end()) return it->second;
        lxw_format* f = workbook_add_format(workbook_);
        format_set_align(f, HorizontalOf(item.HAlign));
        format_set_align(f, VerticalOf(item.VAlign));
        if (item.WordWrap) format_set_text_wrap(f);
        format_set_font_name(f, item.Font.Name.c_str());
        format_set_font_size(f, item.Font.Size);
        if (item.Font.Bold) format_set_bold(f);
        if (item.Frame & frLeft) format_set_left(f, LXW_BORDER_THIN);
        if (item.Frame & frTop) format_set_top(f, LXW_BORDER_THIN);
        if (item.Frame & frRight) format_set_right(f, LXW_BORDER_THIN);
        if (item.Frame & frBottom) format_set_bottom(f, LXW_BORDER_THIN);
        if (!numberFormat.empty()) format_set_num_format(f, numberFormat.c_str());
        return formats_.emplace(key, f).first->second;
    }

private:
    using Key = std::tuple<TRMHAlign, TRMVAlign, bool, uint8_t, std::string, double, bool, std::string>;
    lxw_workbook* workbook_;
    std::map<Key, lxw_format*> formats_;
};

void Check(lxw_error error, const std::string& file)
{
    if (error != LXW_NO_ERROR)
        throw Exception("The spreadsheet " + file + " could not be written: " + lxw_strerror(error));
}

bool Shown(const TRMPageItem& item)
{
    return item.Kind == TRMPageItem::TKind::Text && (!item.Text.empty() || item.Frame);
}

// The part of a text's box on its paper (a text off the paper is not printed, so not written).
std::optional<TRMPageItem> OnPaper(const TRMPageItem& item, const TRMPage& page)
{
    if (!Shown(item) || item.Left > page.Width || item.Top > page.Height || item.Left + item.Width < 0 ||
        item.Top + item.Height < 0)
        return std::nullopt;
    TRMPageItem on = item;
    on.Left = std::max(0.0, item.Left);
    on.Top = std::max(0.0, item.Top);
    on.Width = std::min(page.Width, item.Left + item.Width) - on.Left;
    on.Height = std::min(page.Height, item.Top + item.Height) - on.Top;
    return on;
}

// The texts of a page as they are written: on the paper only.
std::vector<TRMPageItem> PaperTexts(const TRMPage& page)
{
    std::vector<TRMPageItem> texts;
    for (const TRMPageItem& item : page.Items)
        if (std::optional<TRMPageItem> on = OnPaper(item, page)) texts.push_back(std::move(*on));
    return texts;
}

// The cells a text covers on its page's grid.
struct CellRange {
    lxw_row_t FirstRow, LastRow;
    lxw_col_t FirstCol, LastCol;
    bool Merged() const { return FirstRow != LastRow || FirstCol != LastCol; }
};

CellRange RangeOf(const TRMPageItem& item, const std::vector<double>& rows, const std::vector<double>& cols,
                  lxw_row_t pageRow)
{
    const size_t top = EdgeIndex(rows, item.Top), bottom = std::max(top + 1, EdgeIndex(rows, item.Top + item.Height));
    const size_t left = EdgeIndex(cols, item.Left), right = std::max(left + 1, EdgeIndex(cols, item.Left + item.Width));
    return {static_cast<lxw_row_t>(pageRow + top), static_cast<lxw_row_t>(pageRow + bottom - 1),
            static_cast<lxw_col_t>(left), static_cast<lxw_col_t>(right - 1)};
}

class PageWriter {
public:
    PageWriter(lxw_worksheet* sheet, CellFormats& formats) : sheet_(sheet), formats_(formats) {}

    // A text in the cell its position gives, merged over the cells it spans; a text that would
    // overlap one written before keeps to its first cell (or is left out when that is taken).
    void Write(const TRMPageItem& item, CellRange range)
    {
        if (Overlaps(range)) {
            range.LastRow = range.FirstRow;
            range.LastCol = range.FirstCol;
            if (Overlaps(range)) return;
        }
        Take(range);
        // A merged range draws its frame from the formats of its edge cells and its text from the
        // first cell's: the cells inside need none, so only the edges are written (the sheet
        // library would otherwise fill every cell of the range with the format).
        if (range.Merged())
            worksheet_merge_range(sheet_, range.FirstRow, range.FirstCol, range.LastRow, range.LastCol, "", nullptr);
        lxw_format* format = EdgeFormat(item, range, range.FirstRow, range.FirstCol);
        if (item.IsNumber)
            worksheet_write_number(sheet_, range.FirstRow, range.FirstCol, AsPrinted(item.Number, item.NumberFormat),
                                   format);
        else if (!item.Text.empty())
            worksheet_write_string(sheet_, range.FirstRow, range.FirstCol, SheetText(item.Text).c_str(), format);
        else
            worksheet_write_blank(sheet_, range.FirstRow, range.FirstCol, format);
        if (!item.Frame || !range.Merged()) return;
        const auto edge = [&](lxw_row_t row, lxw_col_t col) {
            if (row != range.FirstRow || col != range.FirstCol)
                worksheet_write_blank(sheet_, row, col, EdgeFormat(item, range, row, col));
        };
        for (lxw_col_t col = range.FirstCol; col <= range.LastCol; ++col) {
            edge(range.FirstRow, col);
            if (range.LastRow != range.FirstRow) edge(range.LastRow, col);
        }
        for (lxw_row_t row = range.FirstRow + 1; row < range.LastRow; ++row) {
            edge(row, range.FirstCol);
            if (range.LastCol != range.FirstCol) edge(row, range.LastCol);
        }
    }

private:
    // The format of the cell at `row`, `col` of the text's range: the text's, framed on the sides
    // of the range that cell lies on.
    lxw_format* EdgeFormat(const TRMPageItem& item, const CellRange& range, lxw_row_t row, lxw_col_t col)
    {
        TRMPageItem edge = item;
        edge.Frame = item.Frame & ((row == range.FirstRow ? frTop : 0) | (row == range.LastRow ? frBottom : 0) |
                                   (col == range.FirstCol ? frLeft : 0) | (col == range.LastCol ? frRight : 0));
        return formats_.For(edge);
    }

    // The columns taken in each row, as disjoint runs first column -> last column: a text costs the
    // rows it spans, not its cells.
    using Runs = std::map<lxw_col_t, lxw_col_t>;

    bool Overlaps(const CellRange& r) const
    {
        for (auto row = taken_.lower_bound(r.FirstRow); row != taken_.end() && row->first <= r.LastRow; ++row) {
            const Runs& runs = row->second;
            auto after = runs.upper_bound(r.LastCol);  // the first run starting right of the range
            if (after != runs.begin() && std::prev(after)->second >= r.FirstCol) return true;
        }
        return false;
    }
    void Take(const CellRange& r)
    {
        for (lxw_row_t row = r.FirstRow; row <= r.LastRow; ++row) taken_[row].emplace(r.FirstCol, r.LastCol);
    }

    lxw_worksheet* sheet_;
    CellFormats& formats_;
    std::map<lxw_row_t, Runs> taken_;
};

}  // namespace

std::string SheetNumberFormat(const std::string& format)
{
    std::string sheet;
    size_t from = 0;
    for (size_t semicolon; (semicolon = format.find(';', from)) != std::string::npos; from = semicolon + 1)
        sheet += SheetSection(format.substr(from, semicolon - from)) + ";";
    return sheet + SheetSection(format.substr(from));
}

namespace {

// What ends an escape "_xHHHH_": its "_", or a control character, which is written as an escape
// of its own (libxlsxwriter's for most, "_x0000_" here for a NUL).
bool ClosesEscape(char c) { return c == '_' || (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n'); }

}  // namespace

std::string SheetText(const std::string& text)
{
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string sheet;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool escape = text.compare(i, 2, "_x") == 0 && i + 6 < text.size() && ClosesEscape(text[i + 6]) &&
                            std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                        text.begin() + static_cast<std::ptrdiff_t>(i + 6), isHex);
        if (escape)
            sheet += "_x005F_";
        else if (text[i] == '\0')
            sheet += "_x0000_";  // would end the C string the writer takes
        else
            sheet += text[i];
    }
    return sheet;
}

// The sheet holds patients' data: the owner alone may read it, as the database.
void WriteSpreadsheet(const TRMPreparedReport& report, const std::string& file)
{
    MakeOwnerOnlyFile(file);
    lxw_workbook* workbook = workbook_new(file.c_str());
    if (!workbook) throw Exception("The spreadsheet " + file + " could not be created");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    CellFormats formats(workbook);

    std::vector<std::vector<TRMPageItem>> pages;
    for (const TRMPage& page : report.Pages) pages.push_back(PaperTexts(page));

    // One grid of columns for every page: the left and right edges of the texts.
    std::vector<double> xs;
    for (const auto& texts : pages)
        for (const TRMPageItem& item : texts) xs.insert(xs.end(), {item.Left, item.Left + item.Width});
    const std::vector<double> cols = Edges(std::move(xs));
    for (size_t c = 0; c + 1 < cols.size(); ++c)
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             (cols[c + 1] - cols[c]) / kMmPerWidthUnit, nullptr);

    // Each page its own rows, from the tops and bottoms of its texts; a page break between pages.
    std::vector<lxw_row_t> breaks;
    lxw_row_t pageRow = 0;
    for (const auto& texts : pages) {
        std::vector<double> ys;
        for (const TRMPageItem& item : texts) ys.insert(ys.end(), {item.Top, item.Top + item.Height});
        const std::vector<double> rows = Edges(std::move(ys));
        for (size_t r = 0; r + 1 < rows.size(); ++r)
            worksheet_set_row(sheet, static_cast<lxw_row_t>(pageRow + r), (rows[r + 1] - rows[r]) * kPointsPerMm,
                              nullptr);
        PageWriter writer(sheet, formats);
        for (const TRMPageItem& item : texts) writer.Write(item, RangeOf(item, rows, cols, pageRow));
        pageRow += static_cast<lxw_row_t>(rows.empty() ? 0 : rows.size() - 1) + 1;  // and a blank row
        breaks.push_back(pageRow);
    }
    if (breaks.size() > 1) {
        breaks.back() = 0;  // the list ends with 0: no break after the last page
        worksheet_set_h_pagebreaks(sheet, breaks.data());
    }
    Check(workbook_close(workbook), file);
}

}  // namespace report
