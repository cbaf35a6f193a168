// Teng-Edwards coupled optics: decomposition of a one-turn block, propagation of the mode-mixing angle,
// coupling matrix and mode Twiss values from unit to unit, and the mode phases.
//
// Normal-mode frame at a position: x = R u with R = [[cos phi I, sin phi Cbar], [-sin phi C, cos phi I]]
// (Cbar the symplectic conjugate, det C = 1), or its hyperbolic form where the one-turn block needs it; a block
// M from i to j maps it as M R_i = R_j U with U = diag(A, B) the mode blocks (D. Sagan, D. Rubin, Phys. Rev.
// ST-AB 2, 074001 (1999), with their V = R, gamma = cos phi and their C = sin phi Cbar).
//
// The mode of the first block has the share a = g^2 (g = cos phi or cosh psi) of the horizontal phase-space
// area, that of the second 1 - a; the periodic frame puts the mode of the larger share first. As the first
// block's share falls towards 0 the frame turns singular (mode beta = projected beta / a), and below 0 it does
// not exist; the modes then change blocks (Sagan and Rubin's mode flip) while each keeps its label: mode 1 stays
// in BetaX, AlphaX, MuX whichever block carries it, so that its phase over a period is its eigentune.
#include "optics/TengEdwards.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "core/Globals.h"
#include "optics/KernelHelpers.h"
#include "optics/LatticeProducts.h"
#include "optics/MatrixStore.h"
#include "optics/OneTurnCheck.h"

