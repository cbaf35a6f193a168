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

void SeparatrixArm(const PosPairTable& t, int n, double x, int& arm, int& triple) {
    auto u = [&](int k) { return t[2 * k - 1]; };
    arm = 0;
    for (int off = 1; off <= 2; ++off)
        if (x > 0 ? u(n - off) > u(n - arm) : u(n - off) < u(n - arm)) arm = off;
    const int groups = n / 3;
    triple = 1;
    while (triple < groups && std::fabs(u(3 * triple - arm)) < std::fabs(x)) ++triple;
}

double TriangleArea1(int i) { return TriangleArea(ResultPairsX, i); }
double TriangleArea2(int i) { return TriangleArea(ResultPairsLong, i); }

}  // namespace latticor
