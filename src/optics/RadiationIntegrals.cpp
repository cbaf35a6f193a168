// Synchrotron-radiation integrals of a ring from its bends, wigglers and helical dipoles and the Twiss tables.
#include "optics/RadiationIntegrals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/ElementIntegrals.h"
#include "optics/Survey.h"

namespace latticor {

namespace {

constexpr double OneOverThreePi = 0.1061032953945969;

// The body functions of a bend of strength K over L: mean dispersion <D> = D0 f1 + D0' L f3 + h L f2 and the
// terms of the mean dispersion invariant, the exact averages under D'' + K D = h.
struct BodyFunctions {
    double f1, f2, f3, f4, f5;
};

// The ratios come from the helpers that switch to their Taylor series for small arguments; f5's numerator
// cancels to fifth order and takes its own series 1/20 -+ phi^2/168 + phi^4/2880 below phi = 0.1.
BodyFunctions BodyOf(double K, double L) {
    const double phi = std::sqrt(std::fabs(K)) * L;
    const double p2 = phi * phi;
    if (K >= 0) {
        const double f5 = phi < 0.1 ? 1.0 / 20 - p2 / 168 + p2 * p2 / 2880
                                    : (0.5 * std::cos(phi) * std::sin(phi) + 1.5 * phi - 2 * std::sin(phi)) /
                                          (p2 * p2 * phi);
        return {SinOverX(phi), L * XMinusSinOverX3(phi), OneMinusCosOverX2(phi), 2 * XMinusSinOverX3(2 * phi),
                f5 * L * L};
    }
    const double f5 = phi < 0.1 ? 1.0 / 20 + p2 / 168 + p2 * p2 / 2880
                                : (0.5 * CoshX(phi) * SinhX(phi) + 1.5 * phi - 2 * SinhX(phi)) / (p2 * p2 * phi);
    return {SinhOverX(phi), -L * XMinusSinhOverX3(phi), -OneMinusCoshOverX2(phi), -2 * XMinusSinhOverX3(2 * phi),
            f5 * L * L};
}

}  // namespace

void RadiationIntegralsBends(double& I1, double& I2, double& I3) {
    const int n = UnitCount;
    const double C = UnitLength[n + 1];
    // An imaginary transition energy (-1) keeps no value of the compaction integral: it is summed again.
    I1 = GammaTransition > 0 ? C / (GammaTransition * GammaTransition) : CompactionIntegral();
    I2 = I3 = 0;
    int i = 1;
    while (i <= n) {
        const std::string_view t = UnitType[i].view();
        const double L = UnitLength[i];
        int next = i + 1;
        if (t == "RBEND" || t == "SBEND" || t == "EBEND" || t == "EDEFL") {
            if (BendAngleX[i] != 0 || EBendAngleX[i] != 0) {
                const double h = CurvatureX(i);
                I2 += h * h * L;
                I3 += std::fabs(h * h * h) * L;
            }
            if (BendAngleZ[i] != 0 || EBendAngleZ[i] != 0) {
                const double h = CurvatureZ(i);
                I2 += h * h * L;
                I3 += std::fabs(h * h * h) * L;
            }
        } else if (t == "DWIGG") {
            const double h = CurvatureX(i);
            const double h3 = std::fabs(h * h * h);
            const int k = WigglerSetOfUnit(i);
            if (k >= 1) {
                const TWigglerSet& w = AuxWigglerSets[k];
                double f2 = 0, f3 = 0;
                for (int m = 1; m <= 6; ++m) {
                    const double r = w.Harmonics[m] / w.MaxField;
                    f2 += r * r;
                    f3 += r * r * r;
                }
                I2 += 0.5 * h * h * f2 * w.TotalLength;
                I3 += 4 * OneOverThreePi * h3 * f3 * w.TotalLength;
                next = i + std::max(1, w.Slices);
            } else {
                I2 += 0.5 * h * h * L;
                I3 += 4 * OneOverThreePi * h3 * L;
            }
        } else if (t == "MHELB") {
            const double h = CurvatureX(i);
            const double h3 = std::fabs(h * h * h);
            const int k = HelDipoleSetOfUnit(i);
            if (k >= 1) {
                const THelixSet& s = AuxHelDipoleSets[k];
                I2 += h * h * s.TotalLength;
                I3 += 8 * OneOverThreePi * h3 * s.TotalLength;
                next = i + std::max(1, s.Slices);
            } else {
                I2 += h * h * L;
                I3 += 8 * OneOverThreePi * h3 * L;
            }
        }
        i = next;
    }
}

void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5) {
    double I5x = 0, I5z = 0;
    RadiationIntegralsTwiss(I4x, I4z, I5, I5x, I5z);
}

