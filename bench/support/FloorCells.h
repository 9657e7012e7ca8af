// What the benchmarks' floors read into: each cell once, by its type, into its column, texts of a
// column end to end in one arena; and the "from memory" floor, the same rows taken from memory
// (no database) into the same columns, so that a floor's time less this one is the reading itself.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/DataPacket.h"

namespace bench {

// One result column: its numbers, and its texts end to end in one arena with where each ends.
struct TFloorColumn {
    std::vector<int64_t> Integers;
    std::vector<double> Floats;
    std::string Texts;
    std::vector<uint32_t> TextEnds;

    void Append(const char* text, size_t length)
    {
        Texts.append(text, length);
        TextEnds.push_back(static_cast<uint32_t>(Texts.size()));
    }
};

struct TFloorCells {
    std::vector<TFloorColumn> Columns;
};

// Rows held in memory, row after row, as plain values: what the from-memory floor reads.
struct TMemoryRows {
    enum class Kind : uint8_t { Null, Integer, Float, Text };
    struct Cell {
        Kind What = Kind::Null;
        int64_t Integer = 0;
        double Float = 0;
        uint32_t TextBegin = 0, TextEnd = 0;
    };
    size_t Columns = 0;
    std::vector<Cell> Cells;
    std::string Texts;
};

// The rows of `packet` in memory (a date as its text).
inline TMemoryRows MemoryRowsOf(const TDataPacket& packet)
{
    TMemoryRows rows;
    rows.Columns = packet.Fields.size();
    for (size_t r = 0; r < packet.RowCount(); ++r)
        for (size_t c = 0; c < rows.Columns; ++c) {
            const Variant v = packet.Cell(r, c);
            TMemoryRows::Cell cell;
            if (v.IsNull()) {
            } else if (v.Kind() == TVarKind::Integer) {
                cell.What = TMemoryRows::Kind::Integer, cell.Integer = v.AsInteger();
            } else if (v.Kind() == TVarKind::Float) {
                cell.What = TMemoryRows::Kind::Float, cell.Float = v.AsFloat();
            } else {
                cell.What = TMemoryRows::Kind::Text;
                cell.TextBegin = static_cast<uint32_t>(rows.Texts.size());
                rows.Texts += v.AsString();
                cell.TextEnd = static_cast<uint32_t>(rows.Texts.size());
            }
            rows.Cells.push_back(cell);
        }
    return rows;
}

// The from-memory floor: appends the cells of `rows` to `cells` as the floors do.
inline void ReadFromMemory(const TMemoryRows& rows, TFloorCells& cells)
{
    if (cells.Columns.size() < rows.Columns) cells.Columns.resize(rows.Columns);
    for (size_t i = 0; i < rows.Cells.size(); ++i) {
        const TMemoryRows::Cell& cell = rows.Cells[i];
        TFloorColumn& c = cells.Columns[i % rows.Columns];
        switch (cell.What) {
        case TMemoryRows::Kind::Integer: c.Integers.push_back(cell.Integer); break;
        case TMemoryRows::Kind::Float: c.Floats.push_back(cell.Float); break;
        case TMemoryRows::Kind::Text:
            c.Append(rows.Texts.data() + cell.TextBegin, cell.TextEnd - cell.TextBegin);
            break;
        case TMemoryRows::Kind::Null: break;
        }
    }
}

// The from-memory floor in ms: the rows of `packets`, taken into memory beforehand, read into one
// set of typed columns.
inline double FromMemoryMs(std::span<const TDataPacket> packets)
{
    std::vector<TMemoryRows> rows;
    for (const TDataPacket& p : packets) rows.push_back(MemoryRowsOf(p));
    TFloorCells cells;
    const auto start = std::chrono::steady_clock::now();
    for (const TMemoryRows& r : rows) ReadFromMemory(r, cells);
    benchmark::DoNotOptimize(cells);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
