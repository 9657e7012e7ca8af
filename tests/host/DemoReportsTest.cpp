// The four documents of the module printed from the demo data to PDF, as `mhosp-host --report`
// does, and read back with poppler's tools: the patient, the amounts in the host's money
// format, the page count. Their first pages go to the screenshots folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>

#include "HostTestSupport.h"
#include "app/ReportBatch.h"
#include "compensation/Compensation.h"
#include "platform/ComObj.h"
#include "platform/DBClient.h"
#include "platform/StdCtrls.h"
#include "platform/dxTL.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportPreview.h"

namespace ht {
namespace {

// Runs the program to its end and returns its standard output as UTF-8 text. A timeout (120000 ms,
// two minutes) or an exit code other than 0 is recorded as a failure with the program's error
// text, but does not stop the test: the caller goes on with whatever output there was. The
// environment is the test's own unless the caller passes another.
QString Tool(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text with the blanks taken out (pdftotext spaces CJK text as it likes).
QString TextOf(const QString& pdf)
{
    // The "-" in place of an output file sends the text to standard output, which Tool returns. As
    // the blanks are taken out here, a text searched for in the result must hold none itself.
    return Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
        .remove(QRegularExpression(QStringLiteral("\\s")));
}

// Takes the number from the "Pages:" line that pdfinfo prints. Without such a line the result is
// -1, which fails both an "at least 1" and an "equal to 1" check, so an unreadable PDF cannot pass
// as an empty one.
int PagesOf(const QString& pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Tool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Thousands are separated and two decimals kept; the part after the semicolon is the format of
// negative amounts. So 1234.5 becomes 1,234.50 and -1234.5 becomes -1,234.50.
QString Money(double v) { return peers::Qs(FormatFloat(",0.00;-,0.00", v)); }

// Kind is handed to PrintReportToPdf as the report's name and also names the PDF and its picture;
// Title is the text that must be found in the PDF.
struct Document {
    const char* Kind;
    const char* Title;
};
constexpr Document kDocuments[] = {
    {"settlement", "新型农村合作医疗住院患者出院结算单"},
    {"approval", "新型农村合作医疗住院医药费用补偿审批表"},
    {"daily", "住院病人每日费用清单"},
    {"total", "住院病人费用总清单"},
};

// The helpers work on the stay focused in the list dxTLUp: whoever moves the focus changes what
// FocusedValue, KeyCondition, Reckoned and Amounts answer. The module must be open and a row
// focused before they are called. The program is built from the demo database's options, so demo
// has to be declared first; it is then also destroyed last.
class DemoReports : public ::testing::Test {
protected:
    Shell& LogIn()
    {
        const auto user = LogInThroughDialog(program, QStringLiteral("1001"), QStringLiteral("demo1001"));
        EXPECT_TRUE(user.has_value());
        return program.StartShell(*user);
    }

    // A value of the stay that the bill-making list focuses, by the list's column name.
    std::string FocusedValue(Shell& shell, const std::string& field)
    {
        auto* list = shell.Module(0).Window().FindAs<TdxTreeList>("dxTLUp");
        // The list's columns are named after the list and the field, so "OrgCode" is looked up as
        // "dxTLUpOrgCode".
        const TdxTreeListColumn* column = list->ColumnByName("dxTLUp" + field);
        return list->FocusedNode()->Values(column->Index()).AsString();
    }

    // Reads one number, the first field of the first row, through the data control object and a
    // client data set rather than through program.Db().
    double Amount(const std::string& sql)
    {
        auto dataCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
        TClientDataSet ds(nullptr);
        ds.SetData(dataCtl->OpenSql(sql));
        dataCtl->CloseSql();
        return ds.Fields(0).AsFloat();
    }

    std::string KeyCondition(Shell& shell, const std::string& alias = "")
    {
        // A stay is identified by four values: the first two are quoted as text, IDNo and DiagNo
        // go in bare as numbers. The alias is given with its dot, so "a." yields " where
        // a.OrgCode=...", and the leading blank lets the condition follow a table name directly.
        return " where " + alias + "OrgCode=" + QuotedStr(FocusedValue(shell, "OrgCode")) + " and " + alias +
               "CoopMedCode=" + QuotedStr(FocusedValue(shell, "CoopMedCode")) + " and " + alias +
               "IDNo=" + FocusedValue(shell, "IDNo") + " and " + alias + "DiagNo=" + FocusedValue(shell, "DiagNo");
    }

    // The scheme's reckoning of the focused stay, read as the fee library reads it.
    compensation::Reckoning Reckoned(Shell& shell)
    {
        // One data control serves all the selects of the reckoning; the lambda holds it by
        // reference and closes each statement before the next is opened. It must therefore not
        // outlive this call.
        auto dataCtl = CreateOleObjectAs<IDataCtl>(kProgIdDataCtl);
        const compensation::TSelect select = [&dataCtl](const std::string& tsql) {
            TDataPacket rows = dataCtl->OpenSql(tsql);
            dataCtl->CloseSql();
            return rows;
        };
        return compensation::ReckonStay(select,
                                        {FocusedValue(shell, "OrgCode"), FocusedValue(shell, "CoopMedCode"),
                                         FocusedValue(shell, "IDNo"), FocusedValue(shell, "DiagNo")},
                                        "o");
    }

    // What the document must show in the money format: the settled total, the reimbursable
    // amount and the compensation, each as the scheme reckons it, and on the approval form the
    // reckoning in words; or the fee list's total of the stay's items between admission and
    // discharge.
    std::vector<QString> Amounts(Shell& shell, const std::string& kind)
    {
        if (kind == "settlement" || kind == "approval") {
            // Before the printed amounts are looked for, the FreeFee stored in the settlement row
            // is held against the fresh reckoning, to the last digit. A document could otherwise
            // agree with one of the two while they differ from each other.
            const compensation::Reckoning r = Reckoned(shell);
            EXPECT_EQ(Amount("select FreeFee from o_CbZyJsb" + KeyCondition(shell)), r.Amount);
            std::vector<QString> shown{Money(r.Fee), Money(r.Reimbursable), Money(r.Amount)};
            if (kind == "approval") shown.push_back(peers::Qs(compensation::PrintText(r)));
            return shown;
        }
        // Style 126 cut to ten characters leaves yyyy-mm-dd, which sorts as text in the order of
        // the days. Both ends of "between" count, and the time of day is cut off, so an item
        // entered in the afternoon of the discharge day is still in the sum.
        return {
            Money(Amount("select sum(a.Fee) from o_CbZyBxDjZb a" + KeyCondition(shell, "a.") +
                         " and convert(varchar(10),a.YyDate,126) between " + QuotedStr(FocusedValue(shell, "InDate")) +
                         " and " + QuotedStr(FocusedValue(shell, "OutDate"))))};
    }

    // The first row of the bill-making list whose stay is compensated (above the line).
    int FirstCompensatedRow(Shell& shell)
    {
        // Walks down the list, focusing each row in turn until the reckoning gives more than 0,
        // and leaves the focus there. The result counts from 1, as PrintReportToPdf takes it: a
        // hit at index 2 returns 3. If no row qualifies, the failure is recorded and 1 is returned
        // so that the caller can go on.
        shell.OpenModule(0);
        auto* list = shell.Module(0).Window().FindAs<TdxTreeList>("dxTLUp");
        for (int i = 0; i < list->Count(); ++i) {
            list->FocusNode(list->Items(i));
            if (Reckoned(shell).Amount > 0) return i + 1;
        }
        ADD_FAILURE() << "no stay of the list above the line";
        return 1;
    }

    DemoDatabase demo;
    HostProgram program{demo.Options()};
};

TEST_F(DemoReports, EachTemplatePrintsTheFocusedStayToAReadablePdf)
{
    Shell& shell = LogIn();
    const int row = FirstCompensatedRow(shell);
    // The folder has to exist before pdftoppm writes the pictures into it at the end of each
    // round.
    QDir().mkpath(QStringLiteral(MHOSP_SCREENSHOT_DIR));
    for (const Document& doc : kDocuments) {
        SCOPED_TRACE(doc.Kind);
        const QString pdf = demo.Folder.filePath(QString::fromLatin1(doc.Kind) + QStringLiteral(".pdf"));
        PrintReportToPdf(shell, program.Driver(), QString::fromLatin1(doc.Kind), row, pdf);
        const QString text = TextOf(pdf);
        EXPECT_TRUE(text.contains(QString::fromUtf8(doc.Title))) << text.toStdString();
        // The name, and below it the amounts, are read from the list after the print, from the row
        // focused at that moment. They match the document as long as that is still the printed
        // row.
        EXPECT_TRUE(text.contains(peers::Qs(FocusedValue(shell, "PatientName"))));
        for (const QString& amount : Amounts(shell, doc.Kind))
            EXPECT_TRUE(text.contains(amount)) << amount.toStdString();
        const int pages = PagesOf(pdf);
        EXPECT_GE(pages, 1);
        // The count printed in the document must agree with the number of pages pdfinfo finds; for
        // two pages the text is 共2页, written without blanks because TextOf removed them.
        EXPECT_TRUE(text.contains(QStringLiteral("共%1页").arg(pages)));
        // With -singlefile the tool draws one page and adds no page number to the name. The last
        // argument is the name without its ending, so "daily" gives report-daily.png.
        Tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"), pdf,
              QStringLiteral(MHOSP_SCREENSHOT_DIR "/report-") + QString::fromLatin1(doc.Kind)});
    }
}

// A stay without its settlement row: the run says why, fails, and writes no blank document.
TEST_F(DemoReports, AStayWithoutASettlementWritesNoFileAndSaysWhy)
{
    Shell& shell = LogIn();
    shell.OpenModule(0);
    auto* list = shell.Module(0).Window().FindAs<TdxTreeList>("dxTLUp");
    // The focus comes before the delete, because KeyCondition takes the key of the settlement row
    // from the focused stay.
    list->FocusNode(list->Items(0));
    program.Db().Exec(" delete from o_CbZyJsb" + KeyCondition(shell, ""));
    const QString pdf = demo.Folder.filePath(QStringLiteral("settlement.pdf"));
    try {
        // Row 1 is Items(0), the stay whose settlement row has just been deleted.
        PrintReportToPdf(shell, program.Driver(), QStringLiteral("settlement"), 1, pdf);
        ADD_FAILURE() << "printed";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("该住院登记没有出院结算记录，未打印出院结算单。"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
}

TEST_F(DemoReports, ThePreviewShowsTheReportTheModulePrints)
{
    Shell& shell = LogIn();
    int pages = 0;
    QString label;
    // The handler is set before the button is clicked, as the preview is handed to it during the
    // click. It stores what it sees in locals held by reference; if it is not called, pages stays
    // 0 and label empty, and the checks at the end fail.
    program.Driver().HandleReportsWith([&](report::ReportPreview& preview) {
        preview.show();
        preview.resize(860, 720);
        preview.ZoomToWidth();
        // Lets the pending resize, zoom and paint events run, so that the picture shows the final
        // layout.
        QApplication::processEvents();
        pages = preview.PageCount();
        label = preview.findChild<QLabel*>(QStringLiteral("pageLabel"))->text();
        preview.grab().save(QStringLiteral(MHOSP_SCREENSHOT_DIR "/report-preview.png"));
    });
    shell.OpenModule(0);
    auto* list = shell.Module(0).Window().FindAs<TdxTreeList>("dxTLUp");
    list->FocusNode(list->Items(0));
    shell.Module(0).Window().FindAs<TButton>("btnOutFee")->Click();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(label.startsWith(QStringLiteral("第 1 / 1 页")));
}

TEST(ReportCommandLine, PrintsToPdfWithoutADisplay)
{
    QTemporaryDir folder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With these variables gone the child process has no screen to connect to and no platform
    // plugin chosen for it, even when the tests themselves run on a desktop.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("MHOSP_PASSWORD"), QStringLiteral("demo1001"));
    // The Chinese file name also takes a path outside ASCII through the command line, the PDF
    // writer and poppler's tools.
    const QString pdf = folder.filePath(QStringLiteral("结算单.pdf"));
    // The host is expected in the same folder as the test program. Tool fails the test if it exits
    // with anything but 0.
    Tool(QCoreApplication::applicationDirPath() + QStringLiteral("/mhosp-host"),
         {QStringLiteral("--db"), folder.filePath(QStringLiteral("demo.db")), QStringLiteral("--demo"),
          QStringLiteral("--user"), QStringLiteral("1001"), QStringLiteral("--report"), QStringLiteral("settlement"),
          QStringLiteral("--pdf"), pdf},
         env);
    EXPECT_EQ(PagesOf(pdf), 1);
    EXPECT_TRUE(TextOf(pdf).contains(QStringLiteral("出院结算单")));
}

}  // namespace
}  // namespace ht
