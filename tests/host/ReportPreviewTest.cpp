// The report preview through real widgets, and the files it writes read back with poppler's
// tools and unzip, as a user would open them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include "platform/DBClient.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"
#include "platform/SysUtils.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportPainter.h"
#include "qt/report/ReportPreview.h"
#include "qt/report/ReportSpreadsheet.h"
#include "services/QtUiDriver.h"

namespace {

// Gives a one-row packet for the head of the list. Values carry no field names, so they land by
// position: the eleven texts must stand in the same order as the eleven field names. All are Text,
// even the age and the count of stays.
TDataPacket Registration()
{
    TDataPacket p;
    for (const char* f : {"HospitalName", "CoopMedCode", "PatientName", "Sex", "Age", "PatientNo", "HouseHolder",
                          "InDate", "InHosCount", "DoctorName", "Address"})
        p.Fields.push_back({f, TVarKind::Text});
    for (const char* v : {"城关镇卫生院", "320101000123", "张三丰", "男", "56岁", "ZY2024001", "张大山", "2024-03-01",
                          "2", "李医生", "城关镇东街村12号"})
        p.AppendText(v);
    return p;
}

// The data is worked out from the index, so tests can name expected values. Num runs 1, 2, 3 and
// Price 1200.5 to 1203.5; item 5 (i = 4) has 2 × 1200.5 = 2401, the amount the export tests look
// for. The day moves on after 40 items, so 120 items give three days and three subtotals. Beyond
// 360 items the day would get three digits.
TDataPacket Items(int count)
{
    TDataPacket p;
    p.Fields = {{"ItemName", TVarKind::Text}, {"Gg", TVarKind::Text},     {"Unit", TVarKind::Text},
                {"Num", TVarKind::Float},     {"Price", TVarKind::Float}, {"Fee", TVarKind::Float},
                {"YyDate", TVarKind::Text},   {"IfPass", TVarKind::Text}};
    for (int i = 0; i < count; ++i) {
        const double num = 1 + i % 3, price = 1200.5 + i % 4;
        const std::string day = "2024-03-0" + std::to_string(1 + i / 40);
        // One pass appends one row, its eight values in the order of Fields above. The Variant
        // wrapping gives the mixed texts and numbers one type to loop over.
        for (Variant v : {Variant("静脉输液" + std::to_string(i + 1)), Variant("组"), Variant("次"), Variant(num),
                          Variant(price), Variant(num * price), Variant(day), Variant(i % 5 ? "是" : "否")})
            p.Append(v);
    }
    return p;
}

// Runs a program to its end and returns its standard output as UTF-8. The arguments go as a list
// and no shell splits them, so file names need no quoting. A timeout of a minute or a nonzero exit
// is recorded with EXPECT, which does not stop the test: the caller still gets whatever was
// printed.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number from the "Pages:" line of pdfinfo. Without such a line the result is -1, which
// can't equal a real page count, so the caller's comparison fails too.
int PdfPages(const QString& file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A spreadsheet as a user's spreadsheet program reads it: each cell's text or number with its
// number format, and the merged ranges.
struct SheetCell {
    // For a number this is the value as written in the file, so Find("1234.5") finds a numeric
    // cell as well as a text one.
    std::string Text;
    bool IsNumber = false;
    double Number = 0;
    // The format code from the numFmts table of the styles; empty when the cell's format id is not
    // listed there.
    std::string Format;
};
using CellAt = std::pair<int, int>;  // row, column, from 0

// Letters count in base 26 with A as 1, then both parts are shifted to start from 0: "AB12" gives
// column 1 × 26 + 2 - 1 = 27 and row 11. Takes capital letters and no "$"; a reference without a
// row number makes std::stoi throw.
CellAt CellOfRef(const std::string& ref)
{
    int col = 0;
    size_t i = 0;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i) col = col * 26 + (ref[i] - 'A' + 1);
    return {std::stoi(ref.substr(i)) - 1, col - 1};
}

// Reads the workbook once, in the constructor, and then answers from two tables: the cells that
// have a value and the merged ranges. A cell that is blank but framed is in neither unless it
// starts a range, so tests of frames read the XML themselves.
class Sheet {
public:
    explicit Sheet(const QString& xlsx)
    {
        // load_string parses a copy of its own, so the temporary std::string may go at the end of
        // the statement. For a part the archive lacks, unzip fails, RunTool records it, and the
        // empty document gives the loops below nothing to run over.
        const auto part = [&](const char* name) {
            pugi::xml_document doc;
            doc.load_string(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QString::fromLatin1(name)})
                                .toStdString()
                                .c_str());
            return doc;
        };
        const pugi::xml_document strings = part("xl/sharedStrings.xml"), styles = part("xl/styles.xml"),
                                 sheet = part("xl/worksheets/sheet1.xml");
        std::vector<std::string> shared;
        // The order matters: a text cell holds just the index of its string in this list. The text
        // is kept as it stands in the XML, with sequences such as _x0041_ not decoded.
        for (const pugi::xml_node si : strings.child("sst").children("si")) shared.push_back(si.child_value("t"));
        std::map<int, std::string> codes;
        for (const pugi::xml_node f : styles.child("styleSheet").child("numFmts").children("numFmt"))
            codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
        // A cell names its style by position in cellXfs, and the style names its format by id, so
        // this list turns the first straight into a format code. An id missing from codes gives an
        // empty string.
        std::vector<std::string> formats;
        for (const pugi::xml_node xf : styles.child("styleSheet").child("cellXfs").children("xf"))
            formats.push_back(codes[xf.attribute("numFmtId").as_int()]);
        for (const pugi::xml_node row : sheet.child("worksheet").child("sheetData").children("row"))
            for (const pugi::xml_node c : row.children("c")) {
                SheetCell cell;
                const std::string value = c.child_value("v");
                // Cells written just for their frame or as part of a merged range have no value.
                // Leaving them out makes At() answer for them as for cells that don't exist.
                if (value.empty()) continue;
                // Type "s" marks an index into the shared strings. Whatever else has a value is
                // read as a number, and std::stod throws if it isn't one.
                if (std::string(c.attribute("t").value()) == "s")
                    cell.Text = shared.at(std::stoul(value));
                else
                    cell.IsNumber = true, cell.Number = std::stod(value), cell.Text = value;
                // A cell without the "s" attribute reads as 0, the first style. An index past the
                // list throws here rather than giving a wrong format.
                cell.Format = formats.at(c.attribute("s").as_uint());
                cells_[CellOfRef(c.attribute("r").value())] = cell;
            }
        for (const pugi::xml_node m : sheet.child("worksheet").child("mergeCells").children("mergeCell")) {
            // A range is kept as its two corners, both inclusive: "A1:E5" becomes {0, 0} and {4,
            // 4}.
            const std::string ref = m.attribute("ref").value();
            const size_t colon = ref.find(':');
            merges_.push_back({CellOfRef(ref.substr(0, colon)), CellOfRef(ref.substr(colon + 1))});
        }
    }
    // The first cell (by row, then column) that holds exactly `text`.
    std::optional<CellAt> Find(const std::string& text) const
    {
        // The map is ordered by its key, row before column, so the plain loop goes through the
        // sheet in reading order and the first match is the topmost, then leftmost one.
        for (const auto& [at, cell] : cells_)
            if (cell.Text == text) return at;
        return std::nullopt;
    }
    const SheetCell& At(CellAt at) const
    {
        // A cell without a value is answered with this shared empty one, so callers can compare
        // its text with "" and get a reference that stays good even then.
        static const SheetCell none;
        const auto it = cells_.find(at);
        return it == cells_.end() ? none : it->second;
    }
    // The cell right of `at` and of the range merged at it.
    CellAt RightOf(CellAt at) const { return {at.first, LastOf(at).second + 1}; }
    // The bottom right corner of the range merged at `at` (itself when none).
    CellAt LastOf(CellAt at) const
    {
        // Just the top left corner of a range matches. A cell elsewhere inside a merged range
        // counts as standing alone, so RightOf() is to be asked from the cell that holds the text.
        for (const auto& [first, last] : merges_)
            if (first == at) return last;
        return at;
    }
    const std::map<CellAt, SheetCell>& Cells() const { return cells_; }

