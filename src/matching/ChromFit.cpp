// The linear chromaticity fit.
#include "matching/ChromFit.h"

#include <cmath>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/SeriesPropagation.h"
#include "core/ShellServices.h"
#include "matching/FitCommon.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {
// Moves two strengths by one linear step towards the desired ChromX and ChromZ. RunChromFit
// displaces the units one at a time, calls FitChromaticityUpdate after each write and turns the
// changes into a 2x2 response, which it inverts. ChromX and ChromZ must match the present lattice
// on entry, because the starting point is read from them without a recalculation.
constexpr int ColumnSextK = 10;  // "kk-Msext" in the built-in column order
constexpr double DegenerateDeterminant = 1e-6;
}  // namespace

bool IsSextupoleUnit(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "SEXTU" || t == "QUADR" || t == "SBEND" || t == "RBEND";
}

void WriteSextupole(int i, double v) {
    SextK[i] = v;
    SetUnitParameter(i, ColumnSextK, UnitCount, false, false);
}

bool RunChromFit(const TChromFitRequest& r) {
    const int u1 = r.Unit1, u2 = r.Unit2;
    const double x0 = ChromX, z0 = ChromZ;
    const double k1 = SextK[u1], k2 = SextK[u2];
    WriteSextupole(u1, k1 + r.Step1);
    FitChromaticityUpdate();
    const double j11 = (ChromX - x0) / r.Step1, j21 = (ChromZ - z0) / r.Step1;
    // Unit 1 returns to k1 before unit 2 moves, so the second column holds the effect of unit 2
    // alone.
    WriteSextupole(u1, k1);
    WriteSextupole(u2, k2 + r.Step2);
    FitChromaticityUpdate();
    const double j12 = (ChromX - x0) / r.Step2, j22 = (ChromZ - z0) / r.Step2;
    // Two units that share the blank name do not count as one series.
    const bool sameSeries = u1 == u2 || (!(UnitName[u1] == BlankName) && UnitName[u1] == UnitName[u2]);
    const bool degenerate = sameSeries || std::fabs(Det2x2(j11, j12, j21, j22)) < DegenerateDeterminant;
    if (degenerate) {
        ShowErrorCode("DEGENERATE", 607);
        WriteSextupole(u2, k2);
        const double s1 = ClosestPointParam(x0, z0, j11, j21, r.DesiredX, r.DesiredZ);
        WriteSextupole(u1, k1 + s1);
    } else {
        double a11 = j11, a12 = j12, a21 = j21, a22 = j22;
        Invert2x2(a11, a12, a21, a22);
        const double dx = r.DesiredX - x0, dz = r.DesiredZ - z0;
        WriteSextupole(u1, k1 + a11 * dx + a12 * dz);
        WriteSextupole(u2, k2 + a21 * dx + a22 * dz);
    }
    // Brings ChromX and ChromZ in line with the strengths just written, on both branches.
    FitChromaticityUpdate();
    return degenerate;
}

}  // namespace latticor