namespace latticor {

namespace {

struct Block2 {
    double a11 = 0, a12 = 0, a21 = 0, a22 = 0;
};

Block2 Mul(const Block2& x, const Block2& y) {
    return {x.a11 * y.a11 + x.a12 * y.a21, x.a11 * y.a12 + x.a12 * y.a22, x.a21 * y.a11 + x.a22 * y.a21,
            x.a21 * y.a12 + x.a22 * y.a22};
}
Block2 Conj(const Block2& x) { return {x.a22, -x.a12, -x.a21, x.a11}; }
double Det(const Block2& x) { return x.a11 * x.a22 - x.a12 * x.a21; }
Block2 Scale(const Block2& x, double f) { return {x.a11 * f, x.a12 * f, x.a21 * f, x.a22 * f}; }
Block2 Sub(const Block2& x, const Block2& y) { return {x.a11 - y.a11, x.a12 - y.a12, x.a21 - y.a21, x.a22 - y.a22}; }
Block2 Add(const Block2& x, const Block2& y) { return {x.a11 + y.a11, x.a12 + y.a12, x.a21 + y.a21, x.a22 + y.a22}; }

// The four 2x2 blocks of a 4x4 matrix: Mx (x, x'), m (x from z), n (z from x), Mz.
struct Blocks4 {
    Block2 mx, m, n, mz;
};

Blocks4 BlocksOf(const double (&M)[16]) {
    return {{M[0], M[1], M[4], M[5]}, {M[2], M[3], M[6], M[7]}, {M[8], M[9], M[12], M[13]},
            {M[10], M[11], M[14], M[15]}};
}

// The frame R = [[g I, S], [-Sbar, g I]] (g^2 + det S = 1) kept as the angle and coupling matrix of a position:
// det S >= 0: g = cos phi, S = sin phi Cbar, det C = 1; det S < 0 (a one-turn block with det(m + nbar) < 0):
// g = cosh psi, S = sinh psi Cbar with det C = -1, and the angle is stored as phi = -psi. flipped: mode 1 is
// carried by the second block (stored as Sigma13 = 1).
struct Frame {
    double g = 1;
    Block2 S;
    bool flipped = false;
};

// The first row of a mode's block in R and U: 1 for the first block, 3 for the second.
int Mode1Row(const Frame& f) { return f.flipped ? 3 : 1; }
int Mode2Row(const Frame& f) { return f.flipped ? 1 : 3; }

void StoreFrame(int p, const Frame& f) {
    const double d = Det(f.S);
    const double s = std::sqrt(std::fabs(d));
    const double phi = d >= 0 ? std::atan2(s, f.g) : -std::asinh(s);
    const Block2 C = s != 0 ? Scale(Conj(f.S), 1 / s) : Block2{};
    Sigma24[p] = phi;
    Sigma11[p] = C.a11;
    Sigma22[p] = C.a12;
    Sigma33[p] = C.a21;
    Sigma44[p] = C.a22;
    Sigma13[p] = f.flipped ? 1 : 0;
}

Frame FrameAt(int p) {
    const double phi = Sigma24[p];
    const Block2 Cb = Conj(Block2{Sigma11[p], Sigma22[p], Sigma33[p], Sigma44[p]});
    const bool flipped = Sigma13[p] == 1;
    if (phi >= 0) return {std::cos(phi), Scale(Cb, std::sin(phi)), flipped};
    return {std::cosh(-phi), Scale(Cb, std::sinh(-phi)), flipped};
}

// Decomposition of a one-turn block into the frame and the mode blocks A = Mx - S n / g, B = Mz + Sbar m / g,
// the mode of the larger horizontal share first. With w = (tr Mx - tr Mz) / 2 and H = m + nbar,
// w^2 + det H = (cos mu1 - cos mu2)^2; r = sign(w) sqrt(w^2 + det H) gives cos 2 phi = w / r (cosh 2 psi when
// det H < 0) and S = -H / (2 g r). Equal traces (w = 0) with det H > 0 are two modes sharing each plane equally
// (a solenoid in round optics): phi is pi/4 there. false when w^2 + det H < 0, or 0 while w != 0 (no real
// frame).
bool Decompose(const double (&M)[16], Frame& f, Block2& A, Block2& B) {
    const Blocks4 b = BlocksOf(M);
    const double w = (b.mx.a11 + b.mx.a22 - b.mz.a11 - b.mz.a22) / 2;
    const Block2 H = Add(b.m, Conj(b.n));
    const double r2 = w * w + Det(H);
    f = Frame{};
    if (r2 < 0 || (r2 == 0 && w != 0) || !std::isfinite(r2)) return false;
    if (r2 > 0) {
        const double r = std::copysign(std::sqrt(r2), w);
        const double c2 = w / r;
        f.g = std::sqrt((1 + c2) / 2);
        f.S = Scale(H, -1 / (2 * f.g * r));
    }
    A = Sub(b.mx, Scale(Mul(f.S, b.n), 1 / f.g));
    B = Add(b.mz, Scale(Mul(Conj(f.S), b.m), 1 / f.g));
    return true;
}

// Periodic beta and alpha of one mode block; false when |cos mu| >= 1.
bool PeriodicMode(const Block2& A, double& beta, double& alpha) {
    const double c = (A.a11 + A.a22) / 2;
    if (std::fabs(c) >= 1) return false;
    const double s = std::copysign(std::sqrt(1 - c * c), A.a12);
    beta = A.a12 / s;
    alpha = (A.a11 - A.a22) / (2 * s);
    return true;
}

// Beta and alpha carried through a unit-determinant mode block by the Twiss-matrix transport W1 = A W0 A^T
// (W = [[beta, -alpha], [-alpha, gamma]]): beta1 = A11^2 beta0 - 2 A11 A12 alpha0 + A12^2 gamma0,
// alpha1 = -A11 A21 beta0 + (A11 A22 + A12 A21) alpha0 - A12 A22 gamma0. No entry of A divides: a block of a
// drift some 1e-15 m long (A12 that small, left between abutting elements by a file's rounded positions) carries
// the values as the identity does.
void CarryMode(const Block2& A, double beta0, double alpha0, double& beta1, double& alpha1) {
    const double gamma0 = (1 + alpha0 * alpha0) / beta0;
    beta1 = A.a11 * A.a11 * beta0 - 2 * A.a11 * A.a12 * alpha0 + A.a12 * A.a12 * gamma0;
    alpha1 = -A.a11 * A.a21 * beta0 + (A.a11 * A.a22 + A.a12 * A.a21) * alpha0 - A.a12 * A.a22 * gamma0;
}

// R of a frame as a 4x4 matrix; its inverse has the mixing blocks negated.
TMatrix6 FrameMatrix(const Frame& f, bool inverse) {
    const Block2 S = inverse ? Scale(f.S, -1) : f.S, Sb = Conj(S);
    TMatrix6 R;
    R(1, 1) = R(2, 2) = R(3, 3) = R(4, 4) = f.g;
    R(1, 3) = S.a11; R(1, 4) = S.a12; R(2, 3) = S.a21; R(2, 4) = S.a22;
    R(3, 1) = -Sb.a11; R(3, 2) = -Sb.a12; R(4, 1) = -Sb.a21; R(4, 2) = -Sb.a22;
    return R;
}


void BlockOfUnit(int i, double (&M)[16]) {
    TMatrix6 T;
    LoadElemMatrix4(i, T);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) M[4 * (r - 1) + (c - 1)] = T(r, c);
}

}  // namespace

