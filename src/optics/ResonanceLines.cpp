// Resonance lines of the tune diagram, clipped to the chart.
#include "optics/ResonanceLines.h"

#include <algorithm>
#include <cmath>

namespace latticor {

namespace {
// Margin of the integer range scans, so that a value p/n or k exactly on an edge is not lost to rounding.
constexpr double ScanMargin = 1e-9;
}  // namespace

void SumResonanceSegments(std::vector<TResonanceSegment>& out, const TTuneChart& c, int n) {
    if (n < 1 || !c.Valid()) return;
    // p runs over every value for which a line of the order meets the chart: i QxMin + (n - i) QzMin >= n b
    // and i QxMax + (n - i) QzMax <= n a. The values h = p / n are computed from whole p, not summed up, so an
    // edge value stays exact.
    const double b = std::min(c.QxMin, c.QzMin), a = std::max(c.QxMax, c.QzMax);
    const long long pFirst = static_cast<long long>(std::ceil(n * b - ScanMargin));
    const long long pLast = static_cast<long long>(std::floor(n * a + ScanMargin));
    auto add = [&](double x1, double z1, double x2, double z2) { out.push_back({n, false, x1, z1, x2, z2}); };
    for (long long pp = pFirst; pp <= pLast; ++pp) {
        const double p = static_cast<double>(pp), h = p / n;
        if (c.QxMin <= h && h <= c.QxMax) add(h, c.QzMin, h, c.QzMax);
        if (c.QzMin <= h && h <= c.QzMax) add(c.QxMin, h, c.QxMax, h);
        for (int i = 1; i <= n - 1; ++i) {
            const int j = n - i;
            bool first = false, second = false;
            double x1 = 0, z1 = 0, x2 = 0, z2 = 0;
            double X = (p - j * c.QzMin) / i;
            if (c.QxMin < X && X <= c.QxMax) {
                second = true;
                x2 = X;
                z2 = c.QzMin;
            }
            X = (p - j * c.QzMax) / i;
            if (c.QxMin <= X && X < c.QxMax) {
                first = true;
                x1 = X;
                z1 = c.QzMax;
            }
            double Z = (p - i * c.QxMin) / j;
            if (c.QzMin < Z && Z <= c.QzMax) {
                first = true;
                x1 = c.QxMin;
                z1 = Z;
            }
            Z = (p - i * c.QxMax) / j;
            if (c.QzMin <= Z && Z < c.QzMax) {
                second = true;
                x2 = c.QxMax;
                z2 = Z;
            }
            if (first && second) add(x1, z1, x2, z2);
        }
    }
}

void DifferenceResonanceSegments(std::vector<TResonanceSegment>& out, const TTuneChart& c) {
    if (!c.Valid()) return;
    // Every k whose line Qx - Qz = k can meet the chart, however far apart the two tune ranges lie.
    const long long kFirst = static_cast<long long>(std::ceil(c.QxMin - c.QzMax - ScanMargin));
    const long long kLast = static_cast<long long>(std::floor(c.QxMax - c.QzMin + ScanMargin));
    for (long long kk = kFirst; kk <= kLast; ++kk) {
        const double k = static_cast<double>(kk);
        bool first = false, second = false;
        double x1 = 0, z1 = 0, x2 = 0, z2 = 0;
        double X = k + c.QzMin;
        if (c.QxMin <= X && X <= c.QxMax) {
            first = true;
            x1 = X;
            z1 = c.QzMin;
        }
        double Z = c.QxMin - k;
        if (c.QzMin < Z && Z < c.QzMax) {
            first = true;
            x1 = c.QxMin;
            z1 = Z;
        }
        X = k + c.QzMax;
        if (c.QxMin < X && X < c.QxMax) {
            second = true;
            x2 = X;
            z2 = c.QzMax;
        }
        Z = c.QxMax - k;
        if (c.QzMin <= Z && Z <= c.QzMax) {
            second = true;
            x2 = c.QxMax;
            z2 = Z;
        }
        // A line that only touches a corner gives no segment.
        if (first && second && (x1 != x2 || z1 != z2)) out.push_back({2, true, x1, z1, x2, z2});
    }
}

std::vector<TResonanceSegment> ResonanceSegments(const TTuneChart& chart, int maxOrder) {
    std::vector<TResonanceSegment> out;
    for (int n = std::min(maxOrder, 9); n >= 1; --n) {
        if (n == 2) DifferenceResonanceSegments(out, chart);
        SumResonanceSegments(out, chart, n);
    }
    return out;
}

}  // namespace latticor
