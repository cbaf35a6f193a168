// The coupling fit.
#include "matching/CouplingFit.h"

#include <cmath>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "core/SeriesPropagation.h"
#include "errors/CalcLat7.h"
#include "matching/FitCommon.h"
#include "optics/Coupling.h"
#include "platform/Forms.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Adjusts strengths by Newton steps until the coupling coefficients, and optionally the tunes, at
// one position approach the wanted values. RunCouplingFit displaces the chosen units in turn to
// build a response matrix, SolveIncrements turns the remaining error into increments, and a step
// that does not lower the residual is taken back. Everything passes through global tables: after a
// strength is written, EvaluateCouplingCoefficients has to run before Quantities reads OrbitX and
// OrbitZ. Gradient changes need an optics update before that.
constexpr int ColumnSkewQuadK = 14;
constexpr int ColumnSolenoidK = 15;
constexpr double DegenerateDeterminant = 1e-6;
constexpr double FitResidualLimit = 1e-4;

// The same index serves as row and column: 0-1 belong to Difference, 2-3 to Sum, 4-5 to Tunes. A
// group therefore adds two quantities and two variables, which keeps the system square.
bool Chosen(const TCouplingFitRequest& r, int k) {
    return k < 2 ? r.Difference : k < 4 ? r.Sum : r.Tunes;
}

double Strength(int k, int i) { return k < 4 ? CouplingStrength(i) : GradientValue(i); }

void SetStrength(int k, int i, double v) {
    if (k < 4) WriteCouplingStrength(i, v);
    else WriteGradient(i, v);
}

// The six quantities at the observer: C and K from the coefficient tables, the uncoupled tunes.
void Quantities(int p, double* y) {
    // Position p owns entries 2p-1 and 2p, so p = 3 reads 5 and 6. The tables must have been
    // evaluated at p beforehand.
    y[CoupReC] = OrbitX[2 * p - 1];
    y[CoupImC] = OrbitX[2 * p];
    y[CoupReK] = OrbitZ[2 * p - 1];
    y[CoupImK] = OrbitZ[2 * p];
    y[CoupQx] = TuneX;
    y[CoupQz] = TuneZ;
}

double Residual(const TCouplingFitRequest& r, const double* y) {
    // Coefficient and tune errors enter with equal weight; groups left out add nothing.
    double sum = 0;
    for (int k = 0; k < 6; ++k)
        if (Chosen(r, k)) sum += (r.Wanted[k] - y[k]) * (r.Wanted[k] - y[k]);
    return std::sqrt(sum);
}

void RecalculateOptics(TComponent* owner) {
    int status = 0;
    CalcOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid], StatusFlags[TwissValid],
               StatusFlags[SigmaValid]);
}

// Solves the system of the chosen groups for the increments; false when it is degenerate.
bool SolveIncrements(const TCouplingFitRequest& r, const double J[6][6], const double* y0, double* increment) {
    // Packs the chosen indices: with Sum and Tunes alone, rows becomes 2, 3, 4, 5 and m is 4.
    int rows[6], m = 0;
    for (int k = 0; k < 6; ++k)
        if (Chosen(r, k)) rows[m++] = k;
    if (m == 0) return false;  // no group: the determinant counts as -1, no increments
    // The full system goes through the global solver arrays, which count from 1. InvertMatrixGJ
    // leaves the solution in column 1 of SolverRHS, and any status but 1 is treated as degenerate.
    if (m == 6) {
        for (int a = 0; a < 6; ++a) {
            for (int b = 0; b < 6; ++b) SolverMatrix[a + 1][b + 1] = J[a][b];
            SolverRHS[a + 1][1] = r.Wanted[a] - y0[a];
        }
        int status = 0;
        InvertMatrixGJ(status, 6, 1);
        if (status != 1) return false;
        for (int a = 0; a < 6; ++a) increment[a] = SolverRHS[a + 1][1];
        return true;
    }
    TFitMatrix a{};
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) a[i][j] = J[rows[i]][rows[j]];
    if (std::fabs(FitDeterminant(m, a)) < DegenerateDeterminant) return false;
    FitInvert(m, a);
    for (int i = 0; i < m; ++i) {
        double v = 0;
        for (int j = 0; j < m; ++j) v += a[i][j] * (r.Wanted[rows[j]] - y0[rows[j]]);
        // Entries of groups left out are not written, so the caller has to pass increment filled
        // with zeros.
        increment[rows[i]] = v;
    }
    return true;
}

}  // namespace