bool NormalModeFrame(const TMatrix6& T, TMatrix6& R) {
    double M[16];
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) M[4 * (r - 1) + (c - 1)] = T(r, c);
    Frame f;
    Block2 A, B;
    if (!Decompose(M, f, A, B)) return false;
    R = FrameMatrix(f, false);
    return true;
}

bool ModeBetaMatrices(int p, TMatrix6& B1, TMatrix6& B2) {
    const Frame f = FrameAt(p);
    const TMatrix6 R = FrameMatrix(f, false);
    // R W R^T for W the mode's Twiss matrix [[beta, -alpha], [-alpha, gamma]] in its own plane.
    auto beta = [&R](int first, double b, double a, TMatrix6& B) {
        if (!(b > 0) || !std::isfinite(b) || !std::isfinite(a)) return false;
        B = TMatrix6{};
        B(first, first) = b;
        B(first, first + 1) = B(first + 1, first) = -a;
        B(first + 1, first + 1) = (1 + a * a) / b;
        TransformMatrix4(R, B);
        return true;
    };
    return beta(Mode1Row(f), BetaX[p], AlphaX[p], B1) && beta(Mode2Row(f), BetaZ[p], AlphaZ[p], B2);
}

void TengEdwardsPeriodic(int& status, int p, double M11, double M12, double M13, double M14, double M21,
                         double M22, double M23, double M24, double M31, double M32, double M33, double M34,
                         double M41, double M42, double M43, double M44) {
    const double M[16] = {M11, M12, M13, M14, M21, M22, M23, M24, M31, M32, M33, M34, M41, M42, M43, M44};
    Frame f;
    Block2 A, B;
    const bool decomposed = Decompose(M, f, A, B);
    double b1 = 0, a1 = 0, b2 = 0, a2 = 0;
    const bool modes = decomposed && PeriodicMode(A, b1, a1) && PeriodicMode(B, b2, a2);
    // The units are looked through before anything is written, where the block gives no solution or may be
    // singular.
    if (!modes || !OneTurnBlockInvertible(M)) RefuseSingularTransverse();
    if (!decomposed) {
        status = 3;
        return;
    }
    StoreFrame(p, f);
    if (!modes) {
        status = 3;
        return;
    }
    BetaX[p] = b1;
    AlphaX[p] = a1;
    BetaZ[p] = b2;
    AlphaZ[p] = a2;
    status = 1;
}

