// Propagation and periodic solution of the 4x4 beam sigma matrix, the coupled dispersion, and Twiss values from
// one plane's sigma entries.
#include "optics/SigmaMatrices.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"
#include "optics/TengEdwards.h"

namespace latticor {

namespace {

THighlandAngleFn Highland = nullptr;

bool DropsToDrift(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "SKEWQ" || t == "SOLEN" || (t == "MPOLE" && MultipoleOrder[i] == -2);
}

void ZeroSigma(int i) {
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) SigmaTable(r, c)[i] = 0;
}

// Multiple-scattering growth of a slab of length L with rms angle theta: <x^2> += theta^2 L^2 / 3,
// <x x'> += theta^2 L / 2, <x'^2> += theta^2 in both planes [mm, mrad].
void AddScattering(int i, int set) {
    if (Highland == nullptr)
        throw std::logic_error("The multiple-scattering angle of the sigma matrices is not available.");
    const double L = UnitLength[i];
    const double gamma = MassNumber * KinEnergy[i] / RestMass + 1;
    const double betaR = std::sqrt(1 - 1 / (gamma * gamma));
    const double p = MassNumber * Momentum[i];
    const double theta = Highland(set, p, betaR, L);
    const double t = theta * theta;
    const int j = i + 1;
    const double s11 = L * L / 3 * t * 1e6, s12 = L * 5e5 * t, s22 = t * 1e6;
    Sigma11[j] += s11;
    Sigma12[j] += s12;
    Sigma21[j] = Sigma12[j];
    Sigma22[j] += s22;
    Sigma33[j] += s11;
    Sigma34[j] += s12;
    Sigma43[j] = Sigma34[j];
    Sigma44[j] += s22;
}

// The normal-mode frame R of T (x = R u) and its inverse, whose mixing blocks are R's negated; false when T has
// no frame.
bool ModeFrame(const TMatrix6& T, TMatrix6& R, TMatrix6& Rinv) {
    if (!NormalModeFrame(T, R)) return false;
    Rinv = R;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            if ((r <= 2) != (c <= 2)) Rinv(r, c) = -R(r, c);
    return true;
}

// The part of the tracked start S that the one-turn block T leaves invariant: the limit of averaging S with
// T S T^T over and over, built at once. In the normal-mode frame (R^-1 T R = diag(A, B)) the map
// X -> T X T^T turns the parts of U = R^-1 S R^-T by 2 mu1, 2 mu2 and mu1 +- mu2, which the averaging damps by
// |cos mu| or |cos((mu1 +- mu2)/2)| a pass (slowly near an integer, a half-integer or the difference
// resonance), and keeps one multiple of each mode's periodic ellipse. For a 2x2 mode block A that ellipse is
// P = ((A12, (A22 - A11)/2), ((A22 - A11)/2, -A21)) = sin(mu) (beta, -alpha; -alpha, gamma), A P A^T = det(A) P,
// and tr(adj(P) X) is the invariant of X -> A X A^T that vanishes on the turning parts, so the kept part of a
// block X is tr(adj(P) X) / (2 det P) P; the mixed blocks of U average to 0. false when T has no frame or a
// mode is on an integer or half-integer or unstable (|cos mu| >= 1: no periodic ellipse).
bool InvariantPart(const TMatrix6& T, TMatrix6& S) {
    TMatrix6 R, Rinv;
    if (!ModeFrame(T, R, Rinv)) return false;
    TMatrix6 U = S, TR = T, D = Rinv;
    TransformMatrix4(Rinv, U);  // R^-1 S R^-T
    MultiplyMatrixN(4, R, TR);  // T R
    MultiplyMatrixN(4, TR, D);  // R^-1 T R
    for (int m = 1; m <= 3; m += 2) {
        const double a11 = D(m, m), a12 = D(m, m + 1), a21 = D(m + 1, m), a22 = D(m + 1, m + 1);
        const double p11 = a12, p12 = (a22 - a11) / 2, p22 = -a21;
        const double detP = p11 * p22 - p12 * p12;
        if (!(std::fabs(a11 + a22) < 2) || !(detP > 0)) return false;
        // tr(adj(P) X) with adj(P) = ((p22, -p12), (-p12, p11)).
        const double f = (p22 * U(m, m) - 2 * p12 * U(m, m + 1) + p11 * U(m + 1, m + 1)) / (2 * detP);
        U(m, m) = f * p11;
        U(m, m + 1) = U(m + 1, m) = f * p12;
        U(m + 1, m + 1) = f * p22;
    }
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            if ((r <= 2) != (c <= 2)) U(r, c) = 0;
    TransformMatrix4(R, U);  // R U R^T
    S = U;
    return true;
}

// The tracked start carries arbitrary amounts of the two normal modes: each mode's part of the periodic Sigma is
// scaled to its emittance (EmittanceX[1] mode 1, EmittanceZ[1] mode 2), Sigma = R diag(e1 B1, e2 B2) R^T in
// the normal-mode frame R of T, B the periodic mode ellipses of unit determinant. Scaling the whole matrix by
// its determinant alone would fix only the product of the emittances. false when a mode is missing from the
// tracked moments or T has no frame (the determinant has no scale either then).
bool ScaleToModeEmittances(const TMatrix6& T, TMatrix6& S) {
    TMatrix6 R, Rinv;
    if (!ModeFrame(T, R, Rinv)) return false;
    TMatrix6 U = S;
    TransformMatrix4(Rinv, U);  // R^-1 S R^-T
    const double e1 = std::sqrt(std::fmax(U(1, 1) * U(2, 2) - U(1, 2) * U(2, 1), 0.0));
    const double e2 = std::sqrt(std::fmax(U(3, 3) * U(4, 4) - U(3, 4) * U(4, 3), 0.0));
    if (!(e1 > 0) || !(e2 > 0)) return false;
    const double f1 = EmittanceX[1] / e1, f2 = EmittanceZ[1] / e2;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            if ((r <= 2) != (c <= 2)) U(r, c) = 0;
            else U(r, c) *= r <= 2 ? f1 : f2;
        }
    TransformMatrix4(R, U);  // R U R^T
    S = U;
    return true;
}

}  // namespace

