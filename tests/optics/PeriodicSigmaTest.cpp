// The periodic sigma matrix of strongly coupled rings close to an integer, a half-integer and the difference
// resonance: closure, the coupled dispersion against the one-turn map, and the sigma matrix against the
// averaging iteration that it replaces, on rings where that iteration converges.
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "CoupledTestLattice.h"
#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/LatticeProducts.h"
#include "optics/SigmaMatrices.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

class PeriodicSigmaTest : public LatticorTest {};

TMatrix6 SigmaAt(int i) {
    TMatrix6 S;
    LoadSigmaMatrix(i, S);
    return S;
}

TMatrix6 Transposed(TMatrix6 M) {
    for (int r = 1; r <= 6; ++r)
        for (int c = r + 1; c <= 6; ++c) std::swap(M(r, c), M(c, r));
    return M;
}

// Ten cells (QF, D, B, D, SQ, D, QD, D, B, D) of thick units, 2 GeV total energy protons: quadrupoles 0.4 m of
// k = kf, kd [m-2], sector bends 2 m of 2 pi / 20, skew quadrupoles 0.2 m of k = ks, the drift behind the first
// skew quadrupole replaced by a solenoid of KS = sol [m-1].
void BuildCoupledRing(double kf, double kd, double ks, double sol) {
    ResetAllTables();
    SetProtonBeam(2.0 - ProtonMass);
    const double angle = 2 * std::numbers::pi / 20;
    int i = 0;
    for (int c = 0; c < 10; ++c) {
        AddUnit(++i, "QUADR", "QF", 0.4);
        QuadK[i] = kf;
        AddUnit(++i, "DRIFT", "D", 0.6);
        AddUnit(++i, "SBEND", "B", 2.0);
        BendAngleX[i] = angle;
        AddUnit(++i, "DRIFT", "D", 0.6);
        AddUnit(++i, "SKEWQ", "SQ", 0.2);
        SkewQuadK[i] = ks;
        if (c == 0) {
            AddUnit(++i, "SOLEN", "SOL", 0.6);
            SolenoidK[i] = sol;
        } else {
            AddUnit(++i, "DRIFT", "D", 0.6);
        }
        AddUnit(++i, "QUADR", "QD", 0.4);
        QuadK[i] = kd;
        AddUnit(++i, "DRIFT", "D", 0.6);
        AddUnit(++i, "SBEND", "B", 2.0);
        BendAngleX[i] = angle;
        AddUnit(++i, "DRIFT", "D", 0.6);
    }
    CouplingElementsPresent = true;
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
}

// Mode tunes of the ring; false when it has no periodic solution.
bool ModeTunes(double kf, double kd, double ks, double sol, double& q1, double& q2) {
    BuildCoupledRing(kf, kd, ks, sol);
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    q1 = TuneMode1;
    q2 = TuneMode2;
    return status == 1;
}

// Newton search of kf, kd for the mode tunes q1, q2 from kf = -1.1, kd = 1.1, the step halved until the
// ring stays stable and the tunes come closer; false without a solution.
bool MatchModeTunes(double q1, double q2, double ks, double sol) {
    double kf = -1.1, kd = 1.1, a1 = 0, a2 = 0;
    if (!ModeTunes(kf, kd, ks, sol, a1, a2)) return false;
    for (int it = 0; it < 100; ++it) {
        const double f1 = a1 - q1, f2 = a2 - q2, f = std::hypot(f1, f2);
        if (f < 1e-10) return ModeTunes(kf, kd, ks, sol, a1, a2);
        constexpr double h = 1e-7;
        double b1 = 0, b2 = 0, c1 = 0, c2 = 0;
        if (!ModeTunes(kf + h, kd, ks, sol, b1, b2) || !ModeTunes(kf, kd + h, ks, sol, c1, c2)) return false;
        const double j11 = (b1 - a1) / h, j12 = (c1 - a1) / h, j21 = (b2 - a2) / h, j22 = (c2 - a2) / h;
        const double det = j11 * j22 - j12 * j21;
        const double dkf = -(j22 * f1 - j12 * f2) / det, dkd = -(-j21 * f1 + j11 * f2) / det;
        double t = std::fmin(1.0, 0.02 / std::hypot(dkf, dkd));
        for (;; t /= 2) {
            if (t < 1e-6) return false;
            if (ModeTunes(kf + t * dkf, kd + t * dkd, ks, sol, b1, b2) && std::hypot(b1 - q1, b2 - q2) < f) break;
        }
        kf += t * dkf;
        kd += t * dkd;
        a1 = b1;
        a2 = b2;
    }
    return false;
}

