// The machinery shared by the Newton fits.
#include "matching/FitCommon.h"

#include <cmath>
#include <cstdio>

#include "core/Globals.h"
#include "core/SeriesPropagation.h"
#include "core/TempStore.h"
#include "core/LatticeHelpers.h"
#include "optics/Chromaticity.h"
#include "optics/MatrixStore.h"
#include "optics/ElementMatrices.h"
#include "platform/Controls.h"
#include "optics/SpaceChargeMatrices.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
// Data-sheet columns of the varied gradients in the built-in column order.
constexpr int ColumnQuadK = 9;
constexpr int ColumnThinQuadKL = 11;
constexpr int ColumnEQuadK = 20;
}  // namespace

// The type list must match those in GradientValue and WriteGradient: a type added only here would
// read as 0 and its writes would be dropped.
bool IsGradientUnit(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "QUADR" || t == "SBEND" || t == "RBEND" || t == "THINQ" || t == "EQUAD";
}

double GradientValue(int i) {
    const std::string_view t = UnitType[i].view();
    if (t == "QUADR" || t == "SBEND" || t == "RBEND") return QuadK[i];
    if (t == "THINQ") return ThinQuadKL[i];
    if (t == "EQUAD") return EQuadK[i];
    return 0;
}

// Stores the strength in the table of the unit's type and then passes on the matching data-sheet
// column. The matrices are not rebuilt here, so callers follow with FitOpticsUpdate.
void WriteGradient(int i, double v) {
    const std::string_view t = UnitType[i].view();
    int column = 0;
    if (t == "QUADR" || t == "SBEND" || t == "RBEND") {
        QuadK[i] = v;
        column = ColumnQuadK;
    } else if (t == "THINQ") {
        ThinQuadKL[i] = v;
        column = ColumnThinQuadKL;
    } else if (t == "EQUAD") {
        EQuadK[i] = v;
        column = ColumnEQuadK;
    } else {
        return;
    }
    SetUnitParameter(i, column, UnitCount, false, false);
}

bool FitSeesRing() { return WorkingWindow.view() == "ring" && ClosedRing; }

// Rebuilds the element matrices and, for a ring, the periodic solution. The functions along the
// lattice stay old until FitPropagate runs.
void FitOpticsUpdate(double& cosX, double& cosZ) {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        int status = 0;
        ElemMatricesSpaceCharge(status, false);
    } else {
        ElemMatrices(false);
    }
    if (WorkingWindow.view() == "ring") {
        PeriodicTwiss(cosX, cosZ);
    } else {
        // A line needs no periodic solution; setting the flag lets the stability tests of the fits
        // pass. cosX and cosZ keep the caller's values.
        PeriodicSolution = true;
    }
}

int FitPropagate() {
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    return status;
}

void FitChromaticityUpdate() {
    const bool ring = WorkingWindow.view() == "ring";
    if (ChromaticityFormula == 1) {
        if (ring) RingChromaticity();
        else LineChromaticity();
    } else if (ChromaticityFormula == 2) {
        if (ring) RingChromaticity2();
        else LineChromaticity2();
    }
}

void FitResultsUpdate() {
    FitChromaticityUpdate();
    if (FitSeesRing()) GammaTransition = MomentumCompaction();
}

void SaveFitTables(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0;
        SaveTempTables(status, kind, kind, UnitCount);
    }
}

void EraseFitTables(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind, count, 0);
    }
}

// Stops at the first kind that fails, so the kinds after it are not read.
bool ReadBackFitTables(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind, count, -1);
        if (status != StatusStoreOk) return false;
    }
    return true;
}

// The order matters: strengths first, then matrices and optics, then the space-charge passes, and
// last the results derived from them. A failure returns before the results are updated.
int RestoreFitTables(const std::vector<int>& kinds) {
    if (!ReadBackFitTables(kinds)) return FitRestoreFailed;
    double cosX = 0, cosZ = 0;
    FitOpticsUpdate(cosX, cosZ);
    if (FitPropagate() != 1) return FitRestoreFailed;
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) FitSpaceChargePasses();
    FitResultsUpdate();
    return FitRestored;
}