// The step carries the normal-mode frame of position i through the unit. With the blocks Mx, m, n, Mz of the
// unit and g, S the frame of i, M R_i = [[E, P], [F, G]] with E = g Mx - m Sbar, P = Mx S + g m,
// F = g n - Mz Sbar, G = n S + g Mz; det E + det F = 1. Kept blocks: R_j = [[g_j I, S_j], [-Sbar_j, g_j I]] with
// g_j = sqrt(det E), A = E / g_j, B = G / g_j and Sbar_j = -F A^-1. Exchanged blocks (the mode of the first block
// at i goes to the second at j): g_j = sqrt(det F), Y = F / g_j, X = P / g_j, S_j = E Y^-1, and U = [[0, X],
// [Y, 0]]. A decomposition of the unit's own block would lose the coupling behind every uncoupled unit.
namespace {

// Mode 1 is carried by the second block exactly where its share of the horizontal area is below 0.1 (so its
// mode beta is at most ten times its projected beta): the blocks are kept while the first block's mode keeps a
// share of at least 0.1 (mode 1 there) or 0.9 (mode 2 there), as MAD-X's TWISS flips its modes. The choice
// depends on the share at j alone, so a ring ends in the frame of its periodic solution (share at least 1/2).
constexpr double KeepShareMode1First = 0.1, KeepShareMode1Second = 0.9;

// The step through the block M from the frame fi of position i; writes the frame and the mode values of j.
bool StepFrame(const double (&M)[16], const Frame& fi, int i, int j, Frame& fj) {
    const Blocks4 b = BlocksOf(M);
    const double g = fi.g;
    const Block2 S = fi.S;
    const Block2 Sb = Conj(S);
    const Block2 E = Sub(Scale(b.mx, g), Mul(b.m, Sb));
    const Block2 F = Sub(Scale(b.n, g), Mul(b.mz, Sb));
    const Block2 P = Add(Mul(b.mx, S), Scale(b.m, g));
    const Block2 G = Add(Mul(b.n, S), Scale(b.mz, g));
    const double dE = Det(E), dF = Det(F);
    if (!std::isfinite(dE) || !std::isfinite(dF)) return false;
    // first: the map of the first block's mode at i, second: that of the second block's mode.
    Block2 first, second;
    if (dE >= (fi.flipped ? KeepShareMode1Second : KeepShareMode1First) || !(dF > 0)) {
        if (!(dE > 0)) return false;
        const double gj = std::sqrt(dE);
        first = Scale(E, 1 / gj);
        second = Scale(G, 1 / gj);
        const Block2 SbJ = Scale(Mul(F, Conj(first)), -1);  // A^-1 = Abar (det A = 1)
        fj = Frame{gj, Conj(SbJ), fi.flipped};
    } else {
        const double gj = std::sqrt(dF);
        first = Scale(F, 1 / gj);
        second = Scale(P, 1 / gj);
        fj = Frame{gj, Mul(E, Conj(first)), !fi.flipped};
    }
    StoreFrame(j, fj);
    const Block2& mode1 = fi.flipped ? second : first;
    const Block2& mode2 = fi.flipped ? first : second;
    double beta, alpha;
    CarryMode(mode1, BetaX[i], AlphaX[i], beta, alpha);
    BetaX[j] = beta;
    AlphaX[j] = alpha;
    CarryMode(mode2, BetaZ[i], AlphaZ[i], beta, alpha);
    BetaZ[j] = beta;
    AlphaZ[j] = alpha;
    return true;
}

}  // namespace

void TengEdwardsStep(int& status, int i, int j, double M11, double M12, double M13, double M14, double M21,
                     double M22, double M23, double M24, double M31, double M32, double M33, double M34,
                     double M41, double M42, double M43, double M44) {
    const double M[16] = {M11, M12, M13, M14, M21, M22, M23, M24, M31, M32, M33, M34, M41, M42, M43, M44};
    Frame fj;
    status = StepFrame(M, FrameAt(i), i, j, fj) ? 1 : 3;
}

namespace {

// The angle of (c, s) in (-pi, pi].
double HalfTurnAngle(double s, double c) {
    const double a = std::atan2(s, c);
    return a == -std::numbers::pi ? std::numbers::pi : a;
}

}  // namespace

