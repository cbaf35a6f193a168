// Element integrals against a quadrature of the optical functions inside the element, built from the closed
// forms of the principal solutions, and the dispersion inside bends against D'' + K D = +-h.
#include <cmath>
#include <functional>
#include <string>

#include "OpticsTestSupport.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/ElementIntegrals.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::testing {
namespace {

using ElementIntegralsTest = LatticorTest;

struct UnitCase {
    const char* what;
    const char* type;
    double L, k, angleX, angleZ, e1, e2;
};

const UnitCase Cases[] = {
    {"drift", "DRIFT", 2.0, 0, 0, 0, 0, 0},
    {"focusing quadrupole (x trigonometric, z hyperbolic)", "QUADR", 0.6, -1.2, 0, 0, 0, 0},
    {"defocusing combined-function bend with edges", "SBEND", 1.5, 0.3, 0.2, 0, 0.1, 0.05},
    {"focusing combined-function bend with edges", "SBEND", 1.5, -0.5, 0.3, 0, 0.05, -0.08},
    {"vertical combined-function bend", "SBEND", 1.2, 0.2, 0, 0.25, 0.1, 0.0},
};

// One unit on a line, entry values set, propagated through it.
void SetUpUnit(const UnitCase& c) {
    SetProtonBeam(1.0);
    AddUnit(1, c.type, "U", c.L);
    QuadK[1] = c.k;
    BendAngleX[1] = c.angleX;
    BendAngleZ[1] = c.angleZ;
    EdgeAngle1[1] = c.e1;
    EdgeAngle2[1] = c.e2;
    ElemMatrices(false);
    BetaX[1] = 8, AlphaX[1] = -1.1, DispX[1] = 0.7, DispPrimeX[1] = 0.05;
    BetaZ[1] = 3, AlphaZ[1] = 0.6, DispZ[1] = 0.1, DispPrimeZ[1] = -0.02;
    WorkingWindow = "line";
    int status = 0;
    PropagateTwiss(1, 1, status);
    ASSERT_EQ(status, 1);
}

// Functions of s inside the unit for one plane from the closed forms: focusing K, source hp (D'' + K D = hp),
// and the values just inside the entrance face (the edge lens of angle e1 applied: |h| tan e1 in the bend
// plane, -|h| tan e1 in the other one).
struct Inside {
    double K, hp, b0, a0, g0, d0, dp0;
    void At(double s, double& beta, double& alpha, double& d, double& dp) const {
        double C, S, Cp;
        if (K > 0) {
            const double w = std::sqrt(K);
            C = std::cos(w * s), S = std::sin(w * s) / w, Cp = -w * std::sin(w * s);
        } else if (K < 0) {
            const double w = std::sqrt(-K);
            C = std::cosh(w * s), S = std::sinh(w * s) / w, Cp = w * std::sinh(w * s);
        } else {
            C = 1, S = s, Cp = 0;
        }
        const double Sp = C;
        beta = C * C * b0 - 2 * C * S * a0 + S * S * g0;
        alpha = -C * Cp * b0 + (C * Sp + S * Cp) * a0 - S * Sp * g0;
        const double part = K != 0 ? hp * (1 - C) / K : hp * s * s / 2;
        const double partP = K != 0 ? hp * S : hp * s;
        d = C * d0 + S * dp0 + part;
        dp = Cp * d0 + Sp * dp0 + partP;
    }
};

Inside InsideOf(const UnitCase& c, bool x) {
    const double hx = c.angleX / c.L, hz = c.angleZ / c.L;
    Inside in;
    in.b0 = x ? BetaX[1] : BetaZ[1];
    in.a0 = x ? AlphaX[1] : AlphaZ[1];
    in.d0 = x ? DispX[1] : DispZ[1];
    in.dp0 = x ? DispPrimeX[1] : DispPrimeZ[1];
    const double h = hx != 0 ? hx : hz;
    const bool bendPlane = (hx != 0) == x;
    if (h != 0) {
        const double q = (bendPlane ? 1 : -1) * std::fabs(h) * std::tan(c.e1);
        in.dp0 += q * in.d0;
        in.a0 -= q * in.b0;
    }
    in.g0 = (1 + in.a0 * in.a0) / in.b0;
    in.K = x ? hx * hx - c.k : hz * hz + c.k;
    in.hp = x ? hx : -hz;
    return in;
}

double Simpson(const std::function<double(double)>& f, double L) {
    const int n = 4000;
    const double ds = L / n;
    double sum = f(0) + f(L);
    for (int k = 1; k < n; ++k) sum += (k % 2 ? 4 : 2) * f(k * ds);
    return sum * ds / 3;
}

TEST_F(ElementIntegralsTest, AnalyticAndNumericalFormsAgreeWithQuadratureInside) {
    for (const UnitCase& c : Cases) {
        ResetAllTables();
        SetUpUnit(c);
        for (bool x : {true, false}) {
            const Inside in = InsideOf(c, x);
            auto f = [&](int which) {
                return [&, which](double s) {
                    double b, a, d, dp;
                    in.At(s, b, a, d, dp);
                    const double g = (1 + a * a) / b;
                    switch (which) {
                        case 0: return b;
                        case 1: return std::sqrt(b);
                        case 2: return d;
                        case 3: return b * d;
                        case 4: return g * d;
                        default: return a * dp;
                    }
                };
            };
            using Fn = double (*)(int, bool);
            const Fn ints[2][6] = {
                {IntBetaX, IntSqrtBetaX, IntDispX, IntBetaDispX, IntGammaDispX, IntAlphaDispPrimeX},
                {IntBetaZ, IntSqrtBetaZ, IntDispZ, IntBetaDispZ, IntGammaDispZ, IntAlphaDispPrimeZ}};
            const char* names[6] = {"beta", "sqrt beta", "D", "beta D", "gamma D", "alpha D'"};
            const bool drift = std::string(c.type) == "DRIFT";
            for (int w = 0; w < 6; ++w) {
                const double q = Simpson(f(w), c.L);
                const std::string why = std::string(c.what) + (x ? ", x: " : ", z: ") + names[w];
                const double scale = std::fabs(Simpson(f(0), c.L)) * 0.05 + 1e-3;
                if (w == 1) {
                    EXPECT_EQ(ints[x ? 0 : 1][w](1, true), NoAnalyticIntegral) << why;
                } else {
                    ExpectClose(ints[x ? 0 : 1][w](1, true), q, 1e-9, 1e-12, why + " (analytic, closed form)");
                }
                // The end-point rules take the values just inside both pole faces: the same rules applied to
                // the closed-form values at s = 0 and s = L, which are exact for a drift's polynomials.
                const double numeric = ints[x ? 0 : 1][w](1, false);
                double b0, a0, d0, dp0, b1, a1, d1, dp1;
                in.At(0, b0, a0, d0, dp0);
                in.At(c.L, b1, a1, d1, dp1);
                const double g0 = (1 + a0 * a0) / b0, g1 = (1 + a1 * a1) / b1, L = c.L;
                const double r0 = std::sqrt(b0), r1 = std::sqrt(b1);
                const double ends[6] = {
                    L / 2 * (b0 + b1) + L * L / 12 * (-2 * a0 + 2 * a1),
                    L / 2 * (r0 + r1) + L * L / 12 * (-a0 / r0 + a1 / r1),
                    L / 2 * (d0 + d1) + L * L / 12 * (dp0 - dp1),
                    L / 2 * (b0 * d0 + b1 * d1) + L * L / 12 * ((-2 * a0 * d0 + b0 * dp0) - (-2 * a1 * d1 + b1 * dp1)),
                    L / 2 * (g0 * d0 + g1 * d1),
                    L / 2 * (a0 * dp0 + a1 * dp1)};
                ExpectClose(numeric, ends[w], 1e-10, 1e-12, why + " (numerical, ends inside the faces)");
                if (drift && w != 1) {
                    ExpectClose(numeric, q, 1e-12, 1e-14, why + " (numerical, exact for a drift)");
                } else if (w <= 3) {
                    // Elements of 0.6 to 1.5 m with beta changing by a factor of two: the cubic rule on one
                    // function is good to a few per cent, on a product to about ten.
                    const double tol = w == 3 ? 0.1 : 0.05;
                    ExpectClose(numeric, q, tol, tol * scale, why + " (cubic end-point rule)");
                }
            }
        }
    }
}

TEST_F(ElementIntegralsTest, DispersionInsideBendsObeysTheDispersionEquation) {
    // Integrate D'' = hp - K D by Runge-Kutta from the values inside the entrance face and compare with the
    // propagated dispersion just inside the exit face (the exit edge lens undone).
    for (const UnitCase& c : Cases) {
        if (std::string(c.type) != "SBEND") continue;
        ResetAllTables();
        SetUpUnit(c);
        for (bool x : {true, false}) {
            const Inside in = InsideOf(c, x);
            double d = in.d0, dp = in.dp0;
            const int n = 2000;
            const double ds = c.L / n;
            auto acc = [&](double dd) { return in.hp - in.K * dd; };
            for (int k = 0; k < n; ++k) {
                const double k1d = dp, k1p = acc(d);
                const double k2d = dp + ds / 2 * k1p, k2p = acc(d + ds / 2 * k1d);
                const double k3d = dp + ds / 2 * k2p, k3p = acc(d + ds / 2 * k2d);
                const double k4d = dp + ds * k3p, k4p = acc(d + ds * k3d);
                d += ds / 6 * (k1d + 2 * k2d + 2 * k3d + k4d);
                dp += ds / 6 * (k1p + 2 * k2p + 2 * k3p + k4p);
            }
            const double h = c.angleX != 0 ? c.angleX / c.L : c.angleZ / c.L;
            const bool bendPlane = (c.angleX != 0) == x;
            const double q = (bendPlane ? 1 : -1) * std::fabs(h) * std::tan(c.e2);
            const double dExit = x ? DispX[2] : DispZ[2];
            const double dpExit = (x ? DispPrimeX[2] : DispPrimeZ[2]) - q * dExit;
            const std::string why = std::string(c.what) + (x ? ", x" : ", z");
            ExpectClose(dExit, d, 1e-10, 1e-13, why + ": D at the exit");
            ExpectClose(dpExit, dp, 1e-10, 1e-13, why + ": D' inside the exit face");
        }
    }
}

TEST_F(ElementIntegralsTest, PlaneIntegralsFromOneSetUpEqualTheSingleIntegrals) {
    struct Single {
        double (*beta)(int, bool), (*betaDisp)(int, bool), (*gammaDisp)(int, bool), (*alphaDispPrime)(int, bool);
    };
    const Single planes[2] = {{IntBetaZ, IntBetaDispZ, IntGammaDispZ, IntAlphaDispPrimeZ},
                              {IntBetaX, IntBetaDispX, IntGammaDispX, IntAlphaDispPrimeX}};
    for (const UnitCase& c : Cases) {
        ResetAllTables();
        ASSERT_NO_FATAL_FAILURE(SetUpUnit(c));
        const bool bend = c.angleX != 0 || c.angleZ != 0;
        for (bool x : {false, true}) {
            const Single& f = planes[x ? 1 : 0];
            for (bool withDisp : {false, true}) {
                TPlaneIntegrals p;
                {
                    const TIntegralCache cache;
                    AnalyticPlaneIntegrals(1, x, withDisp, p);
                }
                const std::string what = std::string(c.what) + (x ? ", x" : ", z");
                // the same expressions from the same set-up: equal, not only close
                EXPECT_EQ(p.Beta, f.beta(1, true)) << what;
                EXPECT_EQ(p.BetaDisp, withDisp ? f.betaDisp(1, true) : 0.0) << what;
                EXPECT_EQ(p.GammaDisp, withDisp ? f.gammaDisp(1, true) : 0.0) << what;
                EXPECT_EQ(p.AlphaDispPrime, withDisp ? f.alphaDispPrime(1, true) : 0.0) << what;
                ASSERT_EQ(p.EdgeCorrected, bend) << what;
                if (!bend) continue;
                double dp0 = (x ? DispPrimeX : DispPrimeZ)[1], dp1 = (x ? DispPrimeX : DispPrimeZ)[2];
                double a0 = (x ? AlphaX : AlphaZ)[1], a1 = (x ? AlphaX : AlphaZ)[2];
                double g0 = (1 + a0 * a0) / (x ? BetaX : BetaZ)[1], g1 = (1 + a1 * a1) / (x ? BetaX : BetaZ)[2];
                (x ? EdgeCorrectedTwissX : EdgeCorrectedTwissZ)(1, dp0, a0, g0, dp1, a1, g1);
                EXPECT_EQ(p.DispPrime0, dp0) << what;
                EXPECT_EQ(p.Alpha0, a0) << what;
                EXPECT_EQ(p.Gamma0, g0) << what;
                EXPECT_EQ(p.DispPrime1, dp1) << what;
                EXPECT_EQ(p.Alpha1, a1) << what;
                EXPECT_EQ(p.Gamma1, g1) << what;
            }
        }
    }
    // zero length and a type without a closed form, as the single integrals give them
    ResetAllTables();
    SetProtonBeam(1.0);
    AddUnit(1, "THINQ", "T", 0.5);
    AddUnit(2, "QUADR", "Q", 0.0);
    for (int q = 1; q <= 3; ++q) BetaX[q] = BetaZ[q] = 4;
    ElemMatrices(false);
    for (int i : {1, 2}) {
        TPlaneIntegrals p;
        AnalyticPlaneIntegrals(i, true, true, p);
        for (double v : {p.Beta, p.BetaDisp, p.GammaDisp, p.AlphaDispPrime})
            EXPECT_EQ(v, i == 1 ? NoAnalyticIntegral : 0.0);
        EXPECT_FALSE(p.EdgeCorrected);
    }
}

TEST_F(ElementIntegralsTest, RolledBendIntegratesTheDispersionOfItsOwnFrame) {
    // A rolled bend is its upright self in the frame x_u = c x + s z, z_u = -s x + c z: upright, its integrals of
    // the frame's dispersion; rolled, the lab dispersion turned into that frame, and the integrals turned back.
    const double Du[4] = {0.8, -0.05, 0.3, 0.02};  // D, D' of x_u and z_u at the entrance
    const double Du1[4] = {0.9, 0.04, 0.35, 0.01};  // at the exit, for the end-point rule
    for (const UnitCase& u : Cases)
        for (double roll : {0.3, Pi / 2, -2.5})
            for (bool analytic : {true, false}) {
                if (std::string(u.type) != "SBEND") continue;
                SCOPED_TRACE(std::string(u.what) + ", roll " + std::to_string(roll) +
                             (analytic ? ", analytic" : ", numerical"));
                auto fill = [](int i, const double* d, double c, double s) {
                    DispX[i] = c * d[0] - s * d[2], DispPrimeX[i] = c * d[1] - s * d[3];
                    DispZ[i] = s * d[0] + c * d[2], DispPrimeZ[i] = s * d[1] + c * d[3];
                };
                ResetAllTables();
                SetUpUnit(u);
                fill(1, Du, 1, 0);
                fill(2, Du1, 1, 0);
                const double ix = IntDispX(1, analytic), iz = IntDispZ(1, analytic);
                const double c = std::cos(roll), s = std::sin(roll);
                RollAngle[1] = roll;
                fill(1, Du, c, s);
                fill(2, Du1, c, s);
                // Rounding of the turned sums: 1e-14 relative to the larger of the two.
                const double scale = std::hypot(ix, iz);
                ExpectClose(IntDispX(1, analytic), c * ix - s * iz, 0, 1e-14 * scale, "lab x");
                ExpectClose(IntDispZ(1, analytic), s * ix + c * iz, 0, 1e-14 * scale, "lab z");
                if (analytic) {
                    ExpectClose(UnitFrameIntDisp(1, true), ix, 0, 1e-14 * scale, "own frame x");
                    ExpectClose(UnitFrameIntDisp(1, false), iz, 0, 1e-14 * scale, "own frame z");
                }
            }
}

TEST_F(ElementIntegralsTest, BendRolledByQuarterTurnsIntegratesBetaInTheTurnedPlanes) {
    // Turned by a quarter turn a bend's frame plane x_u lies on the lab's z and z_u on x: the lab planes with
    // each other's Twiss values integrate what the upright planes do; a half turn keeps each plane.
    for (const UnitCase& u : Cases)
        for (double roll : {Pi / 2, -Pi / 2, Pi}) {
            if (std::string(u.type) != "SBEND") continue;
            SCOPED_TRACE(std::string(u.what) + ", roll " + std::to_string(roll));
            ResetAllTables();
            SetUpUnit(u);
            const double ix = IntBetaX(1, true), iz = IntBetaZ(1, true);
            const bool swapped = roll != Pi;
            RollAngle[1] = roll;
            if (swapped) {
                std::swap(BetaX[1], BetaZ[1]);
                std::swap(AlphaX[1], AlphaZ[1]);
            }
            // Eight-node Gauss-Legendre on four panels of these bodies, and the roll's cosine of 6e-17.
            ExpectClose(IntBetaX(1, true), swapped ? iz : ix, 1e-13, 0, "lab x");
            ExpectClose(IntBetaZ(1, true), swapped ? ix : iz, 1e-13, 0, "lab z");
        }
}

TEST_F(ElementIntegralsTest, ZeroLengthAndTypesWithoutClosedForm) {
    SetProtonBeam(1.0);
    AddUnit(1, "THINQ", "T", 0.5);
    AddUnit(2, "MARK", "M", 0.5);
    AddUnit(3, "QUADR", "Q", 0.0);
    QuadK[3] = -1;
    AddUnit(4, "QUADR", "Q0", 1.0);
    for (int p = 1; p <= 5; ++p) BetaX[p] = BetaZ[p] = 4, AlphaX[p] = 0.2 * p;
    ElemMatrices(false);
    for (int p : {1, 2}) {
        EXPECT_EQ(IntBetaX(p, true), NoAnalyticIntegral);
        EXPECT_EQ(IntDispZ(p, true), NoAnalyticIntegral);
        EXPECT_NE(IntBetaX(p, false), NoAnalyticIntegral);
    }
    EXPECT_EQ(IntBetaX(3, true), 0.0);
    EXPECT_EQ(IntSqrtBetaZ(3, false), 0.0);
    EXPECT_EQ(IntGammaDispX(3, true), 0.0);
    // A quadrupole of zero strength integrates as a drift.
    ExpectClose(IntBetaX(4, true), 4 * 1.0 - 0.8 * 1.0 + (1 + 0.64) / 4 / 3, 1e-14, 0, "drift form");
}

TEST_F(ElementIntegralsTest, BendWithoutNetFocusingKeepsItsDispersionSource) {
    // k = h^2 cancels the weak focusing: the body is a drift with D'' = h.
    SetProtonBeam(1.0);
    const double L = 1.0, h = 0.2;
    AddUnit(1, "SBEND", "B", L);
    BendAngleX[1] = h * L;
    QuadK[1] = h * h;
    BetaX[1] = BetaX[2] = BetaZ[1] = BetaZ[2] = 5;
    DispX[1] = 0.3, DispPrimeX[1] = 0.1;
    ExpectClose(IntDispX(1, true), 0.3 * L + 0.1 * L * L / 2 + h * L * L * L / 6, 1e-14, 0,
                "D = D0 + D0' s + h s^2 / 2");
    ExpectClose(IntGammaDispX(1, true), (1.0 / 5) * (0.3 + 0.05 + h / 6), 1e-14, 0, "gamma constant in a drift");
}

// The electrostatic units integrate the optics that their own matrices carry: beta, D and their products over the
// body against Simpson's rule on the values that the matrix of the same unit cut short at s gives, for bends
// (EBEND, EPOLE of order 1 or -1) of cylindrical and toroidal electrodes in both planes, whose focusing has the
// 2 - beta^2 of the electric rigidity and whose dispersion has the source (2 - beta^2) h, an EPOLE quadrupole of a
// length and a deflector (EDEFL), a drift with its deflection's dispersion. (The bends had been integrated with
// the focusing h^2 and the source h of a magnetic bend, the EPOLE quadrupole as a drift.)
TEST_F(ElementIntegralsTest, ElectrostaticUnitsIntegrateTheOpticsOfTheirOwnMatrices) {
    struct Case {
        const char* what;
        const char* type;
        int order;
        double L, strength, c;  // strength: an EBEND's or EDEFL's angle (x, or z with order -1), an EPOLE's knL
    };
    const Case cases[] = {
        {"cylindrical bend", "EBEND", 1, 1.2, 0.4, 0},
        {"toroidal bend turning right", "EBEND", 1, 0.8, -0.3, 0.3},
        {"vertical toroidal bend", "EBEND", -1, 1.0, 0.25, -0.2},
        {"dipole of order 1", "EPOLE", 1, 0.6, 0.2, 0.1},
        {"dipole of order -1", "EPOLE", -1, 0.7, -0.15, 0},
        {"quadrupole of a length", "EPOLE", 2, 0.4, 0.3, 0},
        {"deflector", "EDEFL", 1, 0.5, 0.02, 0},
    };
    // Unit 1 of length s, its strength taken in proportion: the same curvature or gradient.
    const auto build = [](const Case& k, double s) {
        const double piece = k.strength * s / k.L;
        AddUnit(1, k.type, "E", s);
        if (std::string(k.type) == "EPOLE") {
            MultipoleOrder[1] = k.order;
            EMultipoleKnL[1] = piece;
        } else {
            (k.order == 1 ? EBendAngleX : EBendAngleZ)[1] = piece;
        }
        AuxEBendSets[1].Name = "E";
        AuxEBendSets[1].TransverseCurvature = k.c;
        ElemMatrices(false);
    };
    const double entry[2][4] = {{6, -0.8, 0.9, 0.1}, {2.5, 0.4, 0.2, -0.05}};  // beta, alpha, D, D' of x and z
    for (const Case& k : cases) {
        ResetAllTables();
        SetProtonBeam(0.5);  // 2 - beta^2 = 1.43
        build(k, k.L);
        BetaX[1] = entry[0][0], AlphaX[1] = entry[0][1], DispX[1] = entry[0][2], DispPrimeX[1] = entry[0][3];
        BetaZ[1] = entry[1][0], AlphaZ[1] = entry[1][1], DispZ[1] = entry[1][2], DispPrimeZ[1] = entry[1][3];
        WorkingWindow = "line";
        int status = 0;
        PropagateTwiss(1, 1, status);
        ASSERT_EQ(status, 1) << k.what;
        using Fn = double (*)(int, bool);
        const Fn ints[2][5] = {{IntBetaX, IntDispX, IntBetaDispX, IntGammaDispX, IntAlphaDispPrimeX},
                               {IntBetaZ, IntDispZ, IntBetaDispZ, IntGammaDispZ, IntAlphaDispPrimeZ}};
        double analytic[2][5];
        for (int p = 0; p < 2; ++p)
            for (int w = 0; w < 5; ++w) analytic[p][w] = ints[p][w](1, true);
        // Simpson's rule over n intervals on (beta, D, beta D, gamma D, alpha D') of each plane at s.
        const int n = 200;
        double sum[2][5] = {};
        for (int j = 0; j <= n; ++j) {
            const double s = k.L * j / n, weight = j == 0 || j == n ? 1 : j % 2 ? 4 : 2;
            TMatrix6 M = TMatrix6::Identity();
            if (j > 0) {
                build(k, s);
                M = MatrixAt(1);
            }
            for (int p = 0; p < 2; ++p) {
                const int r = 2 * p + 1;
                const double b0 = entry[p][0], a0 = entry[p][1], g0 = (1 + a0 * a0) / b0;
                const double m11 = M(r, r), m12 = M(r, r + 1), m21 = M(r + 1, r), m22 = M(r + 1, r + 1);
                const double b = m11 * m11 * b0 - 2 * m11 * m12 * a0 + m12 * m12 * g0;
                const double a = -m11 * m21 * b0 + (m11 * m22 + m12 * m21) * a0 - m12 * m22 * g0;
                const double d = m11 * entry[p][2] + m12 * entry[p][3] + M(r, 6);
                const double dp = m21 * entry[p][2] + m22 * entry[p][3] + M(r + 1, 6);
                const double values[5] = {b, d, b * d, (1 + a * a) / b * d, a * dp};
                for (int w = 0; w < 5; ++w) sum[p][w] += weight * values[w];
            }
        }
        const char* names[5] = {"beta", "D", "beta D", "gamma D", "alpha D'"};
        // Simpson's rule over 200 intervals leaves 1e-11 of integrals of some units; a deflector's matrix takes its
        // dispersion over the chord, its integrals over the arc: 1e-7 of its D for 0.02 rad.
        const double rel = std::string(k.type) == "EDEFL" ? 1e-6 : 1e-10;
        for (int p = 0; p < 2; ++p)
            for (int w = 0; w < 5; ++w)
                ExpectClose(analytic[p][w], sum[p][w] * k.L / (3 * n), rel, 5e-11,
                            std::string(k.what) + (p == 0 ? ", x: " : ", z: ") + names[w]);
    }
}

}  // namespace
}  // namespace latticor::testing
