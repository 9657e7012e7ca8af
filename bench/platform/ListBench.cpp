// Builds a packet of 100,000 registrations cell by cell as the engine does (beside the floor: the
// same cells in plain vectors); loads 100,000
// registrations of 30 text fields into a client dataset, fills a tree list
// from it with the module's own fill (FillListFromDataSet), sorts it by a header and ticks every row.
// Memory is the heap's growth (mallinfo2) per filled cell of the list.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/uGridFill.h"
#include "platform/DBClient.h"
#include "platform/dxTL.h"

namespace {

constexpr int kRows = 100000;
constexpr int kFields = 30;

size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Field texts as the list statement returns them: codes, names, dates, money of width 15,
// and a few long texts (institution, illness and formula names) beyond the short-string size.
std::string FieldText(int row, int field)
{
    static const char* names[] = {"张三", "李四光", "王五", "赵六", "欧阳明"};
    switch (field % 10) {
    case 0: return std::to_string(320102000000 + row);
    case 1: return names[(row + field) % 5];
    case 2: return "2024-0" + std::to_string(1 + row % 9) + "-1" + std::to_string(row % 10);
    case 3: {
        std::string money = std::to_string(100 + (row * 37 + field) % 90000) + ".50";
        return std::string(15 - money.size(), ' ') + money;
    }
    case 4: return field < 10 ? "某某县第一人民医院" : "慢性阻塞性肺疾病";
    case 5: return row % 2 ? "男" : "女";
    case 6: return std::to_string(row % 90) + "岁";
    case 7: return "I" + std::to_string(10 + row % 80) + "." + std::to_string(row % 10);
    case 8: return std::to_string(row % 30);
    default: return "Z" + std::to_string(row);
    }
}

std::string FieldName(int field) { return "Field" + std::to_string(field); }

const TDataPacket& Packet()
{
    static const TDataPacket packet = [] {
        TDataPacket p;
        for (int f = 0; f < kFields; ++f) p.Fields.push_back({FieldName(f), TVarKind::Text});
        for (int r = 0; r < kRows; ++r)
            for (int f = 0; f < kFields; ++f) p.AppendText(FieldText(r, f));
        return p;
    }();
    return packet;
}

// A list like the bill-making list: the tick column, then one text column per field,
// named as the module names them (list name + field name).
struct BillList {
    TdxTreeList list{nullptr};
    TdxTreeListCheckColumn check{nullptr};
    std::vector<std::unique_ptr<TdxTreeListColumn>> columns;

    BillList()
    {
        list.SetName("dxTLBill");
        check.SetTreeList(&list);
        for (int f = 0; f < kFields; ++f) {
            columns.push_back(std::make_unique<TdxTreeListColumn>(nullptr));
            columns.back()->SetName(list.Name() + FieldName(f));
            columns.back()->SetTreeList(&list);
        }
    }
    ~BillList() { list.ClearNodes(); }

