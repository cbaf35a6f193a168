// Cell texts and painted cell texts of the lattice (1), matrix (2, 11), transverse Twiss (3, 12) and geometry
// (4) tables. The text functions write CellTextBuffer; the painted forms are used by the row painters.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace latticor {

// One painted cell: its text (drawn right-aligned unless centred, at most 17 characters) and, for a number, the
// value the text shows, so that the painter can fit it to the pixels of the cell in the font it draws with.
struct TPaintedCell {
    TPaintedCell(std::string text, bool centred = false) : Text(std::move(text)), Centred(centred) {}
    std::string Text;
    bool Centred = false;
    std::optional<double> Value;
};

// A number with the painted decimals of its column.
TPaintedCell NumberPainted(double v, int decimals);

// Table 1 at table row `row`, display place `place`.
void LatticeCellText(int row, int place);
// Tables 2 and 11.
void MatrixCellText(int row, int place);
// Tables 3 and 12.
void TwissCellText(int row, int place);
// Table 4.
void GeometryCellText(int row, int place);

// What the row painters draw for logical column n of table row `row`; nothing when empty. The lattice table has
// one form before the beam ion is confirmed (stored values and marks) and one after it (converted values and
// the beam columns).
std::optional<TPaintedCell> StoredLatticeScreenCell(int row, int n);
std::optional<TPaintedCell> LatticeScreenCell(int row, int n);
std::optional<TPaintedCell> MatrixScreenCell(int row, int n);
std::optional<TPaintedCell> TwissScreenCell(int row, int n);
std::optional<TPaintedCell> GeometryScreenCell(int row, int n);

}  // namespace latticor
