// What the RF cavity and RFQ period aids share: the ion they follow, the curves of the synchronous ion through
// a gap or period, the field-integral rules, the mean speed and the golden-section search.
#pragma once

#include <functional>

#include "core/Tables.h"

namespace latticor {

constexpr int RFMaxSteps = 180;
using TRFCurve = Table<double, 1, RFMaxSteps + 1>;
using TCavityHarmonics = Table<double, 1, 12>;

// The ion the aids follow.
struct TRFIon {
    int MassNumber = 0;   // A
    int ChargeState = 0;  // Z, signed
    double RestMass = 0;  // M [GeV], whole ion
};
// The current beam species (MassNumber, ChargeState, RestMass).
TRFIon CurrentRFIon();
// True when the kinematics of the ion are defined: Z not 0, A and M positive.
bool RFIonUsable(const TRFIon& ion);

// Kinematics of the ion per nucleon: momentum [GeV/c] of a kinetic energy [GeV], and back; gamma of a momentum.
double RFMomentumOfEnergy(const TRFIon& ion, double kineticEnergy);
double RFEnergyOfMomentum(const TRFIon& ion, double momentum);
double RFGammaOfMomentum(const TRFIon& ion, double momentum);

// The curves of the synchronous ion: point 1 at the entrance, point k + 1 at the end of step k.
struct TRFCurves {
    int Steps = 0;            // n; points 1 .. n + 1 are filled
    TRFCurve DistCurve;       // distance from the gap or period centre [m]
    TRFCurve MomentumCurve;   // momentum per nucleon [MeV/c]
    TRFCurve EnergyCurve;     // kinetic energy per nucleon [MeV]
    TRFCurve PhaseCurve;      // RF phase [rad, -pi .. pi]
    TRFCurve BetaCurve, GammaCurve, BetaGammaCurve;
    TRFCurve FieldCurve;      // axial field seen by the ion [MV/m]
    TRFCurve KxzCurve;        // cavity: transverse focusing of the step, kx L = kz L [1/m]
    TRFCurve KxCurve, KzCurve;// RFQ: horizontal and vertical focusing of the step [1/m]
    TRFCurve KpsCurve;        // longitudinal focusing of the step [1/m]

    // Point k of the ion: distance s [m], momentum p per nucleon [GeV/c], phase [rad], field [MV/m], its beta
    // and gamma; the kinetic energy from gamma and the rest energy per nucleon [MeV].
    void Record(int k, double s, double p, double phase, double field, double beta, double gamma,
                double mevPerNucleon);
};

// Integral of the field curve E1 .. E(n+1) at spacing h [MV/m x m = MV]: trapezoid (n = 1), Simpson (2),
// three-eighths (3), Boole with the constant 0.0222222 (4), and from 5 steps the extended rule
// h ((9 (E1 + E(n+1)) + 28 (E2 + E(n)) + 23 (E3 + E(n-1)))/24 + E4 + .. + E(n-2)), exact for cubics.
double IntegrateFieldSeen(const TRFCurve& field, int n, double h);

// Trapezoidal mean of beta over the n steps: ((b1 + b(n+1))/2 + b2 + .. + b(n))/n.
double MeanBetaOverSteps(const TRFCurve& beta, int n);

// Golden-section search (ratio 0.61803399) for a minimum of g bracketed by a < b < c (or c < b < a), until the
// bracket is narrower than tol (|x1| + |x2|) + 1e-15 (the floor ends a search whose minimum lies at 0). Returns
// false when the bracket has not closed within 1000 steps; minimum and position then hold the best point found.
bool GoldenSectionMin(const std::function<double(double)>& g, double a, double b, double c, double tol,
                      double& minimum, double& position);

// Lends the beam kernel's RF slice integrators the ion and, when harmonics is given, the normalised cavity
// field harmonics (as the default profile) for the lifetime of the loan; the previous values come back after.
class TRFIonLoan {
public:
    TRFIonLoan(const TRFIon& ion, const TCavityHarmonics* harmonics);
    ~TRFIonLoan();
    TRFIonLoan(const TRFIonLoan&) = delete;
    TRFIonLoan& operator=(const TRFIonLoan&) = delete;

private:
    int massNumber_, chargeState_;
    double restMass_;
    TCavityHarmonics harmonics_;
    bool harmonicsLent_;
};

// Status of a computation of the RF aids.
enum : int {
    RFAidDone = 0,
    RFAidNotUseful = -1,      // cavity: the transit time exceeds the RF period; nothing is shown
    RFAidSearchFailed = -2,   // cavity: the optimum-phase search did not close (results are those found)
    RFAidIonUnusable = -3,    // the ion has no charge or no positive mass
    RFAidValueRefused = 1005, // an input that must be positive is not
};
// The message of a status other than RFAidDone and RFAidValueRefused (lines separated by CR LF).
const char* RFAidStatusMessage(int status);

}  // namespace latticor
