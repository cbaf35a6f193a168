// Shared lattice, random and particle-statistics helpers.
#include "core/LatticeHelpers.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/AuxSets.h"
#include "core/Random.h"

namespace latticor {

// The length test comes first, so t[4] exists when it is read.
bool IsRfqCellKey(std::string_view t) {
    return t.size() == 5 && t.substr(0, 4) == "RFQC" && t[4] >= '1' && t[4] <= '8';
}

// The entrances may come in either order. The unit at the lower position counts, the one at the
// higher does not, so equal positions give 0.
double PathLengthBetween(int a, int b) {
    if (b < a) std::swap(a, b);
    const int n = UnitCount;
    double sum = 0;
    if (MultiTurn) {
        // An empty lattice would make the modulo below divide by zero.
        if (n < 1) return 0;
        // Positions past the last unit wrap to the start of the ring: with n = 10, a = 9 and b =
        // 12 the lengths of units 9, 10 and 1 are added.
        for (int k = a; k < b; ++k) sum += UnitLength[((k - 1) % n) + 1];
        return sum;
    }
    if (a > n) return 0;
    // On a single pass, positions beyond the last unit add nothing.
    for (int k = a; k < b && k <= n; ++k) sum += UnitLength[k];
    return sum;
}

double LongestUnitOfClass(char c) {
    double longest = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        const auto& t = UnitType[i];
        const bool inClass = c == 'C' ? (t == "SKEWQ" || t == "SOLEN")
                           : c == 'D' ? (t == "SBEND" || t == "RBEND")
                                      : true;
        if (inClass && UnitLength[i] > longest) longest = UnitLength[i];
    }
    return longest;
}

namespace {
// Rows that one cavity takes up, its slices being stored as consecutive rows; a cavity without a
// set takes one.
int CavitySlices(int i) {
    const int k = CavitySetOfUnit(i);
    return k > 0 ? AuxCavitySets[k].Slices : 1;
}
}  // namespace

// The group runs up to the row before the next cavity of mode 0, units of other types between them
// included. With a cavity of two slices at 3, one of mode 1 at 7 and one of mode 0 at 12, first is
// 3 and last is 11; without the one at 12, last is the end of the lattice.
void NextCavityGroup(int start, int& first, int& last) {
    const int n = UnitCount;
    first = start;
    int i = start;
    while (i <= n && !(UnitType[i] == "RFCAV")) ++i;
    if (i > n) {
        last = 0;
        return;
    }
    // The first cavity found opens the group whatever its own mode.
    first = i;
    last = i + CavitySlices(i) - 1;
    int j = last + 1;
    while (j <= n) {
        if (!(UnitType[j] == "RFCAV")) {
            ++j;
            continue;
        }
        if (CavityMode[j] == 0) {
            last = j - 1;
            return;
        }
        // Steps over all slices of the joining cavity, so that the mode of a later slice is not
        // taken for the start of a group.
        j += CavitySlices(j);
    }
    last = n;
}

double TruncGaussRandom(double cut, double a) {
    if (cut == 0) return a * (2 * UniformRandom() - 1);
    // Each attempt draws two random numbers, so the count used per call varies; at cut 3 about 42
    // % of attempts are accepted.
    while (true) {
        const double x = cut * (2 * UniformRandom() - 1);
        const double r2 = UniformRandom();
        if (r2 <= std::exp(-x * x / 2)) return a * x;  // rejection against the Gaussian exp(-x^2/2)
    }
}

// Intersects the line with its perpendicular through (px, py). For a line from (0, 0) along (1, 1)
// and the point (2, 0), h is 1, x is 1 and t is 1. t is not limited to 0..1.
double ClosestPointParam(double x0, double y0, double dx, double dy, double px, double py) {
    const bool noDx = std::fabs(dx) < 1e-8;
    const bool noDy = std::fabs(dy) < 1e-8;
    // The slope h and its inverse both occur below, so a direction with a component near zero is
    // handled apart; without any direction the start point is the answer.
    if (noDx && noDy) return 0;
    if (noDy) return (px - x0) / dx;
    if (noDx) return (py - y0) / dy;
    const double h = dy / dx;
    const double x = (px / h + py - (y0 - h * x0)) / (h + 1 / h);
    return (x - x0) / dx;
}