bool IsCouplingUnit(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "SKEWQ" || t == "SOLEN";
}

double CouplingStrength(int i) { return UnitType[i].view() == "SKEWQ" ? SkewQuadK[i] : SolenoidK[i]; }

void WriteCouplingStrength(int i, double v) {
    // Table and column must be chosen together, since SetUnitParameter is told by the column which
    // parameter to pass on to the series.
    if (UnitType[i].view() == "SKEWQ") {
        SkewQuadK[i] = v;
        SetUnitParameter(i, ColumnSkewQuadK, UnitCount, false, false);
    } else {
        SolenoidK[i] = v;
        SetUnitParameter(i, ColumnSolenoidK, UnitCount, false, false);
    }
}

bool IsCouplingTuneUnit(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "QUADR" || t == "SBEND" || t == "RBEND" || t == "THINQ";
}

int EvaluateCouplingCoefficients(int first, int last) {
    int status = 0;
    // The last two arguments select the resonance: true, false for the difference and false, true
    // for the sum. Separate calls let one be summed while the other uses a single harmonic.
    if (DiffResSummed) LinearCouplingModes(status, first, last, true, false);
    else LinearCoupling(status, DiffResonanceP, SumResonanceP, first, last, true, false);
    if (SumResSummed) LinearCouplingModes(status, first, last, false, true);
    else LinearCoupling(status, DiffResonanceP, SumResonanceP, first, last, false, true);
    return status;
}

