// The recalculation driver. Every kernel call runs inside its stage: a refusal (an error status or a thrown
// error such as a beta that becomes non-positive) ends the stage with its code, the stage's flag stays clear
// and the later stages keep their flags as they were.
#include "analysis/CalcDriver.h"

#include <cmath>
#include <exception>

#include "analysis/SpaceCharge.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "frame/MainAnalysis.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/LongitudinalTwiss.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"
#include "optics/MatrixStore.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"
#include "platform/MessageBox.h"

namespace latticor {

const char* CalcOpticsText(int code) {
    switch (code) {
        case CalcGeometryFailed: return "Fatal error when calculating geometry.";
        case CalcTwissFailed: return "Fatal error when calculating Twiss and dispersion functions.";
        case CalcSpaceChargeUnstable: return "SPACE CHARGE. Horizontally and/or vertically unstable.";
        case CalcUnstableH: return "TWISS. Horizontally unstable";
        case CalcUnstableHV: return "TWISS. Horizontally and vertically unstable.";
        case CalcUnstableV: return "TWISS. Vertically unstable.";
        case CalcSpaceChargeNoConvergence: return "Space charge does not converge.";
        default: return "Unknown fatal error";
    }
}

const char* CalcCoupledText(int code) {
    switch (code) {
        case CalcGeometryFailed: return "Fatal error when calculating geometry.";
        case CalcTengFailed: return "Teng-Edwards solution has failed.";
        case CalcTengAndSigmaFailed:
            return "Teng-Edwards and Sigma matrices have failed. Only tracking is possible in transverse planes.";
        case CalcSigmaOnlyFailed: return "Sigma matrices have failed. Lattice maybe on resonance.";
        default: return "Unknown fatal error";
    }
}

namespace {

bool IsRing() { return WorkingWindow.view() == "ring"; }

// Runs a stage's kernel calls; a thrown refusal becomes the stage's failure code, with its reason kept for
// the message.
template <class F>
bool RunStage(F&& body, int& status, int failure, std::string& reason) {
    try {
        body();
        return status == 1;
    } catch (const std::exception& e) {
        status = failure;
        reason = e.what();
        return false;
    }
}

void Report(int status, const char* text, const std::string& reason) {
    std::string message = text;
    if (!reason.empty()) message += "\r\n" + reason;
    MessageBox(message, "UNFORESEEN ERROR", MB_OK | MB_ICONERROR);
    (void)status;
}

void LatticeGeometryFromStart(int& status) {
    LatticeGeometry(status, SurveyX[1], SurveyY[1], SurveyZ[1], SurveyX[2], SurveyY[2], SurveyZ[2]);
}

// The geometry stage of both sequences: GeometryValid only for a geometry that was made.
bool GeometryStage(int& status, std::string& reason) {
    StatusFlags[GeometryValid] = false;
    return RunStage(
        [&] {
            int g = 1;
            LatticeGeometryFromStart(g);
            if (g != 1) status = CalcGeometryFailed;
            else StatusFlags[GeometryValid] = true;
        },
        status, CalcGeometryFailed, reason);
}

// Matrices with incoherent space charge: true when the sequence may go on (MatricesValid set only when the
// cycles converged by themselves). carried receives the result 3 (magnet gaps unusable) or 4 (unstable) of the
// convergence step, which has shown its own warning: the sequence goes on and ends with that status.
bool SpaceChargeMatrices(int& status, int& carried, TComponent* owner) {
    double q = 0;
    int kernel = 1;
    SpaceChargeCycle(q, owner, 3, kernel);
    if (kernel == 1 && q == UnstableQuality) {
        status = CalcSpaceChargeUnstable;
        return false;
    }
    if (kernel == 1 && q > 0.1) {
        SpaceChargeCycle(q, owner, 3, kernel);
        if (kernel == 1 && q == UnstableQuality) {
            status = CalcSpaceChargeUnstable;
            return false;
        }
    }
    if (kernel == 1 && q <= 0.1) {
        StatusFlags[MatricesValid] = true;
        return true;
    }
    int applied = 1;
    ApplySpaceCharge(owner, applied);
    if (applied == 2) {
        status = CalcSpaceChargeNoConvergence;
        return false;
    }
    if (applied == 3 || applied == 4) carried = applied;
    return true;
}

}  // namespace

void CalcOptics(int& status, TComponent* owner, bool doMatrices, bool doGeometry, bool doTwiss, bool doSigma) {
    status = 1;
    std::string reason;
    const int n = UnitCount;
    bool ok = true;
    int carried = 1;
    if (doMatrices) {
        ok = RunStage(
            [&] {
                int energy = 1;
                EnergyProfile(energy, true);
                StatusFlags[MatricesValid] = false;
                if (!IncoherentSpaceChargeOn) {
                    ElemMatrices(false);
                    StatusFlags[MatricesValid] = true;
                } else {
                    SpaceChargeMatrices(status, carried, owner);
                }
            },
            status, CalcMatricesFailed, reason);
    }
    if (ok && doGeometry) ok = GeometryStage(status, reason);
    if (ok && doTwiss) {
        StatusFlags[TwissValid] = false;
        ok = RunStage(
            [&] {
                if (IsRing()) {
                    double cosX = 0, cosZ = 0;
                    PeriodicTwiss(cosX, cosZ);
                    if (!PeriodicSolution) {
                        const bool h = std::fabs(cosX) >= 1, v = std::fabs(cosZ) >= 1;
                        status = h && v ? CalcUnstableHV : (h ? CalcUnstableH : CalcUnstableV);
                        return;
                    }
                }
                int t = 1;
                PropagateTwiss(1, n, t);
                if (t != 1) {
                    status = t == 3 ? CalcTwissFailed : t;
                    return;
                }
                if (IsRing()) {
                    if (ChromaticityFormula == 1) RingChromaticity();
                    else if (ChromaticityFormula == 2) RingChromaticity2();
                    StoreTransitionGamma();
                } else {
                    if (ChromaticityFormula == 1) LineChromaticity();
                    else if (ChromaticityFormula == 2) LineChromaticity2();
                }
                StatusFlags[TwissValid] = true;
            },
            status, CalcTwissFailed, reason);
    }
    if (ok && doSigma) {
        StatusFlags[SigmaValid] = false;
        ok = RunStage(
            [&] {
                StoreEntrySigma();
                PropagateSigma(1, n, true);
                StatusFlags[SigmaValid] = true;
            },
            status, CalcSigmaFailed, reason);
    }
    if (status != 1) Report(status, CalcOpticsText(status), reason);
    else status = carried;
}

void CalcCoupledOptics(int& status, TComponent* owner, bool doMatrices, bool doGeometry, bool doTengEdwards,
                       bool doSigma) {
    (void)owner;
    status = 1;
    std::string reason;
    [[maybe_unused]] const int n = UnitCount;
    bool ok = true;
    if (doMatrices) {
        ok = RunStage(
            [&] {
                StatusFlags[MatricesValid] = false;
                int energy = 1;
                EnergyProfile(energy, true);
                ElemMatrices(false);
                StatusFlags[MatricesValid] = true;
            },
            status, CalcMatricesFailed, reason);
    }
    if (ok && doGeometry) ok = GeometryStage(status, reason);
    if (!ok) {
        Report(status, CalcCoupledText(status), reason);
        return;
    }
    int teng = 1;
    bool sigmaRun = doSigma;
    if (doTengEdwards) {
        StatusFlags[TengEdwardsValid] = false;
        int stage = 1;
        RunStage(
            [&] {
                // A ring from its periodic frame, a line from its uncoupled entry (not from a frame an earlier
                // analysis left at position 1).
                int failedAt = 0;
                if (IsRing()) TengEdwardsRing(teng, failedAt);
                else TengEdwardsLine(teng, failedAt);
                if (teng == 3) return;
                // A line carries its entry dispersion; a ring takes its periodic one, with which the modes'
                // chromaticity weighs the units (a tune on an integer leaves it undefined).
                if (!IsRing()) {
                    PropagateCoupledDispersion(1, n);
                } else {
                    PeriodicModeChromaticity();
                    StoreTransitionGamma();
                }
                StatusFlags[TengEdwardsValid] = true;
                InvalidateResults(34);
            },
            stage, 3, reason);
        if (stage != 1) teng = 3;
        if (teng == 3) sigmaRun = true;
    }
    int sigma = 1;
    if (sigmaRun) {
        if (doSigma) StatusFlags[SigmaValid] = false;
        int stage = 1;
        RunStage(
            [&] {
                if (IsRing()) {
                    PeriodicSigma4(sigma);
                    if (SigmaUsable(sigma)) sigma = 1;
                } else {
                    // A line's beam is the one that enters it: no periodic matrix belongs to a line.
                    sigma = PropagateEntrySigma() ? 1 : 2;
                }
                if (sigma == 1) StatusFlags[SigmaValid] = true;
            },
            stage, 2, reason);
        if (stage != 1) sigma = 2;
    }
    if (teng == 3) status = sigma == 1 ? CalcTengFailed : CalcTengAndSigmaFailed;
    else if (sigma != 1) status = CalcSigmaOnlyFailed;
    if (status != 1) Report(status, CalcCoupledText(status), reason);
}

bool CoupledRoad() {
    if (IsRing()) return RotationPlanesPresent || CoupledAnalysis;
    return LineCoupled();
}

int RoadOpticsFlag() { return CoupledRoad() ? TengEdwardsValid : TwissValid; }

void CalcRoadOptics(int& status, TComponent* owner, bool doMatrices, bool doGeometry, bool doOptics, bool doSigma) {
    if (CoupledRoad()) CalcCoupledOptics(status, owner, doMatrices, doGeometry, doOptics, doSigma);
    else CalcOptics(status, owner, doMatrices, doGeometry, doOptics, doSigma);
}

void RefreshOptics(int& status, TComponent* owner) {
    CalcRoadOptics(status, owner, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                   StatusFlags[RoadOpticsFlag()], StatusFlags[SigmaValid]);
}

void CalcLongTwiss(int& status, TComponent* owner) {
    (void)owner;
    status = 1;
    StatusFlags[LongTwissValid] = false;
    std::string reason;
    RunStage(
        [&] {
            if (IsRing()) {
                double cosS = 0;
                PeriodicLongTwiss(cosS);
                if (!LongPeriodicSolution) return;
            }
            int s = 1;
            PropagateLongTwiss(1, UnitCount, s);
            if (s != 1) status = 2;
            else StatusFlags[LongTwissValid] = true;
        },
        status, 2, reason);
    if (status != 1) {
        std::string message = "Unexpected error when calculating longitudinal Twiss functions.";
        if (!reason.empty()) message += "\r\n" + reason;
        MessageBox(message, "ERROR", MB_OK | MB_ICONERROR);
    }
}

}  // namespace latticor