void SetHighlandAngle(THighlandAngleFn fn) { Highland = fn; }

bool PeriodicDispersion4(const TMatrix6& T, double (&d)[4]) {
    // D = -(T - I)^-1 (R16, R26, R36, R46). det(T - I) vanishes with a tune on an integer.
    double A[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) A[r][c] = T(r + 1, c + 1) - (r == c ? 1.0 : 0.0);
    const double detA = Det4x4(A[0][0], A[0][1], A[0][2], A[0][3], A[1][0], A[1][1], A[1][2], A[1][3], A[2][0],
                               A[2][1], A[2][2], A[2][3], A[3][0], A[3][1], A[3][2], A[3][3]);
    // Far below (2 pi dQ)^4 of any tune that a ring can be analysed at.
    if (!(std::fabs(detA) > 1e-12) ||
        !Invert4x4(A[0][0], A[0][1], A[0][2], A[0][3], A[1][0], A[1][1], A[1][2], A[1][3], A[2][0], A[2][1],
                   A[2][2], A[2][3], A[3][0], A[3][1], A[3][2], A[3][3]))
        return false;
    for (int r = 0; r < 4; ++r) {
        d[r] = 0;
        for (int c = 0; c < 4; ++c) d[r] -= A[r][c] * T(c + 1, 6);
    }
    return true;
}

void PropagateSigma(int a, int b, bool dropCoupling) {
    for (int i = a; i <= b; ++i) {
        if (ScatterersOn && KinEnergy[i] == 0) {
            ZeroSigma(i + 1);
            continue;
        }
        TMatrix6 M;
        if (dropCoupling && DropsToDrift(i)) {
            M = TMatrix6::Identity();
            M(1, 2) = M(3, 4) = UnitLength[i];
        } else {
            LoadElemMatrix4(i, M);
        }
        TMatrix6 S;
        LoadSigmaMatrix(i, S);
        TransformMatrix4(M, S);
        StoreSigmaMatrix(S, i + 1);
        if (ScatterersOn && UnitType[i] == "SCATR") {
            const int set = ScatterSetOfUnit(i);
            if (set >= 1 && !(AuxScatterSets[set].Material == "Vacuum")) AddScattering(i, set);
        }
    }
}

namespace {

// Sigma(N+1) := T Sigma(1) T^T.
void StoreOneTurnImage(const TMatrix6& T) {
    TMatrix6 S;
    LoadSigmaMatrix(1, S);
    TransformMatrix4(T, S);
    StoreSigmaMatrix(S, UnitCount + 1);
}

}  // namespace

void OneTurnSigma() {
    TMatrix6 T;
    TransverseProductRange(1, UnitCount, T);
    StoreOneTurnImage(T);
}

double SigmaClosureError() {
    const int n = UnitCount;
    double d = 0;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            const double e = SigmaTable(r, c)[1] - SigmaTable(r, c)[n + 1];
            d += e * e;
        }
    return d;
}