namespace {

// Phase advance of one mode through a unit from the 2x2 block K of U = R_j^-1 M R_i that maps it (rows and
// columns at the first rows of its blocks at j and at i) and its Twiss values at both ends: the angle of
// (beta0 K11 - alpha0 K12, K12), which divides by no entry, in (-pi, pi].
double ModeAdvance(const TMatrix6& U, int row, int col, double beta0, double alpha0, double beta1) {
    const double s = U(row, col + 1) / std::sqrt(beta0 * beta1);
    const double c = std::sqrt(beta0 / beta1) * U(row, col) - alpha0 * s;
    return HalfTurnAngle(s, c);
}

// The advance a in (-pi, pi] of a mode through a unit of zero length other than a rotation of the planes, taken on
// the branch nearest the advance that the unit's own block of the mode's plane (row) gives as the uncoupled road
// takes it, in [0, 2 pi): a thin user matrix that stands for a section turns the mode by the section's advance up to
// a whole turn, while a thin lens, whose block turns no phase, keeps its small advance of either sign.
double ThinUnitAdvance(double a, const TMatrix6& M, int row, double beta0, double alpha0) {
    const double own = PlanePhaseStep(M(row, row), M(row, row + 1), beta0, alpha0);
    return own - a > std::numbers::pi ? a + 2 * std::numbers::pi : a;
}

// The phases of one mode from the advances of units 1..N (index = unit). A rotation of the planes (ROTPL) turns the
// coordinates, not the motion: where it reverses a mode's coordinate (its block is -I, as a rotation by pi gives
// both modes and one by -pi/2 or pi/2 the mode it takes into the other plane) its advance of about pi belongs to
// the coordinate, and is taken as the one of about 0, so that the mode phase goes on through the unit, as MAD-X's
// does. Such half turns come in pairs wherever a rotation is undone; over a periodic lattice with an odd number of
// them the last one is kept, so that the mode tune keeps the one-turn map's fractional part. Every other unit
// advances each mode by what its matrix does, a thin user matrix of a section's phase advance included.
void AccumulatePhases(const std::vector<double>& advance, bool periodic, PosTable& mu) {
    const int N = UnitCount;
    constexpr double quarter = std::numbers::pi / 2;
    const auto halfTurn = [&advance](int i) {
        return std::fabs(advance[static_cast<std::size_t>(i)]) > quarter && UnitType[i] == "ROTPL";
    };
    int last = 0, count = 0;
    for (int i = 1; i <= N; ++i)
        if (halfTurn(i)) last = i, ++count;
    mu[1] = 0;
    for (int i = 1; i <= N; ++i) {
        double a = advance[static_cast<std::size_t>(i)];
        if (halfTurn(i) && !(periodic && count % 2 == 1 && i == last)) a -= std::copysign(std::numbers::pi, a);
        mu[i + 1] = mu[i] + a;
    }
}

// Rows 1 and 3 of U = Q M R, and in each only the columns col and col + 1 of the mode it maps (col1 for row 1,
// col3 for row 3), each entry summed as the products of MultiplyMatrixN take it, (Q M) R.
void ModeRows(const TMatrix6& Q, const TMatrix6& M, const TMatrix6& R, int col1, int col3, TMatrix6& U) {
    for (const int row : {1, 3}) {
        double QM[4];
        for (int c = 1; c <= 4; ++c) {
            double s = 0.0;
            for (int k = 1; k <= 4; ++k) s += Q(row, k) * M(k, c);
            QM[c - 1] = s;
        }
        const int col = row == 1 ? col1 : col3;
        for (int c = col; c <= col + 1; ++c) {
            double s = 0.0;
            for (int k = 1; k <= 4; ++k) s += QM[k - 1] * R(k, c);
            U(row, c) = s;
        }
    }
}

// The phase advances of the two modes through each unit, kept for the run (one per unit).
std::vector<double>& AdvanceStore(int mode) {
    static std::vector<double> advances[2] = {std::vector<double>(static_cast<std::size_t>(MaxPositions + 1)),
                                              std::vector<double>(static_cast<std::size_t>(MaxPositions + 1))};
    return advances[mode - 1];
}

// Mode phases from the frames of positions 1..N+1 (index = position), of a periodic solution or of a line.
void ModesFromFrames(const std::vector<Frame>& frames, bool periodic) {
    const int N = UnitCount;
    std::vector<double>& advance1 = AdvanceStore(1);
    std::vector<double>& advance2 = AdvanceStore(2);
    TMatrix6 Ri = FrameMatrix(frames[1], false);
    for (int i = 1; i <= N; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Frame& here = frames[k];
        const Frame& next = frames[k + 1];
        TMatrix6 U, Mi;
        LoadElemMatrix4(i, Mi);
        // Each mode's row at i + 1 is 1 or 3, the first rows of the two blocks.
        const int col1 = Mode1Row(next) == 1 ? Mode1Row(here) : Mode2Row(here);
        const int col3 = Mode1Row(next) == 3 ? Mode1Row(here) : Mode2Row(here);
        ModeRows(FrameMatrix(next, true), Mi, Ri, col1, col3, U);
        advance1[k] = ModeAdvance(U, Mode1Row(next), Mode1Row(here), BetaX[i], AlphaX[i], BetaX[i + 1]);
        advance2[k] = ModeAdvance(U, Mode2Row(next), Mode2Row(here), BetaZ[i], AlphaZ[i], BetaZ[i + 1]);
        // A mode that keeps its block through a thin unit has that block's own advance to tell its branch.
        if (UnitLength[i] == 0 && !(UnitType[i] == "ROTPL")) {
            if (Mode1Row(here) == Mode1Row(next))
                advance1[k] = ThinUnitAdvance(advance1[k], Mi, Mode1Row(here), BetaX[i], AlphaX[i]);
            if (Mode2Row(here) == Mode2Row(next))
                advance2[k] = ThinUnitAdvance(advance2[k], Mi, Mode2Row(here), BetaZ[i], AlphaZ[i]);
        }
        Ri = FrameMatrix(next, false);
    }
    AccumulatePhases(advance1, periodic, MuX);
    AccumulatePhases(advance2, periodic, MuZ);
    if (WorkingWindow == "ring" && ClosedRing) {
        TuneMode1 = MuX[N + 1] / (2 * std::numbers::pi);
        TuneMode2 = MuZ[N + 1] / (2 * std::numbers::pi);
    } else {
        TuneMode1 = MuX[N + 1];
        TuneMode2 = MuZ[N + 1];
    }
}

// The frames of a pass, kept for the run (one per position).
std::vector<Frame>& FrameStore() {
    static std::vector<Frame> frames(static_cast<std::size_t>(MaxPositions + 1));
    return frames;
}

}  // namespace

