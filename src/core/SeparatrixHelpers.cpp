// Triangle areas of separatrix turn points.
#include "core/SeparatrixHelpers.h"

#include <cmath>

#include "core/Globals.h"

namespace latticor {

namespace {

// Half the absolute cross product of the edges of points (u, v) i-2, i-1, i of a pair store.
double TriangleArea(const PosPairTable& s, int i) {
    auto u = [&](int k) { return s[2 * k - 1]; };
    auto v = [&](int k) { return s[2 * k]; };
    return std::fabs((v(i - 2) - v(i - 1)) * u(i) + (v(i) - v(i - 2)) * u(i - 1) + (v(i - 1) - v(i)) * u(i - 2)) / 2;
}

}  // namespace

double TriangleArea1(int i) { return TriangleArea(ResultPairsX, i); }
double TriangleArea2(int i) { return TriangleArea(ResultPairsLong, i); }

}  // namespace latticor
