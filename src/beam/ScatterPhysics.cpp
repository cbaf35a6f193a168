// Scatterer material physics.
#include "beam/ScatterPhysics.h"

#include <cmath>

#include "beam/PhysicalTables.h"
#include "core/Globals.h"

namespace latticor {

namespace {

bool IsVacuum(const TScatterSet& s) { return s.Material == "Vacuum"; }

double BetaOfEnergy(int A, double E) {
    const double gamma = A * E / RestMass + 1.0;
    return std::sqrt(1.0 - 1.0 / (gamma * gamma));
}

// Energy loss by the range table of `row`: range at E, minus the thickness in g/cm2, back to an energy.
double RangeTableLoss(int row, double t, double density, double E, bool& aboveTable) {
    const auto& energy = ProtonRangeTable[1];
    const auto& range = ProtonRangeTable[row];
    aboveTable = false;
    int n = 1;
    while (n <= RangeGridPoints && !(E < energy[n])) ++n;
    if (n > RangeGridPoints) {
        aboveTable = true;
        return 0;
    }
    if (n == 1) return E;
    const double h = (E - energy[n - 1]) / (energy[n] - energy[n - 1]);
    const double R = range[n - 1] + h * (range[n] - range[n - 1]);
    const double Rr = R - 100.0 * t * density;
    int m = 1;
    while (m <= RangeGridPoints && !(Rr < range[m])) ++m;
    if (m == 1) return E;
    const double h2 = (Rr - range[m - 1]) / (range[m] - range[m - 1]);
    return E - (energy[m - 1] + h2 * (energy[m] - energy[m - 1]));
}

}  // namespace

void ScatterLengths(int set, double& X0, double& Lcoll, double& Linel, double& Lel) {
    X0 = Lcoll = Linel = Lel = 0;
    const TScatterSet& s = AuxScatterSets[set];
    if (IsVacuum(s) || !(s.Density > 0)) return;
    X0 = 0.01 * s.RadiationLength / s.Density;
    Lcoll = 0.01 * s.NuclearCollisionLength / s.Density;
    Linel = 0.01 * s.NuclearInelasticLength / s.Density;
    if (Linel == 0) {
        Lel = Lcoll;
    } else if (Linel == Lcoll) {
        Lel = 0;
    } else if (Linel > Lcoll) {
        Lel = Lcoll * Linel / (Linel - Lcoll);  // 1/Lel = 1/Lcoll - 1/Linel
    } else {
        Linel = Lcoll;
        Lel = 0;
    }
}

double HighlandAngle(int set, double p, double beta, double t) {
    if (AuxScatterSets[set].RadiationLength == 0 || t == 0) return 0;
    double X0, Lcoll, Linel, Lel;
    ScatterLengths(set, X0, Lcoll, Linel, Lel);
    if (X0 == 0) return 0;
    const double r = t / X0;
    return 0.0141 * std::abs(ChargeState) * std::sqrt(r) * (1.0 + std::log10(r) / 9.0) / (p * beta);
}

double ElasticScatterAngle(int set, double p) {
    const double b = AuxScatterSets[set].NuclearSlope;
    return b > 0 ? std::sqrt(0.5 / b) / p : 0.0;
}

double ElasticEventProbability(double Lel, double L) {
    if (L == 0 || Lel / L < 0.01) return 0;
    return (L / Lel) * std::exp(-L / Lel);
}

double StragglingVariance(int Z, double t, double A, double density, double beta) {
    if (A == 0) return 0;
    const double b2 = beta * beta;
    const double z2 = static_cast<double>(ChargeState) * ChargeState;
    return z2 * 0.1569 * density * Z * (100.0 * t) / A * (1.0 - b2 / 2.0) / (1.0 - b2) * 1e-6;
}

double StragglingMomentumVariance(int set, double t, double E) {
    const TScatterSet& s = AuxScatterSets[set];
    const int A = MassNumber;
    const double gamma = A * E / RestMass + 1.0;
    const double beta2 = 1.0 - 1.0 / (gamma * gamma);
    const double omega2 = StragglingVariance(s.AtomicNumber, t, s.AtomicMass, s.Density, std::sqrt(beta2));
    const double perNucleon = std::sqrt(omega2) / A;
    const double dp = perNucleon / (beta2 * (E + RestMass / A));  // dE = beta^2 E_total dp/p
    return dp * dp;
}

double BetheBlochLoss(int z, int Z, int A, double beta, double density, double Amat) {
    const double b2 = beta * beta;
    const double I = 1.6e-5 * std::pow(static_cast<double>(Z), 0.9);  // MeV
    const double L = std::log(1.022008 * b2 / ((1.0 - b2) * I));      // 1.022008 MeV = 2 m_e c^2
    const double zb = z / beta;
    return zb * zb * (0.307 * Z * density / Amat * 0.1) * (L - b2) / A;
}

double ProtonStoppingPower(int set, int A, double t, double E) {
    const TScatterSet& s = AuxScatterSets[set];
    if (IsVacuum(s)) return 0;
    if (IonName == "proton") {
        const int row = RangeRowOfMaterial(s.Material.c_str());
        if (row > 0) {
            bool above = false;
            const double loss = RangeTableLoss(row, t, s.Density, E, above);
            if (!above) return loss;
        }
    }
    const double S = BetheBlochLoss(ChargeState, s.AtomicNumber, A, BetaOfEnergy(A, E), s.Density, s.AtomicMass);
    const double E1 = E - S * t;
    if (E1 < 0.001) return E;
    return BetheBlochLoss(ChargeState, s.AtomicNumber, A, BetaOfEnergy(A, E1), s.Density, s.AtomicMass) * t;
}

}  // namespace latticor