private:
    std::map<CellAt, SheetCell> cells_;
    std::vector<std::pair<CellAt, CellAt>> merges_;
};

// The daily fee list of the host's Module folder over a registration and `items` fee items.
class FeeListPreview : public testing::Test {
protected:
    // Puts the data in place first, then ties the two datasets to the report's links, and loads
    // and prepares last, since PrepareReport makes the pages from what is there at that moment.
    // Later changes of the data show only after another PrepareReport.
    void Build(int items)
    {
        main->SetData(Registration());
        detail->SetData(Items(items));
        NewComponent<TRMDBDataSet>(&form, "RMDBDataSetMain")->SetDataSet(main);
        NewComponent<TRMDBDataSet>(&form, "RMDBDataSetDetail")->SetDataSet(detail);
        // Answers one name, in whatever case it is asked, and leaves the value of other names as
        // it was. Set before PrepareReport so that it is there while the pages are made.
        report->OnGetValue = [](const std::string& name, Variant& value) {
            if (LowerCase(name) == "username") value = "王建国";
        };
        report->LoadFromFile(Application->ExeFolder() + "Module/费用清单.rmf");
        report->PrepareReport();
    }

    // Stands first because the members below are made with &form in their initialisers, and
    // members are initialised in the order of declaration.
    TComponent form{nullptr};
    TRMReport* report = NewComponent<TRMReport>(&form, "RMReport1");
    TClientDataSet* main = NewComponent<TClientDataSet>(&form, "CDSMain");
    TClientDataSet* detail = NewComponent<TClientDataSet>(&form, "CDSDetail");
    // Each test gets a fixture of its own and so a folder of its own, removed with its files at
    // the end. Tests may therefore reuse the same file names.
    QTemporaryDir folder;
};

