// Sagittas, space-charge helpers, loss tests and the Bessel function I0 of the optics kernel.
#include "optics/KernelHelpers.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/GroupCodes.h"
#include "core/LatticeHelpers.h"
#include "core/MathHelpers.h"

namespace latticor {

namespace {

// (L/2) (1 - cos(theta/2)) / (theta/2): the sagitta of an arc of length L turning by theta.
double ArcSagitta(double L, double theta) { return L / 2.0 * OneMinusCosOverX(theta / 2.0); }

bool IsMagneticBend(int i) { return UnitType[i] == "RBEND" || UnitType[i] == "SBEND"; }
bool IsElectricBend(int i) { return UnitType[i] == "EBEND" || UnitType[i] == "EDEFL"; }

}  // namespace

// The raw angle table only decides whether the unit bends in this plane; the arc's angle itself
// comes from the accessor. A bend with a zero entry here falls through to the dipole test and,
// failing that, gives 0.
double SagittaX(int i) {
    if (IsMagneticBend(i) && BendAngleX[i] != 0.0) return ArcSagitta(UnitLength[i], BendAngleXOf(i));
    if (IsElectricBend(i) && EBendAngleX[i] != 0.0) return ArcSagitta(UnitLength[i], EBendAngleXOf(i));
    if (IsElectricDipole(i)) return ArcSagitta(UnitLength[i], EDipoleAngleXOf(i));
    return 0.0;
}

double SagittaZ(int i) {
    if (IsMagneticBend(i) && BendAngleZ[i] != 0.0) return ArcSagitta(UnitLength[i], BendAngleZOf(i));
    if (IsElectricBend(i) && EBendAngleZ[i] != 0.0) return ArcSagitta(UnitLength[i], EBendAngleZOf(i));
    if (IsElectricDipole(i)) return ArcSagitta(UnitLength[i], EDipoleAngleZOf(i));
    return 0.0;
}

// Lengths and pure numbers are summed unweighted, so the measure depends on the units of the
// tables. One value off by 0.001 with the rest equal gives 1.
void SpaceChargeMismatch(const TTwissPoint& s, double& factor) {
    const int i = s.Index;
    auto sq = [](double d) { return d * d; };
    factor = 1e6 * (sq(s.BetaX - BetaX[i]) + sq(s.BetaZ - BetaZ[i]) + sq(s.AlphaX - AlphaX[i]) +
                    sq(s.AlphaZ - AlphaZ[i]) + sq(s.DispX - DispX[i]) + sq(s.DispZ - DispZ[i]) +
                    sq(s.DispPrimeX - DispPrimeX[i]) + sq(s.DispPrimeZ - DispPrimeZ[i]));
}

// Exchanging a and b only flips the sign; equal half-axes take the positive one.
double IncoherentImageCoef(double a, double b) {
    double q = a / b;
    double sign = 1.0;
    if (q < 1.0) {
        q = 1.0 / q;
        sign = -1.0;
    }
    // Coefficients in entries 1..8, their ratios in 9..16.
    int k = 1;
    // Keeps the last ratio not above q. Below the first ratio k stays 1, and the first two entries
    // are extended as a straight line.
    for (int j = 1; j <= 8; ++j)
        if (ImageCoefTable[8 + j] <= q) k = j;
    // Past the last ratio the coefficient is held constant; interpolating with k = 8 would read
    // entry 17, which belongs to the coherent table.
    if (k == 8) return ImageCoefTable[8] * sign;
    const double r0 = ImageCoefTable[8 + k], r1 = ImageCoefTable[9 + k];
    const double c0 = ImageCoefTable[k], c1 = ImageCoefTable[k + 1];
    return (c0 + (c1 - c0) * (q - r0) / (r1 - r0)) * sign;
}

double CoherentImageCoef(double a, double b) {
    const double q = a / b;
    // Coefficients in entries 17..24, their ratios in 25..32.
    if (q <= ImageCoefTable[25]) return ImageCoefTable[17];
    if (q > ImageCoefTable[32]) return ImageCoefTable[24];
    // Both ends are clamped above, so q lies within the table. For q between entries 27 and 28 the
    // search stops at k = 3, which pairs those ratios with coefficients 19 and 20.
    int k = 1;
    while (k < 7 && ImageCoefTable[25 + k] < q) ++k;
    const double r0 = ImageCoefTable[24 + k], r1 = ImageCoefTable[25 + k];
    const double c0 = ImageCoefTable[16 + k], c1 = ImageCoefTable[17 + k];
    return c0 + (c1 - c0) * (q - r0) / (r1 - r0);
}

bool HitsChamberWall(int i, double roll) {
    // A scatterer's loss counts with its transmission as weight, any other unit's as one particle.
    const double w = UnitType[i] == "SCATR" ? Transmission[i] : 1.0;
    double xr = OrbitX[2 * i - 1], zr = OrbitZ[2 * i - 1];
    if (roll != 0.0) {
        const double c = std::cos(roll), s = std::sin(roll);
        const double x = xr, z = zr;
        xr = c * x - s * z;
        zr = s * x + c * z;
    }
    const double left = WallsX[2 * i - 1], right = WallsX[2 * i];
    const double lower = WallsZ[2 * i - 1], upper = WallsZ[2 * i];
    const double hx = (right - left) / 2.0, cx = right - hx;
    const double hz = (upper - lower) / 2.0, cz = upper - hz;
    const double u = (xr - cx) / hx, v = (zr - cz) / hz;
    // This rhombus lies within the ellipse, the cubic curve and the rectangle, so a particle in it
    // is inside whatever the shape. That is why shape D below is a loss without a further test.
    if (std::fabs(u) + std::fabs(v) <= 1.0) return false;

    // Below 1 the particle faces a side wall, otherwise the upper or lower one. With hx = 0.04, hz
    // = 0.02 and the particle at (0.03, 0.01), t = 0.67 and the sector is 2. Sectors run clockwise
    // from the upper wall's right half.
    const double t = xr == 0.0 ? 1e38 : std::fabs(zr / xr) * hx / hz;
    int sector;
    if (t < 1.0) sector = xr >= 0.0 ? (zr >= 0.0 ? 2 : 3) : (zr >= 0.0 ? 7 : 6);
    else sector = zr >= 0.0 ? (xr >= 0.0 ? 1 : 8) : (xr >= 0.0 ? 4 : 5);
    char shape;
    // Sectors pair up by quadrant here, since each quadrant has its own shape, but by wall in the
    // tally below.
    switch (sector) {
        case 1: case 2: shape = ChamberShape1[i]; break;
        case 3: case 4: shape = ChamberShape2[i]; break;
        case 5: case 6: shape = ChamberShape3[i]; break;
        default: shape = ChamberShape4[i]; break;
    }
    bool outside;
    switch (shape) {
        case 'D': outside = true; break;
        case 'E': outside = u * u + v * v > 1.0; break;
        case 'S': outside = std::pow(std::fabs(u), 3) + std::pow(std::fabs(v), 3) > 1.0; break;
        case 'R': outside = xr < left || xr > right || zr < lower || zr > upper; break;
        default: outside = false; break;
    }
    if (!outside) return false;
    switch (sector) {
        case 8: case 1: ResultPairsZ[2 * i] += w; break;
        case 2: case 3: ResultPairsX[2 * i] += w; break;
        case 4: case 5: ResultPairsZ[2 * i - 1] -= w; break;
        default: ResultPairsX[2 * i - 1] -= w; break;
    }
    return true;
}

bool OutsideAmplitudeLimit(int i) {
    return std::fabs(OrbitX[2 * i - 1]) > TrackingAperture || std::fabs(OrbitZ[2 * i - 1]) > TrackingAperture;
}

double BesselI0(double x) {
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double y = (x / 3.75) * (x / 3.75);
        return 1.0 + y * (3.5156229 + y * (3.0899424 + y * (1.2067492 + y * (0.2659732 +
                     y * (0.0360768 + y * 0.0045813)))));
    }
    // Here y is at most 1. The exponential overflows to infinity for |x| above about 709.
    const double y = 3.75 / ax;
    return std::exp(ax) / std::sqrt(ax) *
           (0.39894228 + y * (0.01328592 + y * (0.00225319 + y * (-0.00157565 + y * (0.00916281 +
            y * (-0.02057706 + y * (0.02635537 + y * (-0.01647633 + y * 0.00392377))))))));
}

