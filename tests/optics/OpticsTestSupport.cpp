// Helpers of the optics tests.
#include "OpticsTestSupport.h"

#include <cmath>
#include <sstream>

#include "core/Globals.h"

namespace latticor::testing {

// Sets up the beam and lattice tables that the optics tests run on, and supplies matrix arithmetic
// to check their results against. The beam and unit helpers write global tables, so a test calls
// them before the element matrices are built and read back. The matrix helpers work on their
// arguments alone.
void SetProtonBeam(double kinEnergy) {
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = ProtonMass;
    // From (T + m)^2 = p^2 + m^2 with T the kinetic energy: T = 0.5 GeV gives sqrt(0.25 + 0.938) =
    // 1.090 GeV/c.
    const double p = std::sqrt(kinEnergy * kinEnergy + 2.0 * kinEnergy * ProtonMass);
    for (int i = 1; i <= MaxPositions; ++i) {
        KinEnergy[i] = kinEnergy;
        Momentum[i] = p;
    }
}

double BeamGamma() { return 1.0 + MassNumber / RestMass * KinEnergy[1]; }

void AddUnit(int i, const std::string& type, const std::string& name, double length) {
    // Row 0 serves as the blank template, so strengths of an earlier unit in row i do not carry
    // over.
    CopyUnitRow(i, 0);
    UnitType[i] = type;
    UnitName[i] = name;
    UnitLength[i] = length;
    if (UnitCount < i) UnitCount = i;
}

TMatrix6 MatrixAt(int i) {
    TMatrix6 M;
    LoadElemMatrix(i, M);
    return M;
}

TMatrix6 Mul(const TMatrix6& A, const TMatrix6& B) {
    TMatrix6 C;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) {
            double s = 0.0;
            for (int k = 1; k <= 6; ++k) s += A(r, k) * B(k, c);
            C(r, c) = s;
        }
    return C;
}

TMatrix6 IntegrateLinear(const TMatrix6& A, double L, int n) {
    const double h = L / n;
    TMatrix6 X = TMatrix6::Identity();
    // P + q Q, the trial state at which each later stage takes its slope.
    auto add = [](const TMatrix6& P, const TMatrix6& Q, double q) {
        TMatrix6 R;
        for (int k = 0; k < 36; ++k) R.m[k] = P.m[k] + q * Q.m[k];
        return R;
    };
    for (int s = 0; s < n; ++s) {
        const TMatrix6 k1 = Mul(A, X);
        const TMatrix6 k2 = Mul(A, add(X, k1, h / 2));
        const TMatrix6 k3 = Mul(A, add(X, k2, h / 2));
        const TMatrix6 k4 = Mul(A, add(X, k3, h));
        for (int k = 0; k < 36; ++k) X.m[k] += h / 6 * (k1.m[k] + 2 * k2.m[k] + 2 * k3.m[k] + k4.m[k]);
    }
    return X;
}

TMatrix6 Rolled(const TMatrix6& M, double a) {
    auto rot = [](double t) {
        TMatrix6 R;
        const double c = std::cos(t), s = std::sin(t);
        // Entries not set here must be zero, which rests on how TMatrix6 is constructed.
        R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = c;
        R(1, 3) = R(2, 4) = s;
        R(3, 1) = R(4, 2) = -s;
        R(5, 5) = R(6, 6) = 1;
        return R;
    };
    // The rightmost factor acts first. At a = pi/2 an uncoupled M comes back with its two plane
    // blocks exchanged.
    return Mul(rot(-a), Mul(M, rot(a)));
}

double Det4(const TMatrix6& M) {
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a[r][c] = M(r + 1, c + 1);
    double det = 1.0;
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // The largest candidate is zero, so the matrix is singular; returning here also avoids
        // dividing by it.
        if (a[p][c] == 0.0) return 0.0;
        if (p != c) {
            for (int k = 0; k < 4; ++k) std::swap(a[p][k], a[c][k]);
            // Each row exchange flips the determinant's sign.
            det = -det;
        }
        det *= a[c][c];
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
        }
    }
    return det;
}

void ExpectMatrixClose(const TMatrix6& actual, const TMatrix6& expected, double rel, double abs,
                       const std::string& reason) {
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) {
            std::ostringstream where;
            where << reason << " (entry R" << r << c << ")";
            ExpectClose(actual(r, c), expected(r, c), rel, abs, where.str());
        }
}

}  // namespace latticor::testing
