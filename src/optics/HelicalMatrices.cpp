// Helical quadrupole matrices.
#include "optics/HelicalMatrices.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/MathHelpers.h"
#include "optics/LatticeProducts.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

// In the frame turning with the quadrupole (angle omega s, omega = pi / ls, ls the signed period) the motion
// has constant coefficients: u'' = 2 omega W u' + (G + omega^2) u with G = diag(k, -k). Its frequencies are
// omega a and omega b with a^2 = |1 - q| and b^2 = |1 + q|, q = k ls^2 / pi^2; the lab matrix below is that
// solution turned back by the angle omega L at the exit. Its entries are differences of near-equal terms over q,
// which lose about 1e-16 / |q| of their digits.
TMatrix6 HelicalQuadClosedForm(double k, double ls, double L) {
    const double pi = std::numbers::pi;
    const double q = k * ls * ls / (pi * pi);
    const double A = 1.0 - q, B = 1.0 + q;
    const double a = std::sqrt(std::fabs(A)), b = std::sqrt(std::fabs(B));
    const double turn = pi * L / ls;  // angle of the quadrupole axes over one slice
    // C = cos or cosh of the phase, S = sin or -sinh, Q = sin(phase)/a or sinh(phase)/a (as a ratio).
    auto phases = [turn](double X, double x, double& C, double& S, double& Q) {
        const double ph = turn * x;
        if (X < 0.0) {
            C = CoshX(ph);
            S = -SinhX(ph);
            Q = SinhOverX(ph) * turn;
        } else {
            C = std::cos(ph);
            S = std::sin(ph);
            Q = SinOverX(ph) * turn;
        }
    };
    double Ca, Sa, Qa, Cb, Sb, Qb;
    phases(A, a, Ca, Sa, Qa);
    phases(B, b, Cb, Sb, Qb);
    const double C0 = std::cos(turn), S0 = std::sin(turn);
    const double xi = pi / (k * ls);
    const double g = k * ls / pi;

    TMatrix6 M = TMatrix6::Identity();
    M(1, 1) = Ca * C0 + Qa * S0;
    M(1, 2) = ((Qb - a * Sa) * C0 + (Ca - Cb) * S0) * xi;
    M(1, 3) = Qb * C0 - Cb * S0;
    M(1, 4) = ((Ca - Cb) * C0 + (Qa - b * Sb) * S0) * xi;
    M(2, 1) = g * Qa * C0;
    M(2, 2) = Ca * C0 + Qb * S0;
    M(2, 3) = g * Qb * S0;
    M(2, 4) = Qa * C0 - Cb * S0;
    M(3, 1) = -Qa * C0 + Ca * S0;
    M(3, 2) = ((Cb - Ca) * C0 + (Qb - a * Sa) * S0) * xi;
    M(3, 3) = Cb * C0 + Qb * S0;
    M(3, 4) = ((b * Sb - Qa) * C0 + (Ca - Cb) * S0) * xi;
    M(4, 1) = g * Qa * S0;
    M(4, 2) = -Qb * C0 + Ca * S0;
    M(4, 3) = -g * Qb * C0;
    M(4, 4) = Cb * C0 + Qa * S0;
    return M;
}

// Below this |q| the slice's matrix is the quadratic in k through the drift and the closed form at q = +-QSmall:
// the closed form's lost digits there (1e-12) and the cubic term the quadratic leaves out (of the order of q^3 at
// most, 1e-12) balance.
constexpr double QSmall = 1e-4;

}  // namespace

TMatrix6 HelicalQuadSlice(double k, double ls, double L) {
    const double pi = std::numbers::pi;
    const double q = k * ls * ls / (pi * pi);
    if (std::fabs(q) >= QSmall) return HelicalQuadClosedForm(k, ls, L);
    TMatrix6 D = TMatrix6::Identity();
    D(1, 2) = D(3, 4) = L;
    if (q == 0) return D;
    const double k0 = QSmall * pi * pi / (ls * ls), t = k / k0;
    const TMatrix6 P = HelicalQuadClosedForm(k0, ls, L), N = HelicalQuadClosedForm(-k0, ls, L);
    TMatrix6 M = D;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            M(r, c) = D(r, c) + t * (P(r, c) - N(r, c)) / 2 + t * t * (P(r, c) + N(r, c) - 2 * D(r, c)) / 2;
    return M;
}

void HelicalQuadMatrix(int i, double AoverM) {
    // Without a gradient of its own kind (the other kind's table is not read) it is a drift.
    const double k = UnitType[i] == "EHELQ" ? EQuadKOf(i) : QuadKOf(i);
    if (k == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    THelicalSlice s;
    if (!HelicalSliceOf(i, 0, s)) RefuseUndefined("A helical quadrupole needs a non-zero period.");
    RelGamma = UnitGamma(i, AoverM);
    TMatrix6 M = HelicalQuadSlice(k, s.Period, s.L);
    M(5, 6) = s.L / (RelGamma * RelGamma);
    StoreElemMatrix(M, i);
    if (s.Roll != 0.0) ApplyRoll(i, s.Roll);
}

namespace {

// The slice of the helical quadrupole at p, of the electric kind or not; false where its period is 0. Kept out of
// line, so that the test of the other units' types takes no set-up of its own.
[[gnu::noinline]] bool HelicalSliceOfType(int p, int setsOf, bool electric, THelicalSlice& s) {
    // The element's period, slices and first slice are the lattice's (a reduced row may be renamed, or stand
    // apart from the element's other slices).
    const int g = setsOf > 0 ? setsOf : p;
    const int set = HelQuadSetOfUnit(g);
    const double lambda = set >= 1 ? AuxHelQuadSets[set].Value : 0.0;
    const int slices = set >= 1 ? std::max(1, AuxHelQuadSets[set].Slices) : 1;
    const int slice = SliceNumber(g, slices), first = g - slice + 1;
    const double length = UnitLength[first], period = set >= 1 ? lambda : length;
    if (period == 0) return false;
    s.Electric = electric;
    s.Period = std::fabs(period) * (set >= 1 && AuxHelQuadSets[set].Sense < 0 ? -1.0 : 1.0);
    s.L = length;
    s.First = first;
    // The axes turned on by the helix over the slices before it.
    s.Roll = RollAngle[first] + (slice - 1) * std::numbers::pi * length / s.Period;
    return true;
}

}  // namespace

bool HelicalSliceOf(int p, int setsOf, THelicalSlice& s) {
    const std::string_view type = UnitType[p].view();
    if (!HelicalQuadType(type)) return false;
    return HelicalSliceOfType(p, setsOf, type == "EHELQ", s);
}

}  // namespace latticor
