// The column steps of the trackers. The vector path is chosen once at run time by our own dispatch: AVX2 with
// fused multiply-adds (four particles a vector) where the processor and the operating system have them, else
// the SSE2 baseline that every x86-64 processor has (two particles a vector, separate multiply and add, the
// arithmetic of the scalar tracker). Both are compiled from ParticleColumnLanes.inc.
#include "beam/ParticleColumns.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <type_traits>
#include <utility>

#include "beam/Tracker.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "optics/Survey.h"

namespace latticor {

namespace {

struct TColumnKernels {
    void (*Matrix)(const TColumnMatrix&, double* const[6], int, int);
    void (*Drift)(double, double, double* const[6], int);
    void (*ThickKick)(const TColumnMatrix&, const TColumnKicks&, double* const[6], int);
    void (*ThinKick)(const TThinKick&, double* const[6], int);
    void (*DipoleKick)(const double[4], double* const[6], int);
    void (*MisalignEntry)(const TMisalignment&, double* const[6], int);
    void (*MisalignExit)(const TMisalignment&, double* const[6], int);
    void (*RfBlock)(const TRfBlocks&, double* const[6], int, int);
    void (*MomentumGain)(double, double* const[6], int);
    int (*Aperture)(const TApertureTest&, const double*, const double*, std::uint8_t*, int);
    void (*Lens)(const TColumnLens&, double* const[6], int);
    bool (*SectorBend)(const TColumnBend&, double* const[6], int);
    void (*StraightStep)(const TColumnStraight&, double* const[6], int);
    void (*PairsIn)(const double*, const double*, double, double, double, double* const[6], int);
    void (*PairsOut)(double* const[6], double*, double*, int);
    int (*MomentumRun)(const TParticleInfo*, int, double, std::uint32_t);
};

// A particle's record as the runs below read it: dp/p, then the colour, in 16 bytes.
static_assert(sizeof(TParticleInfo) == 16 && offsetof(TParticleInfo, Colour) == 8);

// The rest of MomentumRun's particles, one after the other.
inline int MomentumRunRest(const TParticleInfo* info, int k, int n, double d, std::uint32_t background) {
    while (k < n && static_cast<std::uint32_t>(info[k].Colour) != background && info[k].MomentumDeviation == d) ++k;
    return k;
}

inline double Ld(const double* p, double) { return *p; }
inline void St(double* p, double v) { *p = v; }
inline double Sp(double a, double) { return a; }
inline double Abs(double a) { return std::fabs(a); }
inline bool Not(bool m) { return !m; }
inline bool Or(bool a, bool b) { return a | b; }
inline int Bits(bool m) { return m ? 1 : 0; }

// The AVX2 lanes are compiled for that target whatever the baseline; clang and GCC spell it apart.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace avx2 {
using Vec = __m256d;
using Mask = decltype(Vec{} < Vec{});
constexpr int Width = 4;
inline Vec Ld(const double* p, Vec) { return _mm256_loadu_pd(p); }
inline void St(double* p, Vec v) { _mm256_storeu_pd(p, v); }
inline Vec Sp(double a, Vec) { return _mm256_set1_pd(a); }
inline Vec Abs(Vec a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
inline Vec AbsLanes(Vec a) { return Abs(a); }
inline Vec CopySignLanes(Vec a, Vec s) {
    const Vec m = _mm256_set1_pd(-0.0);
    return _mm256_or_pd(_mm256_andnot_pd(m, a), _mm256_and_pd(m, s));
}
inline Mask Not(Mask m) { return ~m; }
inline Mask Or(Mask a, Mask b) { return a | b; }
inline int Bits(Mask m) { return _mm256_movemask_pd(reinterpret_cast<Vec>(m)); }
inline Vec Madd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
inline double Madd(double a, double b, double c) { return __builtin_fma(a, b, c); }
inline Vec SqrtLanes(Vec a) { return _mm256_sqrt_pd(a); }
// The pairs (a, b) of four particles at p, a0 b0 a1 b1 ..., as the vectors of the a and of the b, and back.
inline void Deinterleave(const double* p, Vec& a, Vec& b) {
    const Vec lo = _mm256_loadu_pd(p), hi = _mm256_loadu_pd(p + 4);
    a = _mm256_permute4x64_pd(_mm256_unpacklo_pd(lo, hi), 0xD8);
    b = _mm256_permute4x64_pd(_mm256_unpackhi_pd(lo, hi), 0xD8);
}
inline void Interleave(double* p, Vec a, Vec b) {
    const Vec lo = _mm256_unpacklo_pd(a, b), hi = _mm256_unpackhi_pd(a, b);
    _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
}
// The number of the first n particles at info that are live (their colour not the background) and of dp/p d,
// two records to a vector: their dp/p in the double lanes 0 and 2, their colours in the 32-bit lanes 2 and 6.
inline int MomentumRun(const TParticleInfo* info, int n, double d, std::uint32_t background) {
    const Vec D = _mm256_set1_pd(d);
    const __m256i B = _mm256_set1_epi32(static_cast<int>(background));
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        const Vec v = _mm256_loadu_pd(&info[k].MomentumDeviation);
        const int same = _mm256_movemask_pd(_mm256_cmp_pd(v, D, _CMP_EQ_OQ));
        const int lost = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_castpd_si256(v), B)));
        if ((same & 5) != 5 || (lost & 0x44) != 0) break;
    }
    return MomentumRunRest(info, k, n, d, background);
}
using latticor::Abs, latticor::Bits, latticor::Ld, latticor::Not, latticor::Or, latticor::Sp, latticor::St;
#include "beam/ParticleColumnLanes.inc"
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace baseline {
using Vec = __m128d;
using Mask = decltype(Vec{} < Vec{});
constexpr int Width = 2;
inline Vec Ld(const double* p, Vec) { return _mm_loadu_pd(p); }
inline void St(double* p, Vec v) { _mm_storeu_pd(p, v); }
inline Vec Sp(double a, Vec) { return _mm_set1_pd(a); }
inline Vec Abs(Vec a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
inline Vec AbsLanes(Vec a) { return Abs(a); }
inline Vec CopySignLanes(Vec a, Vec s) {
    const Vec m = _mm_set1_pd(-0.0);
    return _mm_or_pd(_mm_andnot_pd(m, a), _mm_and_pd(m, s));
}
inline Mask Not(Mask m) { return ~m; }
inline Mask Or(Mask a, Mask b) { return a | b; }
inline int Bits(Mask m) { return _mm_movemask_pd(reinterpret_cast<Vec>(m)); }
inline Vec Madd(Vec a, Vec b, Vec c) { return a * b + c; }
inline double Madd(double a, double b, double c) { return a * b + c; }
inline Vec SqrtLanes(Vec a) { return _mm_sqrt_pd(a); }
inline void Deinterleave(const double* p, Vec& a, Vec& b) {
    const Vec lo = _mm_loadu_pd(p), hi = _mm_loadu_pd(p + 2);
    a = _mm_unpacklo_pd(lo, hi);
    b = _mm_unpackhi_pd(lo, hi);
}
inline void Interleave(double* p, Vec a, Vec b) {
    _mm_storeu_pd(p, _mm_unpacklo_pd(a, b));
    _mm_storeu_pd(p + 2, _mm_unpackhi_pd(a, b));
}
// The same, a record to a vector: its dp/p in the double lane 0, its colour in the 32-bit lane 2.
inline int MomentumRun(const TParticleInfo* info, int n, double d, std::uint32_t background) {
    const Vec D = _mm_set1_pd(d);
    const __m128i B = _mm_set1_epi32(static_cast<int>(background));
    int k = 0;
    for (; k + 2 <= n; k += 2) {
        const Vec a = _mm_loadu_pd(&info[k].MomentumDeviation), b = _mm_loadu_pd(&info[k + 1].MomentumDeviation);
        const int same = _mm_movemask_pd(_mm_cmpeq_pd(a, D)) & _mm_movemask_pd(_mm_cmpeq_pd(b, D));
        const int lost = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castpd_si128(a), B))) |
                         _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_castpd_si128(b), B)));
        if ((same & 1) == 0 || (lost & 4) != 0) break;
    }
    return MomentumRunRest(info, k, n, d, background);
}
using latticor::Abs, latticor::Bits, latticor::Ld, latticor::Not, latticor::Or, latticor::Sp, latticor::St;
#include "beam/ParticleColumnLanes.inc"
}  // namespace baseline

