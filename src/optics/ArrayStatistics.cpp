// Table scans, axis rounding, chamber extents, normalisation and beam half-widths.
#include "optics/ArrayStatistics.h"

#include <cmath>
#include <string_view>

namespace latticor {

namespace {

// Pairs are stored from index 1, so position k owns elements 2k - 1 and 2k: k = 3 with column 2
// reads element 6.
double Member(const PosPairTable& a, int k, int column) { return a[2 * k - 2 + column]; }

// An HVPU unit reads both planes, so it counts as a monitor whichever plane is asked for.
bool IsMonitor(int k, bool horizontal) {
    const std::string_view t = UnitType[k].view();
    return horizontal ? (t == "HPU" || t == "HVPU") : (t == "VPU" || t == "HVPU");
}

// Reads the orbit at any position without looking at the unit type, so the statistics below test
// IsMonitor first.
double Reading(int k, bool horizontal) { return horizontal ? OrbitX[2 * k - 1] : OrbitZ[2 * k - 1]; }

// Position whose Twiss values normalise the pair at running position k.
int FoldedOffset(int k) { return (MultiTurn && UnitCount > 0) ? ((k - 1) / UnitCount) * UnitCount : 0; }

// Works on copies of the pair, so the table keeps its plain values. Both members are needed even
// for column 2, because X' mixes u and u'. With MultiTurn and 10 units, k = 23 has offset 20 and
// takes the Twiss values of position 3.
double NormalisedMember(const PosPairTable& a, int k, int column, bool x) {
    double u = a[2 * k - 1], up = a[2 * k];
    if (x) NormaliseX(u, up, k, FoldedOffset(k));
    else NormaliseZ(u, up, k, FoldedOffset(k));
    return column == 1 ? u : up;
}

// Here last is included, and value(start) is read even when last lies below start. The function
// value runs twice at each new maximum, so it must have no side effects. A NaN at start stays the
// result, since every comparison with it is false; a later NaN is passed over.
template <typename F>
double ScanMax(int start, int last, F value) {
    double m = value(start);
    for (int k = start + 1; k <= last; ++k)
        if (value(k) > m) m = value(k);
    return m;
}
template <typename F>
double ScanMin(int start, int last, F value) {
    double m = value(start);
    for (int k = start + 1; k <= last; ++k)
        if (value(k) < m) m = value(k);
    return m;
}

// Needs beta > 0. With beta = 4, alpha = 1 and (u, u') = (2, 0.5), r is 2 and the result is (1,
// 2).
void Normalise(double& u, double& up, double beta, double alpha) {
    const double r = std::sqrt(beta);
    const double U = u / r;
    // Uses the plain u, so u may be overwritten only after this step.
    up = r * up + alpha * u / r;
    u = U;
}
// Undoes Normalise for the same beta and alpha: (1, 2) with beta = 4 and alpha = 1 gives back (2,
// 0.5). The normalised U is kept aside because the slope needs it after u has been replaced.
void Denormalise(double& u, double& up, double beta, double alpha) {
    const double r = std::sqrt(beta);
    const double U = u;
    u = r * U;
    up = (up - alpha * U) / r;
}

}  // namespace

double ArrayMax(const PosTable& a, int start, int end) {
    return ScanMax(start, end + 1, [&](int k) { return a[k]; });
}
double ArrayMin(const PosTable& a, int start, int end) {
    return ScanMin(start, end + 1, [&](int k) { return a[k]; });
}
int IntArrayMax(const PosIntTable& a, int start, int end) {
    int m = a[start];
    for (int k = start + 1; k <= end; ++k)
        if (a[k] > m) m = a[k];
    return m;
}
double PairArrayMax(const PosPairTable& a, int start, int end, int column) {
    return ScanMax(start, end + 1, [&](int k) { return Member(a, k, column); });
}
double PairArrayMin(const PosPairTable& a, int start, int end, int column) {
    return ScanMin(start, end + 1, [&](int k) { return Member(a, k, column); });
}
double PairArraySpan(const PosPairTable& a, int start, int end, int column) {
    return PairArrayMax(a, start, end, column) - PairArrayMin(a, start, end, column);
}
// The largest magnitude must sit at one of the two extremes, so comparing these is enough: a
// maximum of 2 and a minimum of -5 give 5.
double PairArrayAbsMax(const PosPairTable& a, int start, int end, int column) {
    const double hi = std::fabs(PairArrayMax(a, start, end, column));
    const double lo = std::fabs(PairArrayMin(a, start, end, column));
    return hi > lo ? hi : lo;
}
// Each pair is normalised before the comparison. As beta varies along the lattice, this maximum
// can lie at another position than that of PairArrayMax.
double NormPairArrayMaxX(const PosPairTable& a, int start, int end, int column) {
    return ScanMax(start, end + 1, [&](int k) { return NormalisedMember(a, k, column, true); });
}
double NormPairArrayMinX(const PosPairTable& a, int start, int end, int column) {
    return ScanMin(start, end + 1, [&](int k) { return NormalisedMember(a, k, column, true); });
}
double NormPairArrayMaxZ(const PosPairTable& a, int start, int end, int column) {
    return ScanMax(start, end + 1, [&](int k) { return NormalisedMember(a, k, column, false); });
}
double NormPairArrayMinZ(const PosPairTable& a, int start, int end, int column) {
    return ScanMin(start, end + 1, [&](int k) { return NormalisedMember(a, k, column, false); });
}
double ArrayMean(const PosTable& a, int start, int end) {
    double s = 0;
    for (int k = start; k <= end; ++k) s += a[k];
    // The range must hold at least one position: with end = start - 1 this is 0 / 0, a NaN.
    return s / (end - start + 1);
}
double PairArrayMean(const PosPairTable& a, int start, int end, int column) {
    double s = 0;
    for (int k = start; k <= end; ++k) s += Member(a, k, column);
    return s / (end - start + 1);
}
// The deviation is taken about the v passed in, not about a mean formed here. The sum is divided
// by the number of positions, so with v from ArrayMean over the same range it is the population
// standard deviation.
double ArrayRmsDev(const PosTable& a, int start, int end, double v) {
    double s = 0;
    for (int k = start; k <= end; ++k) s += (a[k] - v) * (a[k] - v);
    return std::sqrt(s / (end - start + 1));
}
double PairArrayRmsDev(const PosPairTable& a, int start, int end, int column, double v) {
    double s = 0;
    for (int k = start; k <= end; ++k) {
        const double d = Member(a, k, column) - v;
        s += d * d;
    }
    return std::sqrt(s / (end - start + 1));
}

double PickupMax(int start, int end, bool horizontal) {
    double m = NoPickupMax;
    for (int k = start; k <= end + 1; ++k)
        if (IsMonitor(k, horizontal) && Reading(k, horizontal) > m) m = Reading(k, horizontal);
    return m;
}
double PickupMin(int start, int end, bool horizontal) {
    double m = NoPickupValue;
    for (int k = start; k <= end + 1; ++k)
        if (IsMonitor(k, horizontal) && Reading(k, horizontal) < m) m = Reading(k, horizontal);
    return m;
}
// Over a range without monitors the two sentinels subtract to -19998; with ordinary readings the
// span is never negative.
double PickupSpan(int start, int end, bool horizontal) {
    return PickupMax(start, end, horizontal) - PickupMin(start, end, horizontal);
}
double PickupMean(int start, int end, bool horizontal) {
    double s = 0;
    int count = 0;
    for (int k = start; k <= end; ++k)
        if (IsMonitor(k, horizontal)) {
            s += Reading(k, horizontal);
            ++count;
        }
    // Only monitors enter the divisor, and the sentinel replaces a division by zero when there are
    // none.
    return count == 0 ? NoPickupValue : s / count;
}
double PickupRmsDev(int start, int end, bool horizontal, double v) {
    double s = 0;
    int count = 0;
    for (int k = start; k <= end; ++k)
        if (IsMonitor(k, horizontal)) {
            const double d = Reading(k, horizontal) - v;
            s += d * d;
            ++count;
        }
    return count == 0 ? NoPickupValue : std::sqrt(s / count);
}

namespace {
// The ladder value 0.10 D .. 1.00 D (D a power of ten) that is the first above |x|, a value on the ladder and an
// exact power of ten >= 1 returned unchanged: the step of an axis whose ends the range rounding adds itself.
double LadderStep(double x) {
    // Decades, the step and the ladder are formed in extended precision, as the axis values are meant to be the
    // decimal ones (0.6, not the double 6 x 0.1).
    const double a = std::fabs(x);
    // Without this the loop below would shrink d to zero and return a step of 0, by which
    // NiceAxisRange divides.
    if (a == 0) return 1;
    long double d = 1;
    if (a >= 1) {
        while (d < a) d *= 10;
        if (a == d) return static_cast<double>(d);
    } else {
        while (d > a) d *= 0.1L;
        // The loop stops at or below |x|; one decade back up gives 0.1 D <= |x| < D, as in the
        // branch above.
        d = 10 * d;
    }
    // The ladder spacing, 0.05 D; starting at i = 2 makes the first value 0.10 D. For 0.23, D is 1
    // and the steps 0.10, 0.15 and 0.20 are passed before 0.25 is returned.
    const double s = static_cast<double>(0.05L * d);
    long double step = 0;
    for (int i = 2; i <= 20; ++i) {
        step = static_cast<long double>(i) * s;
        if (step > a) break;
    }
    return static_cast<double>(step);
}
}  // namespace

double NiceAxisStep(double x) {
    const long double a = std::fabs(x);
    // An infinite x would keep the first loop below running forever, since d would reach infinity
    // and still be <= a.
    if (a == 0 || !std::isfinite(x)) return 1;
    // D: the power of ten with 0.1 D <= |x| < D, formed in extended precision so that the ladder values are the
    // decimal ones; a power of ten itself falls in the decade above it.
    long double d = 1;
    while (d <= a) d *= 10;
    while (d > 10 * a) d *= 0.1L;
    // The first of 0.10 D, 0.15 D, .. 1.00 D that leaves a tenth of a ladder step (0.005 D) above |x|; above
    // 0.995 D that is 1.5 D, the first value of the next decade's ladder with room.
    const long double room = 0.005L * d;
    // A value just above |x| is not enough: 0.298 has D = 1 and needs 0.303, so 0.30 is passed
    // over for 0.35.
    for (int i = 2; i <= 20; ++i) {
        const long double step = static_cast<long double>(i) * d / 20;
        if (step >= a + room) return static_cast<double>(step);
    }
    // Reached when even D lacks room: 9.97 needs 10.02, more than D = 10, and gives 15.
    return static_cast<double>(1.5L * d);
}

// The step comes from a tenth of the span. For max = 7.3 and min = 2.1 that is 0.52, rounded to s
// = 0.55; the top becomes 7 + 0.55 = 7.55 and the bottom 7.55 - 11 x 0.55 = 1.5.
void NiceAxisRange(double& max, double& min) {
    const double s = LadderStep(static_cast<double>((static_cast<long double>(max) - min) * 0.1L));
    const double b = std::trunc(max);
    // Whole steps between the integer part of max and max itself; for a positive max, one more
    // step puts the top above the data.
    const double d = std::trunc((max - b) / s);
    const double m = b + s * (d + 1);
    // Both arguments are overwritten below, and the last test needs the minimum of the data.
    const double oldMin = min;
    // Data that never rise above zero get an axis ending at 0, not at a positive value.
    max = (max <= 0 && m > 0) ? 0 : m;
    // Ten steps cover the span; the eleventh makes up for the rounding of a positive top.
    min = max - 11 * s;
    // Data without negative values get no negative axis: 0 to 5.2 would run from -0.5 to 5.55 and
    // starts at 0 instead, with fewer than 11 steps.
    if (oldMin >= 0 && min < 0) min = 0;
}

void OrbitPlotLimit(double& limit, const PosPairTable& x, const PosPairTable& z, int start, int end, int column,
                    bool normalised) {
    double e[4];
    if (normalised) {
        e[0] = NormPairArrayMaxX(x, start, end, column);
        e[1] = NormPairArrayMinX(x, start, end, column);
        e[2] = NormPairArrayMaxZ(z, start, end, column);
        e[3] = NormPairArrayMinZ(z, start, end, column);
    } else {
        e[0] = PairArrayMax(x, start, end, column);
        e[1] = PairArrayMin(x, start, end, column);
        e[2] = PairArrayMax(z, start, end, column);
        e[3] = PairArrayMin(z, start, end, column);
    }
    // If all four extremes are zero this stays 0, and NiceAxisStep turns it into a limit of 1.
    double largest = 0;
    for (double v : e)
        if (std::fabs(v) > largest) largest = std::fabs(v);
    limit = NiceAxisStep(largest);
}

void ApertureExtent(double& hx, double& hz) {
    const int n = UnitCount;
    // The pair scans read one slot past their end argument, so n - 1 covers units 1..n and leaves
    // out the exit slot.
    const double left = std::fabs(PairArrayMin(WallsX, 1, n - 1, 1));
    const double right = std::fabs(PairArrayMax(WallsX, 1, n - 1, 2));
    const double lower = std::fabs(PairArrayMin(WallsZ, 1, n - 1, 1));
    const double upper = std::fabs(PairArrayMax(WallsZ, 1, n - 1, 2));
    hx = right > left ? right : left;
    hz = upper > lower ? upper : lower;
}

// Calls ScanMax directly, so UnitCount is the last position read. Dividing by sqrt(beta) can
// change which wall is largest: 0.04 at beta = 16 gives 0.01, but 0.03 at beta = 4 gives 0.015.
double NormRightWallMax() {
    return ScanMax(1, UnitCount, [](int k) { return WallsX[2 * k] / std::sqrt(BetaX[k]); });
}
double NormLeftWallMin() {
    return ScanMin(1, UnitCount, [](int k) { return WallsX[2 * k - 1] / std::sqrt(BetaX[k]); });
}
double NormUpperWallMax() {
    return ScanMax(1, UnitCount, [](int k) { return WallsZ[2 * k] / std::sqrt(BetaZ[k]); });
}
double NormLowerWallMin() {
    return ScanMin(1, UnitCount, [](int k) { return WallsZ[2 * k - 1] / std::sqrt(BetaZ[k]); });
}

void NormalisedApertureExtent(double& hx, double& hz) {
    const double left = std::fabs(NormLeftWallMin()), right = std::fabs(NormRightWallMax());
    const double lower = std::fabs(NormLowerWallMin()), upper = std::fabs(NormUpperWallMax());
    hx = right > left ? right : left;
    hz = upper > lower ? upper : lower;
}

// The table values are copied to the outputs first and normalised there, so the dispersion tables
// stay as they are.
void NormalisedDispersion(double& dnX, double& dnXp, double& dnZ, double& dnZp, int i) {
    dnX = DispX[i];
    dnXp = DispPrimeX[i];
    Normalise(dnX, dnXp, BetaX[i], AlphaX[i]);
    dnZ = DispZ[i];
    dnZp = DispPrimeZ[i];
    Normalise(dnZ, dnZp, BetaZ[i], AlphaZ[i]);
}

// The Twiss values come from position I - J, so J can fold a later turn back onto the first.
void NormaliseX(double& u, double& up, int I, int J) { Normalise(u, up, BetaX[I - J], AlphaX[I - J]); }
void NormaliseZ(double& u, double& up, int I, int J) { Normalise(u, up, BetaZ[I - J], AlphaZ[I - J]); }
void NormaliseLong(double& u, double& up, int I, int J) { Normalise(u, up, BetaLong[I - J], AlphaLong[I - J]); }

void NormaliseCoords(double& x, double& xp, double& z, double& zp, int I, int J) {
    NormaliseX(x, xp, I, J);
    NormaliseZ(z, zp, I, J);
}

void DenormaliseCoords(double& x, double& xp, double& z, double& zp, int I, int J) {
    Denormalise(x, xp, BetaX[I - J], AlphaX[I - J]);
    Denormalise(z, zp, BetaZ[I - J], AlphaZ[I - J]);
}

double HalfWidthX(int i) {
    // Sigma11 is already a squared width, so neither beta nor the emittance enters. Either flag is
    // enough to switch to it.
    if (RotationPlanesPresent || CouplingElementsPresent) return std::sqrt(Sigma11[i]);
    return std::sqrt(BetaX[i] * EmittanceX[i]);
}
double HalfWidthZ(int i) {
    if (RotationPlanesPresent || CouplingElementsPresent) return std::sqrt(Sigma33[i]);
    return std::sqrt(BetaZ[i] * EmittanceZ[i]);
}
double HalfLengthLong(int i) { return std::sqrt(BetaLong[i] * EmittanceLong[i]); }
double HalfSpreadLong(int i) {
    // The root of gamma times the emittance, with gamma = (1 + alpha^2) / beta. At alpha = 0, beta
    // = 4 and emittance 16 give a spread of 2 and a half-length of 8, whose product is the
    // emittance.
    return std::sqrt((1 + AlphaLong[i] * AlphaLong[i]) * EmittanceLong[i] / BetaLong[i]);
}

void EnvelopeHalfWidths(double& hx, double& hz, int i) {
    // The factor 0.001 turns mm into m: 6 mm at 3 standard deviations gives 0.018 m.
    hx = HalfWidthX(i) * 0.001 * SigmasX;
    hz = HalfWidthZ(i) * 0.001 * SigmasZ;
}
void LongEnvelopeHalfWidths(double& hl, double& hd, int i) {
    hl = HalfLengthLong(i) * 0.001 * SigmasLong;
    hd = HalfSpreadLong(i) * 0.001 * SigmasLong;
}
void DispersionHalfWidths(double& dx, double& dz, int i) {
    // The dispersion may be negative, a half-width may not: D = -2 m with a full spread of 0.004
    // gives 0.004 m. The numbers of standard deviations do not enter here.
    dx = std::fabs(DispX[i]) * 0.5 * MomentumSpread[i];
    dz = std::fabs(DispZ[i]) * 0.5 * MomentumSpread[i];
}

}  // namespace latticor
