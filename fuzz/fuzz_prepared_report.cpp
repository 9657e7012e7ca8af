// A saved report (.rmp) on any bytes: it is refused with an exception naming the file, or read
// whole; what is read saves and reads back as the same pages, and writes as a spreadsheet that a
// spreadsheet program reads, each of whose texts is one of the report's, whole.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <QString>

#include "FuzzSupport.h"
#include "XlsxReadBack.h"
#include "platform/SysUtils.h"
#include "qt/report/PreparedReportFile.h"
#include "qt/report/ReportSpreadsheet.h"

namespace {

using fuzz::Require;

// One folder holds all three paths, and mkdtemp makes its name unique, so fuzzers running side by
// side do not write over each other's files.
struct Files {
    Files()
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char made[] = "/tmp/fuzz_prepared_report_XXXXXX";
        if (!mkdtemp(made)) std::abort();
        folder = made;
    }
    std::string folder;
    std::string Input() const { return folder + "/input.rmp"; }
    std::string Saved() const { return folder + "/saved.rmp"; }
    std::string Sheet() const { return folder + "/sheet.xlsx"; }
};

bool SameItem(const TRMPageItem& a, const TRMPageItem& b)
{
    return a.Kind == b.Kind && a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Height == b.Height &&
           a.Text == b.Text && a.Font == b.Font && a.HAlign == b.HAlign && a.VAlign == b.VAlign &&
           a.WordWrap == b.WordWrap && a.Frame == b.Frame && a.LineWidth == b.LineWidth && a.Band == b.Band &&
           a.BandRow == b.BandRow;
}

bool SameReport(const TRMPreparedReport& a, const TRMPreparedReport& b)
{
    // The sizes are compared before the loops because b is indexed with a's positions: a page or
    // item more in a would read past the end of b.
    if (a.Name != b.Name || a.Pages.size() != b.Pages.size()) return false;
    for (size_t p = 0; p < a.Pages.size(); ++p) {
        const TRMPage &x = a.Pages[p], &y = b.Pages[p];
        if (x.Width != y.Width || x.Height != y.Height || x.Items.size() != y.Items.size()) return false;
        for (size_t i = 0; i < x.Items.size(); ++i)
            if (!SameItem(x.Items[i], y.Items[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the folder is made once per process and each input reuses the same three paths.
    static const Files files;
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before ReadPreparedReport opens it. trunc drops what a longer earlier input left behind.
    std::ofstream(files.Input(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    TRMPreparedReport report;
    try {
        report = report::ReadPreparedReport(QString::fromStdString(files.Input()));
    } catch (const Exception& e) {
        Require(std::string(e.what()).find(files.Input()) != std::string::npos,
                "a refusal that does not name the file");
        return 0;
    }
    report::WritePreparedReport(report, QString::fromStdString(files.Saved()));
    // This second read stands outside the try: a report that was accepted once must be readable
    // after saving, and an exception here ends the run as a failure.
    Require(SameReport(report::ReadPreparedReport(QString::fromStdString(files.Saved())), report),
            "the report saved again reads back otherwise");

    report::WriteSpreadsheet(report, files.Sheet());
    const auto cells = xlsx::Cells(files.Sheet());
    Require(cells.has_value(), "the spreadsheet does not read");
    std::set<std::string> texts;
    for (const TRMPage& page : report.Pages)
        for (const TRMPageItem& item : page.Items) texts.insert(item.Text);
    // The check goes from the cells to the report's texts. Numbers are refused even where the
    // digits match, so an item "007" has to stay a text in its cell.
    for (const auto& [reference, cell] : *cells)
        Require(!cell.IsNumber && texts.count(cell.Text), "the spreadsheet holds a text the report has not");
    return 0;
}