bool HasAvx2Fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool ForceBaseline = false;

bool UseAvx2() {
    static const bool available = HasAvx2Fma();
    return available && !ForceBaseline;
}

const TColumnKernels& Kernels() { return UseAvx2() ? avx2::Kernels : baseline::Kernels; }

constexpr std::size_t At(int r, int c) { return static_cast<std::size_t>(6 * (r - 1) + (c - 1)); }

}  // namespace

void TColumnMatrix::Set(const std::array<double, 36>& r) {
    R = r;
    static constexpr std::size_t zeros[] = {At(1, 3), At(1, 4), At(1, 5), At(2, 3), At(2, 4), At(2, 5),
                                            At(3, 1), At(3, 2), At(3, 5), At(4, 1), At(4, 2), At(4, 5),
                                            At(6, 1), At(6, 2), At(6, 3), At(6, 4)};
    Uncoupled = true;
    for (std::size_t k : zeros)
        if (R[k] != 0.0) Uncoupled = false;
    for (double a : R)
        if (!std::isfinite(a)) Uncoupled = false;
}

void TColumnMatrix::Load(int p) {
    std::array<double, 36> r;
    for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) r[At(a, b)] = RTable(a, b)[p];
    Set(r);
}

void TThinKick::Set(int p, double strength, double roll, bool coupling) {
    Strength = strength;
    Rolled = roll != 0;
    Cos = Rolled ? std::cos(roll) : 1.0;
    Sin = Rolled ? std::sin(roll) : 0.0;
    const int n = MultipoleOrder[p];
    if (SextK[p] != 0 || n == 3) Formula = Sextupole;
    else if (n == 4) Formula = Octupole;
    else if (n == 5) Formula = Decapole;
    else if (coupling && n == -3) Formula = SkewSextupole;
    else if (coupling && n == -4) Formula = SkewOctupole;
    else if (coupling && n == -5) Formula = SkewDecapole;
    else Formula = None;
}