// Result 3 always gives the strengths back, while Cancel does so only after a computation;
// otherwise there is nothing to undo.
bool FitGivesStrengthsBack(int modalResult, bool computed) {
    return modalResult == 3 || (modalResult == mrCancel && computed);
}

int FitKeptOutcome(int modalResult) { return modalResult == mrOk ? FitAccepted : FitUnchanged; }

int FitLauncherOutcome(int modalResult, bool computed, const std::vector<int>& kinds) {
    if (FitGivesStrengthsBack(modalResult, computed)) return RestoreFitTables(kinds);
    EraseFitTables(kinds);
    return FitKeptOutcome(modalResult);
}

// Lists accepted units as position, three underscores and name, such as "  12___QF". A unit whose
// name already occurs at a lower position is left out.
std::vector<std::string> FitInventory(bool (*accept)(int)) {
    std::vector<std::string> items;
    bool any = false;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!accept(i)) continue;
        any = true;
        bool earlier = false;
        for (int j = 1; j < i && !earlier; ++j) earlier = UnitName[j] == UnitName[i];
        if (earlier) continue;
        char head[16];
        std::snprintf(head, sizeof head, "%4d", i);
        items.push_back(std::string(head) + "___" + UnitName[i].str());
    }
    if (!any) items.push_back("No suitable named units");
    return items;
}

int InventoryPosition(const std::string& entry) {
    // The line "No suitable named units" has 23 characters, so this length test keeps it from
    // being parsed as a position.
    if (entry.size() >= 20) return 0;
    const std::string head = entry.substr(0, entry.find('_'));
    try {
        // stoi skips the leading blanks of the padded number, so "  12" gives 12. Text without a
        // number throws and becomes 0, which is no unit position.
        return std::stoi(head);
    } catch (...) {
        return 0;
    }
}

// Returns 0 unless the click hits an entry with a position from 1 to UnitCount. The entry text is
// handed back even when its length rules it out, but the status is then not cleared.
int ClickedInventoryUnit(TListBox& list, std::string& entry, const std::function<void()>& clearStatus) {
    const int index = list.ItemIndex();
    if (index < 0 || index >= list.Items().Count()) return 0;
    entry = list.Items()[index];
    if (entry.size() >= 20) return 0;
    clearStatus();
    const int i = InventoryPosition(entry);
    return i >= 1 && i <= UnitCount ? i : 0;
}

double FitDeterminant(int m, const TFitMatrix& a) {
    if (m == 2) return Det2x2(a[0][0], a[0][1], a[1][0], a[1][1]);
    if (m == 3)
        return Det3x3(a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]);
    return Det4x4(a[0][0], a[0][1], a[0][2], a[0][3], a[1][0], a[1][1], a[1][2], a[1][3], a[2][0], a[2][1],
                  a[2][2], a[2][3], a[3][0], a[3][1], a[3][2], a[3][3]);
}

// Overwrites the leading m by m corner of the matrix with its inverse; RunDispersionFit tests the
// determinant before it calls this.
bool FitInvert(int m, TFitMatrix& a) {
    if (m == 2) return Invert2x2(a[0][0], a[0][1], a[1][0], a[1][1]);
    if (m == 3)
        return Invert3x3(a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]);
    return Invert4x4(a[0][0], a[0][1], a[0][2], a[0][3], a[1][0], a[1][1], a[1][2], a[1][3], a[2][0], a[2][1],
                     a[2][2], a[2][3], a[3][0], a[3][1], a[3][2], a[3][3]);
}