TCouplingFitResult RunCouplingFit(const TCouplingFitRequest& r) {
    TCouplingFitResult result;
    const int n = UnitCount;
    const int p = r.Observer;
    const bool spaceCharge = IncoherentSpaceChargeOn || CoherentSpaceChargeOn;
    // With space charge the finite-difference steps are also shrunk on each pass, and up to six
    // passes are allowed instead of three.
    const int limit = spaceCharge ? 6 : 3;
    // startStrength keeps the values from before the first pass, because base is read again on
    // each pass and the net change is reported at the end.
    double steps[6], startStrength[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6; ++k) {
        steps[k] = r.Steps[k];
        if (Chosen(r, k)) startStrength[k] = Strength(k, r.Units[k]);
    }
    // The observer alone matters for the fit, so the range is the single position p.
    EvaluateCouplingCoefficients(p, p);
    double y0[6];
    Quantities(p, y0);
    double previous = Residual(r, y0);
    double J[6][6] = {};
    bool abandoned = false;
    for (int iteration = 1;; ++iteration) {
        result.Iterations = iteration;
        // This also applies to the first pass: a requested step of 0.01 is used as 0.007. Later
        // passes scale the previous increment.
        if (spaceCharge)
            for (double& s : steps) s *= 0.7;
        double base[6] = {0, 0, 0, 0, 0, 0};
        for (int k = 0; k < 6; ++k)
            if (Chosen(r, k)) base[k] = Strength(k, r.Units[k]);
        // The response matrix, unit by unit; the skew units do not move the uncoupled tunes.
        for (int k = 0; k < 6 && !abandoned; ++k) {
            if (!Chosen(r, k)) continue;
            const int u = r.Units[k];
            double y[6];
            // These columns are taken before the tune units move, while the optics tables still
            // describe the base lattice. Keep this order, as the coefficients are evaluated here
            // without an optics update.
            if (k < 4) {
                SetStrength(k, u, base[k] + steps[k]);
                EvaluateCouplingCoefficients(p, p);
                Quantities(p, y);
                // Equal to y0, so the tune rows of this column come out as exactly zero.
                y[CoupQx] = y0[CoupQx];
                y[CoupQz] = y0[CoupQz];
            } else {
                double cosX = 0, cosZ = 0;
                SetStrength(k, u, base[k] + steps[k]);
                FitOpticsUpdate(cosX, cosZ);
                if (!PeriodicSolution) {
                    // The flipped sign is stored, so the division below stays correct. With base
                    // 0.5 and step 0.01, an unstable 0.51 leads to a trial at 0.49, and the change
                    // is divided by -0.01.
                    steps[k] = -steps[k];
                    SetStrength(k, u, base[k] + steps[k]);
                    FitOpticsUpdate(cosX, cosZ);
                }
                if (!PeriodicSolution) {
                    // Neither sign is stable: the unit goes back to its base strength before the finish.
                    SetStrength(k, u, base[k]);
                    abandoned = true;
                    break;
                }
                // Runs once a periodic solution is known to exist, and before the coefficients,
                // which depend on the propagated optics.
                FitPropagate();
                EvaluateCouplingCoefficients(p, p);
                Quantities(p, y);
            }
            for (int row = 0; row < 6; ++row) J[row][k] = (y[row] - y0[row]) / steps[k];
            // The next column must start from the base lattice, so the displacement is removed
            // before moving on.
            SetStrength(k, u, base[k]);
        }
        for (int row = 0; row < 6; ++row)
            for (int c = 0; c < 6; ++c) CouplingData.FitResponse[row + 1][c + 1] = J[row][c];
        if (abandoned) break;
        double increment[6] = {0, 0, 0, 0, 0, 0};
        // With no group chosen the solver is skipped, which avoids a false degenerate message; the
        // loop then ends after this pass.
        const bool any = r.Difference || r.Sum || r.Tunes;
        if (any && !SolveIncrements(r, J, y0, increment)) {
            Screen->SetCursor(crDefault);
            MessageBox("Variables are degenerate (same influence on fit). Try changing the variables one by one.",
                       "DEGENERATE", MB_OK | MB_ICONERROR);
            result.Degenerate = true;
            // Zero increments make the write below put the base strengths back.
            for (double& v : increment) v = 0;
        }
        for (int k = 0; k < 6; ++k) {
            if (!Chosen(r, k)) continue;
            SetStrength(k, r.Units[k], base[k] + increment[k]);
            // The increment becomes the next finite-difference step, so the differences are taken
            // over a shorter distance as the fit closes in.
            steps[k] = increment[k];
        }
        // The tune columns left the optics tables at a displaced lattice, and the gradients have
        // now changed. Both need a recalculation before the coefficients are evaluated.
        if (r.Tunes) RecalculateOptics(r.Owner);
        EvaluateCouplingCoefficients(1, n + 1);
        if (result.Degenerate || !any) break;
        double y[6];
        Quantities(p, y);
        const double residual = Residual(r, y);
        // Written as a negation so that a NaN residual, for which every comparison is false, is
        // undone as well.
        if (!(residual < previous)) {
            // No gain: the iteration is undone.
            for (int k = 0; k < 6; ++k)
                if (Chosen(r, k)) SetStrength(k, r.Units[k], base[k]);
            if (r.Tunes) RecalculateOptics(r.Owner);
            EvaluateCouplingCoefficients(1, n + 1);
            result.Undone = true;
            break;
        }
        if (residual < FitResidualLimit || iteration == limit) break;
        previous = residual;
        Quantities(p, y0);
    }
    // Unconditional, because an abandoned pass leaves the loop with its strengths restored but the
    // optics still those of the failed trial.
    RecalculateOptics(r.Owner);
    if (RFOn) {
        int status = 0;
        CalcLongTwiss(status, r.Owner);
    }
    // The recalculation leaves the coefficient tables as they were; the tunes are those of the fitted lattice.
    EvaluateCouplingCoefficients(1, n + 1);
    Quantities(p, result.Obtained);
    result.Residual = Residual(r, result.Obtained);
    CouplingData.CoupPosition = p;
    CouplingData.FinalReC = result.Obtained[CoupReC];
    CouplingData.FinalImC = result.Obtained[CoupImC];
    CouplingData.FinalReK = result.Obtained[CoupReK];
    CouplingData.FinalImK = result.Obtained[CoupImK];
    for (int k = 0; k < 6; ++k) {
        // Net change over all passes: increments of 0.02 and then -0.005 are reported as 0.015.
        // After an undone pass, that pass contributes nothing.
        CouplingData.FitStrength[k + 1] = Chosen(r, k) ? Strength(k, r.Units[k]) - startStrength[k] : 0;
        CouplingData.FitUnits[k + 1] = r.Units[k];
    }
    return result;
}

}  // namespace latticor