void TColumnKicks::Load(int p, bool coupling) {
    Length = UnitLength[p];
    Sextupole = SextK[p] != 0;
    Multipole = EMultipoleKnL[p] != 0 && std::abs(MultipoleOrder[p]) >= 3;
    Sext.Set(p, Sextupole ? SextKOf(p) * Length : 0, RollAngle[p], coupling);
    Multi.Set(p, Multipole ? EMultipoleKnLOf(p) : 0, RollAngle[p], coupling);
}

namespace {

using TMat3 = std::array<std::array<double, 3>, 3>;
using TVec3 = std::array<double, 3>;

TMat3 Product(const TMat3& a, const TMat3& b) {
    TMat3 m{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k)
            for (std::size_t j = 0; j < 3; ++j) m[r][k] += a[r][j] * b[j][k];
    return m;
}

TMat3 Transposed(const TMat3& a) {
    TMat3 m{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k) m[r][k] = a[k][r];
    return m;
}

TVec3 Apply(const TMat3& a, const TVec3& v) {
    TVec3 u{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k) u[r] += a[r][k] * v[k];
    return u;
}

TVec3 Sum(const TVec3& a, const TVec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
TVec3 Difference(const TVec3& a, const TVec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Into the frame with origin o and axes the columns of R, both in the coordinates (x, z, s) of the frame the
// particles are in, with the path step pathStep [m].
TMisalignment::TFrameChange Into(const TMat3& R, const TVec3& o, double pathStep) {
    TMisalignment::TFrameChange f;
    const TMat3 t = Transposed(R);
    const TVec3 q = Apply(t, o);
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t k = 0; k < 3; ++k) f.T[r][k] = t[r][k];
        f.Q[r] = -q[r];
    }
    f.L = pathStep;
    return f;
}

// The distance along the axis of a frame A from A's plane to the plane of a frame B with origin o and axes the
// columns of R in A's coordinates [m].
double AxisToPlane(const TMat3& R, const TVec3& o) {
    return (R[0][2] * o[0] + R[1][2] * o[1] + R[2][2] * o[2]) / R[2][2];
}

bool SameMisalignment(int p, int q) {
    return MisalignX[p] == MisalignX[q] && MisalignZ[p] == MisalignZ[q] && MisalignXAngle[p] == MisalignXAngle[q] &&
           MisalignZAngle[p] == MisalignZAngle[q] && MisalignTilt[p] == MisalignTilt[q];
}

// Whether positions q - 1 and q are slices of one misaligned body: slices of one magnet, misaligned alike.
bool SameBody(int q) { return SlicesOfOneMagnet(q) && SameMisalignment(q - 1, q); }

}  // namespace

