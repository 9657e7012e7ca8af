// 100,000 bill-making rows shown, sorted by a header click and painted through the tree
// list's Qt model and views (with the fixed band), with the process's memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeView>

#include "StartupBench.h"
#include "platform/Forms.h"
#include "platform/dxTL.h"
#include "qt/peers/ControlPeer.h"
#include "qt/peers/Look.h"
#include "qt/peers/TreeListModel.h"

namespace {

constexpr int kRows = 100000;

// Resident and peak memory of the process in MiB, from /proc.
double StatusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    // The colon in the prefix makes the whole key match. stod skips the padding and stops at the
    // unit, so a line of 204800 kB gives 200 MiB; a key that is not found gives 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// A list shaped like the bill-making list: tick, row number, texts, money, a fixed band,
// and the striped-row and row-number draw handlers.
struct BigList {
    // Declared before the list, whose initializer takes this form's address.
    TForm form{nullptr};
    TdxTreeList* list = NewComponent<TdxTreeList>(&form, "dxTLBench");
    QTreeView* view = nullptr;
    peers::TreeListModel* model = nullptr;

    BigList()
    {
        list->SetParent(&form);
        list->SetAlign(TAlign::alClient);
        list->Bands() = {{"", 0, true}, {"", 0, false}};
        // The order of these calls fixes the column numbers used below: 1 in the draw handler, 2
        // to 7 in Load, 3 and 5 in the sort benchmark.
        AddColumn<TdxTreeListCheckColumn>("Check", 0);
        AddColumn<TdxTreeListColumn>("ID", 0);
        AddColumn<TdxTreeListColumn>("CoopMedCode", 0);
        AddColumn<TdxTreeListColumn>("PatientName", 0);
        AddColumn<TdxTreeListColumn>("IllName", 1);
        AddColumn<TdxTreeListCurrencyColumn>("TotalFee", 1);
        AddColumn<TdxTreeListCurrencyColumn>("FreeFee", 1);
        AddColumn<TdxTreeListColumn>("OutDate", 1);
        list->SetEditing(true);
        list->SetHeaderSorting(true);
        list->OnCustomDrawCell = [](TObject*, TdxCellDrawArgs& c) {
            c.Color = c.Node->Index() % 2 ? RGB(238, 243, 250) : clWindow;
            // Tested after the stripe is set, so the selection colour replaces it on odd and even
            // rows alike.
            if (c.Selected) {
                c.Color = RGB(58, 110, 165);
                c.FontColor = clWindow;
            }
        };
        // The row number is made up at drawing time, which is why Load stores nothing in column 1.
        list->Columns(1)->OnCustomDrawCell = [](TObject*, TdxCellDrawArgs& c) {
            c.Text = std::to_string(c.Node->Index() + 1);
        };
        form.SetBounds(0, 0, 1024, 640);
        // The view and model fetched below belong to the peers built here, so this has to come
        // first.
        QWidget* w = peers::BuildPeers(form, nullptr).Widget();
        w->show();
        view = static_cast<QTreeView*>(peers::PeerOf(*list)->Widget());
        model = static_cast<peers::TreeListModel*>(view->model());
    }
    template <class C> void AddColumn(const std::string& field, int band)
    {
        auto* c = NewComponent<C>(&form, list->Name() + field);
        c->SetTreeList(list);
        c->SetCaption(field);
        c->SetBandIndex(band);
        c->SetWidth(90);
    }
    void Load()
    {
        list->BeginUpdate();
        // Emptying the list first keeps repeated loads at kRows rows.
        list->ClearNodes();
        for (int i = 0; i < kRows; ++i) {
            TdxTreeListNode* n = list->Add();
            // 7919 shares no factor with 100,000, so the codes are all different but out of order:
            // rows 0, 1 and 2 end in 100000, 107919 and 115838. The largest product, about 792
            // million, still fits an int.
            n->SetValues(2, "3201010" + std::to_string(100000 + (i * 7919) % kRows));
            n->SetValues(3, "患者" + std::to_string(i % 977));
            n->SetValues(4, i % 3 ? "脑梗死" : "原发性高血压");
            n->SetValues(5, "   " + std::to_string((i * 31) % 20000) + ".50");
            n->SetValues(6, "   " + std::to_string((i * 17) % 9000) + ".25");
            // Days run from 10 to 27, always two digits.
            n->SetValues(7, "2026-12-" + std::to_string(10 + i % 18));
        }
        list->EndUpdate();
    }
    // What the user sees: one screen of rows painted by both views.
    void Paint() { benchmark::DoNotOptimize(view->window()->grab()); }
};

// Made in main and gone before the application object.
BigList* big = nullptr;
// Valid only once main has set the pointer, so the benchmarks must not run before that.
BigList& List() { return *big; }

void Report(benchmark::State& state)
{
    state.counters["rows"] = List().model->rowCount();
    state.counters["rss_MiB"] = StatusMiB("VmRSS");
    // The peak covers the whole life of the process, earlier benchmarks included.
    state.counters["peak_MiB"] = StatusMiB("VmHWM");
}

void BM_LoadAndShow(benchmark::State& state)
{
    for (auto _ : state) {
        List().Load();
        List().Paint();
    }
    Report(state);
}
BENCHMARK(BM_LoadAndShow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortByHeaderClick(benchmark::State& state)
{
    // Loads, untimed, when a filter has left out the loading benchmark.
    if (List().model->rowCount() != kRows) List().Load();
    int column = 5;
    for (auto _ : state) {
        List().model->SortByHeader(column);
        List().Paint();
        // Alternates 5, 3, 5, 3, so no two successive passes sort the same column.
        column = column == 5 ? 3 : 5;
    }
    Report(state);
}
BENCHMARK(BM_SortByHeaderClick)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_PaintOneScreen(benchmark::State& state)
{
    if (List().model->rowCount() != kRows) List().Load();
    int row = 0;
    for (auto _ : state) {
        List().view->scrollTo(List().model->index(row, 0));
        List().Paint();
        // Jumps far past one screen, so each pass has other rows to paint: 0, 5003, 10006, and
        // after twenty steps 60.
        row = (row + 5003) % kRows;
    }
    Report(state);
}
BENCHMARK(BM_PaintOneScreen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Handled before any QApplication or platform setting is made here, so the single start gets a
    // process without them.
    if (argc == 3 && std::string_view(argv[1]) == kOneStartOption) return RunOneStart(argv[2]);
    // Must precede the QApplication, which picks its platform plugin when constructed; the 0 keeps
    // a value already set by the caller.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    peers::InstallFontSubstitutions();
    std::printf("rss before the list: %.1f MiB\n", StatusMiB("VmRSS"));
    auto list = std::make_unique<BigList>();
    big = list.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
