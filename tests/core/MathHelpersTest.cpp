// Math helpers: arc tangents of a point, the guarded tangent, and the ratios at and around the switch to
// their Taylor series.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/MathHelpers.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using MathHelpersTest = testing::LatticorTest;
constexpr double Pi = std::numbers::pi;

TEST_F(MathHelpersTest, ArcTangentsCoverEveryQuadrantAndAxis) {
    struct Case {
        double y, x, full, half;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {1, 0, Pi / 2, Pi / 2},
        {-1, 0, 4.71238898038469, -Pi / 2},
        {0, 1, 0, 0},
        {0, -1, Pi, Pi},
        {1, 1, Pi / 4, Pi / 4},
        {1, -1, 3 * Pi / 4, 3 * Pi / 4},
        {-1, -1, 5 * Pi / 4, -3 * Pi / 4},
        {-1, 1, 7 * Pi / 4, -Pi / 4},
        {-1e-300, 1, 2 * Pi, -1e-300},  // just below the positive x axis
    };
    for (const Case& c : cases) {
        ExpectClose(ArcTan2Full(c.y, c.x), c.full, 1e-15, 1e-15, "extended-precision pi, one rounding");
        ExpectClose(ArcTan2Half(c.y, c.x), c.half, 1e-15, 1e-300, "extended-precision pi, one rounding");
        EXPECT_GE(ArcTan2Full(c.y, c.x), 0.0);
        EXPECT_LE(ArcTan2Full(c.y, c.x), 2 * Pi);
    }
    EXPECT_EQ(ArcTan2Full(-1, 0), 4.71238898038469);
    EXPECT_EQ(ArcTan2Half(0, -1), Pi);
}

// The polynomial arc tangent stays within two ulps of the exact angle (long double reference) over every
// quadrant, ratios from 2^-40 to 2^40 and points near each reduction boundary; zeros, infinities and NaN give
// exactly the library's value.
TEST_F(MathHelpersTest, QuickArcTangentAgreesWithTheExactAngle) {
    double worst = 0;
    auto check = [&](double y, double x) {
        const long double exact = atan2l(y, x);
        const double r = static_cast<double>(exact);
        const double ulp = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
        const double err = static_cast<double>(std::fabs(static_cast<long double>(ArcTan2Quick(y, x)) - exact) / ulp);
        worst = std::max(worst, err);
        if (err > 2) ADD_FAILURE() << "atan2(" << y << ", " << x << ") off by " << err << " ulp";
    };
    for (int k = 0; k < 20000; ++k) {
        const double a = -std::numbers::pi + 2 * std::numbers::pi * (k + 0.37) / 20000;
        check(std::sin(a), std::cos(a));
        check(1e-3 * std::sin(a), 1e-3 * std::cos(a));
    }
    for (double ratio : {0.4375, 0.6875, 1.1875, 2.4375, 7.450580596923828e-09, 7.378697629483821e19})
        for (double f : {1 - 1e-15, 1.0, 1 + 1e-15})
            for (double sx : {1.0, -1.0})
                for (double sy : {1.0, -1.0}) check(sy * ratio * f, sx);
    for (int e = -40; e <= 40; ++e)
        for (double m : {0.3, 0.77, 1.9}) {
            check(std::ldexp(m, e), 1.0);
            check(-1.0, std::ldexp(m, e));
        }
    EXPECT_LT(worst, 2.0);
    const double inf = INFINITY, nan = NAN;
    for (auto [y, x] : {std::pair{0.0, 1.0}, {-0.0, 1.0}, {0.0, -1.0}, {-0.0, -1.0}, {1.0, 0.0}, {-1.0, -0.0},
                        {inf, 1.0}, {1.0, -inf}, {inf, -inf}, {-inf, inf}}) {
        const double lib = std::atan2(y, x), quick = ArcTan2Quick(y, x);
        EXPECT_EQ(lib, quick) << y << ", " << x;
        EXPECT_EQ(std::signbit(lib), std::signbit(quick)) << y << ", " << x;
    }
    EXPECT_TRUE(std::isnan(ArcTan2Quick(nan, 1.0)));
    EXPECT_TRUE(std::isnan(ArcTan2Quick(1.0, nan)));
}

TEST_F(MathHelpersTest, TanSafeAndHyperbolics) {
    ExpectClose(TanSafe(0.3), std::tan(0.3), 1e-15, 0, "sin/cos versus the library tangent");
    ExpectClose(TanSafe(-1.2), std::tan(-1.2), 1e-15, 0, "sin/cos versus the library tangent");
    EXPECT_TRUE(std::isfinite(TanSafe(Pi / 2)));
    ExpectClose(TanSafe(Pi / 2), 1.633123935319537e16, 1e-12, 0, "sin / cos of the double nearest pi / 2");
    ExpectClose(CoshX(0.7), std::cosh(0.7), 1e-15, 0, "exponential form");
    ExpectClose(SinhX(-0.7), std::sinh(-0.7), 1e-14, 0, "exponential form");
}

