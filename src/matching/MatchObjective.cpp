// The mismatch factor, the moves of the matching variables and the lattice objective.
#include "matching/MatchObjective.h"

#include <cmath>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "matching/MatchState.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

namespace {

double Sq(double x) { return x * x; }

// The weighted terms of one point: actual at a, wanted at w, weights of point (1 Mid1, 2 Mid2, 3 Exit); with
// betas or alphas false those terms are left to the caller (the exit's special conditions); betasAsLimits
// counts a beta only above its wanted value.
double PointTerms(int a, int w, int point, bool betas, bool alphas, bool betasAsLimits) {
    double f = 0;
    if (betas) {
        if (!betasAsLimits || BetaX[a] > BetaX[w]) f += MatchWeight(point, 1) * Sq(BetaX[a] - BetaX[w]);
        if (!betasAsLimits || BetaZ[a] > BetaZ[w]) f += MatchWeight(point, 3) * Sq(BetaZ[a] - BetaZ[w]);
    }
    if (alphas) {
        f += MatchWeight(point, 2) * Sq(AlphaX[a] - AlphaX[w]);
        f += MatchWeight(point, 4) * Sq(AlphaZ[a] - AlphaZ[w]);
    }
    f += MatchWeight(point, 5) * Sq(DispX[a] - DispX[w]);
    f += MatchWeight(point, 6) * Sq(DispPrimeX[a] - DispPrimeX[w]);
    f += MatchWeight(point, 7) * Sq(DispZ[a] - DispZ[w]);
    f += MatchWeight(point, 8) * Sq(DispPrimeZ[a] - DispPrimeZ[w]);
    if (MatchPhases) {
        f += MatchWeight(point, 9) * Sq(MuX[a] - MuX[w]);
        f += MatchWeight(point, 10) * Sq(MuZ[a] - MuZ[w]);
    }
    if (ScatUseEmittances) {
        f += MatchWeight(point, 11) * Sq(EmittanceX[a] - EmittanceX[w]);
        f += MatchWeight(point, 12) * Sq(EmittanceZ[a] - EmittanceZ[w]);
    }
    if (ScatUseBeamSizes) {
        f += MatchWeight(point, 13) * Sq(SigmasX * HalfWidthX(a) - EmittanceX[w]);
        f += MatchWeight(point, 14) * Sq(SigmasZ * HalfWidthZ(a) - EmittanceZ[w]);
    }
    return f;
}

bool IsRBend(int p) { return UnitType[p].view() == "RBEND"; }

// An RBEND's edge angles follow its bend angle of the plane: each is half its magnitude.
void FollowRBendEdges(int p, int bendKind) {
    const double half = 0.5 * std::fabs(MatchParameter(p, bendKind));
    EdgeAngle1[p] = half;
    EdgeAngle2[p] = half;
    ApplyMatchParameter(p, 4);
    ApplyMatchParameter(p, 5);
}

// Sets variable i's parameter to v (kinds 1..8) with its limits test, link partner, series and RBEND edges.
bool MoveParameter(int i, double v) {
    const TMatchVar var = MatchVars[i];
    const int p = var.Position, k = var.Kind;
    if (v < MatchVarLimits[2 * i - 1] || v > MatchVarLimits[2 * i]) return false;
    MatchParameter(p, k) = v;
    const TMatchVar link = MatchLinks[i];
    if (link.Position >= 1) {
        // The partner's own parameter of the kind: by its own type for gradients, its own edge for edge angles.
        const int partnerKind = k == 4 || k == 5 ? (link.Kind == 4 ? 4 : 5) : k;
        MatchParameter(link.Position, partnerKind) = MatchLinkRatio[i] * v;
        ApplyMatchParameter(link.Position, partnerKind);
    }
    ApplyMatchParameter(p, k);
    if (k == 2 || k == 3) {
        if (IsRBend(p)) FollowRBendEdges(p, k);
        if (link.Position >= 1 && IsRBend(link.Position)) FollowRBendEdges(link.Position, k);
    }
    return true;
}

// A position variable: the unit's own length (SCATR) or the one before it grows by d, the one after shrinks.
bool MovePosition(int i, double d) {
    const int p = MatchVars[i].Position;
    const int before = UnitType[p].view() == "SCATR" ? p : p - 1;
    const int after = p + 1;
    const double a = UnitLength[before] + d, b = UnitLength[after] - d;
    if (a < 0.0 || b < 0.0) return false;
    UnitLength[before] = a;
    UnitLength[after] = b;
    ApplyMatchParameter(before, 1);
    ApplyMatchParameter(after, 1);
    return true;
}

}  // namespace

