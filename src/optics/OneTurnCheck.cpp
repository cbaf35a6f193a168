// The singular one-turn matrix refused with the first unit that makes it singular.
#include "optics/OneTurnCheck.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "core/NumberText.h"
#include "optics/LatticeProducts.h"

namespace latticor {

namespace {

// A determinant of a unit's matrix is a ratio of momenta, far from 0: below this, or not a number, the matrix has
// no inverse. (The product's own determinant tells only where to look: an unstable ring's grows too large to be
// computed, and behind a singular unit it holds the product's rounding.)
constexpr double SingularDeterminant = 1e-12;

bool Singular(double det) { return !(std::fabs(det) > SingularDeterminant); }

double Det2(double a, double b, double c, double d) { return a * d - b * c; }

// The determinant of a row-major 4x4 matrix, by its 2x2 minors of rows 1-2 and 3-4 (Laplace).
double Det4(const double (&m)[16]) {
    auto a = [&m](int r, int c) { return m[4 * r + c]; };
    double det = 0;
    const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    const int signs[6] = {1, -1, 1, 1, -1, 1};
    for (int k = 0; k < 6; ++k) {
        const int c1 = pairs[k][0], c2 = pairs[k][1];
        const int d1 = pairs[5 - k][0], d2 = pairs[5 - k][1];
        det += signs[k] * Det2(a(0, c1), a(0, c2), a(1, c1), a(1, c2)) * Det2(a(2, d1), a(2, d2), a(3, d1), a(3, d2));
    }
    return det;
}

// "unit i, NAME (type T)" and, behind the sentence that ends in it, the lattice's name.
std::string UnitAndLattice(int unit, const std::string& before, const std::string& after) {
    std::string text = before + std::to_string(unit) + ", " + Trim(UnitName[unit].view()) + " (type " +
                       Trim(UnitType[unit].view()) + ")" + after;
    if (!Trim(LatticeName.view()).empty()) text += " Lattice " + Trim(LatticeName.view()) + ".";
    return text;
}

[[noreturn]] void Refuse(int unit) {
    RefuseUndefined(UnitAndLattice(
        unit, "The one-turn matrix is singular, so there is no periodic solution: the matrix of unit ", ", is singular."));
}

}  // namespace

bool OneTurnBlockInvertible(const double (&m)[16]) {
    // The 24 products m[0][p0] m[1][p1] m[2][p2] m[3][p3] over the permutations p, each with its sign.
    std::array<int, 4> p = {0, 1, 2, 3};
    double det = 0, terms = 0;
    do {
        int inversions = 0;
        for (int r = 0; r < 4; ++r)
            for (int q = r + 1; q < 4; ++q) inversions += p[r] > p[q] ? 1 : 0;
        const double t = m[p[0]] * m[4 + p[1]] * m[8 + p[2]] * m[12 + p[3]];
        det += inversions % 2 == 0 ? t : -t;
        terms += std::fabs(t);
    } while (std::next_permutation(p.begin(), p.end()));
    return OneTurnDeterminantPlain(det, terms);
}

bool SingularPlaneBlock(double a, double b, double c, double d) { return Singular(Det2(a, b, c, d)); }

void RefuseSingularStep(int i) {
    RefuseUndefined(UnitAndLattice(i, "The beta function cannot be carried through unit ",
                                   ": its matrix is singular (a zero or undefined matrix)."));
}

void RefuseSingularPlaneBlocks() {
    for (int i = 1; i <= UnitCount; ++i) {
        // The blocks the decoupled product takes: the first unit's as it loads them, a rotation plane's none, every
        // other unit's as it premultiplies them.
        TMatrix6 x = TMatrix6::Identity(), z = TMatrix6::Identity();
        if (i == 1) LoadDecoupledBlocks(i, x, z);
        else if (UnitType[i] == "ROTPL") continue;
        else PremultPlaneBlocks(i, x, z);
        if (Singular(Det2(x(1, 1), x(1, 2), x(2, 1), x(2, 2))) || Singular(Det2(z(1, 1), z(1, 2), z(2, 1), z(2, 2))))
            Refuse(i);
    }
}

void RefuseSingularLongBlocks() {
    for (int i = 1; i <= UnitCount; ++i)
        if (Singular(Det2(R55[i], DispersionCorrectedR56(i), R65[i], R66[i]))) Refuse(i);
}

void RefuseSingularTransverse() {
    for (int i = 1; i <= UnitCount; ++i) {
        double u[16];
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c) u[4 * (r - 1) + c - 1] = RTable(r, c)[i];
        if (Singular(Det4(u))) Refuse(i);
    }
}

}  // namespace latticor