// The order is the same as in the request's Desired values. The dispersion position is used as an
// index only when m is above 2, so a pure tune fit may pass any number.
void FitQuantities(int m, int dxPosition, double* y) {
    const double all[4] = {TuneX, TuneZ, m > 2 ? DispX[dxPosition] : 0, m > 3 ? DispPrimeX[dxPosition] : 0};
    for (int r = 0; r < m; ++r) y[r] = all[r];
}

// Fills one column of the response matrix by a one-sided difference. With s = 0.01 and TuneX going
// from 4.20 to 4.23, the entry is 0.03 / 0.01 = 3.
bool FitResponse(int u, double k0, double& s, int m, int dxPosition, const double* y0, double* column,
                 double& cosX, double& cosZ, bool keep) {
    WriteGradient(u, k0 + s);
    FitOpticsUpdate(cosX, cosZ);
    if (!PeriodicSolution) {
        // The other side of k0 is tried when the first trial is unstable. s changes sign for the
        // caller too, so the quotient below keeps the right sign: -0.03 / -0.01 is again 3.
        s = -s;
        WriteGradient(u, k0 + s);
        FitOpticsUpdate(cosX, cosZ);
        // The unit still holds its trial strength here, so the caller has to restore it.
        if (!PeriodicSolution) return false;
    }
    FitPropagate();
    double y[4];
    FitQuantities(m, dxPosition, y);
    for (int r = 0; r < m; ++r) column[r] = (y[r] - y0[r]) / s;
    // Only the strength goes back; matrices and optics describe the trial until the next
    // FitOpticsUpdate.
    if (!keep) WriteGradient(u, k0);
    return true;
}

void ShowFitUnstable(double cosX, double cosZ, bool atTarget) {
    // The periodic solution exists in a plane only while the cosine of its phase advance lies
    // inside -1 to 1. With cosX = 1.2 and cosZ = 0.3 the caption names the horizontal plane.
    const bool x = std::fabs(cosX) >= 1, z = std::fabs(cosZ) >= 1;
    const char* caption = x && z ? "UNSTABLE-IN BOTH PLANES" : z ? "UNSTABLE-VERTICALLY" : "UNSTABLE-HORIZONTALLY";
    const char* text = atTarget
                           ? "The lattice appears to be unstable at the target values.\r\nThe original values will be "
                             "reset. Try approaching in stages. Also try reducing step size for more precision."
                           : "The lattice became unstable during the fitting.\r\nThe original values will be reset. "
                             "Try reducing the step sizes.";
    MessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
}

// Writes all the strengths before a single update, so no mixture of old and new values is ever
// computed. Chromaticity and transition gamma are left to FitResultsUpdate.
void RestoreFitStart(int m, const int* u, const double* k) {
    for (int j = 0; j < m; ++j) WriteGradient(u[j], k[j]);
    double cosX = 0, cosZ = 0;
    FitOpticsUpdate(cosX, cosZ);
    FitPropagate();
}

// Space-charge forces depend on the beam size, and so on the optics that the matrices themselves
// produce. Three alternating passes bring the two closer together; the count is fixed, with no
// convergence test.
void FitSpaceChargePasses() {
    for (int pass = 1; pass <= 3; ++pass) {
        int status = 0;
        ElemMatricesSpaceCharge(status, false);
        double cosX = 0, cosZ = 0;
        if (WorkingWindow.view() == "ring") PeriodicTwiss(cosX, cosZ);
        else PeriodicSolution = true;
        FitPropagate();
    }
}

// True when two slots hold the same unit or units of the same name. Blank names do not make a
// series, so two different unnamed units count as independent.
bool FitSameSeries(int m, const int* u) {
    for (int a = 0; a < m; ++a)
        for (int b = a + 1; b < m; ++b)
            if (u[a] == u[b] || (!(UnitName[u[a]] == BlankName) && UnitName[u[a]] == UnitName[u[b]])) return true;
    return false;
}

// Pads to at least 12 characters with six decimals: 3.5 becomes "    3.500000".
std::string FitNumberText(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12.6f", x);
    return buf;
}

}  // namespace latticor
