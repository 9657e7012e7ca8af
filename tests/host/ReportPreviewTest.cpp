// The report preview through real widgets, and the files it writes read back with poppler's
// tools and unzip, as a user would open them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/DBClient.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"
#include "qt/report/ReportPainter.h"
#include "qt/report/ReportPreview.h"
#include "src/QtUiDriver.h"

namespace {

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

TDataPacket Items(int count)
{
    TDataPacket p;
    p.Fields = {{"ItemName", TVarKind::Text}, {"Gg", TVarKind::Text}, {"Unit", TVarKind::Text}, {"Num", TVarKind::Float},
                {"Price", TVarKind::Float}, {"Fee", TVarKind::Float}, {"YyDate", TVarKind::Text}, {"IfPass", TVarKind::Text}};
    for (int i = 0; i < count; ++i) {
        const double num = 1 + i % 3, price = 1200.5 + i % 4;
        const std::string day = "2024-03-0" + std::to_string(1 + i / 40);
        for (Variant v : {Variant("静脉输液" + std::to_string(i + 1)), Variant("组"), Variant("次"), Variant(num),
                          Variant(price), Variant(num * price), Variant(day), Variant(i % 5 ? "是" : "否")})
            p.Append(v);
    }
    return p;
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPages(const QString& file)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// The daily fee list of the host's Module folder over a registration and `items` fee items.
class FeeListPreview : public testing::Test {
protected:
    void Build(int items)
    {
        main->SetData(Registration());
        detail->SetData(Items(items));
        NewComponent<TRMDBDataSet>(&form, "RMDBDataSetMain")->SetDataSet(main);
        NewComponent<TRMDBDataSet>(&form, "RMDBDataSetDetail")->SetDataSet(detail);
        report->OnGetValue = [](const std::string& name, Variant& value) {
            if (LowerCase(name) == "username") value = "王建国";
        };
        report->LoadFromFile(Application->ExeFolder() + "Module/费用清单.rmf");
        report->PrepareReport();
    }

    TComponent form{nullptr};
    TRMReport* report = NewComponent<TRMReport>(&form, "RMReport1");
    TClientDataSet* main = NewComponent<TClientDataSet>(&form, "CDSMain");
    TClientDataSet* detail = NewComponent<TClientDataSet>(&form, "CDSDetail");
    QTemporaryDir folder;
};

TEST_F(FeeListPreview, PagesThroughTheReportAndZooms)
{
    Build(120);
    report::ReportPreview preview(*report);
    preview.show();
    const int pages = preview.PageCount();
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
    for (int i = 0; i < 20; ++i) preview.Action(QStringLiteral("zoomOut"))->trigger();
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.25);
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("25%")));
}

TEST_F(FeeListPreview, PageSetupBuildsThePagesAgain)
{
    Build(120);
    report::ReportPreview preview(*report);
    const int a4Pages = preview.PageCount();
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
    EXPECT_TRUE(text.contains(QStringLiteral("静脉输液120")));
    EXPECT_TRUE(text.contains(QStringLiteral("2,401.00")));   // 2 × 1200.50 in the money format
    EXPECT_TRUE(text.remove(QLatin1Char(' ')).contains(QStringLiteral("第1页共%1页").arg(preview.PageCount())));
    EXPECT_THROW(preview.ExportPdf(folder.filePath(QStringLiteral("no/such/folder/x.pdf"))), Exception);
}

TEST_F(FeeListPreview, PrintsEveryPageOnAPrinter)
{
    Build(120);
    QPrinter printer(QPrinter::HighResolution);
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
    const QString strings = RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/sharedStrings.xml")});
    EXPECT_TRUE(strings.contains(QStringLiteral("静脉输液12")));
    EXPECT_TRUE(strings.contains(QStringLiteral("张三丰")));
    const QString sheet = RunTool(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>2401</v>")));
    EXPECT_THROW(preview.ExportSpreadsheet(folder.filePath(QStringLiteral("no/such/folder/x.xlsx"))), Exception);
}

// Mended: both were written 0644, readable by every user of the machine.
TEST_F(FeeListPreview, ExportedFilesAreForTheirOwnerAloneAsTheDatabaseIs)
{
    Build(3);
    report::ReportPreview preview(*report);
    const mode_t oldMask = umask(022);
    const QString pdf = folder.filePath(QStringLiteral("清单.pdf"));
    const QString xlsx = folder.filePath(QStringLiteral("清单.xlsx"));
    QFile older(xlsx);   // an older export, readable by others
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    chmod(xlsx.toLocal8Bit().constData(), 0644);
    preview.ExportPdf(pdf);
    preview.ExportSpreadsheet(xlsx);
    umask(oldMask);
    for (const QString& file : {pdf, xlsx}) {
        struct stat info {};
        ASSERT_EQ(stat(file.toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file.toStdString();
        EXPECT_GT(info.st_size, 0);
    }
}

TEST_F(FeeListPreview, ShowReportOpensAModalPreviewThroughTheHostsDriver)
{
    QtUiDriver driver;
    Application->SetDriver(&driver);
    Build(5);
    QString title;
    bool modal = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget());
        ASSERT_TRUE(preview);
        title = preview->windowTitle();
        modal = preview->isModal();
        preview->Action(QStringLiteral("close"))->trigger();
    });
    report->ShowReport();   // returns when the user closes the preview
    Application->SetDriver(nullptr);
    EXPECT_EQ(title, QStringLiteral("打印预览 - 住院每日费用清单"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
