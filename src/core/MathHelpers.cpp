// Small mathematical functions of the optics kernel.
#include "core/MathHelpers.h"

#include <cmath>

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

}  // namespace latticor