// Sigma(1) := (Sigma(1) + Sigma(n + 1)) / 2.
void Average(int n) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) SigmaTable(r, c)[1] = (SigmaTable(r, c)[1] + SigmaTable(r, c)[n + 1]) / 2;
}

// The transverse blocks of A and B agree entry by entry to abs.
void ExpectBlocksClose(const TMatrix6& A, const TMatrix6& B, double abs, const std::string& reason) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            ExpectClose(A(r, c), B(r, c), 0, abs, reason + " " + std::to_string(r) + std::to_string(c));
}

// The moments of 250 turns from (1, 0, 1, 0) in Sigma(1), as PeriodicSigma4 starts.
void TrackedStart(const TMatrix6& T) {
    double v[4] = {1, 0, 1, 0};
    double sum[4][4] = {};
    sum[0][0] = sum[2][2] = 1;
    for (int turn = 1; turn <= 250; ++turn) {
        double w[4] = {};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) w[r] += T(r + 1, c + 1) * v[c];
        for (int r = 0; r < 4; ++r) v[r] = w[r];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) sum[r][c] += v[r] * v[c];
    }
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) SigmaTable(r, c)[1] = sum[r - 1][c - 1] / 250;
}

// Sigma(1) scaled in the normal-mode frame of T, each mode block to its emittance, into S.
void ScaledToModes(const TMatrix6& T, TMatrix6& S) {
    TMatrix6 R;
    ASSERT_TRUE(NormalModeFrame(T, R));
    TMatrix6 Rinv = R;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            if ((r <= 2) != (c <= 2)) Rinv(r, c) = -R(r, c);
    TMatrix6 U = Mul(Mul(Rinv, SigmaAt(1)), Transposed(Rinv));
    const double e1 = std::sqrt(U(1, 1) * U(2, 2) - U(1, 2) * U(2, 1));
    const double e2 = std::sqrt(U(3, 3) * U(4, 4) - U(3, 4) * U(4, 3));
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            U(r, c) = (r <= 2) != (c <= 2) ? 0 : U(r, c) * (r <= 2 ? EmittanceX[1] / e1 : EmittanceZ[1] / e2);
    S = Mul(Mul(R, U), Transposed(R));
}

// The averaging iteration by which PeriodicSigma4 closed the tracked start: Sigma(1) := (Sigma(1) +
// T Sigma(1) T^T) / 2 until the closure error is below 1e-14, at most 1000 passes graded into statuses 1, 2 and
// 4 as PeriodicSigma4 gives them, then each mode scaled to its emittance: the result the rings on which it
// converged had, in S (left alone for status 2).
void AveragedSigma(int& status, TMatrix6& S) {
    const int n = UnitCount;
    const TMatrix6 T = MatrixAt(n + 1);
    TrackedStart(T);
    double tol = 1e-6;
    int reductions = 0;
    for (int k = 1;; ++k) {
        OneTurnSigma();
        const double d = SigmaClosureError();
        status = SigmaDone;
        if (d < 1e-14) break;
        if (d < tol) {
            tol *= 0.01;
            ++reductions;
        }
        if (k > 1000) {
            status = reductions >= 3 ? SigmaDone : reductions >= 1 ? SigmaPoorClosure : SigmaNoConvergence;
            if (status == SigmaNoConvergence) return;
            break;
        }
        Average(n);
    }
    ScaledToModes(T, S);
}

// The limit of that averaging: enough passes to damp the non-periodic parts of the tracked start below 1e-17,
// each pass damping them by at least the largest of |cos 2 pi Q1|, |cos 2 pi Q2| and |cos pi (Q1 +- Q2)|.
void AveragingLimit(TMatrix6& S) {
    const int n = UnitCount;
    const TMatrix6 T = MatrixAt(n + 1);
    const double pi = std::numbers::pi, q1 = TuneMode1, q2 = TuneMode2;
    const double rate = std::fmax(std::fmax(std::fabs(std::cos(2 * pi * q1)), std::fabs(std::cos(2 * pi * q2))),
                                  std::fmax(std::fabs(std::cos(pi * (q1 - q2))), std::fabs(std::cos(pi * (q1 + q2)))));
    const int passes = static_cast<int>(std::log(1e-17) / std::log(rate)) + 1;
    TrackedStart(T);
    for (int k = 1; k <= passes; ++k) {
        // OneTurnSigma with its one-turn block taken once: these rings have no cavity, so it is slot N+1.
        TMatrix6 S;
        LoadSigmaMatrix(1, S);
        TransformMatrix4(T, S);
        StoreSigmaMatrix(S, n + 1);
        Average(n);
    }
    ScaledToModes(T, S);
}

