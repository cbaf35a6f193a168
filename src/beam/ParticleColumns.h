// The element steps of the trackers on particles laid out as columns (x, x', z, z', l, dp/p, each contiguous),
// so that one element's step runs over many particles with its matrix and kicks held across the loop. The
// distribution step, the map turn and the trajectory tracker (one particle, a column of length 1) share them.
#pragma once

#include <array>
#include <cstdint>

#include "optics/LensPassage.h"

namespace latticor {

struct TParticleInfo;

// Particles moved together by one call of the column steps at most.
constexpr int ColumnBlock = 256;

// Up to ColumnBlock particles as columns, each with its particle number.
struct TParticleColumns {
    TParticleColumns() = default;
    TParticleColumns(const TParticleColumns&) = delete;
    TParticleColumns& operator=(const TParticleColumns&) = delete;
    alignas(64) double C[6][ColumnBlock];
    int Index[ColumnBlock];
    int N = 0;
    double* Columns[6] = {C[0], C[1], C[2], C[3], C[4], C[5]};
};

// A 6x6 element matrix, row-major, and whether it has the uncoupled pattern: every entry that couples x to z,
// the transverse planes to l and dp/p to l is 0 and every entry finite, so that the product leaves those terms out.
struct TColumnMatrix {
    std::array<double, 36> R{};
    bool Uncoupled = false;
    void Set(const std::array<double, 36>& r);
    // The element matrix of lattice position p.
    void Load(int p);
};

// The thin kick of a sextupole or multipole component on (x, z): the expansion of the component's order
// (skew orders only with coupling; a sextupole strength of the unit makes it the sextupole's whatever the
// order), its integrated strength [m-(n-1)] and its roll [rad].
struct TThinKick {
    enum : int { None, Sextupole, Octupole, Decapole, SkewSextupole, SkewOctupole, SkewDecapole } Formula = None;
    double Strength = 0;
    bool Rolled = false;
    double Cos = 1, Sin = 0;
    // The kick of lattice position p (its SextK and MultipoleOrder choose the expansion).
    void Set(int p, double strength, double roll, bool coupling);
};

// The thick kicks of a unit whose only non-linearity is its sextupole and multipole component: integrated
// strengths [m-2, m-3 ...] and roll [rad] of its two thin kicks, which take the expansion its position gives.
struct TColumnKicks {
    bool Sextupole = false, Multipole = false;
    TThinKick Sext, Multi;
    double Length = 0;  // m
    // The kicks of lattice position p (sextupole strength SextKOf(p) L, multipole EMultipoleKnLOf(p)).
    void Load(int p, bool coupling);
    bool Any() const { return Sextupole || Multipole; }
};

// A misaligned unit's frame changes, as MAD-X has them: the unit is shifted by (X, Z) [m] at its entrance and
// turned about its entrance point by the angles XAngle (towards +x), ZAngle (towards +z) and the tilt about its
// axis (x towards +z) [rad], its body and exit going with it. Particles enter its frame at its entrance and, at
// its exit, leave it for the lattice's exit frame (for a bend turned from the entrance frame by the bend), each
// time as a straight ray that crosses from one frame's plane to the other's: exact in the angles and shifts, so
// that a field-free unit gives back every ray it takes. Consecutive slices of one cut magnet (SlicesOfOneMagnet,
// core/MagnetSlices.h) misaligned alike are one body turned about the entrance of its first slice; separate
// magnets, abutting or not, each turn about their own entrance. The path l takes the extra
// drift of the lattice's axis between the two planes; the products of angles and coordinates that the path would
// also take are left out, as the unit steps leave out the path of a slope that balances them.
struct TMisalignment {
    // The ray into a frame B from a frame A: at A's plane the point (x, z, 0) and direction (x', z', 1); in B
    // q = T (x, z, 0) + Q and b = T (x', z', 1), and the ray crosses B's plane at (q - q3 b / b3) with slopes
    // b / b3. T is B's axes as rows in A's coordinates (x, z, s).
    struct TFrameChange {
        double T[3][3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        double Q[3]{};
        double L = 0;  // added to l [m]
    };
    TFrameChange Entry, Exit;
    bool Set = false;
    // The misalignment of lattice position p, with the geometry of its unit (UnitExitFrame).
    void Load(int p);
    // Whether any shift, angle or the tilt is not 0.
    bool Any() const { return Set; }
};

// The step of an RF cavity or RFQ cell by its matrix blocks about the momentum offsets at its ends (dp/p
// taken relative to OffsetIn, OffsetOut added at the exit): R11 .. R22, R33 .. R44, R55 .. R66 row by row.
struct TRfBlocks {
    double X[4]{}, Z[4]{}, L[4]{};
    double OffsetIn = 0, OffsetOut = 0;
    // The blocks of lattice position p.
    void Load(int p);
};

// Rows 1..rows (4 or 6) of R c written over c for the first n particles: each entry summed in column order with
// fused multiply-adds where the vector path has them (zero terms of an uncoupled matrix left out).
void MatrixColumns(const TColumnMatrix& m, double* const c[6], int rows, int n);
// x += L x', z += L z', l += r56 dp/p (L [m], r56 [m]).
void DriftColumns(double L, double r56, double* const c[6], int n);
// The matrix, then the kicks at the mean orbit over the body (from the end values and slopes) split in halves
// around the transport of x, x', z, z' and l.
void ThickKickColumns(const TColumnMatrix& m, const TColumnKicks& k, double* const c[6], int n);
// x' += kx, z' += kz of the thin kick at (x, z).
void ThinKickColumns(const TThinKick& k, double* const c[6], int n);
// The thin kick (kx, kz) [rad] of one particle at (x, z) [m].
void ThinKickAt(const TThinKick& k, double x, double z, double& kx, double& kz);
// A thin dipole's step from r = {R26, R46, R51, R53}: x' += R26 dp/p, z' += R46 dp/p and the path l += R51 x +
// R53 z.
void DipoleKickColumns(const double r[4], double* const c[6], int n);
// Into the frame of a misaligned unit (entry) and out of it (exit); dp/p stays.
void MisalignEntryColumns(const TMisalignment& m, double* const c[6], int n);
void MisalignExitColumns(const TMisalignment& m, double* const c[6], int n);
// The RF blocks on x, x', z, z' and, with rows 6, on l and dp/p.
void RfBlockColumns(const TRfBlocks& b, double* const c[6], int rows, int n);
// dp/p += gain.
void MomentumGainColumns(double gain, double* const c[6], int n);

// A straight quadrupole's passage for particles of one momentum (see LensPassage.h), crossed in its frame turned
// by the roll.
struct TColumnLens {
    TLensSteps Steps;
    bool Rolled = false;
    double Cos = 1, Sin = 0;
};
// x, x', z, z' of the first n particles (slopes of the straight frames) through the lens, each as the passage
// moves it alone.
void LensColumns(const TColumnLens& q, double* const c[6], int n);

// A sector bend of uniform field with both faces on the radial planes (see TBendOrbitStep), crossed in its frame
// turned by the roll: its arc, the fringe extents of its faces (2 gap Fint [m], TMagnetPass), the bend plane
// (Sigma u = x, or z for a vertical bend) and the offset added to dp/p for the particle's momentum in units of
// the magnet's reference.
struct TColumnBend {
    TArcTurn Arc;
    double FringeExtent1 = 0, FringeExtent2 = 0;
    double Sigma = 1;
    bool Vertical = false;
    double ProfileOffset = 0;
    bool Rolled = false;
    double Cos = 1, Sin = 0;
};
// x, x', z, z' of the first n particles (slopes of the straight frames) through the bend for their dp/p, each as
// the passage moves it alone; false, with none moved, where a particle has no field (H / (1 + dp/p + offset) is
// zero for a momentum beyond any range).
bool SectorBendColumns(const TColumnBend& q, double* const c[6], int n);

// A straight magnet with a sextupole field (see TBendOrbitStep): gradient K [1/m^2] and sextupole strength S
// [1/m^3] in units of the particles' momentum, its body in Steps Runge-Kutta steps of Ds [m], crossed in its frame
// turned by the roll; the offset added to dp/p as for a bend.
struct TColumnStraight {
    double K = 0, S = 0, Ds = 0;
    int Steps = 1;
    double ProfileOffset = 0;
    bool Rolled = false;
    double Cos = 1, Sin = 0;
};
// x, x', z, z' of the first n particles (slopes of the straight frames) through the magnet, each as the passage
// moves it alone.
void StraightStepColumns(const TColumnStraight& q, double* const c[6], int n);

// The loss test of a particle at the entrance of a unit: against the chamber (walls [m] left, right, lower,
// upper, turned by roll [rad]) or against the amplitude limit [m].
struct TApertureTest {
    bool Wall = false;
    double Limit = 0;
    bool Rolled = false;
    double Cos = 1, Sin = 0;
    double Left = 0, Right = 0, Lower = 0, Upper = 0, Cx = 0, Hx = 0, Cz = 0, Hz = 0;
    double InvHx = 0, InvHz = 0;  // 1 / Hx, 1 / Hz
    // How the four chamber quarters are bounded beyond the inscribed diamond: per quarter, or all alike.
    enum : int { PerQuarter, AllRectangle, AllEllipse, NeverOutside } Shape = PerQuarter;
    // The chamber of lattice position p (wall true), or the amplitude limit TrackingAperture (wall false).
    void Load(int p, bool wall);
};
// flag[k] := 1 for a particle that may be lost at (x[k], z[k]) and 0 for one that the full test (HitsChamberWall,
// OutsideAmplitudeLimit) keeps; returns the number flagged. Without walls the flag is the amplitude test itself.
int ApertureFlags(const TApertureTest& t, const double* x, const double* z, std::uint8_t* flag, int n);

// The store's pairs (x, x') at sx and (z, z') at sz of n consecutive particles, x0 x0' x1 x1' ..., into the
// columns as x, x' + kx, z, z' + kz, l 0 and dp/p d; and the columns x, x', z, z' back into the pairs.
void PairsToColumns(const double* sx, const double* sz, double kx, double kz, double d, double* const c[6], int n);
void ColumnsToPairs(double* const c[6], double* sx, double* sz, int n);

// How many of the n particles from info on, one after the other, are live (their colour not the background) and
// of dp/p d (==, so that zeros of either sign are one).
int MomentumRun(const TParticleInfo* info, int n, double d, std::uint32_t background);

// Name of the column path chosen for this processor ("AVX2+FMA" or "SSE2").
const char* ColumnPathName();
// Tests: true runs the baseline path (separate multiply and add) whatever the processor has.
void UseBaselineColumns(bool baseline);

}  // namespace latticor