TEST_F(FeeListPreview, PagesThroughTheReportAndZooms)
{
    Build(120);
    report::ReportPreview preview(*report);
    preview.show();
    const int pages = preview.PageCount();
    // Three pages at least, so that the next page after the first is neither the first nor the
    // last, and the steps below can be told apart.
    ASSERT_GE(pages, 3);
    auto* label = preview.findChild<QLabel*>(QStringLiteral("pageLabel"));
    EXPECT_EQ(label->text(), QStringLiteral("第 1 / %1 页  100%").arg(pages));
    EXPECT_FALSE(preview.Action(QStringLiteral("previousPage"))->isEnabled());
    preview.Action(QStringLiteral("nextPage"))->trigger();
    EXPECT_EQ(preview.PageIndex(), 1);
    preview.Action(QStringLiteral("lastPage"))->trigger();
    EXPECT_EQ(preview.PageIndex(), pages - 1);
    EXPECT_FALSE(preview.Action(QStringLiteral("nextPage"))->isEnabled());
    preview.Action(QStringLiteral("firstPage"))->trigger();
    EXPECT_EQ(preview.PageIndex(), 0);

    preview.Action(QStringLiteral("zoomIn"))->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.25);
    // Far more steps than the zoom has, to run into its lower end: it stops at 25% and the
    // remaining triggers leave it there.
    for (int i = 0; i < 20; ++i) preview.Action(QStringLiteral("zoomOut"))->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.25);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("25%")));
}

TEST_F(FeeListPreview, FindsThePatientsNameOnTheNextPageAndBackWithTheHitMarked)
{
    Build(120);
    report::ReportPreview preview(*report);
    preview.show();
    ASSERT_GE(preview.PageCount(), 2);
    // Looks the item up anew at each call, from the page and the hit the preview shows then.
    // HitItem() can be negative when nothing is hit, and the cast would make that a huge index, so
    // a hit is asserted before the first call.
    const auto hitText = [&] {
        return report->PreparedReport()
            .Pages[static_cast<size_t>(preview.PageIndex())]
            .Items[static_cast<size_t>(preview.HitItem())]
            .Text;
    };
    auto* find = preview.findChild<QLineEdit*>(QStringLiteral("findText"));
    ASSERT_TRUE(find);
    find->setText(QStringLiteral("张三丰"));
    // Return in the search field starts the search, as for a user; setting the text alone is not
    // relied on. The first hit is on the page already shown.
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(preview.PageIndex(), 0);
    ASSERT_GE(preview.HitItem(), 0);
    EXPECT_NE(hitText().find("张三丰"), std::string::npos);
    preview.Action(QStringLiteral("findNext"))->trigger();
    EXPECT_EQ(preview.PageIndex(), 1) << "every page names the patient once";
    EXPECT_NE(hitText().find("张三丰"), std::string::npos);
    preview.Action(QStringLiteral("findPrevious"))->trigger();
    EXPECT_EQ(preview.PageIndex(), 0);
    // A search without a hit says so by its result and leaves the reader on the page he was on.
    EXPECT_FALSE(preview.Find(QStringLiteral("没有这个病人")));
    EXPECT_EQ(preview.PageIndex(), 0);
}

TEST_F(FeeListPreview, ASavedReportLoadsBackPageForPage)
{
    Build(120);
    // A copy, not a reference: the report's own pages are replaced twice below, by PrepareReport
    // and by LoadReport, and these are what the loaded ones are measured against.
    const TRMPreparedReport saved = report->PreparedReport();
    report::ReportPreview preview(*report);
    const QString file = folder.filePath(QStringLiteral("清单.rmp"));
    preview.SaveReport(file);

    detail->SetData(Items(3));  // the report built anew over other data
    report->PrepareReport();
    // Makes sure the pages in the report are now others. Otherwise the comparisons below would
    // hold even if LoadReport did nothing.
    ASSERT_NE(report->PreparedReport().Pages.size(), saved.Pages.size());
    preview.LoadReport(file);

    const TRMPreparedReport& loaded = report->PreparedReport();
    EXPECT_EQ(loaded.Name, saved.Name);
    // Asserted, not just expected, because the loops below use the saved sizes to index the loaded
    // pages and items.
    ASSERT_EQ(loaded.Pages.size(), saved.Pages.size());
    EXPECT_EQ(preview.PageCount(), static_cast<int>(saved.Pages.size()));
    for (size_t p = 0; p < saved.Pages.size(); ++p) {
        EXPECT_EQ(loaded.Pages[p].Text(), saved.Pages[p].Text()) << "page " << p + 1;
        ASSERT_EQ(loaded.Pages[p].Items.size(), saved.Pages[p].Items.size());
        for (size_t i = 0; i < saved.Pages[p].Items.size(); ++i) {
            const TRMPageItem &a = loaded.Pages[p].Items[i], &b = saved.Pages[p].Items[i];
            // The measures are compared exactly, without a tolerance, so the file has to keep
            // enough digits of each to give back the same double.
            EXPECT_TRUE(a.Left == b.Left && a.Top == b.Top && a.Width == b.Width && a.Font == b.Font &&
                        a.Frame == b.Frame && a.Band == b.Band && a.HAlign == b.HAlign)
                << "page " << p + 1 << " item " << i;
        }
    }
    EXPECT_THROW(preview.LoadReport(folder.filePath(QStringLiteral("none.rmp"))), Exception);
    QFile notAReport(folder.filePath(QStringLiteral("other.rmp")));
    ASSERT_TRUE(notAReport.open(QIODevice::WriteOnly));
    // This is well-formed JSON with a list of pages, but without the format name and version of a
    // saved report, so being parseable is not enough to be loaded.
    notAReport.write("{\"pages\": []}");
    notAReport.close();
    EXPECT_THROW(preview.LoadReport(notAReport.fileName()), Exception);
    EXPECT_EQ(preview.PageCount(), static_cast<int>(saved.Pages.size())) << "a refused file leaves the pages";
}