// The solution D of (I - T) D = (R16, R26, R36, R46) of the one-turn slot by elimination with pivoting.
std::array<double, 4> OneTurnDispersion() {
    const TMatrix6 T = MatrixAt(UnitCount + 1);
    double a[4][5];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) a[r][c] = (r == c ? 1.0 : 0.0) - T(r + 1, c + 1);
        a[r][4] = T(r + 1, 6);
    }
    return SolveLinear4(a);
}

double LargestEntry(const TMatrix6& S) {
    double m = 0;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) m = std::fmax(m, std::fabs(S(r, c)));
    return m;
}

// The mode emittances e1, e2 of a sigma matrix from its symplectic invariants: the eigenvalues of Sigma J are
// +-i e1 and +-i e2, so tr((Sigma J)^2) = -2 (e1^2 + e2^2) and det Sigma = e1^2 e2^2.
void ExpectModeEmittances(const TMatrix6& S, double e1, double e2) {
    TMatrix6 J;
    J(1, 2) = J(3, 4) = 1;
    J(2, 1) = J(4, 3) = -1;
    const TMatrix6 SJ = Mul(S, J), SJ2 = Mul(SJ, SJ);
    const double trace = SJ2(1, 1) + SJ2(2, 2) + SJ2(3, 3) + SJ2(4, 4);
    ExpectClose(trace, -2 * (e1 * e1 + e2 * e2), 1e-9, 0, "tr (Sigma J)^2");  // rounding of the frame
    ExpectClose(Det4(S), e1 * e1 * e2 * e2, 1e-9, 0, "det Sigma");            // rounding of the frame
}

// Mode tunes within 0.01 of an integer, a half-integer and of each other, and two rings on which the averaging
// converged, all with skew quadrupoles and a solenoid mixing the planes strongly (mode-mixing angles 0.1 to
// 0.6 rad).
TEST_F(PeriodicSigmaTest, StronglyCoupledRingsCloseOnThemselvesNearResonances) {
    struct Case {
        const char* what;
        double q1, q2, ks, sol;
        bool averagingConverges;
    } cases[] = {
        {"near an integer", 3.993, 3.727, 0.1, 0.1, false},
        {"near a half-integer", 3.505, 3.2, 0.05, 0.1, false},
        {"near the difference resonance", 3.3, 3.295, 0.0015, 0.01, false},
        {"converging before, slowly", 3.9, 3.727, 0.05, 0.1, true},
        {"converging before", 3.3, 3.2, 0.05, 0.1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MatchModeTunes(c.q1, c.q2, c.ks, c.sol));
        const int N = UnitCount;
        EmittanceX[1] = 2;
        EmittanceZ[1] = 0.5;
        int status = 0;
        TMatrix6 before, limit;
        AveragingLimit(limit);
        AveragedSigma(status, before);
        EXPECT_EQ(status == SigmaDone, c.averagingConverges) << "the averaging " << status;
        PeriodicSigma4(status);
        ASSERT_EQ(status, SigmaDone);
        const TMatrix6 S = SigmaAt(1), T = MatrixAt(N + 1);
        const double scale = LargestEntry(S);
        // One turn maps Sigma onto itself, through the one-turn block and through the 100 units.
        ExpectBlocksClose(Mul(Mul(T, S), Transposed(T)), S, 1e-12 * scale, "T Sigma T^T");  // rounding
        ExpectBlocksClose(SigmaAt(N + 1), S, 1e-10 * scale, "propagated once round");       // 100 products
        ExpectModeEmittances(S, 2, 0.5);
        // The limit of the averaging, after up to 3e5 passes near a resonance, is reached to rounding.
        ExpectBlocksClose(S, limit, 1e-10 * scale, "the limit of the averaging");
        if (c.averagingConverges) ExpectBlocksClose(S, before, 1e-9 * scale, "the averaged sigma matrix");

        const std::array<double, 4> d = OneTurnDispersion();
        const double* disp[4][2] = {{&DispX[1], &DispX[N + 1]},
                                    {&DispPrimeX[1], &DispPrimeX[N + 1]},
                                    {&DispZ[1], &DispZ[N + 1]},
                                    {&DispPrimeZ[1], &DispPrimeZ[N + 1]}};
        for (std::size_t k = 0; k < 4; ++k) {
            ExpectClose(*disp[k][0], d[k], 1e-10, 1e-12, "dispersion " + std::to_string(k + 1));  // rounding
            ExpectClose(*disp[k][1], d[k], 1e-9, 1e-10, "once round " + std::to_string(k + 1));   // 100 products
        }
    }
}

