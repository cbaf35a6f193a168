// The beam generator of distribution tracking.
#include "tracking/Calc_Bm3.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "beam/OffMomentum.h"
#include "core/Globals.h"
#include "core/Random.h"
#include "tracking/SeptumDiagram.h"

namespace latticor {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
// Largest value of r exp(-r^2/2) (at r = 1): exp(-1/2).
constexpr double RayleighPeak = 0.60653066;

// A radius [sqrt(pi mm mrad)] from f(r) = (r / E) exp(-r^2 / (2E)) on [0, T sqrt(E)), by rejection.
double GaussianRadius(double emit, double trunc) {
    const double root = std::sqrt(emit);
    for (;;) {
        const double r = UniformRandom() * trunc * root;
        const double y = UniformRandom() * RayleighPeak / root;
        if (y <= r / emit * std::exp(-r * r / (2.0 * emit))) return r;
    }
}

// The line X' = m X + b through two corners; vertical when both have the same X.
struct TEdge {
    bool Vertical = false;
    double M = 0, B = 0;
    TEdge(double x1, double y1, double x2, double y2) {
        if (x1 == x2) {
            Vertical = true;
        } else {
            M = (y2 - y1) / (x2 - x1);
            B = y1 - M * x1;
        }
    }
    double At(double x) const { return M * x + B; }
};

// The slow-extraction segment drawn uniformly over its quadrilateral in normalised (X, X').
void SegmentPoints(const TDistributionRequest& r, int first, int last) {
    const double xMin = std::min(r.C1x, r.C2x), xMax = std::max(r.C3x, r.C4x);
    const double yMin = std::min(r.C2xp, r.C4xp), yMax = std::max(r.C1xp, r.C3xp);
    const TEdge upper(r.C1x, r.C1xp, r.C3x, r.C3xp), lower(r.C2x, r.C2xp, r.C4x, r.C4xp);
    const TEdge left(r.C2x, r.C2xp, r.C1x, r.C1xp), right(r.C3x, r.C3xp, r.C4x, r.C4xp);
    // The side edges solved for X; a vertical or horizontal edge bounds at the corner's X.
    auto leftX = [&](double y) { return left.Vertical || left.M == 0 ? r.C1x : (y - left.B) / left.M; };
    auto rightX = [&](double y) { return right.Vertical || right.M == 0 ? r.C3x : (y - right.B) / right.M; };
    auto lowerY = [&](double x) { return lower.Vertical ? yMin : lower.At(x); };
    auto upperY = [&](double x) { return upper.Vertical ? yMax : upper.At(x); };
    int n = first;
    while (n <= last) {
        const double x = xMin + UniformRandom() * (xMax - xMin);
        const double y = yMin + UniformRandom() * (yMax - yMin);
        if (lowerY(x) <= y && y <= upperY(x) && leftX(y) <= x && x <= rightX(y)) {
            ParticleX[2 * n - 1] = x;
            ParticleX[2 * n] = y;
            ++n;
        }
    }
}

// Gaussian vertical plane of kinds 10 and 11: a phase, then a radius, per particle.
void GaussianZ(const TDistributionRequest& r, double zc, double zpc, int first, int last) {
    for (int n = first; n <= last; ++n) {
        const double phi = TwoPi * UniformRandom();
        const double rz = GaussianRadius(r.EmitZ, r.TruncZ);
        ParticleZ[2 * n - 1] = 0.001 * rz * std::cos(phi) + zc;
        ParticleZ[2 * n] = 0.001 * rz * std::sin(phi) + zpc;
    }
}

}  // namespace

void NormaliseByTwiss(double& x, double& xp, double& z, double& zp, double alphaZ, double betaZ, double alphaX,
                      double betaX) {
    const double sx = std::sqrt(betaX), sz = std::sqrt(betaZ);
    xp = sx * xp + alphaX * x / sx;
    x = x / sx;
    zp = sz * zp + alphaZ * z / sz;
    z = z / sz;
}

void DenormaliseByTwiss(double& x, double& xp, double& z, double& zp, double alphaZ, double betaZ, double alphaX,
                        double betaX) {
    const double sx = std::sqrt(betaX), sz = std::sqrt(betaZ);
    xp = (xp - alphaX * x) / sx;
    x = sx * x;
    zp = (zp - alphaZ * z) / sz;
    z = sz * z;
}