// A saved report whose page no paper has, or whose objects lie out of all measure, is refused
// before the preview sizes anything by it.
TEST_F(FeeListPreview, ASavedReportOfASizeNoPaperHasIsRefused)
{
    Build(3);
    report::ReportPreview preview(*report);
    const int pages = preview.PageCount();
    struct Case {
        const char* Page;
        const char* Refusal;
    };
    // Each case spoils one thing: a width too large, a height of zero, an object's position. The
    // first also fixes the wording, with the width written out as 1000000000000 rather than 1e+12.
    const Case cases[] = {
        {R"({"width": 1e12, "height": 297, "items": []})", "page 1 is 1000000000000 × 297 mm, a size no paper has"},
        {R"({"width": 210, "height": 0, "items": []})", "a size no paper has"},
        {R"({"width": 210, "height": 297, "items": [{"kind": "text", "left": 1e300, "text": "x"}]})",
         "out of all measure"},
    };
    for (const Case& c : cases) {
        QFile file(folder.filePath(QStringLiteral("huge.rmp")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The frame around the page is that of a good file, so the refusal can come only from the
        // page itself.
        file.write(QByteArray(R"({"format": "mhosp-prepared-report", "version": 1, "name": "x", "pages": [)") + c.Page +
                   "]}");
        file.close();
        // Caught by hand rather than with EXPECT_THROW because the message is checked too: it has
        // to say what is wrong with the page.
        try {
            preview.LoadReport(file.fileName());
            ADD_FAILURE() << "loaded " << c.Page;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.Refusal), std::string::npos) << e.what();
        }
        EXPECT_EQ(preview.PageCount(), pages);
    }
}

TEST_F(FeeListPreview, PageSetupBuildsThePagesAgain)
{
    Build(120);
    report::ReportPreview preview(*report);
    const int a4Pages = preview.PageCount();
    // Goes to the last page before the change, to see that building the pages anew keeps the
    // reader's place. The index stays valid because the lower pages hold fewer rows and so become
    // more.
    preview.ShowPage(a4Pages - 1);
    TRMPageSetup landscape{297, 210, 15, 12, 15, 12};
    preview.ApplyPageSetup(landscape);
    EXPECT_GT(preview.PageCount(), a4Pages);
    EXPECT_EQ(report->PreparedReport().Pages[0].Width, 297);
    EXPECT_EQ(preview.PageIndex(), a4Pages - 1);
}

TEST_F(FeeListPreview, ExportsAPdfWhoseTextReadsBack)
{
    Build(120);
    report::ReportPreview preview(*report);
    const QString pdf = folder.filePath(QStringLiteral("清单.pdf"));
    preview.ExportPdf(pdf);
    EXPECT_EQ(PdfPages(pdf), preview.PageCount());
    QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("张三丰")));
    EXPECT_TRUE(text.contains(QStringLiteral("住院病人每日费用清单")));
    // The last of the 120 items, so the list went into the file to its end.
    EXPECT_TRUE(text.contains(QStringLiteral("静脉输液120")));
    EXPECT_TRUE(text.contains(QStringLiteral("2,401.00")));  // 2 × 1200.50 in the money format
    // Spaces are taken out first, as the layout mode may put some between the parts of the page
    // line. This changes `text` itself, so checks that need the spaces belong above.
    EXPECT_TRUE(text.remove(QLatin1Char(' ')).contains(QStringLiteral("第1页共%1页").arg(preview.PageCount())));
    EXPECT_THROW(preview.ExportPdf(folder.filePath(QStringLiteral("no/such/folder/x.pdf"))), Exception);
}

TEST_F(FeeListPreview, PrintsEveryPageOnAPrinter)
{
    Build(120);
    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF file takes the same path through QPrinter but needs no device, and the
    // pages can be counted afterwards.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = folder.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(file);
    report::PaintReport(report->PreparedReport(), printer);
    EXPECT_EQ(PdfPages(file), static_cast<int>(report->PreparedReport().Pages.size()));
}

