// The text grid: cells of text by column and row, column widths, a canvas in its font.
#pragma once

#include <string>
#include <vector>

#include "platform/Controls.h"

class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* owner);

    // Growing adds empty cells and columns of the default width; shrinking drops them.
    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    void SetColCount(int count);
    void SetRowCount(int count);
    int DefaultColWidth() const { return defaultColWidth_; }

    // EListError ("Grid index out of range") beyond the columns or rows.
    const std::string& Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& text);
    // -1: the column is hidden.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);

    // The grid's canvas; it measures in the grid's current font.
    TCanvas* Canvas() { return &canvas_; }

private:
    void CheckColumn(int col) const;
    void CheckCell(int col, int row) const;
    void Resize(int cols, int rows);

    int colCount_ = 0, rowCount_ = 0;
    int defaultColWidth_ = 64;
    std::vector<std::string> cells_;  // row by row
    std::vector<int> colWidths_;
    TControlCanvas canvas_;
};