// The MAD-X ring, on which the averaging converged: the same sigma matrix, built in a hyperbolic frame.
TEST_F(PeriodicSigmaTest, CoupledMadxRingKeepsTheAveragedSigmaMatrix) {
    BuildSkewRing(ReadSkewCase());
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    EXPECT_LT(Sigma24[1], 0) << "a hyperbolic normal-mode frame at position 1, unlike the rings above";
    EmittanceX[1] = 1;
    EmittanceZ[1] = 0.25;
    TMatrix6 before, limit;
    AveragingLimit(limit);
    AveragedSigma(status, before);
    ASSERT_EQ(status, SigmaDone);
    PeriodicSigma4(status);
    ASSERT_EQ(status, SigmaDone);
    const TMatrix6 S = SigmaAt(1);
    const double scale = LargestEntry(S);
    ExpectBlocksClose(S, limit, 1e-10 * scale, "the limit of the averaging");  // rounding
    // The averaging stopped once T Sigma T^T matched Sigma to 1e-7 of the tracked moments (closure error 1e-14):
    // its remainder, 1.6e-8 of the largest entry here, bounds the agreement.
    ExpectBlocksClose(S, before, 1e-7 * scale, "the averaged sigma matrix");
}

// A channel of solenoids in round optics: equal horizontal and vertical traces, two modes sharing both planes
// equally. Its periodic sigma matrix holds each mode's emittance on that mode's ellipse, Sigma = e1 B1 + e2 B2,
// and one turn keeps it; with the planes taken for the modes the averaging did not converge.
TEST_F(PeriodicSigmaTest, RoundSolenoidChannelHoldsEachModesEmittance) {
    BuildRoundSolenoidChannel();
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1);
    TMatrix6 B1, B2;
    ASSERT_TRUE(ModeBetaMatrices(1, B1, B2));
    EmittanceX[1] = 1;
    EmittanceZ[1] = 2;
    PeriodicSigma4(status);
    ASSERT_EQ(status, SigmaDone);
    const TMatrix6 S = SigmaAt(1);
    TMatrix6 T, turned = S;
    LoadElemMatrix4(UnitCount + 1, T);
    TransformMatrix4(T, turned);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            const std::string at = std::to_string(r) + std::to_string(c);
            ExpectClose(S(r, c), B1(r, c) + 2 * B2(r, c), 0, 1e-12, "Sigma" + at + " = e1 B1 + e2 B2");  // rounding
            ExpectClose(turned(r, c), S(r, c), 0, 1e-12, "one turn keeps Sigma" + at);                    // rounding
        }
}

