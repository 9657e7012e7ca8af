// What DataCtl.OpenSql returns: column names and kinds, rows of values.
#pragma once

#include <string>
#include <vector>

#include "platform/Variant.h"

struct TFieldDef {
    std::string Name;
    TVarKind Kind = TVarKind::Text;   // the declared kind; a cell may still be Null
};

struct TDataPacket {
    std::vector<TFieldDef> Fields;
    std::vector<Variant> Cells;       // row-major: row r, field f at r * Fields.size() + f

    size_t FieldCount() const { return Fields.size(); }
    size_t RowCount() const { return Fields.empty() ? 0 : Cells.size() / Fields.size(); }
    const Variant& Cell(size_t row, size_t field) const { return Cells[row * Fields.size() + field]; }
};