bool IsRFUnit(int e) {
    const std::string_view t = UnitType[e].view();
    return t == "RFCAV" || IsRfqCellKey(t);
}

double BetaGammaAt(int k) {
    if (RestMass == 0) RefuseUndefined("The rest mass of the beam particle is zero.");
    const double p = MassNumber * Momentum[k] * (1 + MomentumOffset[k]) / RestMass;
    // The result equals |p|: p = 0.75 gives g = 1.25 and 0.75 again. Below about 1e-8, p * p is
    // lost against 1 and the result is exactly 0, which RFDampingFactor refuses as zero momentum.
    const double g = std::sqrt(p * p + 1);
    return g * std::sqrt(1 - 1 / (g * g));
}

double RFDampingFactor(int e, const char* functions) {
    const double b0 = BetaGammaAt(e);
    if (b0 == 0)
        RefuseUndefined(std::string("The beam momentum at an RF unit is zero; the ") + functions + " are undefined.");
    const double h = BetaGammaAt(e + 1) / b0;
    // Written as a negation so that a NaN ratio is refused too.
    if (!(h > 0))
        RefuseUndefined(std::string("The beam momentum after an RF unit is zero; the ") + functions +
                        " are undefined.");
    return h;
}

// A range of one position cannot be requested, since equal ends are overwritten with the whole
// lattice. A reversed range leaves a and b untouched.
bool PropagationRange(int& a, int& b, int& status) {
    if (b < a) {
        status = 2;
        return false;
    }
    status = 1;
    if (a == b) {
        a = 1;
        b = UnitCount;
    }
    return true;
}

// The search only looks forward, so i must be the group's first position. The group ends where the
// parity changes or the lattice ends, and the count is at least 1, so a caller can step by it.
int ScatterGroupAt(int i, int& set) {
    set = -1;
    int count = 1;
    if (ScatterersOn && UnitType[i] == "SCATR") {
        set = ScatterSetOfUnit(i);
        const int parity = ScatterGroupParity(i);
        while (i + count <= UnitCount && ScatterGroupParity(i + count) == parity) ++count;
    }
    return count;
}

}  // namespace latticor