namespace {

// A particle drawn in the background colour counts as lost.
bool Live(int p) { return static_cast<std::uint32_t>(ParticleInfo[p].Colour) != ScreenColourBackground; }

struct Moments {
    int n = 0;
    double mx = 0, mxp = 0, mz = 0, mzp = 0;
    double xx = 0, xpxp = 0, xxp = 0, zz = 0, zpzp = 0, zzp = 0, xz = 0, xpzp = 0, xzp = 0, zxp = 0;
};

// Means and central second moments of the live particles; all 0 when none is live.
Moments Collect(int count) {
    Moments m;
    for (int p = 1; p <= count; ++p) {
        if (!Live(p)) continue;
        ++m.n;
        m.mx += ParticleX[2 * p - 1];
        m.mxp += ParticleX[2 * p];
        m.mz += ParticleZ[2 * p - 1];
        m.mzp += ParticleZ[2 * p];
    }
    if (m.n == 0) return m;
    m.mx /= m.n;
    m.mxp /= m.n;
    m.mz /= m.n;
    m.mzp /= m.n;
    // A second pass, since the deviations need the finished means.
    for (int p = 1; p <= count; ++p) {
        if (!Live(p)) continue;
        const double x = ParticleX[2 * p - 1] - m.mx, xp = ParticleX[2 * p] - m.mxp;
        const double z = ParticleZ[2 * p - 1] - m.mz, zp = ParticleZ[2 * p] - m.mzp;
        m.xx += x * x;
        m.xpxp += xp * xp;
        m.xxp += x * xp;
        m.zz += z * z;
        m.zpzp += zp * zp;
        m.zzp += z * zp;
        m.xz += x * z;
        m.xpzp += xp * zp;
        m.xzp += x * zp;
        m.zxp += z * xp;
    }
    // Divides by n, not n - 1: these are moments of the particles themselves, not an estimate for
    // a larger population.
    for (double* v : {&m.xx, &m.xpxp, &m.xxp, &m.zz, &m.zpzp, &m.zzp, &m.xz, &m.xpzp, &m.xzp, &m.zxp}) *v /= m.n;
    return m;
}

// Emittance [mm mrad], beta and alpha of one plane from its second moments. A plane without spread, or one
// whose determinant rounds to zero or below (a perfectly correlated beam), gives emittance 1.0.
void PlaneTwiss(double uu, double upup, double uup, double& emit, double& beta, double& alpha) {
    const double det = uu * upup - uup * uup;
    // The factor 1e6 turns m rad into mm mrad. With uu = 4e-6, upup = 1e-6 and uup = 0 the
    // emittance is 2 and beta 2 m. The fallback of 1.0 also keeps the divisions below defined.
    emit = (uu != 0 && upup != 0 && det > 0) ? 1e6 * std::sqrt(det) : 1.0;
    beta = uu != 0 ? 1e6 * uu / emit : 1.0;
    alpha = -1e6 * uup / emit;
}

double Det4(const double a[4][4]) {
    // Cofactor expansion along the first row.
    double det = 0;
    for (int c = 0; c < 4; ++c) {
        double minor[3][3];
        for (int r = 1; r < 4; ++r)
            for (int k = 0, mc = 0; k < 4; ++k)
                if (k != c) minor[r - 1][mc++] = a[r][k];
        const double m3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                          minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                          minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
        // Cofactor signs alternate along the row, starting with plus.
        det += (c % 2 == 0 ? 1 : -1) * a[0][c] * m3;
    }
    return det;
}

}  // namespace

void DistributionMoments(int count, double& meanX, double& meanXP, double& meanZ, double& meanZP, double& betaX,
                         double& alphaX, double& betaZ, double& alphaZ, double& emitX, double& emitZ) {
    const Moments m = Collect(count);
    meanX = m.mx;
    meanXP = m.mxp;
    meanZ = m.mz;
    meanZP = m.mzp;
    PlaneTwiss(m.xx, m.xpxp, m.xxp, emitX, betaX, alphaX);
    PlaneTwiss(m.zz, m.zpzp, m.zzp, emitZ, betaZ, alphaZ);
}

void DistributionSigmaMatrix(int count, double& meanX, double& meanXP, double& meanZ, double& meanZP, double& s11,
                             double& s22, double& s12, double& s33, double& s44, double& s34, double& s13,
                             double& s24, double& s14, double& s23, double& emit4) {
    const Moments m = Collect(count);
    meanX = m.mx;
    meanXP = m.mxp;
    meanZ = m.mz;
    meanZP = m.mzp;
    s11 = m.xx;
    s22 = m.xpxp;
    s12 = m.xxp;
    s33 = m.zz;
    s44 = m.zpzp;
    s34 = m.zzp;
    s13 = m.xz;
    s24 = m.xpzp;
    s14 = m.xzp;
    s23 = m.zxp;
    // Rows and columns run x, x', z, z'; s14 pairs x with z', s23 pairs x' with z.
    const double sigma[4][4] = {{s11, s12, s13, s14}, {s12, s22, s23, s24}, {s13, s23, s33, s34},
                                {s14, s24, s34, s44}};
    const double det = Det4(sigma);
    // Not scaled by 1e6: uncoupled planes of 2 and 3 mm mrad give 6e-12.
    emit4 = det > 0 ? std::sqrt(det) : 0;  // a determinant that rounds below zero means no 4D volume
}

}  // namespace latticor