// Each ratio: closed form, and its exact limit at 0.
struct Ratio {
    const char* name;
    double (*f)(double);
    double (*exact)(long double);
    double atZero;
};
const Ratio Ratios[] = {
    {"SinOverX", SinOverX, [](long double x) { return double(std::sin(x) / x); }, 1.0},
    {"SinhOverX", SinhOverX, [](long double x) { return double(std::sinh(x) / x); }, 1.0},
    {"OneMinusCosOverX", OneMinusCosOverX, [](long double x) { return double(2 * std::pow(std::sin(x / 2), 2) / x); }, 0.0},
    {"OneMinusCosOverX2", OneMinusCosOverX2,
     [](long double x) { return double(2 * std::pow(std::sin(x / 2), 2) / (x * x)); }, 0.5},
    {"OneMinusCoshOverX2", OneMinusCoshOverX2,
     [](long double x) { return double(-2 * std::pow(std::sinh(x / 2), 2) / (x * x)); }, -0.5},
    // Long-double closed forms, or their series to x^6 (1e-19 relative) for small arguments.
    {"XMinusSinOverX3", XMinusSinOverX3,
     [](long double x) {
         if (std::fabs(x) < 0.01L) return double(1.0L / 6 - x * x / 120 + x * x * x * x / 5040 - x * x * x * x * x * x / 362880);
         return double((x - std::sin(x)) / (x * x * x));
     },
     1.0 / 6},
    {"XMinusSinhOverX3", XMinusSinhOverX3,
     [](long double x) {
         if (std::fabs(x) < 0.01L) return double(-(1.0L / 6 + x * x / 120 + x * x * x * x / 5040 + x * x * x * x * x * x / 362880));
         return double((x - std::sinh(x)) / (x * x * x));
     },
     -1.0 / 6},
};

TEST_F(MathHelpersTest, RatiosAtZeroAndAroundTheSeriesSwitch) {
    for (const Ratio& r : Ratios) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.f(0.0), r.atZero);
        for (double x : {1e-9, 1e-5, 0.000999, -0.000999, 0.001, -0.001, 0.0011, 0.05, 0.5, -1.3}) {
            // Below the switch the series is exact to rounding. Above it the closed forms cancel: 1 - cos x
            // ~ x^2/2 keeps about 4 eps / x^2 relative, x - sin x ~ x^3/6 about 10 eps / |x|^3.
            const bool quadratic = r.f == OneMinusCosOverX || r.f == OneMinusCosOverX2 || r.f == OneMinusCoshOverX2;
            const bool cubic = r.f == XMinusSinOverX3 || r.f == XMinusSinhOverX3;
            double tol = 1e-12;
            if (std::fabs(x) >= 0.001 && quadratic) tol = std::fmax(tol, 4e-15 / (x * x));
            if (std::fabs(x) >= 0.001 && cubic) tol = std::fmax(tol, 2e-15 / std::fabs(x * x * x));
            ExpectClose(r.f(x), r.exact(x), tol, 1e-300, "Taylor series or closed form against the exact value");
        }
    }
}

TEST_F(MathHelpersTest, ClosedFormFromTheSwitchUpwardSeriesBelow) {
    const double at = 0.001, below = std::nextafter(0.001, 0.0);
    EXPECT_EQ(SinOverX(at), std::sin(at) / at);
    EXPECT_EQ(SinOverX(below), 1 - (below * below - 0.05 * below * below * below * below) / 6);
    EXPECT_EQ(XMinusSinOverX3(-at), (-at - std::sin(-at)) / (-at * -at * -at));
    EXPECT_EQ(XMinusSinOverX3(-below), (1 - 0.05 * below * below) / 6);
    EXPECT_EQ(OneMinusCosOverX2(at), (1 - std::cos(at)) / (at * at));
    EXPECT_EQ(OneMinusCosOverX2(below), 0.5 - below * below / 24);
}

TEST_F(MathHelpersTest, AsinhOverXIsItsSeries) {
    EXPECT_EQ(AsinhOverX(0), 1.0);
    for (double x : {1e-4, 0.01, 0.1, -0.1}) {
        ExpectClose(AsinhOverX(x), std::asinh(x) / x, 1e-14, 0, "series through x^14, next term 1e-18");
    }
    ExpectClose(AsinhOverX(0.3), std::asinh(0.3) / 0.3, 1e-10, 0, "next term 0.0121 x^16 = 5e-11");
    // At 0.5 the truncated series is no longer exact: the next term (x^16 coefficient ~0.0121) shows.
    EXPECT_NEAR(AsinhOverX(0.5), std::asinh(0.5) / 0.5, 2e-6);
    EXPECT_NE(AsinhOverX(0.5), std::asinh(0.5) / 0.5);
}

// A phase many turns out comes back as its remainder, one within 64 turns as it is (the wrapping loops after it
// then give what they always gave), and one not finite as NaN: no wrapping loop is left that never ends.
TEST_F(MathHelpersTest, PhaseNearZeroTakesWholeTurnsOffFarPhases) {
    constexpr double turn = 2.0 * std::numbers::pi;
    for (double phase : {0.0, 3.0, -3.0, 10 * turn + 1.0, -63 * turn}) EXPECT_EQ(PhaseNearZero(phase), phase);
    for (double phase : {1e3, -1e5, 3.9e21, -1e300}) {
        const double near = PhaseNearZero(phase);
        EXPECT_LE(std::fabs(near), std::numbers::pi);
        EXPECT_EQ(near, std::remainder(phase, turn));
    }
    EXPECT_TRUE(std::isnan(PhaseNearZero(INFINITY)));
    EXPECT_TRUE(std::isnan(PhaseNearZero(-INFINITY)));
    EXPECT_TRUE(std::isnan(PhaseNearZero(NAN)));
}

}  // namespace
}  // namespace latticor