// A cavity in an arc of a coupled ring. Its R65 turns path length into momentum, which the full one-turn matrix
// feeds back into the transverse rows through the dispersion: its 4x4 block is no longer symplectic. A particle
// of fixed momentum, as the sigma propagation steps it, moves as in the ring without the cavity's voltage: the
// same periodic sigma matrix and dispersion, closing on themselves. A cavity that makes up the radiation loss
// damps both planes alike (its block times sqrt(p0 / p1)): the same ellipses, which each turn shrinks by p0 / p1.
TEST_F(PeriodicSigmaTest, ACavityInTheArcLeavesTheRingsSigmaMatrixAndDispersion) {
    ASSERT_TRUE(MatchModeTunes(3.3, 3.2, 0.05, 0.1));
    const int N = UnitCount, cavity = 4;  // the drift behind the first bend, where the dispersion is 1.2 m
    ASSERT_EQ(UnitName[cavity].str(), "D");
    EmittanceX[1] = 2;
    EmittanceZ[1] = 0.5;
    int status = 0;
    PeriodicSigma4(status);
    ASSERT_EQ(status, SigmaDone);
    const TMatrix6 plain = SigmaAt(1);
    const double scale = LargestEntry(plain);
    const std::array<double, 4> dispersion = {DispX[1], DispPrimeX[1], DispZ[1], DispPrimeZ[1]};
    ASSERT_GT(std::fabs(DispX[cavity]), 1.0);
    const TMatrix6 drift = MatrixAt(cavity);

    struct Case {
        const char* what;
        double r65;   // [1/m], that of 0.5 MV at h = 72 on a 112 m ring of 1 GeV electrons
        double loss;  // 1 - p0 / p1 of the cavity
    } cases[] = {{"voltage", 2e-3, 0}, {"radiation loss made up", 0, 5e-3}, {"both", 2e-3, 5e-3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMatrix6 M = drift;
        const double damping = 1 - c.loss, a = std::sqrt(damping);
        for (int r = 1; r <= 4; ++r)
            for (int k = 1; k <= 4; ++k) M(r, k) *= a;
        M(6, 5) = c.r65;
        StoreElemMatrix(M, cavity);
        StoreLatticeProducts(N);
        for (double* d : {&DispX[1], &DispPrimeX[1], &DispZ[1], &DispPrimeZ[1]}) *d = 0;
        PeriodicSigma4(status);
        ASSERT_EQ(status, SigmaDone);
        const TMatrix6 S = SigmaAt(1);
        ExpectBlocksClose(S, plain, 1e-10 * scale, "the ellipses of the ring");  // rounding of the frames
        TMatrix6 shrunk = S;
        for (int r = 1; r <= 4; ++r)
            for (int k = 1; k <= 4; ++k) shrunk(r, k) *= damping;
        ExpectBlocksClose(SigmaAt(N + 1), shrunk, 1e-10 * scale, "propagated once round");  // 100 products
        if (c.loss != 0) continue;  // the damping moves the dispersion
        const double* disp[4] = {&DispX[1], &DispPrimeX[1], &DispZ[1], &DispPrimeZ[1]};
        for (std::size_t k = 0; k < 4; ++k)
            ExpectClose(*disp[k], dispersion[k], 1e-10, 1e-12, "dispersion " + std::to_string(k + 1));  // rounding
    }
}

// A one-turn block whose horizontal rotation (tune 0.31, beta 1) is scaled by s, det = s^2: the periodic part
// misses closure by about (1 - s^2) of the tracked moments, graded as the averaging graded it.
TEST_F(PeriodicSigmaTest, ANonSymplecticOneTurnBlockIsGradedByItsClosure) {
    struct Case {
        double s;
        int status;
    } cases[] = {{1, SigmaDone}, {1 - 2e-5, SigmaPoorClosure}, {1 - 2e-3, SigmaNoConvergence}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        ResetAllTables();
        SetProtonBeam(1.0);
        AddUnit(1, "DRIFT", "D", 1.0);
        const double mx = 2 * std::numbers::pi * 0.31, mz = 2 * std::numbers::pi * 0.17;
        TMatrix6 T = TMatrix6::Identity();
        T(1, 1) = T(2, 2) = c.s * std::cos(mx);
        T(1, 2) = c.s * std::sin(mx);
        T(2, 1) = -c.s * std::sin(mx);
        T(3, 3) = T(4, 4) = std::cos(mz);
        T(3, 4) = std::sin(mz);
        T(4, 3) = -std::sin(mz);
        T(1, 6) = 0.1;
        StoreElemMatrix(T, 1);
        StoreElemMatrix(T, 2);
        EmittanceX[1] = EmittanceZ[1] = 1;
        DispX[1] = 7;
        int status = 0;
        PeriodicSigma4(status);
        EXPECT_EQ(status, c.status);
        if (c.status == SigmaNoConvergence) {
            EXPECT_EQ(DispX[1], 7.0) << "no dispersion without a sigma matrix";
        } else {
            // Results kept: scaling the rotation keeps its ellipse (beta 1), which one turn shrinks by s^2.
            ExpectClose(Sigma11[1], 1, 1e-12, 0, "Sigma11 = eps beta");  // rounding
            ExpectClose(Sigma22[1], 1, 1e-12, 0, "Sigma22 = eps gamma");  // rounding
            ExpectClose(Sigma11[2], c.s * c.s, 1e-12, 0, "propagated");    // rounding
            ExpectClose(DispX[1], OneTurnDispersion()[0], 1e-12, 0, "periodic dispersion");  // rounding
        }
    }
}

}  // namespace
}  // namespace latticor::testing
