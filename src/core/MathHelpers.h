// Small mathematical functions of the optics kernel: a guarded tangent, arc tangents of a point, hyperbolic
// functions and the ratios such as sin(x)/x that stay accurate for small arguments.
#pragma once

#include <stdexcept>
#include <string>

namespace latticor {

// Raised when a quantity would be undefined (a division by zero such as a zero charge state, a zero revolution
// time or a zero half gap). The calculation that needs it stops and its text is shown to the user.
class UndefinedValue : public std::domain_error {
public:
    using std::domain_error::domain_error;
};
[[noreturn]] void RefuseUndefined(const std::string& what);

// Below this argument size the ratios use their Taylor series.
constexpr double SmallArgument = 0.001;

// A phase (rad) many turns from 0 as its remainder in [-pi, pi]; any other as it is, and NaN for one not finite.
// A loop that takes one turn at a time off a phase never ends where a turn is below the phase's rounding (from
// about 1e16 rad on) or the phase is infinite: it runs after this.
double PhaseNearZero(double phase);
// tan x, finite: +-1e300 where it would overflow.
double TanSafe(double x);
// Angle of the point (x, y) in [0, 2 pi); ordinate first.
double ArcTan2Full(double y, double x);
// Angle of the point (x, y) in (-pi, pi]; ordinate first.
double ArcTan2Half(double y, double x);
// atan2(y, x) from a reduction to four intervals and a fixed odd polynomial, within 1.5 ulp of the exact
// angle at about half the cost of the library's; zeros, infinities and NaN take the library's path.
double ArcTan2Quick(double y, double x);
double CoshX(double x);
double SinhX(double x);
double SinOverX(double x);            // sin x / x
double SinhOverX(double x);           // sinh x / x
double OneMinusCosOverX(double x);    // (1 - cos x) / x
double OneMinusCosOverX2(double x);   // (1 - cos x) / x^2
double OneMinusCoshOverX2(double x);  // (1 - cosh x) / x^2
double XMinusSinOverX3(double x);     // (x - sin x) / x^3
double XMinusSinhOverX3(double x);    // (x - sinh x) / x^3
// asinh(x) / x by its Maclaurin series through the x^14 term (meant for |x| well below 1).
double AsinhOverX(double x);

}  // namespace latticor
