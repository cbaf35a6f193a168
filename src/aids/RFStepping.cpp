// Shared pieces of the RF aids: ion kinematics, field-integral rules, mean speed, golden-section search and the
// loan of the ion to the beam kernel's slice integrators.
#include "aids/RFStepping.h"

#include <cmath>

#include "core/Globals.h"

namespace latticor {

namespace {

// Holds the numerical tools for following an ion through an RF field. The kinematic functions take
// the ion as an argument and convert between energy, momentum and gamma, while Record stores the
// resulting points and the integration and averaging functions read such curves afterwards.
// TRFIonLoan is different in that it changes the global beam species, so code that reads those
// globals sees the lent ion until the loan ends.
constexpr double kGoldenR = 0.61803399;
constexpr double kGoldenC = 1.0 - kGoldenR;
constexpr double kBracketFloor = 1e-15;
constexpr int kMaxGoldenSteps = 1000;

}  // namespace

TRFIon CurrentRFIon() { return TRFIon{MassNumber, ChargeState, RestMass}; }

bool RFIonUsable(const TRFIon& ion) { return ion.ChargeState != 0 && ion.MassNumber > 0 && ion.RestMass > 0; }

// A times the energy per nucleon over the whole rest mass is gamma - 1, so zero energy gives gamma
// 1, beta 0 and momentum 0.
double RFMomentumOfEnergy(const TRFIon& ion, double kineticEnergy) {
    const double gamma = ion.MassNumber * kineticEnergy / ion.RestMass + 1.0;
    const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
    return ion.RestMass * beta * gamma / ion.MassNumber;
}

double RFGammaOfMomentum(const TRFIon& ion, double momentum) {
    const double x = ion.MassNumber * momentum / ion.RestMass;
    return std::sqrt(x * x + 1.0);
}

double RFEnergyOfMomentum(const TRFIon& ion, double momentum) {
    return (RFGammaOfMomentum(ion, momentum) - 1.0) * ion.RestMass / ion.MassNumber;
}

void TRFCurves::Record(int k, double s, double p, double phase, double field, double beta, double gamma,
                       double mevPerNucleon) {
    DistCurve[k] = s;
    // Momentum arrives in GeV/c and is stored in MeV/c. The focusing curves are not touched here
    // and have to be filled separately.
    MomentumCurve[k] = 1000.0 * p;
    PhaseCurve[k] = phase;
    FieldCurve[k] = field;
    BetaCurve[k] = beta;
    GammaCurve[k] = gamma;
    BetaGammaCurve[k] = beta * gamma;
    EnergyCurve[k] = (gamma - 1.0) * mevPerNucleon;
}

double IntegrateFieldSeen(const TRFCurve& E, int n, double h) {
    switch (n) {
        case 1: return h * (E[1] + E[2]) / 2.0;
        case 2: return h * (E[1] + 4.0 * E[2] + E[3]) / 3.0;
        case 3: return 3.0 * h * (E[1] + 3.0 * E[2] + 3.0 * E[3] + E[4]) / 8.0;
        case 4: return h * (14.0 * (E[1] + E[5]) + 64.0 * (E[2] + E[4]) + 24.0 * E[3]) * 0.0222222;
        default: break;
    }
    if (n < 1) return 0.0;
    // From n = 5 the end weights no longer overlap, which is why smaller n have their own rules.
    // At n = 5 a constant field E gives 120/24 = 5, so 5 h E, and the loop below adds nothing.
    double sum = (9.0 * (E[1] + E[n + 1]) + 28.0 * (E[2] + E[n]) + 23.0 * (E[3] + E[n - 1])) / 24.0;
    for (int k = 4; k <= n - 2; ++k) sum += E[k];
    return h * sum;
}

// Divides by n, so at least one step is required.
double MeanBetaOverSteps(const TRFCurve& beta, int n) {
    double sum = (beta[1] + beta[n + 1]) / 2.0;
    for (int k = 2; k <= n; ++k) sum += beta[k];
    return sum / n;
}

bool GoldenSectionMin(const std::function<double(double)>& g, double a, double b, double c, double tol,
                      double& minimum, double& position) {
    double x0 = a, x3 = c, x1, x2;
    // The second inner point goes into the longer part of the bracket. For a = 0, b = 1, c = 3
    // that is x1 = 1 and x2 = 1 + 0.382 * 2 = 1.764.
    if (std::abs(c - b) > std::abs(b - a)) {
        x1 = b;
        x2 = b + kGoldenC * (c - b);
    } else {
        x2 = b;
        x1 = b - kGoldenC * (b - a);
    }
    double f1 = g(x1), f2 = g(x2);
    int steps = 0;
    while (std::abs(x3 - x0) > tol * (std::abs(x1) + std::abs(x2)) + kBracketFloor && steps < kMaxGoldenSteps) {
        ++steps;
        // A lower f2 puts the minimum between x1 and x3, so the x0 end moves up. The old x2 and f2
        // are reused as x1 and f1, which leaves one new call of g per step; the shifts must keep
        // this order or a value is overwritten before it is copied.
        if (f2 < f1) {
            x0 = x1;
            x1 = x2;
            x2 = kGoldenR * x2 + kGoldenC * x3;
            f1 = f2;
            f2 = g(x2);
        } else {
            x3 = x2;
            x2 = x1;
            x1 = kGoldenR * x1 + kGoldenC * x0;
            f2 = f1;
            f1 = g(x1);
        }
    }
    if (f1 < f2) {
        minimum = f1;
        position = x1;
    } else {
        minimum = f2;
        position = x2;
    }
    return steps < kMaxGoldenSteps;
}

// The initialisers save the globals before the body overwrites them. Overlapping loans must end in
// reverse order, or an outer ion's values are put back too late.
TRFIonLoan::TRFIonLoan(const TRFIon& ion, const TCavityHarmonics* harmonics)
    : massNumber_(MassNumber), chargeState_(ChargeState), restMass_(RestMass),
      harmonics_(Settings.DefaultCavityHarmonics), harmonicsLent_(harmonics != nullptr) {
    MassNumber = ion.MassNumber;
    ChargeState = ion.ChargeState;
    RestMass = ion.RestMass;
    if (harmonics) Settings.DefaultCavityHarmonics = *harmonics;
}

// Restoring in the destructor also covers early returns and exceptions. The harmonics are put back
// only if they were lent, so other changes to them during the loan survive.
TRFIonLoan::~TRFIonLoan() {
    MassNumber = massNumber_;
    ChargeState = chargeState_;
    RestMass = restMass_;
    if (harmonicsLent_) Settings.DefaultCavityHarmonics = harmonics_;
}

const char* RFAidStatusMessage(int status) {
    switch (status) {
        case RFAidNotUseful: return "Not useful as transit time exceeds the RF period.\r\nNo results displayed.";
        case RFAidSearchFailed: return "The search for the optimum phase did not converge.";
        case RFAidIonUnusable: return "The beam ion has no charge or no mass: it cannot be followed through the field.";
        default: return "";
    }
}

}  // namespace latticor