double MismatchFactor() {
    const int n = UnitCount;
    const int exit = n + 1, wanted = n + 3;
    double f = 0;
    const double wbx = WeightExitBetaX, wbz = WeightExitBetaZ, wax = WeightExitAlphaX, waz = WeightExitAlphaZ;
    if (EqualBetasAtExit) f += 0.5 * (wbx + wbz) * Sq(BetaX[exit] - BetaZ[exit]);
    else f += wbx * Sq(BetaX[exit] - BetaX[wanted]) + wbz * Sq(BetaZ[exit] - BetaZ[wanted]);
    if (!EqualAlphasAtExit && !OppositeAlphasAtExit)
        f += wax * Sq(AlphaX[exit] - AlphaX[wanted]) + waz * Sq(AlphaZ[exit] - AlphaZ[wanted]);
    if (EqualAlphasAtExit) f += 0.5 * (wax + waz) * Sq(AlphaX[exit] - AlphaZ[exit]);
    if (OppositeAlphasAtExit) f += 0.5 * (wax + waz) * Sq(AlphaX[exit] + AlphaZ[exit]);
    f += PointTerms(exit, wanted, 3, false, false, false);
    if (MidPoint1On) f += PointTerms(MidPoint1, n + 4, 1, true, true, MidBetasAsLimits);
    if (MidPoint2On) f += PointTerms(MidPoint2, n + 5, 2, true, true, MidBetasAsLimits);
    return f;
}

void StepMatchVariable(bool& ok, int i, double step) {
    const int k = MatchVars[i].Kind;
    if (k == 9) ok = MovePosition(i, step);
    else ok = MoveParameter(i, MatchParameter(MatchVars[i].Position, k) + step);
}

void SetMatchVariable(bool& ok, int i, double x) {
    const int k = MatchVars[i].Kind;
    if (k == 9) ok = MovePosition(i, x - MatchParameter(MatchVars[i].Position, 9));
    else ok = MoveParameter(i, x);
}

void GetMatchValues(double (&values)[25]) {
    for (int i = 1; i <= MatchVarCount && i <= MaxMatchVars; ++i) values[i] = MatchVariableValue(i);
}

void RecalcMatchOptics() {
    int status = 1;
    if (MatchCoupled) CalcCoupledOptics(status, nullptr, true, false, true, false);
    else CalcOptics(status, nullptr, true, false, true, false);
}

double MatchStepSetting(int i) {
    const TMatchVar v = MatchVars[i];
    switch (v.Kind) {
        case 1:
        case 9: return UnitType[v.Position].view() == "SCATR" ? StepScatterer : StepLength;
        case 2:
        case 3:
        case 4:
        case 5: return StepAngle;
        case 6:
        case 7: return StepGradient;
        case 8: return StepSolenoid;
        default: return 0.001;
    }
}

int TLatticeMatchObjective::VariableCount() const { return MatchVarCount; }
bool TLatticeMatchObjective::Step(int i, double h) {
    bool ok = false;
    StepMatchVariable(ok, i, h);
    return ok;
}
bool TLatticeMatchObjective::Set(int i, double x) {
    bool ok = false;
    SetMatchVariable(ok, i, x);
    return ok;
}
double TLatticeMatchObjective::Get(int i) const { return MatchVariableValue(i); }
double TLatticeMatchObjective::BaseStep(int i) const { return MatchStepSetting(i); }
void TLatticeMatchObjective::Recalculate() { RecalcMatchOptics(); }
double TLatticeMatchObjective::Factor() const { return MismatchFactor(); }

}  // namespace latticor
