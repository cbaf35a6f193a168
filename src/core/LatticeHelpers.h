// Small shared routines on the lattice, random errors and particle statistics: the RFQ cell keys, path
// length, longest unit of a class, the next group of RF cavities, the truncated Gaussian error, the foot of a
// perpendicular, a histogram, a sort of integer pairs, and the moments of the particle distribution.
#pragma once

#include <string_view>

#include "core/Globals.h"

namespace latticor {

// True for the RFQ cell type keys RFQC1 .. RFQC8.
bool IsRfqCellKey(std::string_view t);

// The shortest unit length [m] other than zero. Over a shorter unit the squared curvature of a bend of up to
// 2.1 rad exceeds the range of numbers (from L below 1.6e-154 m) and the matrices are not finite; the bound
// leaves room for the strengths the curvature is multiplied with.
constexpr double ShortestUnitLength = 1e-150;
constexpr const char* ShortUnitLengthText = "Elements cannot have lengths between 0 and 1E-150 m.";
// True for a length above zero but below ShortestUnitLength.
constexpr bool UnitLengthTooShort(double L) { return L > 0 && L < ShortestUnitLength; }
// The longest unit length [m]: beyond the circumference of any ring, and short enough that its square times the
// optics functions stays far within the range of numbers.
constexpr double LongestUnitLength = 1e6;
constexpr const char* LongUnitLengthText = "Elements cannot be longer than 1E6 m.";
constexpr bool UnitLengthTooLong(double L) { return L > LongestUnitLength; }

// Distance [m] along the reference path from the entrance of the lower position to that of the higher.
double PathLengthBetween(int a, int b);
// Greatest UnitLength of the class: 'C' SKEWQ and SOLEN, 'D' SBEND and RBEND, any other letter all units.
double LongestUnitOfClass(char c);
// The next group of RF cavities from start: a cavity with CavityMode 0 starts a group, those with a non-zero
// mode join it. last = 0 when no cavity follows.
void NextCavityGroup(int start, int& first, int& last);
// A random error: uniform in [-a, a) for cut 0, otherwise Gaussian of rms a truncated at +-cut a.
double TruncGaussRandom(double cut, double a);
// Parameter t of the point of the line (x0, y0) + t (dx, dy) closest to (px, py).
double ClosestPointParam(double x0, double y0, double dx, double dy, double px, double py);

// counts[1..nBins]: values[1..nValues] in bins of width max/nBins from 0; values below 0 fall into bin 1,
// values at or above (nBins - 1) max / nBins into bin nBins. The edges are formed and compared in extended
// precision, so that a value on an edge c max / nBins that is not a double is binned by its exact place.
template <long N>
void HistogramCounts(Table<int, 1, N>& counts, int nBins, int nValues, double max, const PosTable& values) {
    for (int c = 1; c < nBins; ++c) counts[c] = 0;
    counts[nBins] = nValues;
    for (int c = 1; c < nBins; ++c) {
        const long double edge = static_cast<long double>(c) * max / nBins;
        int below = 0;
        for (int k = 1; k <= nValues; ++k)
            if (values[k] < edge) ++below;
        counts[c] = below;
    }
    for (int k = nBins; k >= 2; --k) counts[k] -= counts[k - 1];
}

struct TIntPair {
    int Key = 0;
    int Value = 0;
};
// Stable bubble sort of items[1..count] by key.
template <long N>
void SortPairs(Table<TIntPair, 1, N>& items, int count, bool ascending) {
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int k = 1; k < count; ++k) {
            const bool outOfOrder =
                ascending ? items[k + 1].Key < items[k].Key : items[k + 1].Key > items[k].Key;
            if (outOfOrder) {
                const TIntPair t = items[k];
                items[k] = items[k + 1];
                items[k + 1] = t;
                exchanged = true;
            }
        }
    }
}

// Centroids [m, rad], Twiss values [m] and one-sigma rms emittances [mm mrad] of the live particles 1..count.
// A plane without spread (or without live particles) gives emittance 1.0, beta 1.0.
void DistributionMoments(int count, double& meanX, double& meanXP, double& meanZ, double& meanZP, double& betaX,
                         double& alphaX, double& betaZ, double& alphaZ, double& emitX, double& emitZ);
// Centroids, the ten second moments [SI] and the four-dimensional emittance sqrt(det sigma) of the live
// particles 1..count.
void DistributionSigmaMatrix(int count, double& meanX, double& meanXP, double& meanZ, double& meanZP, double& s11,
                             double& s22, double& s12, double& s33, double& s44, double& s34, double& s13,
                             double& s24, double& s14, double& s23, double& emit4);

}  // namespace latticor
