// The string grid over a Qt table widget: fixed rows and columns are drawn grey like headers.
#include "platform/Grids.h"

#include <QHeaderView>
#include <QTableWidget>

#include <stdexcept>

#include "platform/ControlImpl.h"
#include "platform/QtBridge.h"

namespace latticor {

using detail::Access;
using detail::ToQ;
using detail::ToQColor;
using detail::ToQFont;

namespace {
// The cast is unchecked, so the control's widget must be a QTableWidget, as the TStringGrid
// constructor makes it.
QTableWidget* Table(const TControl& c) { return static_cast<QTableWidget*>(Access::Widget(c)); }
}  // namespace

TStringGrid::TStringGrid(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clWindow;
    auto* t = new QTableWidget;
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setFocusPolicy(Qt::StrongFocus);
    t->verticalHeader()->setDefaultSectionSize(20);
    Access::Attach(*this, t, true, t->viewport());
    // Both vectors must be sized before Rebuild, which indexes them for every column and row.
    cells_.assign(std::size_t(cols_ * rows_), std::string());
    widths_.assign(std::size_t(cols_), 64);
    Rebuild();
}

TStringGrid::~TStringGrid() = default;

// Pushes the grid's own state into the Qt table. cells_ and widths_ must already match cols_ and
// rows_, so the setters update them first. Existing items are reused, and only empty positions get
// a new one, which the table then owns.
void TStringGrid::Rebuild() {
    QTableWidget* t = Table(*this);
    t->setColumnCount(cols_);
    t->setRowCount(rows_);
    const QColor fixed = ToQColor(clBtnFace);
    for (int c = 0; c < cols_; ++c) {
        t->setColumnWidth(c, widths_[std::size_t(c)]);
        for (int r = 0; r < rows_; ++r) {
            auto* item = t->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                t->setItem(r, c, item);
            }
            item->setText(ToQ(cells_[std::size_t(r * cols_ + c)]));
            const bool isFixed = c < fixedCols_ || r < fixedRows_;
            // The empty brush clears the grey from a cell that was fixed earlier, letting the
            // palette's base colour show.
            item->setBackground(isFixed ? QBrush(fixed) : QBrush());
            item->setTextAlignment(isFixed ? Qt::AlignCenter : (Qt::AlignRight | Qt::AlignVCenter));
        }
    }
}

// Cells are stored row by row, so a new column count moves them. Going from 5 to 3 columns, column
// 1 of row 2 moves from index 11 to 7. Text in dropped columns is lost, and new columns start
// empty and 64 wide.
void TStringGrid::SetColCount(int n) {
    n = std::max(n, 1);
    std::vector<std::string> cells(std::size_t(n * rows_));
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < std::min(n, cols_); ++c) cells[std::size_t(r * n + c)] = cells_[std::size_t(r * cols_ + c)];
    // cols_ changes only after the copy, which needs the old row length.
    cells_ = std::move(cells);
    widths_.resize(std::size_t(n), 64);
    cols_ = n;
    Rebuild();
}

void TStringGrid::SetRowCount(int n) {
    n = std::max(n, 1);
    // The row length stays the same, so resizing at the end keeps the remaining cells in place.
    cells_.resize(std::size_t(n * cols_));
    rows_ = n;
    Rebuild();
}

void TStringGrid::SetFixedCols(int n) {
    fixedCols_ = std::clamp(n, 0, cols_);
    Rebuild();
}

void TStringGrid::SetFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, rows_);
    Rebuild();
}

void TStringGrid::SetColWidth(int col, int width) {
    // Only the column matters here; row 0 serves as a valid row because SetRowCount keeps at least
    // one.
    CheckCell(col, 0);
    // Remembered as well as applied, because Rebuild sets the widths again from widths_.
    widths_[std::size_t(col)] = width;
    Table(*this)->setColumnWidth(col, width);
}

int TStringGrid::ColWidth(int col) const {
    CheckCell(col, 0);
    return widths_[std::size_t(col)];
}

void TStringGrid::SetDefaultRowHeight(int h) { Table(*this)->verticalHeader()->setDefaultSectionSize(h); }

void TStringGrid::CheckCell(int col, int row) const {
    if (col < 0 || col >= cols_ || row < 0 || row >= rows_)
        throw std::out_of_range("Grid index out of range (" + std::to_string(col) + ", " + std::to_string(row) + ")");
}

std::string TStringGrid::Cell(int col, int row) const {
    CheckCell(col, row);
    return cells_[std::size_t(row * cols_ + col)];
}

void TStringGrid::SetCell(int col, int row, std::string_view text) {
    CheckCell(col, row);
    // cells_ is what Cell() reads and Rebuild redraws from; the table item is only its display
    // copy.
    cells_[std::size_t(row * cols_ + col)] = std::string(text);
    if (auto* item = Table(*this)->item(row, col)) item->setText(ToQ(text));
}

void TStringGrid::FontChanged() { Table(*this)->setFont(ToQFont(Font())); }

void TStringGrid::ColorChanged() {
    QPalette pal = Table(*this)->palette();
    // Only the base role changes. Fixed cells have their own brush and stay grey.
    pal.setColor(QPalette::Base, ToQColor(Color()));
    Table(*this)->setPalette(pal);
}

}  // namespace latticor
