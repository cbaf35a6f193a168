// Small mathematical functions of the optics kernel.
#include "core/MathHelpers.h"

#include <cmath>
#include <numbers>

namespace latticor {

namespace {
constexpr long double PiL = 3.141592653589793238462643383279502884L;
}

void RefuseUndefined(const std::string& what) { throw UndefinedValue(what); }

double TanSafe(double x) {
    if (x == 0) return x;  // most pole faces are square; tan(+-0) is +-0
    const double t = std::tan(x);
    // No double argument has a cosine of exactly 0, so the library tangent stays finite; the cap is kept for
    // the contract.
    return std::isinf(t) ? std::copysign(1e300, t) : t;
}

double ArcTan2Full(double y, double x) {
    if (x == 0) {
        if (y == 0) return 0;
        return y > 0 ? 1.5707963267948966 : 4.71238898038469;
    }
    const long double t = std::atan(static_cast<long double>(y) / x);
    if (x < 0) return static_cast<double>(t + PiL);
    if (y < 0) return static_cast<double>(t + 2 * PiL);
    return static_cast<double>(t);
}

double ArcTan2Half(double y, double x) {
    if (x == 0) {
        if (y == 0) return 0;
        return y > 0 ? 1.5707963267948966 : -1.5707963267948966;
    }
    const long double t = std::atan(static_cast<long double>(y) / x);
    if (x > 0) return static_cast<double>(t);
    if (y >= 0) return static_cast<double>(t + PiL);
    return static_cast<double>(t - PiL);
}

namespace {

// atan of the reduction points 0.5, 1, 1.5 and infinity, each as a leading double and the rest.
constexpr double AtanHigh[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                                1.57079632679489655800e+00};
constexpr double AtanLow[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                               6.12323399573676603587e-17};
// Coefficients of atan(t) = t - t^3 (A0 + A1 t^2 + ...) on |t| <= 7/16, a minimax fit.
constexpr double AtanPoly[11] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                                 -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                                 6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                                 -3.65315727442169155270e-02, 1.62858201153657823623e-02};
constexpr double PiHigh = 3.1415926535897931160e+00;
constexpr double PiLow = 1.2246467991473531772e-16;

// atan of a ratio a >= 0: reduced by atan(a) = atan(c) + atan((a - c) / (1 + a c)) for c = 0, 0.5, 1, 1.5 or
// infinity, the polynomial taken on the rest in two interleaved halves.
double ArcTanOfRatio(double a) {
    int id = -1;
    if (a >= 7.378697629483821e19) return AtanHigh[3] + AtanLow[3];  // 2^66: atan is pi/2 to rounding
    if (a >= 0.4375) {
        if (a < 1.1875) {
            if (a < 0.6875) {
                id = 0;
                a = (2 * a - 1) / (2 + a);
            } else {
                id = 1;
                a = (a - 1) / (a + 1);
            }
        } else if (a < 2.4375) {
            id = 2;
            a = (a - 1.5) / (1 + 1.5 * a);
        } else {
            id = 3;
            a = -1 / a;
        }
    } else if (a < 7.450580596923828e-09) {  // 2^-27: atan(a) is a to rounding
        return a;
    }
    const double z = a * a, w = z * z;
    const double s1 =
        z * (AtanPoly[0] +
             w * (AtanPoly[2] + w * (AtanPoly[4] + w * (AtanPoly[6] + w * (AtanPoly[8] + w * AtanPoly[10])))));
    const double s2 = w * (AtanPoly[1] + w * (AtanPoly[3] + w * (AtanPoly[5] + w * (AtanPoly[7] + w * AtanPoly[9]))));
    if (id < 0) return a - a * (s1 + s2);
    return AtanHigh[id] - ((a * (s1 + s2) - AtanLow[id]) - a);
}

}  // namespace

double ArcTan2Quick(double y, double x) {
    if (y == 0 || x == 0 || !std::isfinite(y) || !std::isfinite(x)) return std::atan2(y, x);
    const double z = ArcTanOfRatio(std::fabs(y / x));
    if (x > 0) return y > 0 ? z : -z;
    return y > 0 ? PiHigh - (z - PiLow) : (z - PiLow) - PiHigh;
}

double CoshX(double x) { return (std::exp(x) + std::exp(-x)) / 2; }
double SinhX(double x) { return (std::exp(x) - std::exp(-x)) / 2; }

double SinOverX(double x) {
    if (std::fabs(x) < SmallArgument) return 1 - (x * x - 0.05 * x * x * x * x) / 6;  // 1 - x^2/6 + x^4/120
    return std::sin(x) / x;
}

double SinhOverX(double x) {
    if (std::fabs(x) < SmallArgument) return 1 + (x * x + 0.05 * x * x * x * x) / 6;  // 1 + x^2/6 + x^4/120
    return SinhX(x) / x;
}

double OneMinusCosOverX(double x) {
    if (std::fabs(x) < SmallArgument) return 0.5 * x - x * x * x / 24;
    return (1 - std::cos(x)) / x;
}

double OneMinusCosOverX2(double x) {
    if (std::fabs(x) < SmallArgument) return 0.5 - x * x / 24;
    return (1 - std::cos(x)) / (x * x);
}

double OneMinusCoshOverX2(double x) {
    if (std::fabs(x) < SmallArgument) return -0.5 - x * x / 24;
    return (1 - CoshX(x)) / (x * x);
}

double XMinusSinOverX3(double x) {
    if (std::fabs(x) < SmallArgument) return (1 - 0.05 * x * x) / 6;  // 1/6 - x^2/120
    return (x - std::sin(x)) / (x * x * x);
}

double XMinusSinhOverX3(double x) {
    if (std::fabs(x) < SmallArgument) return -(1 + 0.05 * x * x) / 6;  // -1/6 - x^2/120
    return (x - SinhX(x)) / (x * x * x);
}

double AsinhOverX(double x) {
    // Coefficient of x^(2k): (-1)^k (2k)! / (4^k (k!)^2 (2k + 1)), k = 0..7.
    static constexpr double c[8] = {1.0,          -1.0 / 6.0,      3.0 / 40.0,       -15.0 / 336.0,
                                    35.0 / 1152.0, -63.0 / 2816.0, 231.0 / 13312.0, -143.0 / 10240.0};
    const double x2 = x * x;
    double power = 1;
    double sum = c[0];
    for (int k = 1; k < 8; ++k) {
        power *= x2;
        sum += c[k] * power;
    }
    return sum;
}

double PhaseNearZero(double phase) {
    // Within 64 turns the phase is left to the caller's loop, which then gives exactly what it always gave.
    constexpr double Turn = 2.0 * std::numbers::pi;
    if (std::fabs(phase) <= 64 * Turn) return phase;
    return std::remainder(phase, Turn);
}

}  // namespace latticor