void GenerateDistribution(const TDistributionRequest& r, int& count, int& live) {
    double xc = r.Xc, xpc = r.XPc, zc = r.Zc, zpc = r.ZPc;
    TDistributionRequest q = r;
    if (!r.Normalised) {
        NormaliseByTwiss(xc, xpc, zc, zpc, r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
        if (r.Kind == KindSlowExtraction) {
            // Corners in the horizontal plane only; the vertical centre was normalised once above.
            double dz = 0, dzp = 0;
            for (auto [cx, cxp] : {std::pair{&q.C1x, &q.C1xp}, {&q.C2x, &q.C2xp}, {&q.C3x, &q.C3xp},
                                   {&q.C4x, &q.C4xp}})
                NormaliseByTwiss(*cx, *cxp, dz, dzp, r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
        }
    }
    const int first = count + 1, last = count + ParticlesPerBeamlet * r.Beamlets;
    for (int n = first; n <= last; ++n) ParticleInfo[n] = TParticleInfo{r.DpP, static_cast<int>(r.Colour)};

    switch (r.Kind) {
        case KindUniformCorrelated:
        case KindUniform: {
            RandomizeFromClock();
            const double ex = 4.0 * r.EmitX, ez = 4.0 * r.EmitZ;  // edges at 2 sigma
            for (int n = first; n <= last; ++n) {
                const double phix = TwoPi * UniformRandom();
                const double u = UniformRandom();
                const double rx = std::sqrt(ex * u);
                const double phiz = TwoPi * UniformRandom();
                const double rz = r.Kind == KindUniformCorrelated ? std::sqrt(ez * (1.0 - u))
                                                                  : std::sqrt(ez * UniformRandom());
                ParticleX[2 * n - 1] = 0.001 * rx * std::cos(phix) + xc;
                ParticleX[2 * n] = 0.001 * rx * std::sin(phix) + xpc;
                ParticleZ[2 * n - 1] = 0.001 * rz * std::cos(phiz) + zc;
                ParticleZ[2 * n] = 0.001 * rz * std::sin(phiz) + zpc;
            }
            break;
        }
        case KindGaussian: {
            RandomizeFromClock();
            for (int n = first; n <= last; ++n) {
                const double phi = TwoPi * UniformRandom();
                const double rx = GaussianRadius(r.EmitX, r.TruncX);
                ParticleX[2 * n - 1] = 0.001 * rx * std::cos(phi) + xc;
                ParticleX[2 * n] = 0.001 * rx * std::sin(phi) + xpc;
            }
            GaussianZ(r, zc, zpc, first, last);
            break;
        }
        case KindGaussianCorrelated: {
            RandomizeFromClock();
            const int n = last - first + 1;
            std::vector<double> rx(n), rz(n);
            for (double& v : rx) v = GaussianRadius(r.EmitX, r.TruncX);
            for (double& v : rz) v = GaussianRadius(r.EmitZ, r.TruncZ);
            // In the first quarter large horizontal amplitudes go with small vertical ones.
            const int quarter = 25 * r.Beamlets;
            std::sort(rx.begin(), rx.begin() + quarter);
            std::sort(rz.begin(), rz.begin() + quarter, std::greater<>());
            for (int k = 0; k < n; ++k) {
                const double phix = TwoPi * UniformRandom();
                const double phiz = TwoPi * UniformRandom();
                const int s = first + k;
                ParticleX[2 * s - 1] = 0.001 * rx[k] * std::cos(phix) + xc;
                ParticleX[2 * s] = 0.001 * rx[k] * std::sin(phix) + xpc;
                ParticleZ[2 * s - 1] = 0.001 * rz[k] * std::cos(phiz) + zc;
                ParticleZ[2 * s] = 0.001 * rz[k] * std::sin(phiz) + zpc;
            }
            break;
        }
        case KindSlowExtraction:
            SegmentPoints(q, first, last);
            GaussianZ(r, zc, zpc, first, last);
            break;
        default:
            break;
    }
    for (int n = first; n <= last; ++n)
        DenormaliseByTwiss(ParticleX[2 * n - 1], ParticleX[2 * n], ParticleZ[2 * n - 1], ParticleZ[2 * n],
                           r.AlphaZ, r.BetaZ, r.AlphaX, r.BetaX);
    count += last - first + 1;
    live += last - first + 1;
}

void SeparatrixBeamFill(int& count, int& live, std::uint32_t colour) {
    const TSeparatrixBeam& s = SeparatrixBeam;
    const std::vector<TSeparatrixPoint> points =
        SeparatrixBeamPoints(s.OnResSeptumTriple, s.OffResSeptumTriple, s.OnResArm, s.OffResArm);
    const int corners = int(points.size()) - 4;  // the last four points are the segment's corners
    int n = 0;
    for (const TSeparatrixPoint& q : points) {
        ++n;
        const PosPairTable& t = q.OffRes ? ResultPairsLong : ResultPairsX;
        const bool corner = n > corners;
        // the corners taken off resonance are the third and fourth (pairs c + 3 and c + 2)
        const bool offMomentum = corner ? n > corners + 2 : q.OffRes;
        ParticleX[2 * n - 1] = t[2 * q.Pair - 1];
        ParticleX[2 * n] = t[2 * q.Pair] + (corner ? 0.5 * s.SeptumKick : 0.0);
        ParticleZ[2 * n - 1] = ParticleZ[2 * n] = 0;
        // ExtractDpP is taken from the resonance: the off-resonance particles are at ResonanceDpP + ExtractDpP,
        // the map's dp/p against the magnets' reference momentum at the map unit, which the distribution window
        // takes against that at unit 1.
        const double mapDpP = s.ResonanceDpP + (offMomentum ? s.ExtractDpP : 0.0);
        ParticleInfo[n] = TParticleInfo{StrengthDeviation(1, s.MapElement, mapDpP), static_cast<int>(colour)};
    }
    count = live = n;
}

}  // namespace latticor