void TMisalignment::Load(int p) {
    const double dx = MisalignX[p], dz = MisalignZ[p];
    const double th = MisalignXAngle[p], ph = MisalignZAngle[p], ps = MisalignTilt[p];
    Set = dx != 0 || dz != 0 || th != 0 || ph != 0 || ps != 0;
    Entry = Exit = TFrameChange{};
    if (!Set) return;
    // The body's axes in the lattice's frame at its entrance: theta about the z axis, phi about the x axis, psi
    // about the s axis, composed as MAD-X composes DTHETA, DPHI and DPSI (its survey rotation W).
    const double ct = std::cos(th), st = std::sin(th), cp = std::cos(ph), sp = std::sin(ph);
    const double cs = std::cos(ps), ss = std::sin(ps);
    const TMat3 W = {{{ct * cs - st * sp * ss, -ct * ss - st * sp * cs, st * cp},
                      {cp * ss, cp * cs, sp},
                      {-st * cs - ct * sp * ss, st * ss - ct * sp * cs, ct * cp}}};
    const TVec3 d = {dx, dz, 0};
    // The lattice's frame at the entrance of slice p (origin v, axes E) from the body's first slice on.
    int first = p;
    while (first > 1 && SameBody(first)) --first;
    TVec3 v{};
    TMat3 E = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int q = first; q < p; ++q) {
        const TUnitFrame u = UnitExitFrame(q);
        v = Sum(v, Apply(E, u.Offset));
        E = Product(E, u.Axes);
    }
    // A point r of the lattice lies in the body at d + W r: the body's frame at a place (v, E) of the lattice is
    // the lattice's own there moved to the origin E^T (d + W v - v) and turned by E^T W E.
    const auto body = [&](const TVec3& at, const TMat3& axes, TVec3& origin, TMat3& turn) {
        origin = Apply(Transposed(axes), Difference(Sum(d, Apply(W, at)), at));
        turn = Product(Transposed(axes), Product(W, axes));
    };
    TVec3 o;
    TMat3 R;
    body(v, E, o, R);
    Entry = Into(R, o, -AxisToPlane(R, o));
    const TUnitFrame u = UnitExitFrame(p);
    body(Sum(v, Apply(E, u.Offset)), Product(E, u.Axes), o, R);
    // Out of the body at the exit: into the lattice's frame, seen from the body's.
    const TMat3 back = Transposed(R);
    TVec3 origin = Apply(back, o);
    for (double& c : origin) c = -c;
    Exit = Into(back, origin, AxisToPlane(R, o));
}

void TRfBlocks::Load(int p) {
    X[0] = R11[p], X[1] = R12[p], X[2] = R21[p], X[3] = R22[p];
    Z[0] = R33[p], Z[1] = R34[p], Z[2] = R43[p], Z[3] = R44[p];
    L[0] = R55[p], L[1] = R56[p], L[2] = R65[p], L[3] = R66[p];
    OffsetIn = MomentumOffset[p], OffsetOut = MomentumOffset[p + 1];
}