namespace {

// Phase-space vectors (x, x', z, z') and the symmetric matrices of their invariants.
using Vec4 = std::array<double, 4>;
using Mat4 = std::array<std::array<double, 4>, 4>;

// The frame of a bend: x_t in its bend plane, where D'' + K D = h with K = h^2 - kt, and y_t the other plane.
// A horizontal bend rolled by psi has x_t = x_u = c x + s z and y_t = z_u = -s x + c z; a vertical one has
// x_t = -z_u (its vertical dispersion obeys D'' + K D = -h) and y_t = x_u, and its bend-plane gradient is -k.
struct BendFrame {
    double c = 1, s = 0;
    bool horizontal = true;
    // (x_t, y_t) of the lab point (x, z).
    void Apply(double x, double z, double& t, double& y) const {
        const double xu = c * x + s * z, zu = -s * x + c * z;
        t = horizontal ? xu : -zu;
        y = horizontal ? zu : xu;
    }
    Vec4 Of(const Vec4& v) const {
        Vec4 r;
        Apply(v[0], v[2], r[0], r[2]);
        Apply(v[1], v[3], r[1], r[3]);
        return r;
    }
    // G in the frame: the invariant v^T G v of a lab vector v, with v = F^T w for the frame's vector w.
    Mat4 Of(const Mat4& G) const {
        Mat4 cols{}, r{};
        for (int j = 0; j < 4; ++j) {
            const Vec4 col = Of(Vec4{G[0][j], G[1][j], G[2][j], G[3][j]});
            for (int k = 0; k < 4; ++k) cols[k][j] = col[k];
        }
        for (int k = 0; k < 4; ++k) {
            const Vec4 row = Of(cols[k]);
            for (int j = 0; j < 4; ++j) r[k][j] = row[j];
        }
        return r;
    }
};

// The entrance face of a bend as the thin lens E: t' += qt t, y' += qy y. A vector becomes E v, an invariant
// matrix E^-T G E^-1.
void EntranceLens(double qt, double qy, Vec4& v) {
    v[1] += qt * v[0];
    v[3] += qy * v[2];
}
void EntranceLens(double qt, double qy, Mat4& G) {
    const double q[2] = {qt, qy};
    for (int p = 0; p < 2; ++p) {
        const int a = 2 * p, b = a + 1;
        for (int j = 0; j < 4; ++j) G[a][j] -= q[p] * G[b][j];
        for (int j = 0; j < 4; ++j) G[j][a] -= q[p] * G[j][b];
    }
}

// The invariant matrices of the two planes at position i: [[gamma, alpha], [alpha, beta]] of each.
void PlaneInvariants(int i, Mat4& Gx, Mat4& Gz) {
    Gx = Mat4{};
    Gz = Mat4{};
    const double ax = AlphaX[i], az = AlphaZ[i];
    Gx[0][0] = (1 + ax * ax) / BetaX[i], Gx[0][1] = Gx[1][0] = ax, Gx[1][1] = BetaX[i];
    Gz[2][2] = (1 + az * az) / BetaZ[i], Gz[2][3] = Gz[3][2] = az, Gz[3][3] = BetaZ[i];
}

// The mean over the body of H = (D + w)^T G (D + w), w the bend's own dispersion in its plane x_t; G's blocks in
// x_t weigh the terms that the plane's H0 = gamma D^2 + 2 alpha D D' + beta D'^2 has in gamma, alpha, beta.
double MeanInvariant(const Mat4& G, const Vec4& D, double h, double L, const BodyFunctions& f) {
    Vec4 GD{};
    double H0 = 0;
    for (int k = 0; k < 4; ++k) {
        for (int j = 0; j < 4; ++j) GD[k] += G[k][j] * D[j];
        H0 += D[k] * GD[k];
    }
    return H0 + 2 * h * L * (-GD[0] * f.f2 + GD[1] * f.f3) +
           h * h * L * L * (G[0][0] * f.f5 - G[0][1] * L * f.f3 * f.f3 + G[1][1] * f.f4);
}

}  // namespace