void TengEdwardsModes() {
    std::vector<Frame>& frames = FrameStore();
    for (int p = 1; p <= UnitCount + 1; ++p) frames[static_cast<std::size_t>(p)] = FrameAt(p);
    ModesFromFrames(frames, true);
}

namespace {

void StepAll(bool periodic, int& status, int& failedAt) {
    const int N = UnitCount;
    std::vector<Frame>& frames = FrameStore();
    frames[1] = FrameAt(1);
    double M[16];
    for (int i = 1; i <= N; ++i) {
        BlockOfUnit(i, M);
        const auto k = static_cast<std::size_t>(i);
        if (!StepFrame(M, frames[k], i, i + 1, frames[k + 1])) {
            status = 3;
            failedAt = i;
            return;
        }
    }
    status = 1;
    ModesFromFrames(frames, periodic);
    failedAt = 0;
}

}  // namespace

void TengEdwardsRing(int& status, int& failedAt) {
    TMatrix6 T;
    TransverseProductRange(1, UnitCount, T);
    TengEdwardsPeriodic(status, 1, T(1, 1), T(1, 2), T(1, 3), T(1, 4), T(2, 1), T(2, 2), T(2, 3), T(2, 4), T(3, 1),
                        T(3, 2), T(3, 3), T(3, 4), T(4, 1), T(4, 2), T(4, 3), T(4, 4));
    if (status == 3) {
        failedAt = 1;
        return;
    }
    StepAll(true, status, failedAt);
}

void TengEdwardsLine(int& status, int& failedAt) {
    StoreFrame(1, Frame{});
    StepAll(false, status, failedAt);
}

}  // namespace latticor
