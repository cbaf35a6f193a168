// The presses of the staged geometry fit.
#include "matching/GeomFitSteps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/SeriesPropagation.h"
#include "core/TempStore.h"
#include "optics/MatrixStore.h"
#include "optics/Survey.h"

namespace latticor {

namespace {

// Moves the exit of the laid-out survey onto a target by changing bends or drift lengths. A press
// saves the tables it may change, applies a trial step, measures how the exit moved and sets a
// corrected value, then either keeps it or restores the saved tables. The starting exit values are
// read before any layout, so the survey must already match the lattice tables when a press begins.
constexpr double Pi = std::numbers::pi;
// Columns of the lattice table that SetUnitParameter carries to a series.
constexpr int ColumnLength = 4, ColumnBendX = 5, ColumnBendZ = 6, ColumnEdge1 = 7, ColumnEdge2 = 8;
// Working copies: the table kinds of a stage and their stores (kind + 40).
const std::vector<int> BendKinds{105, 106, 107, 108};
const std::vector<int> LengthKinds{104};
constexpr int WorkingStoreOffset = 40;

void EraseWorkingCopies(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind + WorkingStoreOffset, count, 0);
    }
}

// Saves the working copies of the kinds; on a failure the ones written are erased and false is returned.
bool SaveWorkingCopies(const std::vector<int>& kinds) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        int status = 0;
        SaveTempTables(status, kinds[k], kinds[k] + WorkingStoreOffset, UnitCount);
        if (status != StatusStoreOk) {
            // Only the kinds before k have a copy by now: a failure at the third bend kind erases
            // those of 105 and 106.
            EraseWorkingCopies(std::vector<int>(kinds.begin(), kinds.begin() + long(k)));
            return false;
        }
    }
    return true;
}

// A refused press: the tables as they were before it, and their survey.
int Refuse(const std::vector<int>& kinds, const TSurveyEntry& entry, int outcome) {
    for (int kind : kinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind + WorkingStoreOffset, count, -1);
    }
    // The survey still describes the trial values, so restoring the tables alone would leave the
    // two out of step.
    LayOutSurvey(entry);
    return outcome;
}

int Accept(const std::vector<int>& kinds, const TSurveyEntry& entry) {
    LayOutSurvey(entry);
    EraseWorkingCopies(kinds);
    return GeomPressDone;
}

void SetBend(int i, bool horizontal, double v) {
    (horizontal ? BendAngleX : BendAngleZ)[i] = v;
    SetUnitParameter(i, horizontal ? ColumnBendX : ColumnBendZ, UnitCount, false, false);
}

void SetLength(int i, double v) {
    UnitLength[i] = v;
    SetUnitParameter(i, ColumnLength, UnitCount, false, false);
}

// The named series' size for the step bounds; 0 for an unnamed unit.
int BoundCount(int i) { return UnitName[i] == BlankName ? 0 : int(SeriesOf(i).size()); }

// The corrected bend p of the dipole: an RBEND takes edge angles of half its bend, which must not exceed
// MaxRBendEdgeAngle; then the series and the survey follow.
int FinishBend(const TSurveyEntry& entry, int u, bool horizontal, double p) {
    SetBend(u, horizontal, p);
    if (UnitType[u] == "RBEND") {
        // The stored bend may be a field, so the angle comes from the accessors. A bend of 1.2 rad
        // gives edges of 0.6.
        const double edge = 0.5 * std::fabs(BendAngleX[u] != 0 ? BendAngleXOf(u) : BendAngleZOf(u));
        if (edge > MaxRBendEdgeAngle) return Refuse(BendKinds, entry, GeomPressEdgeAngle);
        EdgeAngle1[u] = edge;
        EdgeAngle2[u] = edge;
        SetUnitParameter(u, ColumnEdge1, UnitCount, false, false);
        SetUnitParameter(u, ColumnEdge2, UnitCount, false, false);
    }
    return Accept(BendKinds, entry);
}

}  // namespace

void LayOutSurvey(const TSurveyEntry& e) {
    int status = 1;
    LatticeGeometry(status, e.X, e.Y, e.Z, e.HorAngle, e.Roll, e.ElevAngle);
}