void PropagateCoupledDispersion(int a, int b) {
    if (a == 1 && b >= a) CoupledDispersionFailed = false;  // the whole lattice gets a dispersion of its own
    for (int i = a; i <= b; ++i) {
        const double v[4] = {DispX[i], DispPrimeX[i], DispZ[i], DispPrimeZ[i]};
        double out[4];
        for (int r = 1; r <= 4; ++r) {
            double s = RTable(r, 6)[i];
            for (int c = 1; c <= 4; ++c) s += RTable(r, c)[i] * v[c - 1];
            out[r - 1] = s;
        }
        DispX[i + 1] = out[0];
        DispPrimeX[i + 1] = out[1];
        DispZ[i + 1] = out[2];
        DispPrimeZ[i + 1] = out[3];
    }
}

bool PeriodicCoupledDispersion() {
    const int n = UnitCount;
    TMatrix6 T;
    TransverseProductRange(1, n, T);
    double d[4];
    if (!PeriodicDispersion4(T, d)) {
        CoupledDispersionFailed = true;
        return false;
    }
    DispX[1] = d[0];
    DispPrimeX[1] = d[1];
    DispZ[1] = d[2];
    DispPrimeZ[1] = d[3];
    PropagateCoupledDispersion(1, n);
    return true;
}

void PeriodicSigma4(int& status) {
    const int n = UnitCount;
    TMatrix6 T;
    TransverseProductRange(1, n, T);
    // The ellipses belong to the turn without its damping; the propagation below keeps each unit's damping.
    if (ScaleToUnitDeterminant4(T) == 0) {
        status = SigmaNoConvergence;
        return;
    }

    // Moments of a particle tracked for 250 turns from (1, 0, 1, 0) [x, x', z, z'].
    constexpr int Turns = 250;
    double v[4] = {1, 0, 1, 0};
    double sum[4][4] = {};
    sum[0][0] = 1;
    sum[2][2] = 1;
    for (int turn = 1; turn <= Turns; ++turn) {
        double w[4];
        for (int r = 0; r < 4; ++r) {
            w[r] = 0;
            for (int c = 0; c < 4; ++c) w[r] += T(r + 1, c + 1) * v[c];
        }
        for (int k = 0; k < 4; ++k) v[k] = w[k];
        if (std::fabs(v[0]) > 100 || std::fabs(v[2]) > 100) {
            status = SigmaDiverging;
            return;
        }
        for (int r = 0; r < 4; ++r)
            for (int c = r; c < 4; ++c) sum[r][c] += v[r] * v[c];
    }
    for (int r = 1; r <= 4; ++r)
        for (int c = r; c <= 4; ++c) {
            SigmaTable(r, c)[1] = sum[r - 1][c - 1] / Turns;
            SigmaTable(c, r)[1] = sum[r - 1][c - 1] / Turns;
        }

    // The periodic part of the tracked moments, which averaging Sigma(1) with its one-turn image would reach
    // only in the limit. Its closure error grades the result as that averaging did: below 1e-10 done,
    // below 1e-6 a poor closure, above no solution (a non-symplectic one-turn block, or one on a resonance).
    TMatrix6 S;
    LoadSigmaMatrix(1, S);
    if (!InvariantPart(T, S)) {
        status = SigmaNoConvergence;
        return;
    }
    StoreSigmaMatrix(S, 1);
    StoreOneTurnImage(T);
    const double closure = SigmaClosureError();
    if (!(closure < 1e-6)) {
        status = SigmaNoConvergence;
        return;
    }
    const bool poorClosure = !(closure < 1e-10);

    if (!ScaleToModeEmittances(T, S)) {
        status = SigmaNoConvergence;
        return;
    }
    StoreSigmaMatrix(S, 1);
    PropagateSigma(1, n, false);

    if (!PeriodicCoupledDispersion()) {
        status = SigmaSingularDispersion;
        return;
    }
    status = poorClosure ? SigmaPoorClosure : SigmaDone;
}

int TwissFromSigma2(double& eps, double& beta, double& alpha, double s11, double s12, double s22) {
    const double e2 = s11 * 1e-6 * s22 * 1e-6 - (s12 * 1e-6) * (s12 * 1e-6);
    // A zero (or, by rounding, negative) area leaves beta and alpha undefined.
    if (!(e2 > 0) || !std::isfinite(e2)) return TwissFromSigmaNoEmittance;
    eps = std::sqrt(e2);
    beta = s11 * 1e-6 / eps;
    alpha = -s12 * 1e-6 / eps;
    return TwissFromSigmaDone;
}

}  // namespace latticor
