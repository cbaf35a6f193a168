// The string grid: a table of texts with fixed header rows and columns, scrolled by the user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Forms.h"

namespace latticor {

class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent* owner, TWinControl* parent = nullptr);
    ~TStringGrid() override;

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int n);
    void SetFixedRows(int n);
    void SetColWidth(int col, int width);
    int ColWidth(int col) const;
    void SetDefaultRowHeight(int h);

    // Cells(col, row), both 0-based; out of range throws std::out_of_range.
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view text);

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    void Rebuild();
    void CheckCell(int col, int row) const;
    int cols_ = 5, rows_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    std::vector<std::string> cells_;
    std::vector<int> widths_;
};

// True when the cells of column col show the text whole, on their one line in the grid's font.
bool CellShowsWhole(const TStringGrid& grid, int col, std::string_view text);

}  // namespace latticor
