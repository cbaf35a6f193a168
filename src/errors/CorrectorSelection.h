// The steps of a closed-orbit correction shared by the correction dialog and the corrected-orbit statistics:
// the response of the monitors to unit corrector kicks, the choice of the next corrector by single-corrector
// fits, the solver inputs, the solve by method and the application of the fitted kicks to KickMemory.
#pragma once

#include <functional>

#include "errors/CalcLat7.h"

namespace latticor {

// Per corrector k: ResponseNorm = sum over monitors of R[m][k]^2, SingleFitKick = the kick that alone best
// fits the orbit, SingleFitResidual = the sum of squares that it leaves.
struct TSingleFits {
    TCorrectionValues ResponseNorm, SingleFitKick, SingleFitResidual;
};

// y[m] := the orbit (first member of OrbitX for plane 'H', OrbitZ otherwise) at MonitorPos[m], m = 1..MonitorCount.
void MonitorOrbit(char plane, TCorrectionValues& y);

// ResponseMatrix[m][k] for all monitors and correctors: the plane's kicks of KickMemory are cleared at
// positions 1..N, then each corrector in turn gets 1.0 rad while orbitOfKicks computes the orbit of the kick
// memory into OrbitX / OrbitZ; the response is that orbit less the orbit without the plane's kicks (nonzero in
// a line entered off axis). The plane's kicks are left at 0; the other plane's are untouched.
void FillResponseMatrix(char plane, const std::function<void()>& orbitOfKicks);

// The single-corrector fits of the orbit y at all monitors, whatever their status. A corrector without
// response at any monitor gets kick 0 and the residual of the orbit itself.
void SingleCorrectorFits(const TCorrectionValues& y, TSingleFits& fits);

// Drops the picks of a previous selection: status 1 becomes a candidate 0 again, a picked Dis-Use corrector
// (-3) a Dis-Use candidate (-2); Dis-Rem (-1) stays.
void ResetCorrectorCandidates();

// Picks, among the candidates (status 0 or -2) with some response, the one with the smallest single-fit
// residual below 1e12 (the first of equals) and marks it: 0 becomes 1, -2 becomes -3. Returns its index in the
// corrector table, or 0 when no candidate is left.
int PickBestCorrector(const TSingleFits& fits);

// MonitorReadings[m] := the plane's orbit at MonitorPos[m]; CorrectorKicks[k] := the plane's kick of
// KickMemory at CorrectorPos[k].
void LoadSolverInputs(char plane);

// One solve of the global tables: sigma 1, SolveCorrectorsLSQ for method 1 or 3, SolveCorrectorsSVD otherwise.
// Status 1 or 3 as the solvers give it.
void SolveCorrectors(int& status, int method);

// The fit describes the orbit to be removed: every fitted corrector's kick in KickMemory is reduced by its
// CorrectorKicks value.
void ApplyCorrectorSolution(char plane);

}  // namespace latticor
