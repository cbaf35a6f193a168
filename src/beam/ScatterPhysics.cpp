// Scatterer material physics.
#include "beam/ScatterPhysics.h"

#include <algorithm>
#include <cmath>

#include "beam/PhysicalTables.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"

namespace latticor {

namespace {

bool IsVacuum(const TScatterSet& s) { return s.Material == "Vacuum"; }

// The range table of one material as a smooth curve: ln R is a cubic Hermite in ln E between grid points,
// with the slope at each grid point taken from the parabola through it and its neighbours (one-sided at the
// ends) and limited so that the curve rises monotonically (Fritsch and Carlson, SIAM J. Numer. Anal. 17 (1980)
// 238). The stopping power dE/dR is then continuous across the grid points, where interpolating the range
// linearly in energy holds it constant between them and lets it jump at each.
class TRangeCurve {
public:
    explicit TRangeCurve(int row) : energy_(ProtonRangeTable[1]), range_(ProtonRangeTable[row]) {}

    // Range [g/cm2] at E in the interval of grid points n-1 .. n.
    double RangeAt(int n, double E) const {
        const Piece c = PieceOf(n);
        return std::exp(c.Value((std::log(E) - c.u0) / c.h));
    }
    // Energy [GeV] at range R in the interval of grid points m-1 .. m: the cubic solved by Newton's method,
    // kept inside the interval by bisection.
    double EnergyAt(int m, double R) const {
        const Piece c = PieceOf(m);
        const double y = std::log(R);
        double lo = 0, hi = 1, t = std::clamp((y - c.y0) / (c.y1 - c.y0), 0.0, 1.0);
        for (int it = 0; it < 60; ++it) {
            const double f = c.Value(t) - y;
            if (f > 0) hi = t;
            else lo = t;
            const double d = c.Slope(t);
            double next = d > 0 ? t - f / d : 0.5 * (lo + hi);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (std::fabs(next - t) < 1e-15) {
                t = next;
                break;
            }
            t = next;
        }
        return std::exp(c.u0 + t * c.h);
    }

private:
    const Table<double, 1, RangeGridPoints>& energy_;
    const Table<double, 1, RangeGridPoints>& range_;

    // The cubic of one interval: ln E at its start and its width in ln E, ln R and d ln R / d ln E at both ends.
    struct Piece {
        double u0, h, y0, y1, m0, m1;
        // ln R at the fraction t of the interval, and its derivative in t.
        double Value(double t) const {
            const double t2 = t * t, t3 = t2 * t;
            return (2 * t3 - 3 * t2 + 1) * y0 + (t3 - 2 * t2 + t) * h * m0 + (-2 * t3 + 3 * t2) * y1 +
                   (t3 - t2) * h * m1;
        }
        double Slope(double t) const {
            const double t2 = t * t;
            return (6 * t2 - 6 * t) * y0 + (3 * t2 - 4 * t + 1) * h * m0 + (-6 * t2 + 6 * t) * y1 +
                   (3 * t2 - 2 * t) * h * m1;
        }
    };
    // The interval of grid points n-1 .. n, its logarithms taken once for all the evaluations of a call.
    Piece PieceOf(int n) const {
        const double u0 = U(n - 1);
        return {u0, U(n) - u0, Y(n - 1), Y(n), NodeSlope(n - 1), NodeSlope(n)};
    }

