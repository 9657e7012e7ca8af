// The total fee list of a stay with 5,000 fee items: laid out on pages and written to PDF,
// as the host's preview does it; and prepared reports written as spreadsheets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/DBClient.h"
#include "platform/Forms.h"
#include "platform/RMReport.h"
#include "qt/peers/Look.h"
#include "qt/report/ReportPainter.h"
#include "qt/report/ReportSpreadsheet.h"

namespace {

// Times three things over one shared report: laying it out, writing the laid-out pages to PDF, and
// both together. The main function starts Qt, builds the report with its two data sets, publishes
// it through a global pointer and only then runs the benchmarks. The layout must have run before
// pages are counted or written, since both read the prepared report.
constexpr int kItems = 5000;

TDataPacket Registration()
{
    TDataPacket p;
    for (const char* f : {"HospitalName", "CoopMedCode", "PatientName", "Sex", "Age", "PatientNo", "HouseHolder",
                          "InDate", "InHosCount", "DoctorName", "Address"})
        p.Fields.push_back({f, TVarKind::Text});
    // One value per field, in the field order above: the cells are matched to the columns by
    // position alone.
    for (const char* v : {"县人民医院", "320104000011", "罗建国", "男", "87岁", "ZY0000154", "郑军", "2026-01-05", "2",
                          "董桂兰", "城南街道南湖村6组"})
        p.AppendText(v);
    return p;
}

// Every item used once, under a name of its own, over 90 days.
TDataPacket Items()
{
    TDataPacket p;
    p.Fields = {{"ItemName", TVarKind::Text}, {"Gg", TVarKind::Text},     {"Unit", TVarKind::Text},
                {"Num", TVarKind::Float},     {"Price", TVarKind::Float}, {"Fee", TVarKind::Float},
                {"YyDate", TVarKind::Text},   {"IfPass", TVarKind::Text}};
    for (int i = 0; i < kItems; ++i) {
        const double num = 1 + i % 9, price = 2.5 + (i * 37 % 4000) / 10.0;
        char day[16];
        std::snprintf(day, sizeof day, "2026-%02d-%02d", 1 + i / 1700, 1 + i % 28);
        for (Variant v :
             {Variant("注射用头孢曲松钠" + std::to_string(10000 + i)), Variant("1g/支"), Variant("支"), Variant(num),
              Variant(price), Variant(num * price), Variant(std::string(day)), Variant(i % 7 ? "是" : "否")})
            p.Append(v);
    }
    return p;
}

struct TotalList {
    // Declared first because the initialisers below take its address, and members are built in
    // declaration order.
    TComponent form{nullptr};
    TRMReport* report = NewComponent<TRMReport>(&form, "RMReport1");
    TClientDataSet* main = NewComponent<TClientDataSet>(&form, "CDSMain");
    TClientDataSet* detail = NewComponent<TClientDataSet>(&form, "CDSDetail");
    QTemporaryDir folder;