// A position i has its coordinate in slot 2i-1 and, in SurveyX and SurveyZ, an angle in slot 2i.
// With 10 units the exit is position 11, slots 21 and 22.
double ExitX() { return SurveyX[2 * (UnitCount + 1) - 1]; }
double ExitY() { return SurveyY[2 * (UnitCount + 1) - 1]; }
double ExitZ() { return SurveyZ[2 * (UnitCount + 1) - 1]; }
double ExitHorAngle() { return SurveyX[2 * (UnitCount + 1)]; }
double ExitElevAngle() { return SurveyZ[2 * (UnitCount + 1)]; }

std::vector<int> SeriesOf(int i) {
    // Blank names equal each other, so without this test all unnamed units would form one series.
    if (UnitName[i] == BlankName) return {i};
    std::vector<int> members;
    for (int j = 1; j <= UnitCount; ++j)
        if (UnitName[j] == UnitName[i]) members.push_back(j);
    return members;
}

bool IsGeometryDipole(int i) { return UnitType[i] == "SBEND" || UnitType[i] == "RBEND"; }

double BoundElevationStep(double step, int n, double e0) {
    if (n <= 0) return step;
    const double d = std::fabs(n * step);
    const double up = Pi / 2 - e0, down = -Pi / 2 - e0;
    // For e0 = 1.2, n = 4 and step 0.1, d = 0.4 exceeds half the upward room (0.185) but not half
    // the downward room (1.385), so the step becomes -0.1.
    const bool roomUp = d < up / 2, roomDown = d < std::fabs(down) / 2;
    if (roomUp && roomDown) return step;
    if (roomUp) return std::fabs(step);
    if (roomDown) return -std::fabs(step);
    // With no room either way, the whole series turns by half of the larger room: n = 2 and e0 = 0
    // give -pi/8 per unit.
    return (std::fabs(down) >= up ? down : up) * 0.5 / n;
}

double BoundHorizontalStep(double step, int n) {
    if (n <= 0 || std::fabs(n * step) <= Pi / 4) return step;
    // The sign of the step is dropped here, which the secant tolerates because it divides by the
    // measured change.
    return Pi / 4 / n;
}

double BoundDistanceStep(double step, double l0) {
    step = std::clamp(step, -0.5, 0.5);
    return l0 + step < 0 ? -step : step;
}

double WrapAngleChange(double x) {
    // One turn at most is removed, enough for inputs below 3 pi in size: 6.2 becomes about -0.083.
    if (x >= Pi) return x - 2 * Pi;
    if (x <= -Pi) return x + 2 * Pi;
    return x;
}

int FitElevationPress(const TSurveyEntry& entry, int u, double step, double target) {
    if (!SaveWorkingCopies(BendKinds)) return GeomPressNoCopy;
    const bool horizontal = BendAngleX[u] != 0;
    const double p0 = horizontal ? BendAngleX[u] : BendAngleZ[u];
    const double e0 = ExitElevAngle();
    step = BoundElevationStep(step, BoundCount(u), e0);
    SetBend(u, horizontal, p0 + step);
    LayOutSurvey(entry);
    const double e1 = ExitElevAngle();
    // This exact test also keeps the division below from having a zero divisor.
    if (e1 == e0) return Refuse(BendKinds, entry, GeomPressNoEffect);
    // Stored bend per radian at the exit, with the whole series acting. If a step of 0.02 moves
    // the exit from 0.10 to 0.14, s is 0.5 and a target of 0.20 needs p0 + 0.05.
    const double s = step / (e1 - e0);
    return FinishBend(entry, u, horizontal, p0 + (target - e0) * s);
}

