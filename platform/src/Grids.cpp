/*
 * A text grid that keeps its cells in one vector, row after row, so that a cell sits at row *
 * colCount_ + col. Both counts change through Resize, and the accessors check their indices first,
 * throwing EListError outside the grid. Setters call Notify last, when the new state is in place.
 */
#include "platform/Grids.h"

#include <algorithm>

#include "platform/SysUtils.h"

// Five by five cells, as the framework's grid starts.
TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner), canvas_(this) { Resize(5, 5); }

void TStringGrid::SetColCount(int count) { Resize(count, rowCount_); }

void TStringGrid::SetRowCount(int count) { Resize(colCount_, count); }

void TStringGrid::Resize(int cols, int rows)
{
    if (cols < 0 || rows < 0) throw EListError("Grid index out of range");
    // The column count is the stride, so a new width moves cells: from 5 to 3 columns, column 1 of
    // row 2 goes from index 11 to 7. Text outside the new size is dropped and added cells are
    // empty.
    std::vector<std::string> cells(static_cast<size_t>(cols) * rows);
    for (int r = 0; r < std::min(rows, rowCount_); ++r)
        for (int c = 0; c < std::min(cols, colCount_); ++c)
            cells[static_cast<size_t>(r) * cols + c] = std::move(cells_[static_cast<size_t>(r) * colCount_ + c]);
    cells_ = std::move(cells);
    colWidths_.resize(cols, defaultColWidth_);
    colCount_ = cols;
    rowCount_ = rows;
    Notify(TProp::Columns);
}

void TStringGrid::CheckColumn(int col) const
{
    if (col < 0 || col >= colCount_) throw EListError("Grid index out of range");
}

void TStringGrid::CheckCell(int col, int row) const
{
    CheckColumn(col);
    if (row < 0 || row >= rowCount_) throw EListError("Grid index out of range");
}

const std::string& TStringGrid::Cells(int col, int row) const
{
    CheckCell(col, row);
    return cells_[static_cast<size_t>(row) * colCount_ + col];
}

void TStringGrid::SetCells(int col, int row, const std::string& text)
{
    CheckCell(col, row);
    cells_[static_cast<size_t>(row) * colCount_ + col] = text;
    Notify(TProp::Value);
}

int TStringGrid::ColWidths(int col) const
{
    CheckColumn(col);
    return colWidths_[col];
}

void TStringGrid::SetColWidths(int col, int width)
{
    CheckColumn(col);
    colWidths_[col] = width;
    Notify(TProp::Columns);
}