void TApertureTest::Load(int p, bool wall) {
    Wall = wall;
    Limit = TrackingAperture;
    if (!wall) return;
    const double roll = RollAngle[p];
    Rolled = roll != 0.0;
    Cos = Rolled ? std::cos(roll) : 1.0;
    Sin = Rolled ? std::sin(roll) : 0.0;
    Left = WallsX[2 * p - 1], Right = WallsX[2 * p], Lower = WallsZ[2 * p - 1], Upper = WallsZ[2 * p];
    Hx = (Right - Left) / 2.0, Cx = Right - Hx;
    Hz = (Upper - Lower) / 2.0, Cz = Upper - Hz;
    InvHx = 1.0 / Hx, InvHz = 1.0 / Hz;
    const char s = ChamberShape1[p];
    Shape = PerQuarter;
    if (ChamberShape2[p] == s && ChamberShape3[p] == s && ChamberShape4[p] == s) {
        if (s == 'R') Shape = AllRectangle;
        else if (s == 'E') Shape = AllEllipse;
        else if (s != 'D' && s != 'S') Shape = NeverOutside;
    }
}

void MatrixColumns(const TColumnMatrix& m, double* const c[6], int rows, int n) { Kernels().Matrix(m, c, rows, n); }

void DriftColumns(double L, double r56, double* const c[6], int n) { Kernels().Drift(L, r56, c, n); }

void ThickKickColumns(const TColumnMatrix& m, const TColumnKicks& k, double* const c[6], int n) {
    Kernels().ThickKick(m, k, c, n);
}

void ThinKickColumns(const TThinKick& k, double* const c[6], int n) { Kernels().ThinKick(k, c, n); }

void ThinKickAt(const TThinKick& k, double x, double z, double& kx, double& kz) {
    // One particle takes the scalar lanes, which both paths share.
    baseline::WithFormula(k.Formula, [&](auto f) { baseline::KickLanes<decltype(f)::value>(k, x, z, kx, kz); });
}

void DipoleKickColumns(const double r[4], double* const c[6], int n) { Kernels().DipoleKick(r, c, n); }

void MisalignEntryColumns(const TMisalignment& m, double* const c[6], int n) { Kernels().MisalignEntry(m, c, n); }

void MisalignExitColumns(const TMisalignment& m, double* const c[6], int n) { Kernels().MisalignExit(m, c, n); }

void RfBlockColumns(const TRfBlocks& b, double* const c[6], int rows, int n) { Kernels().RfBlock(b, c, rows, n); }

void MomentumGainColumns(double gain, double* const c[6], int n) { Kernels().MomentumGain(gain, c, n); }

int ApertureFlags(const TApertureTest& t, const double* x, const double* z, std::uint8_t* flag, int n) {
    return Kernels().Aperture(t, x, z, flag, n);
}

void LensColumns(const TColumnLens& q, double* const c[6], int n) { Kernels().Lens(q, c, n); }
bool SectorBendColumns(const TColumnBend& q, double* const c[6], int n) { return Kernels().SectorBend(q, c, n); }
void StraightStepColumns(const TColumnStraight& q, double* const c[6], int n) { Kernels().StraightStep(q, c, n); }

void PairsToColumns(const double* sx, const double* sz, double kx, double kz, double d, double* const c[6], int n) {
    Kernels().PairsIn(sx, sz, kx, kz, d, c, n);
}
void ColumnsToPairs(double* const c[6], double* sx, double* sz, int n) { Kernels().PairsOut(c, sx, sz, n); }
int MomentumRun(const TParticleInfo* info, int n, double d, std::uint32_t background) {
    return Kernels().MomentumRun(info, n, d, background);
}

const char* ColumnPathName() { return UseAvx2() ? "AVX2+FMA" : "SSE2"; }

void UseBaselineColumns(bool baseline) { ForceBaseline = baseline; }

}  // namespace latticor
