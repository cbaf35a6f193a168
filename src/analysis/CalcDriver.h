// The recalculation driver of the ring and line windows: re-runs the requested stages of the linear optics
// (matrices, survey, Twiss or Teng-Edwards functions, sigma matrices; the longitudinal functions apart), sets
// each stage's dataset flag only when the stage succeeded, and reports the first failure in one message box.
#pragma once

namespace latticor {

class TComponent;

// Status codes of CalcOptics (1 done).
constexpr int CalcGeometryFailed = 2, CalcTwissFailed = 3, CalcSpaceChargeUnstable = 4,
              CalcUnstableH = 5, CalcUnstableHV = 6, CalcUnstableV = 7, CalcSpaceChargeNoConvergence = 8,
              CalcMatricesFailed = 9, CalcSigmaFailed = 10;
// Status codes of CalcCoupledOptics (1 done; 2 as above).
constexpr int CalcTengFailed = 3, CalcTengAndSigmaFailed = 5, CalcSigmaOnlyFailed = 6;

// The uncoupled sequence. Status 1 when every requested stage ran to its end; otherwise the code of the first
// stage that failed, after its message (caption "UNFORESEEN ERROR"). The ring window ("ring") seeks the periodic
// solution; any other window propagates a line from the values at position 1.
void CalcOptics(int& status, TComponent* owner, bool doMatrices, bool doGeometry, bool doTwiss, bool doSigma);
// The coupled sequence: the Teng-Edwards functions, in the ring window periodic, in any other window from the
// line's uncoupled entry with the coupled dispersion; the sigma matrix of the ring periodic, that of a line the
// entry sigma matrix carried through the units (PropagateEntrySigma), as the main window's commands make them.
void CalcCoupledOptics(int& status, TComponent* owner, bool doMatrices, bool doGeometry, bool doTengEdwards,
                       bool doSigma);
// Whether the lattice of the working window is analysed by the coupled sequence, as the main window's commands
// decide: a ring whose units rotate the planes or that its input dialog took as coupled, a line whose units
// couple the planes (LineCoupled).
bool CoupledRoad();
// The flag of the optics that CoupledRoad's sequence makes: TengEdwardsValid on the coupled one, else TwissValid.
int RoadOpticsFlag();
// The sequence of CoupledRoad: CalcCoupledOptics with doOptics for its Teng-Edwards stage, or CalcOptics with
// doOptics for its Twiss stage.
void CalcRoadOptics(int& status, TComponent* owner, bool doMatrices, bool doGeometry, bool doOptics, bool doSigma);
// Recomputes the datasets that are valid by the sequence of CoupledRoad: CalcOptics with MatricesValid,
// GeometryValid, TwissValid and SigmaValid, or CalcCoupledOptics with TengEdwardsValid in place of TwissValid.
void RefreshOptics(int& status, TComponent* owner);
// The longitudinal functions; a ring without a periodic longitudinal solution returns 1 with the flag clear.
void CalcLongTwiss(int& status, TComponent* owner);

// The message of a CalcOptics or CalcCoupledOptics code.
const char* CalcOpticsText(int code);
const char* CalcCoupledText(int code);

}  // namespace latticor