    TotalList()
    {
        main->SetData(Registration());
        detail->SetData(Items());
        NewComponent<TRMDBDataSet>(&form, "RMDBDataSetMain")->SetDataSet(main);
        NewComponent<TRMDBDataSet>(&form, "RMDBDataSetDetail")->SetDataSet(detail);
        // Answers only the user's name, in whatever case it is asked for; other values are left as
        // they came.
        report->OnGetValue = [](const std::string& name, Variant& value) {
            if (LowerCase(name) == "username") value = "王建国";
        };
        report->LoadFromFile(Application->ExeFolder() + "Module/费用清单(总).rmf");
    }
    // The same path each time, so repeated writes replace one file, which goes with the temporary
    // folder.
    QString Pdf() const { return folder.filePath(QStringLiteral("费用清单(总).pdf")); }
};

// Not owned. The benchmarks are registered before main runs, when no QApplication exists yet, so
// they reach the report through this pointer.
TotalList* list = nullptr;

void Count(benchmark::State& state)
{
    state.counters["pages"] = static_cast<double>(list->report->PreparedReport().Pages.size());
    state.counters["items"] = kItems;
}

void BM_LayOutTotalList(benchmark::State& state)
{
    for (auto _ : state) list->report->PrepareReport();
    Count(state);
}
BENCHMARK(BM_LayOutTotalList)->Unit(benchmark::kMillisecond);

void BM_WriteTotalListPdf(benchmark::State& state)
{
    // Laid out once outside the loop, so that only the writing is timed.
    list->report->PrepareReport();
    for (auto _ : state) report::WritePdf(list->report->PreparedReport(), list->Pdf());
    Count(state);
    state.counters["pdf_KiB"] = static_cast<double>(QFileInfo(list->Pdf()).size()) / 1024.0;
}
BENCHMARK(BM_WriteTotalListPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayOutAndWriteTotalList(benchmark::State& state)
{
    for (auto _ : state) {
        list->report->PrepareReport();
        report::WritePdf(list->report->PreparedReport(), list->Pdf());
    }
    Count(state);
}
BENCHMARK(BM_LayOutAndWriteTotalList)->Unit(benchmark::kMillisecond)->Iterations(3);

// The total fee list's pages as a spreadsheet, as the preview's export writes it.
void BM_WriteTotalListSpreadsheet(benchmark::State& state)
{
    list->report->PrepareReport();
    const std::string file = peers::Std(list->folder.filePath(QStringLiteral("费用清单(总).xlsx")));
    for (auto _ : state) report::WriteSpreadsheet(list->report->PreparedReport(), file);
    Count(state);
    state.counters["texts"] = 0;
    for (const TRMPage& page : list->report->PreparedReport().Pages)
        state.counters["texts"] += static_cast<double>(page.Items.size());
}
BENCHMARK(BM_WriteTotalListSpreadsheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// A saved report of one page: a frame and then `texts` texts inside it, each `step` mm right of
// and below the one before: the grid of their edges has a row and a column or two per text, the
// frame spans all of them.
TRMPreparedReport Staircase(int texts, double paperWidth, double paperHeight, double step)
{
    TRMPreparedReport report;
    TRMPage& page = report.Pages.emplace_back();
    page.Width = paperWidth;
    page.Height = paperHeight;
    TRMPageItem& frame = page.Items.emplace_back();
    frame.Width = frame.Height = texts * step + 1;
    frame.Frame = frAll;
    for (int i = 0; i < texts; ++i) {
        TRMPageItem& item = page.Items.emplace_back();
        item.Left = item.Top = i * step + step / 2;
        item.Width = item.Height = step / 2;
        item.Text = std::to_string(i);
    }
    return report;
}

void WriteStaircase(benchmark::State& state, const TRMPreparedReport& report)
{
    QTemporaryDir folder;
    const std::string file = peers::Std(folder.filePath(QStringLiteral("staircase.xlsx")));
    for (auto _ : state) report::WriteSpreadsheet(report, file);
    state.counters["texts"] = static_cast<double>(report.Pages[0].Items.size());
    state.counters["xlsx_KiB"] = static_cast<double>(QFileInfo(QString::fromStdString(file)).size()) / 1024.0;
}

// An A4 page whose texts run a millimetre apart far off the paper, as a hostile saved report
// may hold them.
void BM_WriteStaircaseOffThePaper(benchmark::State& state)
{
    WriteStaircase(state, Staircase(static_cast<int>(state.range(0)), 210, 297, 1));
}
BENCHMARK(BM_WriteStaircaseOffThePaper)
    ->Unit(benchmark::kMillisecond)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1);

// The same on an A0 page, the largest there is, 0.55 mm apart: every text on the paper.
void BM_WriteStaircaseOnA0(benchmark::State& state)
{
    WriteStaircase(state, Staircase(static_cast<int>(state.range(0)), 841, 1189, 0.55));
}
BENCHMARK(BM_WriteStaircaseOnA0)
    ->Unit(benchmark::kMillisecond)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(1500)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed; the 0 keeps a platform
    // the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    peers::InstallFontSubstitutions();
    // Declared after the application, so it is destroyed before it.
    auto made = std::make_unique<TotalList>();
    list = made.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