TEST_F(FeeListPreview, ExportsASpreadsheetWithTheItemsAsRowsAndTheAmountsAsNumbers)
{
    Build(12);
    report::ReportPreview preview(*report);
    const QString xlsx = folder.filePath(QStringLiteral("清单.xlsx"));
    preview.ExportSpreadsheet(xlsx);
    const QString strings =
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")});
    EXPECT_TRUE(strings.contains(QStringLiteral("静脉输液12")));
    EXPECT_TRUE(strings.contains(QStringLiteral("张三丰")));
    const QString sheet =
        RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    // The fifth item's 2 × 1200.5 as a bare number, without the thousands separator of the page.
    // Had it been written as text, the cell would hold a small index into the shared strings
    // instead.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>2401</v>")));
    EXPECT_THROW(preview.ExportSpreadsheet(folder.filePath(QStringLiteral("no/such/folder/x.xlsx"))), Exception);
}

// Mended: they were written 0644, readable by every user of the machine.
TEST_F(FeeListPreview, ExportedFilesAreForTheirOwnerAloneAsTheDatabaseIs)
{
    Build(3);
    report::ReportPreview preview(*report);
    // Under this mask a file created in the usual way comes out as 0644, so 0600 below must be the
    // export's own doing. The mask belongs to the whole process, hence it is put back after the
    // last export.
    const mode_t oldMask = umask(022);
    const QString pdf = folder.filePath(QStringLiteral("清单.pdf"));
    const QString xlsx = folder.filePath(QStringLiteral("清单.xlsx"));
    const QString rmp = folder.filePath(QStringLiteral("清单.rmp")), newRmp = folder.filePath(QStringLiteral("新.rmp"));
    // Two of the four targets exist already and two are new, since a mode given at creation has no
    // effect on a file that is there. The old ones are empty, so their size below also shows that
    // they were written.
    for (const QString& file : {xlsx, rmp}) {  // older exports, readable by others
        QFile older(file);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.close();
        chmod(file.toLocal8Bit().constData(), 0644);
    }
    preview.ExportPdf(pdf);
    preview.ExportSpreadsheet(xlsx);
    preview.SaveReport(rmp);
    preview.SaveReport(newRmp);
    umask(oldMask);
    for (const QString& file : {pdf, xlsx, rmp, newRmp}) {
        struct stat info {};
        ASSERT_EQ(stat(file.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.toStdString();
        EXPECT_GT(info.st_size, 0);
    }
}

// The list as its page looks: the head's labels and values each in a cell of their own, the
// title merged over the width, amounts as numbers in the money format, a day's subtotal to the
// cent.
TEST_F(FeeListPreview, ExportsTheSpreadsheetAsThePageLooks)
{
    // The money format is shared by the whole program, so it is kept here and put back after the
    // export, lest later tests run with this one.
    const std::string savedMoney = ReportMoneyFormat();
    SetReportMoneyFormat(",0.00;-,0.00");
    TDataPacket items;
    items.Fields = {{"ItemName", TVarKind::Text}, {"Gg", TVarKind::Text},     {"Unit", TVarKind::Text},
                    {"Num", TVarKind::Float},     {"Price", TVarKind::Float}, {"Fee", TVarKind::Float},
                    {"YyDate", TVarKind::Text},   {"IfPass", TVarKind::Text}};
    // Num is 1, so Price and Fee are the same amount and differ in the sheet just by their
    // formats. The one fee over 1000 falls on the second day, which leaves 10.1 + 20.2 + 64.1 for
    // the first day's subtotal.
    for (double fee : {10.1, 20.2, 64.1, 1234.5})  // the first three one day: 94.39999999999999 in binary
        for (Variant v : {Variant("项目"), Variant(""), Variant("次"), Variant(1.0), Variant(fee), Variant(fee),
                          Variant(fee > 1000 ? "2024-03-02" : "2024-03-01"), Variant("是")})
            items.Append(v);
    main->SetData(Registration());
    detail->SetData(items);
    NewComponent<TRMDBDataSet>(&form, "RMDBDataSetMain")->SetDataSet(main);
    NewComponent<TRMDBDataSet>(&form, "RMDBDataSetDetail")->SetDataSet(detail);
    report->LoadFromFile(Application->ExeFolder() + "Module/费用清单.rmf");
    report->PrepareReport();
    const QString xlsx = folder.filePath(QStringLiteral("清单.xlsx"));
    report::ReportPreview(*report).ExportSpreadsheet(xlsx);
    SetReportMoneyFormat(savedMoney);
    const Sheet sheet(xlsx);

    const auto title = sheet.Find("住院病人每日费用清单");
    ASSERT_TRUE(title);
    // A difference of 10 means at least eleven columns under the title, both ends counted.
    EXPECT_GE(sheet.LastOf(*title).second - title->second, 10) << "the title spans the page's width";
    const auto name = sheet.Find("姓名：");
    ASSERT_TRUE(name) << "the label has a cell of its own";
    EXPECT_EQ(sheet.At(sheet.RightOf(*name)).Text, "张三丰");
    const auto card = sheet.Find("合作医疗证号：");
    ASSERT_TRUE(card);
    EXPECT_EQ(sheet.At(sheet.RightOf(*card)).Text, "320101000123");
    EXPECT_EQ(card->first, name->first) << "one line of the head, one row";

    const auto subtotal = sheet.Find("2024-03-01 小计");
    ASSERT_TRUE(subtotal);
    const SheetCell& sum = sheet.At(sheet.RightOf(*subtotal));
    EXPECT_TRUE(sum.IsNumber);
    // Compared exactly: "94.4" read back from the file is the same double as the literal, while a
    // sum left unrounded would differ in the last digits.
    EXPECT_EQ(sum.Number, 94.4) << sum.Text << ": the sum to the cent, not 94.39999999999999";
    EXPECT_EQ(sum.Format, "#,##0.00;\"-\"#,##0.00");
    // The same number stands in two cells of the row. Find() gives the left one, the price, with
    // its plain format; the fee beside it has the money format.
    const auto price = sheet.Find("1234.5");
    ASSERT_TRUE(price) << "an amount is a number";
    EXPECT_EQ(sheet.At(*price).Format, "0.00");
    const SheetCell& fee = sheet.At(sheet.RightOf(*price));
    EXPECT_TRUE(fee.IsNumber);
    EXPECT_EQ(fee.Number, 1234.5);
    EXPECT_EQ(fee.Format, "#,##0.00;\"-\"#,##0.00");
    for (const auto& [at, cell] : sheet.Cells())
        EXPECT_EQ(cell.Text.find("  "), std::string::npos) << "no texts joined in one cell: " << cell.Text;
}

// The settlement sheet of the host's Module folder: a form of framed cells, each label and each
// value in its cell, the category table row by row.
TEST(SettlementSheetSpreadsheet, EachTextInTheCellItsPositionGives)
{
    TComponent form{nullptr};
    auto* report = NewComponent<TRMReport>(&form, "RMReport2");
    auto* print = NewComponent<TClientDataSet>(&form, "CDSPrint");
    TDataPacket settlement;
    // Names and values stand together here, and both loops below run over this one list, so the
    // fields and the row's values can't get out of step. Each field takes its kind from its value.
    const std::pair<const char*, Variant> fields[] = {{"CoopMedCode", "320101000123"},
                                                      {"HospitalName", "城关镇卫生院"},
                                                      {"HouseHolder", "张大山"},
                                                      {"PatientName", "张三丰"},
                                                      {"Sex", "男"},
                                                      {"BirthDay", "1968-05-06"},
                                                      {"RelationName", "本人"},
                                                      {"Address", "东街村12号"},
                                                      {"InDate", "2024-03-01"},
                                                      {"OutDate", "2024-03-08"},
                                                      {"DayCount", 7},
                                                      {"PatientNo", "ZY2024001"},
                                                      {"IllName", "高血压"},
                                                      {"InHosCount", 1},
                                                      {"Fee", 1234.5},
                                                      {"CanFreeFee", 1000.0},
                                                      {"FreeFee", 600.25},
                                                      {"MzFee", 0.0},
                                                      {"HosFee", 1234.5},
                                                      {"HomeProperty", "一般农户"},
                                                      {"JsDate", "2024-03-08"}};
    for (const auto& [name, value] : fields)
        settlement.Fields.push_back({name, value.Kind() == TVarKind::Text ? TVarKind::Text : value.Kind()});
    for (const auto& [name, value] : fields) settlement.Append(value);
    print->SetData(settlement);
    auto* link = NewComponent<TRMDBDataSet>(&form, "RMDBDataSet1");
    link->SetDataSet(print);
    report->SetDataset(link);
    const char* categories[] = {"西药费", "中药费", "检查费", "治疗费"};
    // Serves the category table, whose names end in a two-digit row number: "FTYPE04" gives n = 4
    // and base "FTYPE", hence the fourth category; another base with 04 gives 400.1. Rows above 4
    // keep their value untouched, which leaves the fifth row empty. A name of three or more
    // characters starting with F must end in digits, or std::stoul throws.
    report->OnGetValue = [&](const std::string& name, Variant& value) {
        if (name.size() < 3 || name[0] != 'F') return;
        const size_t n = std::stoul(name.substr(name.size() - 2));
        if (n > 4) return;
        const std::string base = name.substr(0, name.size() - 2);
        if (base == "FTYPE")
            value = categories[n - 1];
        else
            value = 100.0 * static_cast<double>(n) + 0.1;
    };
    const std::string savedMoney = ReportMoneyFormat();
    SetReportMoneyFormat("0.00");
    report->LoadFromFile(Application->ExeFolder() + "Module/结算单.rmf");
    report->PrepareReport();
    // The format is in force just while the report is loaded and prepared; the export further down
    // runs with the former one back in place.
    SetReportMoneyFormat(savedMoney);
    QTemporaryDir folder;
    const QString xlsx = folder.filePath(QStringLiteral("结算单.xlsx"));
    report::ReportPreview(*report).ExportSpreadsheet(xlsx);
    const Sheet sheet(xlsx);

    for (const auto& [label, value] : {std::pair{"患者姓名", "张三丰"},
                                       {"合作医疗证号", "320101000123"},
                                       {"性别", "男"},
                                       {"家庭住址", "东街村12号"},
                                       {"疾病诊断", "高血压"}}) {
        const auto at = sheet.Find(label);
        ASSERT_TRUE(at) << label;
        EXPECT_EQ(sheet.At(sheet.RightOf(*at)).Text, value) << label;
    }
    const auto total = sheet.Find("医疗总费用");
    ASSERT_TRUE(total);
    const SheetCell& fee = sheet.At(sheet.RightOf(*total));
    EXPECT_TRUE(fee.IsNumber);
    EXPECT_EQ(fee.Number, 1234.5);
    EXPECT_EQ(fee.Format, "0.00");
    const auto title = sheet.Find("新型农村合作医疗住院患者出院结算单");
    ASSERT_TRUE(title);
    EXPECT_GE(sheet.LastOf(*title).second - title->second, 5) << "merged over the form's width";
    // The category table: each row a category, its amounts beside it; the fifth row empty.
    const auto first = sheet.Find("西药费"), fourth = sheet.Find("治疗费");
    ASSERT_TRUE(first && fourth);
    EXPECT_EQ(fourth->second, first->second);
    EXPECT_GT(fourth->first, first->first);
    EXPECT_EQ(sheet.At(sheet.RightOf(*fourth)).Number, 400.1);
    // The cell right below the fourth category: one row under the bottom of its range, in the same
    // column.
    const CellAt fifth{sheet.LastOf(*fourth).first + 1, fourth->second};
    EXPECT_EQ(sheet.At(fifth).Text, "");
}

// What lies off the paper is not printed, so not written: a text beside the sheet is left out,
// one running over its edge ends there, and the grid has no columns for either.
TEST(SavedReportSpreadsheet, WhatLiesOffThePaperIsLeftOut)
{
    TRMPreparedReport saved;
    TRMPage& page = saved.Pages.emplace_back();  // A4
    const auto text = [&](const char* t, double left, double top, double width) {
        TRMPageItem& item = page.Items.emplace_back();
        item.Text = t;
        item.Left = left, item.Top = top, item.Width = width, item.Height = 10;
        item.Frame = frAll;
    };
    // The page is 210 mm wide, so this one is cut from 1000 to 210, the next from 250 to 210, and
    // the third begins beyond the edge. The edges left are 0, 100 and 210, which make two columns.
    text("标题", 0, 0, 1000);
    text("右侧", 100, 20, 150);
    text("纸外", 300, 40, 10);
    QTemporaryDir folder;
    const QString xlsx = folder.filePath(QStringLiteral("纸外.xlsx"));
    report::WriteSpreadsheet(saved, peers::Std(xlsx));
    const Sheet sheet(xlsx);
    EXPECT_FALSE(sheet.Find("纸外"));
    const auto title = sheet.Find("标题"), right = sheet.Find("右侧");
    ASSERT_TRUE(title && right);
    EXPECT_EQ(sheet.LastOf(*title), (CellAt{0, 1})) << "the title over the sheet's two columns, to its edge";
    // The third row, not the second: the empty strip from 10 to 20 mm between the two texts is a
    // row of the grid as well.
    EXPECT_EQ(*right, (CellAt{2, 1}));
    EXPECT_EQ(sheet.LastOf(*right), *right);
}

// "_x0041_" is how a spreadsheet writes "A": a text that holds such a sequence keeps it, and a
// NUL is written so that the text goes on after it.
TEST(SavedReportSpreadsheet, ATextThatLooksLikeAnEscapeReadsBackAsWritten)
{
    using namespace std::string_literals;
    // Pairs of a text and what is written for it. An underscore that opens a full sequence of four
    // hex digits becomes _x005F_; near misses, such as three digits or no closing underscore,
    // stay. With the NUL after "_x0041" the sequence is closed by the underscore of the _x0000_
    // that follows, so it needs escaping too. The s suffix keeps the text beyond the NUL, where a
    // plain literal would end.
    const std::pair<std::string, std::string> cases[] = {
        {"_x0041_", "_x005F_x0041_"},
        {"备注_x00e9__x1234_", "备注_x005F_x00e9__x005F_x1234_"},
        {"_x004_ _xZZZZ_ x0041_ _x0041", "_x004_ _xZZZZ_ x0041_ _x0041"},
        {"姓名\0张三"s, "姓名_x0000_张三"},
        {"_x0041\0!"s, "_x005F_x0041_x0000_!"},
        {"_x0041\x01", "_x005F_x0041\x01"},  // libxlsxwriter writes the \x01 as _x0001_
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(report::SheetText(text), written) << text;

    TRMPreparedReport saved;
    TRMPageItem& item = saved.Pages.emplace_back().Items.emplace_back();
    item.Text = "_x0041_", item.Width = 50, item.Height = 10;
    QTemporaryDir folder;
    const QString xlsx = folder.filePath(QStringLiteral("escape.xlsx"));
    report::WriteSpreadsheet(saved, peers::Std(xlsx));
    // Sheet doesn't decode the sequences, so it finds the text in its escaped form, which shows
    // that WriteSpreadsheet escapes it, and does so once.
    EXPECT_TRUE(Sheet(xlsx).Find("_x005F_x0041_"));
}

// A framed box merged over cells: its edge cells carry its frame, each the sides it lies on, and
// the cells inside it are not written at all (a box over a large grid costs its edges).
TEST(SavedReportSpreadsheet, AFramedBoxIsWrittenByItsEdges)
{
    TRMPreparedReport saved;
    TRMPage& page = saved.Pages.emplace_back();
    const auto text = [&](const char* t, double left, double top, double width, double height) {
        TRMPageItem& item = page.Items.emplace_back();
        item.Text = t;
        item.Left = left, item.Top = top, item.Width = width, item.Height = height;
        item.Frame = frAll;
    };
    // The columns come from the edges 0, 20, 30, 60, 70 and 100, given by the two texts below; the
    // rows from 0, 10, 20, 30, 40 and 50, given by the two beside it.
    text("", 0, 0, 100, 50);  // the box: the texts beside and below it give it 5 x 5 cells
    text("甲", 120, 10, 10, 10);
    text("乙", 120, 30, 10, 10);
    text("丙", 20, 60, 10, 10);
    text("丁", 60, 60, 10, 10);
    QTemporaryDir folder;
    const QString xlsx = folder.filePath(QStringLiteral("框.xlsx"));
    report::WriteSpreadsheet(saved, peers::Std(xlsx));
    const auto part = [&](const char* name) {
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_string(RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QString::fromLatin1(name)})
                             .toStdString()
                             .c_str());
        return doc;
    };
    const auto styles = part("xl/styles.xml"), sheet = part("xl/worksheets/sheet1.xml");
    std::vector<std::string> borders;  // "ltrb" of each border, by its index
    // A border becomes four characters, a letter for a side that has a line and "-" for one that
    // has none: "ltrb" is a full frame, "-t--" a line on top.
    for (const pugi::xml_node b : styles->child("styleSheet").child("borders").children("border")) {
        std::string sides;
        for (const char* side : {"left", "top", "right", "bottom"})
            sides += b.child(side).attribute("style") ? side[0] : '-';
        borders.push_back(sides);
    }
    std::vector<int> borderOf;
    for (const pugi::xml_node xf : styles->child("styleSheet").child("cellXfs").children("xf"))
        borderOf.push_back(xf.attribute("borderId").as_int());
    std::map<CellAt, std::string> box;
    for (const pugi::xml_node row : sheet->child("worksheet").child("sheetData").children("row"))
        for (const pugi::xml_node c : row.children("c")) {
            const CellAt at = CellOfRef(c.attribute("r").value());
            // Takes in cells without a value, which Sheet would skip, since the box has no text
            // and its cells are there for their borders. The way goes from the cell's style to the
            // border id to the sides.
            if (at.first < 5 && at.second < 5) box[at] = borders.at(borderOf.at(c.attribute("s").as_uint()));
        }
    std::map<CellAt, std::string> edges;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            // The nine inner cells are left out of the expected map, so the comparison of the
            // whole maps also fails if one of them is written. Sixteen remain: {0, 0} is "lt--",
            // {0, 2} is "-t--" and {4, 4} is "--rb".
            if (r > 0 && r < 4 && c > 0 && c < 4) continue;
            edges[{r, c}] =
                std::string(1, c == 0 ? 'l' : '-') + (r == 0 ? 't' : '-') + (c == 4 ? 'r' : '-') + (r == 4 ? 'b' : '-');
        }
    EXPECT_EQ(box, edges);
    const auto merged =
        sheet->child("worksheet").child("mergeCells").find_child_by_attribute("mergeCell", "ref", "A1:E5");
    EXPECT_TRUE(merged) << "the box is one merged range";
}

TEST_F(FeeListPreview, ShowReportOpensAModalPreviewThroughTheHostsDriver)
{
    QtUiDriver driver;
    Application->SetDriver(&driver);
    Build(5);
    QString title;
    bool modal = false;
    // Has to be set before ShowReport, which does not return while the preview is open. The timer
    // fires in the event loop that runs meanwhile, looks at the window and closes it, and so lets
    // ShowReport go on.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        title = preview->windowTitle();
        modal = preview->isModal();
        preview->Action(QStringLiteral("close"))->trigger();
    });
    report->ShowReport();  // returns when the user closes the preview
    // The driver is a local of this test while Application outlives it, so the pointer is taken
    // back before the driver is gone.
    Application->SetDriver(nullptr);
    EXPECT_EQ(title, QStringLiteral("打印预览 - 住院每日费用清单"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
