// Cells of the misalignment (16), loss (17), chromatic (18), coupling (19), separatrix (20), magnet-estimate (23)
// and driving-term (25) tables, read from the result stores in the layout their writers leave.
#include <cmath>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/SeparatrixHelpers.h"
#include "datasheet/ResultCells.h"

namespace latticor {

namespace {

// Whole particles lost, shown without decimals in the painted cell and in the copy.
TCell CountCell(double v) {
    if (!std::isfinite(v)) return EmptyCell();
    const std::string t = StrFixedFit(v, CellWidth, 0);
    TCell c = TextCell(t, t);
    c.Value = v;
    return c;
}

double Modulus(const PosPairTable& s, int r) { return std::hypot(s[2 * r - 1], s[2 * r]); }

// The four loss counts of row r; the closing row sums them over the lattice, here and not in the store.
void LossCounts(int r, double& left, double& right, double& lower, double& upper) {
    if (r <= UnitCount) {
        left = ResultPairsX[2 * r - 1];
        right = ResultPairsX[2 * r];
        lower = ResultPairsZ[2 * r - 1];
        upper = ResultPairsZ[2 * r];
        return;
    }
    left = right = lower = upper = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        left += ResultPairsX[2 * i - 1];
        right += ResultPairsX[2 * i];
        lower += ResultPairsZ[2 * i - 1];
        upper += ResultPairsZ[2 * i];
    }
}

constexpr double NotFound = 9999.0;

// Position and slope of turn point i of a store, and its step to the same corner of the next pass.
double PointX(const PosPairTable& s, int i) { return s[2 * i - 1]; }
double PointSlope(const PosPairTable& s, int i) { return s[2 * i]; }
double PointStep(const PosPairTable& s, int i) {
    const double next = PointX(s, i + 3);
    return next == NotFound ? NotFound : next - PointX(s, i);
}

bool MagnetType(int r) {
    const auto t = UnitType[r].view();
    return t == "SBEND" || t == "RBEND" || t == "QUADR" || t == "SKEWQ" || t == "SEXTU";
}

}  // namespace

TCell MisalignmentCell(int r, int n) {
    switch (n) {
        case 4: return NumberCell(MisalignX[r], 4);
        case 5: return NumberCell(MisalignZ[r], 4);
        case 6: return NumberCell(MisalignXAngle[r], 6);
        case 7: return NumberCell(MisalignZAngle[r], 6);
        case 8: return NumberCell(MisalignTilt[r], 6);
        case 9: return EndCell();
        default: return EmptyCell();
    }
}

TCell LossCell(int r, int n) {
    double left = 0, right = 0, lower = 0, upper = 0;
    if (n == 6 || n == 8 || n == 10 || n == 12) LossCounts(r, left, right, lower, upper);
    switch (n) {
        case 4: return NumberCell(UnitLength[r], 5);
        case 5: return NumberCell(WallsX[2 * r - 1], 4);
        // Losses at the left and lower walls are stored negative.
        case 6: return CountCell(0.0 - left);
        case 7: return NumberCell(WallsX[2 * r], 4);
        case 8: return CountCell(right);
        case 9: return NumberCell(WallsZ[2 * r - 1], 4);
        case 10: return CountCell(0.0 - lower);
        case 11: return NumberCell(WallsZ[2 * r], 4);
        case 12: return CountCell(upper);
        case 13: return EndCell();
        default: return EmptyCell();
    }
}

// Table 18 is painted but has no text of its own: its copy is "-----No Data-----" throughout.
TCell ChromaticCell(int r, int n) {
    TCell c;
    switch (n) {
        case 4: c = NumberCell(ResultPairsX[2 * r - 1], 4); break;
        case 5: c = NumberCell(ResultPairsX[2 * r], 4); break;
        case 6: c = NumberCell(Modulus(ResultPairsX, r), 4); break;
        case 7: c = NumberCell(ResultPairsZ[2 * r - 1], 4); break;
        case 8: c = NumberCell(ResultPairsZ[2 * r], 4); break;
        case 9: c = NumberCell(Modulus(ResultPairsZ, r), 4); break;
        case 10: c = EndCell(); break;
        default: break;
    }
    c.Copied = NoDataText;
    return c;
}

TCell ResonanceCell(int r, int n) {
    switch (n) {
        case 4: return NumberCell(OrbitX[2 * r - 1], 4);
        case 5: return NumberCell(OrbitX[2 * r], 4);
        case 6: return NumberCell(Modulus(OrbitX, r), 4);
        case 8: return NumberCell(OrbitZ[2 * r - 1], 4);
        case 9: return NumberCell(OrbitZ[2 * r], 4);
        case 10: return NumberCell(Modulus(OrbitZ, r), 4);
        case 11: return NumberCell(ResultPairsX[2 * r - 1], 4);
        case 12: return NumberCell(ResultPairsLong[2 * r - 1], 4);
        case 13: return NumberCell(ResultPairsX[2 * r], 4);
        case 14: return NumberCell(ResultPairsLong[2 * r], 4);
        case 15: return NumberCell(ResultPairsZ[2 * r], 5);
        case 16:
        case 17: {
            // The summed difference resonance has no beta tilt or phase difference of its own to copy.
            TCell c = NumberCell(n == 16 ? ResultPairsZ[2 * r - 1] : MuX[r] - MuZ[r], 5);
            if (DiffResSummed) c.Copied = NoDataText;
            return c;
        }
        case 18: return EndCell();
        default: return EmptyCell();
    }
}

TCell SeparatrixCell(int r, int n) {
    if (r < 1 || r > 1999 || (r + 2) % 3 != 0) return EmptyCell();
    if (n >= 4 && n <= 21) {
        const PosPairTable& s = n <= 12 ? ResultPairsX : ResultPairsLong;
        const int k = (n - 4) % 9;
        const int point = r + k / 3;
        switch (k % 3) {
            case 0: return NumberCell(PointX(s, point), 5);
            case 1: return NumberCell(PointSlope(s, point), 6);
            default: return NumberCell(PointStep(s, point), 6);
        }
    }
    if (n == 22) return NumberCell(1e6 * TriangleArea2(r + 2), 4);
    return n == 23 ? EndCell() : EmptyCell();
}

TCell MagnetCell(int r, int n) {
    switch (n) {
        case 4: return NumberCell(ResultPairsX[2 * r], 4);
        case 5: return NumberCell(ResultPairsZ[2 * r - 1], 5);
        case 6: return NumberCell(ResultPairsZ[2 * r], 4);
        case 7:
            if (!MagnetType(r)) return TextCell(std::string(CellWidth, ' '), " ");
            // The field limit holds for either sign of the pole-tip field.
            if (std::fabs(ResultPairsX[2 * r]) > 2.0) return TextCell("  Validity?, B>2 ", "Attn. Out of range, B(pole)>2T");
            if (HalfGap[r] == 0) return TextCell("   No gap data   ", "   No gap data   ");
            return TextCell(std::string(CellWidth, ' '), " ");
        case 8: return EndCell();
        default: return EmptyCell();
    }
}

TCell DrivingTermCell(int r, int n) {
    switch (n) {
        case 4: return NumberCell(OrbitX[2 * r - 1], 4);
        case 5: return NumberCell(OrbitX[2 * r], 4);
        case 6: return NumberCell(Modulus(OrbitX, r), 4);
        case 9: return EndCell();
        default: return EmptyCell();
    }
}

}  // namespace latticor