    double U(int n) const { return std::log(energy_[n]); }
    double Y(int n) const { return std::log(range_[n]); }
    double Secant(int n) const { return (Y(n + 1) - Y(n)) / (U(n + 1) - U(n)); }  // over n .. n+1
    // d ln R / d ln E at grid point n.
    double NodeSlope(int n) const {
        if (n == 1 || n == RangeGridPoints) {
            const int a = n == 1 ? 1 : n - 2;  // the three points a, a+1, a+2
            const double h0 = U(a + 1) - U(a), h1 = U(a + 2) - U(a + 1), d0 = Secant(a), d1 = Secant(a + 1);
            const double m = n == 1 ? ((2 * h0 + h1) * d0 - h0 * d1) / (h0 + h1)
                                    : ((2 * h1 + h0) * d1 - h1 * d0) / (h0 + h1);
            const double edge = n == 1 ? d0 : d1;
            return std::clamp(m, 0.0, 3.0 * edge);
        }
        const double h0 = U(n) - U(n - 1), h1 = U(n + 1) - U(n), d0 = Secant(n - 1), d1 = Secant(n);
        const double m = (h1 * d0 + h0 * d1) / (h0 + h1);
        return std::clamp(m, 0.0, 3.0 * std::min(d0, d1));
    }
};

// Exit energy [GeV] by the range table of `row` after thickness t [m] of density [g/cm3], entering at E at or
// below the table's top: range at E, minus the thickness in g/cm2, back to an energy; 0 when the residual range
// is below the table's first (the proton stops).
double RangeTableExit(int row, double t, double density, double E) {
    const auto& energy = ProtonRangeTable[1];
    const auto& range = ProtonRangeTable[row];
    if (E < energy[1]) return 0;
    const TRangeCurve curve(row);
    int n = 2;
    while (n < RangeGridPoints && !(E < energy[n])) ++n;
    const double R = E < energy[RangeGridPoints] ? curve.RangeAt(n, E) : range[RangeGridPoints];
    const double Rr = R - 100.0 * t * density;
    int m = 1;
    while (m <= RangeGridPoints && !(Rr < range[m])) ++m;
    if (m == 1) return 0;
    if (m > RangeGridPoints) return E;  // no thickness
    return curve.EnergyAt(m, Rr);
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

namespace {

// Bohr's variance [GeV^2] over thickness t [m] of a material of Z/A and density [g/cm3], at velocity beta.
double BohrVariance(double ZOverA, double t, double density, double beta) {
    const double b2 = beta * beta;
    const double z2 = static_cast<double>(ChargeState) * ChargeState;
    return z2 * 0.1569 * density * ZOverA * (100.0 * t) * (1.0 - b2 / 2.0) / (1.0 - b2) * 1e-6;
}

}  // namespace

double StragglingVariance(int Z, double t, double A, double density, double beta) {
    return A == 0 ? 0 : BohrVariance(Z / A, t, density, beta);
}

double StragglingMomentumVariance(int set, double t, double E) {
    const TScatterSet& s = AuxScatterSets[set];
    const int A = MassNumber;
    const double gamma = A * E / RestMass + 1.0;
    const double beta2 = 1.0 - 1.0 / (gamma * gamma);
    double ZOverA = 0, I = 0;
    StoppingMaterial(set, ZOverA, I);
    const double omega2 = BohrVariance(ZOverA, t, s.Density, std::sqrt(beta2));
    const double perNucleon = std::sqrt(omega2) / A;
    const double dp = perNucleon / (beta2 * (E + RestMass / A));  // dE = beta^2 E_total dp/p
    return dp * dp;
}

void StoppingMaterial(int set, double& ZOverA, double& meanExcitation) {
    const TScatterSet& s = AuxScatterSets[set];
    if (TabulatedStoppingMaterial(s.Material.c_str(), ZOverA, meanExcitation)) return;
    ZOverA = s.AtomicMass > 0 ? s.AtomicNumber / s.AtomicMass : 0;
    meanExcitation = 16.0 * std::pow(static_cast<double>(s.AtomicNumber), 0.9);
}

namespace {

// Bethe-Bloch mean energy loss per nucleon per metre [GeV/u per m] at beta^2 b2 (see BetheBlochLoss).
double BetheAtBeta2(double z2, double ZOverA, double meanExcitation, int A, double b2, double density) {
    const double I = meanExcitation * 1e-6;                                  // MeV
    const double L = std::log(2.0 * ElectronMass * 1e3 * b2 / ((1.0 - b2) * I));  // ln(2 m_e c^2 beta^2 gamma^2 / I)
    return z2 / b2 * (BetheConstant * ZOverA * density * 0.1) * (L - b2) / A;
}


// The Bethe-Bloch stopping power of the beam ion in one material, as a function of the kinetic energy.
struct TBetheMaterial {
    double Z2 = 0, ZOverA = 0, MeanExcitation = 0, Density = 0, AOverM = 0;
    int A = 1;

    TBetheMaterial(int set, int massNumber) : A(massNumber) {
        StoppingMaterial(set, ZOverA, MeanExcitation);
        Z2 = static_cast<double>(ChargeState) * ChargeState;
        Density = AuxScatterSets[set].Density;
        AOverM = massNumber / RestMass;
    }
    bool Loses() const { return Z2 > 0 && ZOverA > 0 && Density > 0; }
    // dE/dx [GeV/u per m] at kinetic energy E [GeV/u].
    double S(double E) const {
        const double gamma = AOverM * E + 1.0;
        return BetheAtBeta2(Z2, ZOverA, MeanExcitation, A, 1.0 - 1.0 / (gamma * gamma), Density);
    }
    // Thickness [m] over which the energy falls from E0 to E1 < E0, a fall no larger than one integration step's:
    // the integral of dE / S(E) by four-point Gauss-Legendre quadrature.
    double DepthBetween(double E1, double E0) const {
        static constexpr double x[2] = {0.3399810435848563, 0.8611363115940526};
        static constexpr double w[2] = {0.6521451548625461, 0.3478548451374538};
        const double mid = 0.5 * (E0 + E1), half = 0.5 * (E0 - E1);
        double d = 0;
        for (int k = 0; k < 2; ++k) d += w[k] * (1.0 / S(mid - half * x[k]) + 1.0 / S(mid + half * x[k]));
        return half * d;
    }
};

// The largest relative change of the energy over one Runge-Kutta step.
constexpr double kStepChange = 0.05;
// A rest of the layer that changes the energy by less than this share of it is crossed in one step of the
// midpoint rule, whose error, some half the square of the share, is then below 1e-8 of the loss: a thin foil, or
// a step of a tracked particle.
constexpr double kThinChange = 1e-4;
// Each step but the last lowers the energy by some kStepChange of itself: from 1e6 GeV/u to the stop energy
// takes fewer than 500.
constexpr int kMaxSteps = 10000;

// Slows E [GeV/u] down through thickness t [m]: dE/dx = -S(E) integrated by the classical fourth-order
// Runge-Kutta method in steps that change the energy by at most kStepChange (a step of a change below
// kThinChange by the midpoint rule). True when the layer is crossed, E then the exit energy. False when the
// energy falls to floor inside the layer: E := floor and depth := the thickness at which it does (found within
// the last step by quadrature). Where the formula gives no positive stopping power (far below its validity) the
// particle counts as stopped there too.
bool BetheSlowDown(const TBetheMaterial& m, double& E, double t, double floor, double& depth) {
    depth = 0;
    if (!m.Loses() || !(t > 0)) return true;
    for (int step = 0; step < kMaxSteps && depth < t; ++step) {
        const double s1 = E > floor ? m.S(E) : 0.0;
        if (!(s1 > 0)) break;
        const double rest = t - depth;
        double h = rest, next = 0;
        if (rest * s1 < kThinChange * E) {
            const double s2 = m.S(E - 0.5 * h * s1);
            if (!(s2 > 0)) break;
            next = E - h * s2;
        } else {
            h = std::min(rest, kStepChange * E / s1);
            const double s2 = m.S(E - 0.5 * h * s1);
            const double s3 = m.S(E - 0.5 * h * s2);
            const double s4 = m.S(E - h * s3);
            if (!(s2 > 0 && s3 > 0 && s4 > 0)) break;
            next = E - h / 6.0 * (s1 + 2.0 * s2 + 2.0 * s3 + s4);
        }
        if (!(next > floor)) {
            depth = std::min(t, depth + m.DepthBetween(floor, E));
            E = floor;
            return false;
        }
        E = next;
        depth += h;
    }
    if (depth >= t) return true;
    E = floor;
    return false;
}

}  // namespace

double BetheBlochLoss(int z, double ZOverA, double meanExcitation, int A, double beta, double density) {
    return BetheAtBeta2(static_cast<double>(z) * z, ZOverA, meanExcitation, A, beta * beta, density);
}

double ProtonStoppingPower(int set, int A, double t, double E) {
    const TScatterSet& s = AuxScatterSets[set];
    if (IsVacuum(s)) return 0;
    if (!(E >= ScatterStopEnergy)) return E;
    double exit = E, depth = 0;
    const int row = IonName == "proton" ? RangeRowOfMaterial(s.Material.c_str()) : 0;
    if (row > 0) {
        // Above the range table by Bethe-Bloch down to its top, then by the table over what is left.
        const double top = ProtonRangeTable[1][RangeGridPoints];
        if (E >= top && BetheSlowDown(TBetheMaterial(set, A), exit, t, top, depth)) return E - exit;
        return E - RangeTableExit(row, t - depth, s.Density, exit);
    }
    return BetheSlowDown(TBetheMaterial(set, A), exit, t, ScatterStopEnergy, depth) ? E - exit : E;
}

}  // namespace latticor