// Each magnetic bend counts in its own frame, rolled by its RollAngle: I4 = h^3 (1 - 2 kt / h^2) <D_t> L
// - h^2 (D_t0 tan e1 + D_t1 tan e2) with the bend-plane dispersion D_t (Sands), shared between I4x and I4z as
// the lab dispersions Dx and Dz make up D_t; I5x and I5z integrate |h|^3 times the invariant of the horizontal
// and of the vertical motion that the dispersion D at each point of the body would have.
void RadiationIntegralsTwiss(double& I4x, double& I4z, double& I5, double& I5x, double& I5z) {
    const int n = UnitCount;
    I4x = I4z = I5 = I5x = I5z = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string_view t = UnitType[i].view();
        if (t != "RBEND" && t != "SBEND") continue;
        BendFrame F;
        F.horizontal = BendAngleX[i] != 0;
        const double h = F.horizontal ? CurvatureX(i) : CurvatureZ(i);
        if (h == 0) continue;
        F.c = std::cos(RollAngle[i]), F.s = std::sin(RollAngle[i]);
        Vec4 D = F.Of(Vec4{DispX[i], DispPrimeX[i], DispZ[i], DispPrimeZ[i]});
        double Dt1 = 0, Dy1 = 0;
        F.Apply(DispX[i + 1], DispZ[i + 1], Dt1, Dy1);
        Mat4 Gx, Gz;
        PlaneInvariants(i, Gx, Gz);
        Gx = F.Of(Gx);
        Gz = F.Of(Gz);
        // The faces' lenses of each curvature of the unit, in its own frame as its matrix has them.
        const double hu[2] = {CurvatureX(i), CurvatureZ(i)};
        for (int b = 0; b < 2; ++b) {
            double qBend = 0, qOther = 0;
            if (hu[b] == 0 || !PoleFaceLenses(i, hu[b], EdgeAngle1[i], qBend, qOther)) continue;
            // qBend acts in the curvature's own plane: x_u for CurvatureX, z_u for CurvatureZ.
            const bool inT = (b == 0) == F.horizontal;
            const double qt = inT ? qBend : qOther, qy = inT ? qOther : qBend;
            EntranceLens(qt, qy, D);
            EntranceLens(qt, qy, Gx);
            EntranceLens(qt, qy, Gz);
        }
        const double kq = QuadKOf(i);
        const double k = F.horizontal ? kq : -kq;  // bend-plane gradient in the horizontal sign rule
        const double K = h * h - k;
        const double L = UnitLength[i];
        const double tan1 = TanSafe(EdgeAngle1[i]), tan2 = TanSafe(EdgeAngle2[i]);
        const BodyFunctions f = BodyOf(K, L);
        const double meanD = D[0] * f.f1 + D[1] * L * f.f3 + h * L * f.f2;
        const double i4 = h * h * h * (1 - 2 * k / (h * h)) * meanD * L - h * h * (D[0] * tan1 + Dt1 * tan2);
        // The lab dispersions are Dx = mx D_t + ox D_y and Dz = mz D_t + oz D_y; the terms of I4 are linear in
        // the dispersion, and each lab plane takes its share mx (mx I4(D_t) + ox I4(D_y)).
        double mx = 0, mz = 0, ox = 0, oz = 0;
        F.horizontal ? (mx = F.c, mz = F.s, ox = -F.s, oz = F.c) : (mx = F.s, mz = -F.c, ox = F.c, oz = F.s);
        double i4y = 0;
        if (RollAngle[i] != 0) {
            i4y = h * (h * h - 2 * k) * UnitFrameIntDisp(i, !F.horizontal) - h * h * (D[2] * tan1 + Dy1 * tan2);
        }
        I4x += mx * (mx * i4 + ox * i4y);
        I4z += mz * (mz * i4 + oz * i4y);
        const double h3L = std::fabs(h * h * h) * L;
        I5x += h3L * MeanInvariant(Gx, D, h, L, f);
        I5z += h3L * MeanInvariant(Gz, D, h, L, f);
    }
    I5 = I5x + I5z;
}

}  // namespace latticor