    // Through the module's own fill: every cell read as text.
    void FillFrom(TClientDataSet& ds)
    {
        static const std::vector<std::string> names = [] {
            std::vector<std::string> n;
            for (int f = 0; f < kFields; ++f) n.push_back(FieldName(f));
            return n;
        }();
        std::vector<TColumnField> fields;
        for (const std::string& name : names) fields.push_back({name.c_str(), name.c_str()});
        FillListFromDataSet(&list, &ds, fields);
    }
};

TClientDataSet& LoadedDataSet()
{
    static TClientDataSet ds(nullptr);
    if (!ds.Active()) ds.SetData(Packet());
    return ds;
}

void BM_LoadDataSet(benchmark::State& state)
{
    const TDataPacket& packet = Packet();
    for (auto _ : state) {
        TClientDataSet ds(nullptr);
        ds.SetData(packet);
        benchmark::DoNotOptimize(ds.RecordCount());
        state.PauseTiming();
        ds.Close();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}

// The same cells as BM_AppendPacket stored as plainly as a column store can: per column one
// string of texts with their end offsets and a null flag per row, the numbers in a vector.
struct TPlainColumns {
    std::vector<std::string> Texts;
    std::vector<std::vector<uint32_t>> Ends;
    std::vector<std::vector<bool>> Nulls;
    std::vector<double> Numbers;
};

// Building the packet as the engine does, cell by cell: the texts, a number column, nulls; and
// in the same run the floor, the same cells appended to plain vectors.
void BM_AppendPacket(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int r = 0; r < 1000; ++r)
        for (int f = 0; f < kFields; ++f) texts.push_back(FieldText(r, f));
    auto isNull = [](int r, int f) { return (r + f) % 17 == 0; };
    auto textOf = [&](int r, int f) -> const std::string& {
        return texts[static_cast<size_t>((r % 1000) * kFields + f)];
    };
    double packetSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        TDataPacket p;
        for (int f = 0; f < kFields; ++f) p.Fields.push_back({FieldName(f), TVarKind::Text, f % 10 == 3});
        p.Fields.push_back({"Fee", TVarKind::Float});
        for (int r = 0; r < kRows; ++r) {
            for (int f = 0; f < kFields; ++f) {
                if (isNull(r, f))
                    p.AppendNull();
                else
                    p.AppendText(textOf(r, f));
            }
            p.AppendFloat(r * 0.5);
        }
        benchmark::DoNotOptimize(p.RowCount());
        const double packetTime = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        packetSeconds += packetTime;
        state.SetIterationTime(packetTime);

        start = std::chrono::steady_clock::now();
        TPlainColumns plain{std::vector<std::string>(kFields),
                            std::vector<std::vector<uint32_t>>(kFields),
                            std::vector<std::vector<bool>>(kFields),
                            {}};
        for (int r = 0; r < kRows; ++r) {
            for (int f = 0; f < kFields; ++f) {
                const bool null = isNull(r, f);
                plain.Nulls[static_cast<size_t>(f)].push_back(null);
                if (!null) plain.Texts[static_cast<size_t>(f)] += textOf(r, f);
                plain.Ends[static_cast<size_t>(f)].push_back(
                    static_cast<uint32_t>(plain.Texts[static_cast<size_t>(f)].size()));
            }
            plain.Numbers.push_back(r * 0.5);
        }
        benchmark::DoNotOptimize(plain.Numbers.data());
        floorSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_cell"] =
        benchmark::Counter(static_cast<double>(kRows) * (kFields + 1) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["packet/floor"] = packetSeconds / floorSeconds;
    state.counters["floor_ms"] = floorSeconds * 1000 / static_cast<double>(state.iterations());
}

void BM_FillTreeList(benchmark::State& state)
{
    TClientDataSet& ds = LoadedDataSet();
    double bytesPerCell = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto bill = std::make_unique<BillList>();
        const size_t before = HeapInUse();
        state.ResumeTiming();
        bill->FillFrom(ds);
        state.PauseTiming();
        bytesPerCell = static_cast<double>(HeapInUse() - before) / (static_cast<double>(kRows) * kFields);
        bill.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_cell"] = bytesPerCell;
}

void BM_SortByColumn(benchmark::State& state)
{
    BillList bill;
    bill.FillFrom(LoadedDataSet());
    bool descending = false;
    for (auto _ : state) {
        bill.list.SortByColumn(4, descending ? TdxSortOrder::soDescending : TdxSortOrder::soAscending);
        descending = !descending;
    }
}

// As SetAllChecked does: every row gets the tick value "1".
void BM_TickAll(benchmark::State& state)
{
    BillList bill;
    bill.FillFrom(LoadedDataSet());
    bool tick = true;
    for (auto _ : state) {
        bill.list.BeginUpdate();
        for (int i = 0; i < bill.list.Count(); ++i) bill.list.Items(i)->SetValues(0, tick ? "1" : "2");
        bill.list.EndUpdate();
        tick = !tick;
    }
}

// The user ticking row after row: each tick focuses the row, flips it and runs the toggle event.
void BM_ToggleEveryRow(benchmark::State& state)
{
    BillList bill;
    bill.FillFrom(LoadedDataSet());
    int toggles = 0;
    bill.check.OnToggleClick = [&](TObject*, const std::string&, TdxCheckBoxState) { ++toggles; };
    for (auto _ : state)
        for (int i = 0; i < bill.list.Count(); ++i) bill.list.ToggleCheck(bill.list.Items(i), 0);
    benchmark::DoNotOptimize(toggles);
}

}  // namespace

BENCHMARK(BM_LoadDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendPacket)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FillTreeList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortByColumn)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TickAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ToggleEveryRow)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