int FitHorizontalPress(const TSurveyEntry& entry, int u, double step, double target, bool fullTurnOnTarget) {
    if (!SaveWorkingCopies(BendKinds)) return GeomPressNoCopy;
    // A dipole without any bend yet is bent horizontally.
    const bool horizontal = !(BendAngleX[u] == 0 && BendAngleZ[u] != 0);
    const double p0 = horizontal ? BendAngleX[u] : BendAngleZ[u];
    const double h0 = ExitHorAngle();
    step = BoundHorizontalStep(step, BoundCount(u));
    SetBend(u, horizontal, p0 + step);
    LayOutSurvey(entry);
    // Without the wrap, a small trial that carries the exit angle across pi would read as almost a
    // full turn.
    const double change = WrapAngleChange(ExitHorAngle() - h0);
    if (change == 0) return Refuse(BendKinds, entry, GeomPressNoEffect);
    const double s = step / change;
    // An exit already on target would otherwise get no correction. If a step of 0.01 turns the
    // exit by 0.08, s is 0.125 and each dipole gets 2 pi / 8.
    const double correction = fullTurnOnTarget && target == h0 ? 2 * Pi * s : WrapAngleChange(target - h0) * s;
    return FinishBend(entry, u, horizontal, p0 + correction);
}

int FitHeightPress(const TSurveyEntry& entry, int u, double step, double target) {
    if (!SaveWorkingCopies(LengthKinds)) return GeomPressNoCopy;
    const double z0 = ExitZ();
    const double l0 = UnitLength[u];
    step = BoundDistanceStep(step, l0);
    SetLength(u, l0 + step);
    LayOutSurvey(entry);
    const double z1 = ExitZ();
    if (z1 == z0) return Refuse(LengthKinds, entry, GeomPressNoEffect);
    // The correction starts from l0, not from the trial length: l0 = 2, step 0.5, Z going from 1.0
    // to 1.1 and target 1.3 give 3.5.
    const double l = l0 + (target - z0) * step / (z1 - z0);
    if (l < 0) return Refuse(LengthKinds, entry, GeomPressNegativeLength);
    SetLength(u, l);
    return Accept(LengthKinds, entry);
}

int FitXYPress(const TSurveyEntry& entry, int u1, double s1, int u2, double s2, double tx, double ty, bool& single) {
    single = false;
    if (!SaveWorkingCopies(LengthKinds)) return GeomPressNoCopy;
    const double x0 = ExitX(), y0 = ExitY();
    const double l10 = UnitLength[u1], l20 = UnitLength[u2];
    // The response of the exit to a trial change s of drift u from l0; the length goes back afterwards.
    auto response = [&](int u, double l0, double& s, double& ax, double& ay) {
        // The bounded step is written back to s and divides the exit shifts below, so it must not
        // be 0.
        s = BoundDistanceStep(s, l0);
        SetLength(u, l0 + s);
        LayOutSurvey(entry);
        ax = (ExitX() - x0) / s;
        ay = (ExitY() - y0) / s;
        // Only the length is restored; the survey keeps the trial until the next layout, which is
        // why x0 and y0 were read first.
        SetLength(u, l0);
    };
    double a11 = 0, a21 = 0, a12 = 0, a22 = 0;
    response(u1, l10, s1, a11, a21);
    if (a11 == 0 && a21 == 0) return Refuse(LengthKinds, entry, GeomPressNoEffect);
    response(u2, l20, s2, a12, a22);
    const double dX = tx - x0, dY = ty - y0;
    double l1 = l10, l2 = l20;
    // The columns of the matrix are the two drifts' directions. Parallel drifts, or a second one
    // without effect, cannot be solved for separately.
    if (std::fabs(Det2x2(a11, a12, a21, a22)) < 1e-8) {
        single = true;
        // The direction is exit movement per metre, so the line parameter is directly a change of
        // length.
        l1 = l10 + ClosestPointParam(x0, y0, a11, a21, tx, ty);
    } else {
        // The coefficients are replaced by their inverse. Responses (1, 0) and (0.6, 0.8) with dX
        // = 1 and dY = 0.4 lengthen the drifts by 0.7 and 0.5.
        Invert2x2(a11, a12, a21, a22);
        l1 = l10 + a11 * dX + a12 * dY;
        l2 = l20 + a21 * dX + a22 * dY;
    }
    // Both lengths are checked before either is written.
    if (l1 < 0 || l2 < 0) return Refuse(LengthKinds, entry, GeomPressNegativeLength);
    SetLength(u1, l1);
    if (!single) SetLength(u2, l2);
    return Accept(LengthKinds, entry);
}

}  // namespace latticor
