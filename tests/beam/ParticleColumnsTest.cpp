// The column steps of the trackers: the baseline path is the scalar arithmetic of the tracker, the vector path
// agrees with it to the last bits, every particle of a block moves as it would alone, and the quick loss flags
// never keep a particle that the full chamber test loses.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "beam/ParticleColumns.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "optics/KernelHelpers.h"
#include "optics/MatrixStore.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr int Count = 37;  // vectors of four and of two and a tail

// Columns of Count particles with coordinates of a few mm and mrad and dp/p of a few 1e-3.
struct TColumns {
    std::vector<double> v[6];
    double* c[6];
    explicit TColumns(unsigned seed) {
        std::mt19937 g(seed);
        std::uniform_real_distribution<double> u(-3e-3, 3e-3);
        for (int a = 0; a < 6; ++a) {
            v[a].resize(Count);
            for (double& x : v[a]) x = u(g);
            c[a] = v[a].data();
        }
    }
    TColumns(const TColumns& o) : TColumns(0) {
        for (int a = 0; a < 6; ++a) v[a] = o.v[a];
    }
    std::array<double, 6> Particle(int j) const {
        return {v[0][j], v[1][j], v[2][j], v[3][j], v[4][j], v[5][j]};
    }
};

// A random matrix; uncoupled: the entries that couple the planes 0.
TColumnMatrix RandomMatrix(unsigned seed, bool uncoupled) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::array<double, 36> r;
    for (double& a : r) a = u(g);
    if (uncoupled)
        for (int k : {2, 3, 4, 8, 9, 10, 12, 13, 16, 18, 19, 22, 30, 31, 32, 33}) r[k] = 0;
    TColumnMatrix m;
    m.Set(r);
    return m;
}

// Moves one particle alone through step (a column of length 1).
template <class Step>
std::array<double, 6> Alone(std::array<double, 6> v, Step&& step) {
    double* c[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
    step(c, 1);
    return v;
}

class ParticleColumnsTest : public LatticorTest {
protected:
    void TearDown() override { UseBaselineColumns(false); }
};

TEST_F(ParticleColumnsTest, MatrixPathsAgreeAndEveryParticleMovesAsAlone) {
    for (bool uncoupled : {false, true}) {
        const TColumnMatrix m = RandomMatrix(uncoupled ? 7 : 8, uncoupled);
        ASSERT_EQ(m.Uncoupled, uncoupled);
        const TColumns start(11);
        TColumns base(start), fast(start);
        UseBaselineColumns(true);
        MatrixColumns(m, base.c, 6, Count);
        for (int j = 0; j < Count; ++j) {
            const std::array<double, 6> in = start.Particle(j);
            for (int a = 0; a < 6; ++a) {
                double sum = 0;  // the scalar tracker's product, in column order
                for (int b = 0; b < 6; ++b) sum += m.R[6 * a + b] * in[b];
                EXPECT_EQ(base.v[a][j], sum) << "baseline row " << a << " particle " << j;
            }
        }
        UseBaselineColumns(false);
        MatrixColumns(m, fast.c, 6, Count);
        for (int j = 0; j < Count; ++j) {
            const std::array<double, 6> in = start.Particle(j);
            const std::array<double, 6> alone =
                Alone(in, [&](double* const* c, int n) { MatrixColumns(m, c, 6, n); });
            for (int a = 0; a < 6; ++a) {
                EXPECT_EQ(fast.v[a][j], alone[a]) << "a particle in a block moves as it does alone";
                double scale = 0;
                for (int b = 0; b < 6; ++b) scale += std::fabs(m.R[6 * a + b] * in[b]);
                // fused multiply-adds round each of the six terms once less
                ExpectClose(fast.v[a][j], base.v[a][j], 0, 1e-14 * scale + 1e-300, "row " + std::to_string(a));
            }
        }
        // Four rows leave l and dp/p as they were.
        TColumns four(start);
        MatrixColumns(m, four.c, 4, Count);
        for (int a = 0; a < 6; ++a) EXPECT_EQ(four.v[a], a < 4 ? fast.v[a] : start.v[a]) << "row " << a;
    }
}

TEST_F(ParticleColumnsTest, DriftIsTheTrackersDriftOnEveryPath) {
    const TColumns start(5);
    for (bool baseline : {true, false}) {
        UseBaselineColumns(baseline);
        TColumns d(start);
        DriftColumns(0.7, 0.03, d.c, Count);
        for (int j = 0; j < Count; ++j) {
            EXPECT_EQ(d.v[0][j], start.v[0][j] + 0.7 * start.v[1][j]);
            EXPECT_EQ(d.v[2][j], start.v[2][j] + 0.7 * start.v[3][j]);
            EXPECT_EQ(d.v[4][j], start.v[4][j] + 0.03 * start.v[5][j]);
            for (int a : {1, 3, 5}) EXPECT_EQ(d.v[a][j], start.v[a][j]);
        }
    }
}

TEST_F(ParticleColumnsTest, ThickKicksOfEveryKindMoveBlocksAsSingleParticles) {
    // A sextupole, rolled or not, of zero length, with a multipole of order 3 beside it, and multipoles of
    // order 4 and skew order 3 alone.
    struct Case {
        double Length, Sext, Roll;
        int Order;
        double KnL;
    };
    const Case cases[] = {{0.3, 12.0, 0.0, 0, 0.0}, {0.3, -7.0, 0.4, 0, 0.0}, {0.0, 5.0, 0.0, 0, 0.0},
                          {0.2, 4.0, 0.1, 3, 0.8},  {0.2, 0.0, 0.0, 4, 2.0},  {0.2, 0.0, 0.2, -3, 1.5}};
    UnitCount = 1;
    UnitType[1] = "QUADR";
    NormalisedDef[1] = true;
    for (const Case& k : cases) {
        UnitLength[1] = k.Length;
        SextK[1] = k.Sext;
        RollAngle[1] = k.Roll;
        MultipoleOrder[1] = k.Order;
        EMultipoleKnL[1] = k.KnL;
        for (bool uncoupled : {true, false}) {
            SCOPED_TRACE("L " + std::to_string(k.Length) + " order " + std::to_string(k.Order) +
                         (uncoupled ? " uncoupled" : " coupled"));
            const TColumnMatrix m = RandomMatrix(3, uncoupled);
            TColumnKicks kicks;
            kicks.Load(1, true);
            ASSERT_TRUE(kicks.Any());
            ASSERT_TRUE(std::isfinite(kicks.Sext.Strength) && std::isfinite(kicks.Multi.Strength));
            const TColumns start(9);
            TColumns base(start), fast(start);
            UseBaselineColumns(true);
            ThickKickColumns(m, kicks, base.c, Count);
            UseBaselineColumns(false);
            ThickKickColumns(m, kicks, fast.c, Count);
            for (int j = 0; j < Count; ++j) {
                const std::array<double, 6> alone = Alone(
                    start.Particle(j), [&](double* const* c, int n) { ThickKickColumns(m, kicks, c, n); });
                for (int a = 0; a < 6; ++a) {
                    EXPECT_EQ(fast.v[a][j], alone[a]) << "particle " << j << " row " << a;
                    // the kicks are of second order in mm: the matrix terms set the scale of the last bits
                    ExpectClose(fast.v[a][j], base.v[a][j], 1e-13, 1e-16, "row " + std::to_string(a));
                }
            }
        }
    }
}

TEST_F(ParticleColumnsTest, ThinKicksOfEveryOrderFollowTheMultipoleExpansionOnBothPaths) {
    // Order n (negative: skew), integrated strength, roll, coupling, a sextupole strength on the unit.
    struct Case {
        int Order;
        double KnL, Roll;
        bool Coupling;
        double Sext;
    };
    const Case cases[] = {{3, 20, 0, true, 0},    {3, 20, 0.4, true, 0},  {4, 300, 0, true, 0},
                          {4, 300, -0.3, true, 0}, {5, 2e3, 0, true, 0},   {5, 2e3, 0.2, true, 0},
                          {-3, 15, 0, true, 0},    {-3, 15, 0.5, true, 0}, {-4, 200, 0.1, true, 0},
                          {-5, 1e3, 0, true, 0},   {-5, 1e3, -0.7, true, 0},
                          {-4, 200, 0, false, 0},  // skew orders kick only with coupling
                          {4, 300, 0.2, true, 2},  // a sextupole strength makes the kick the sextupole's
                          {6, 50, 0, true, 0}};    // orders beyond 5 do not kick
    UnitCount = 1;
    UnitType[1] = "MPOLE";
    for (const Case& k : cases) {
        SCOPED_TRACE("order " + std::to_string(k.Order) + " roll " + std::to_string(k.Roll) +
                     (k.Coupling ? "" : " uncoupled") + (k.Sext != 0 ? " with sextupole" : ""));
        MultipoleOrder[1] = k.Order;
        SextK[1] = k.Sext;
        TThinKick kick;
        kick.Set(1, k.KnL, k.Roll, k.Coupling);
        const TColumns start(21);
        TColumns base(start), fast(start);
        UseBaselineColumns(true);
        ThinKickColumns(kick, base.c, Count);
        UseBaselineColumns(false);
        ThinKickColumns(kick, fast.c, Count);
        // The expansion in the rolled frame: (n - 1)! (kx - i kz) = g w^(n-1) for normal orders and
        // (n - 1)! (kz + i kx) = g w^(n-1) for skew ones, w = r + i s; a sextupole strength takes n = 3.
        const int n = k.Sext != 0 ? 3 : std::abs(k.Order);
        const bool skew = k.Sext == 0 && k.Order < 0;
        const bool kicks = n >= 3 && n <= 5 && (!skew || k.Coupling);
        const double factorial = n == 3 ? 2 : (n == 4 ? 6 : 24);
        const double cr = std::cos(k.Roll), sr = std::sin(k.Roll);
        for (int j = 0; j < Count; ++j) {
            const double x = start.v[0][j], z = start.v[2][j];
            const std::complex<double> w(cr * x + sr * z, -sr * x + cr * z);
            const std::complex<double> f = kicks ? k.KnL * std::pow(w, n - 1) / factorial : 0.0;
            const double ax = skew ? f.imag() : f.real(), az = skew ? f.real() : -f.imag();
            const double kx = cr * ax - sr * az, kz = sr * ax + cr * az;
            double gx = 0, gz = 0;
            ThinKickAt(kick, x, z, gx, gz);
            // the tracker's 1/6 and 1/24 are written with seven digits
            const double scale = std::abs(f) + 1e-300;
            ExpectClose(gx, kx, 0, 1e-6 * scale, "kx, particle " + std::to_string(j));
            ExpectClose(gz, kz, 0, 1e-6 * scale, "kz, particle " + std::to_string(j));
            EXPECT_EQ(base.v[1][j], start.v[1][j] + gx) << "particle " << j;
            EXPECT_EQ(base.v[3][j], start.v[3][j] + gz) << "particle " << j;
            for (int a = 0; a < 6; ++a) {
                // no fused multiply-adds in the kick: the paths agree bit for bit
                EXPECT_EQ(fast.v[a][j], base.v[a][j]) << "particle " << j << " row " << a;
                if (a != 1 && a != 3) {
                    EXPECT_EQ(fast.v[a][j], start.v[a][j]) << "only the slopes change";
                }
            }
        }
    }
}

TEST_F(ParticleColumnsTest, MisalignedFramesTakeTheUnitsAxisToZeroAndBack) {
    struct Case {
        double X, XAngle, Z, ZAngle, Tilt;
    };
    const Case cases[] = {{2e-3, 0, -1e-3, 0, 0}, {0, 1e-4, 0, -2e-4, 0}, {0, 0, 0, 0, 0.3},
                          {1e-3, -5e-5, 5e-4, 1e-4, -0.2}};
    UnitCount = 1;
    UnitType[1] = "QUADR";
    for (const Case& k : cases) {
        SCOPED_TRACE("tilt " + std::to_string(k.Tilt) + " x " + std::to_string(k.X));
        MisalignX[1] = k.X, MisalignXAngle[1] = k.XAngle, MisalignZ[1] = k.Z, MisalignZAngle[1] = k.ZAngle;
        MisalignTilt[1] = k.Tilt;
        TMisalignment m;
        m.Load(1);
        // The unit's axis in the lattice's frame: through (X, Z) with the direction W e_s of its turn W (theta
        // about z, phi about x, psi about s), and its x axis W e_x.
        const double ct = std::cos(k.XAngle), st = std::sin(k.XAngle), cp = std::cos(k.ZAngle);
        const double sp = std::sin(k.ZAngle), cs = std::cos(k.Tilt), ss = std::sin(k.Tilt);
        const double slopeX = std::tan(k.XAngle), slopeZ = sp / (ct * cp);
        const double wxx = ct * cs - st * sp * ss, wxz = -ct * ss - st * sp * cs;  // W e_x . e_x, W e_x . e_z
        // Particle 0 on the unit's axis, particle 1 parallel to it a = 1 mm beside it in x; the others spread.
        TColumns start(31);
        const double a = 1e-3;
        for (int j : {0, 1}) {
            start.v[0][j] = k.X + (j == 1 ? a : 0.0), start.v[1][j] = slopeX;
            start.v[2][j] = k.Z, start.v[3][j] = slopeZ;
        }
        TColumns base(start), fast(start);
        UseBaselineColumns(true);
        MisalignEntryColumns(m, base.c, Count);
        UseBaselineColumns(false);
        MisalignEntryColumns(m, fast.c, Count);
        for (int r = 0; r < 4; ++r) {
            // the slopes come out of quotients of rounded sums
            ExpectClose(fast.v[r][0], 0.0, 0, 1e-18, "the axis enters at zero, row " + std::to_string(r));
        }
        // a ray parallel to the axis crosses the unit's plane at its x axis' share of the offset: (a cos t, -a
        // sin t) for a tilt t alone
        ExpectClose(fast.v[0][1], a * wxx, 1e-12, 1e-18, "x beside the axis");
        ExpectClose(fast.v[2][1], a * wxz, 1e-12, 1e-18, "z beside the axis");
        // l falls behind by the lattice axis' drift to the unit's plane, which crosses it at s = W13 X + W23 Z
        // over W33
        const double axisToPlane = (st * cp * k.X + sp * k.Z) / (ct * cp);
        ExpectClose(fast.v[4][0], start.v[4][0] - axisToPlane, 0, 1e-18, "l of the axis");
        MisalignExitColumns(m, fast.c, Count);
        for (int j = 0; j < Count; ++j)
            for (int r = 0; r < 6; ++r) {
                if (r == 5) {
                    EXPECT_EQ(base.v[r][j], start.v[r][j]) << "dp/p stays";
                }
                // in and out again rounds the mm-sized values in the last bits only
                ExpectClose(fast.v[r][j], start.v[r][j], 0, r < 5 ? 1e-17 : 0, "round trip, row " + std::to_string(r));
            }
        UseBaselineColumns(true);
        MisalignExitColumns(m, base.c, Count);
        for (int j = 0; j < Count; ++j)
            for (int r = 0; r < 6; ++r) EXPECT_EQ(fast.v[r][j], base.v[r][j]) << "both paths, particle " << j;
    }
}

TEST_F(ParticleColumnsTest, QuickLossFlagsKeepOnlyWhatTheChamberTestKeeps) {
    // Each chamber: the four quarter shapes and the roll; points spread over twice its size.
    struct Chamber {
        const char* Shapes;
        double Roll;
        bool Exact;  // the flags are the full test itself
    };
    const Chamber chambers[] = {{"RRRR", 0.0, true}, {"EEEE", 0.0, true}, {"RRRR", 0.3, true},
                                {"SSSS", 0.0, false}, {"DDDD", 0.0, false}, {"RERS", 0.2, false},
                                {"    ", 0.0, true}};
    UnitCount = 1;
    UnitType[1] = "QUADR";
    WallsX[1] = -0.03, WallsX[2] = 0.05, WallsZ[1] = -0.02, WallsZ[2] = 0.02;
    std::mt19937 g(1);
    std::uniform_real_distribution<double> ux(-0.07, 0.09), uz(-0.04, 0.04);
    std::vector<double> x(501), z(501);
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = ux(g), z[k] = uz(g);
    x[0] = std::nan(""), z[1] = INFINITY;
    std::vector<std::uint8_t> flag(x.size());
    for (const Chamber& c : chambers) {
        SCOPED_TRACE(std::string("shapes '") + c.Shapes + "' roll " + std::to_string(c.Roll));
        ChamberShape1[1] = c.Shapes[0], ChamberShape2[1] = c.Shapes[1];
        ChamberShape3[1] = c.Shapes[2], ChamberShape4[1] = c.Shapes[3];
        RollAngle[1] = c.Roll;
        TApertureTest t;
        t.Load(1, true);
        const int flagged = ApertureFlags(t, x.data(), z.data(), flag.data(), static_cast<int>(x.size()));
        int count = 0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            OrbitX[1] = x[k], OrbitZ[1] = z[k];
            const bool lost = HitsChamberWall(1, c.Roll);
            count += flag[k];
            if (!flag[k]) {
                EXPECT_FALSE(lost) << x[k] << " " << z[k];
            }
            if (c.Exact) {
                EXPECT_EQ(flag[k] != 0, lost) << x[k] << " " << z[k];
            }
        }
        EXPECT_EQ(flagged, count);
    }
    // Without walls the flag is the amplitude limit.
    TrackingAperture = 0.03;
    TApertureTest t;
    t.Load(1, false);
    ApertureFlags(t, x.data(), z.data(), flag.data(), static_cast<int>(x.size()));
    for (std::size_t k = 0; k < x.size(); ++k) {
        OrbitX[1] = x[k], OrbitZ[1] = z[k];
        EXPECT_EQ(flag[k] != 0, OutsideAmplitudeLimit(1)) << x[k] << " " << z[k];
    }
}

// A run ends at the first particle that is lost or of another dp/p, wherever it falls in a vector or the tail;
// zeros of either sign are one dp/p and a NaN is none.
TEST_F(ParticleColumnsTest, MomentumRunsEndAtTheFirstLostOrOtherParticleOnBothPaths) {
    constexpr std::uint32_t background = 0x800000;
    struct TCase {
        double d, other;
        bool lose;
    };
    const TCase cases[] = {{1e-3, 1e-3, true}, {1e-3, 2e-3, false}, {0.0, -0.0, false},
                           {-0.0, 0.0, false}, {0.0, std::nan(""), false}};
    for (bool baseline : {false, true}) {
        UseBaselineColumns(baseline);
        for (const TCase& c : cases)
            for (int n : {0, 1, 2, 3, 8, Count})
                for (int at = 0; at <= n; ++at) {
                    std::vector<TParticleInfo> info(Count);
                    for (TParticleInfo& q : info) q.MomentumDeviation = c.d, q.Colour = 0x00FFFF;
                    if (at < n) {
                        if (c.lose) info[at].Colour = static_cast<int>(background);
                        else info[at].MomentumDeviation = c.other;
                    }
                    const bool same = !c.lose && c.other == c.d;
                    EXPECT_EQ(MomentumRun(info.data(), n, c.d, background), same ? n : at)
                        << (baseline ? "SSE2" : "vector") << " n " << n << " at " << at << " other " << c.other;
                }
    }
}

// The store's pairs go into the columns with the kicks and the block's dp/p, and back, unchanged, on both paths.
TEST_F(ParticleColumnsTest, PairsGoIntoColumnsAndBackOnBothPaths) {
    for (bool baseline : {false, true}) {
        UseBaselineColumns(baseline);
        const TColumns a(11);
        std::vector<double> sx(2 * Count), sz(2 * Count);
        for (int k = 0; k < Count; ++k)
            sx[2 * k] = a.v[0][k], sx[2 * k + 1] = a.v[1][k], sz[2 * k] = a.v[2][k], sz[2 * k + 1] = a.v[3][k];
        TColumns b(12);
        const double kx = 1e-5, kz = -2e-5, d = 3e-3;
        PairsToColumns(sx.data(), sz.data(), kx, kz, d, b.c, Count);
        for (int k = 0; k < Count; ++k) {
            EXPECT_EQ(b.v[0][k], a.v[0][k]);
            EXPECT_EQ(b.v[1][k], a.v[1][k] + kx);
            EXPECT_EQ(b.v[2][k], a.v[2][k]);
            EXPECT_EQ(b.v[3][k], a.v[3][k] + kz);
            EXPECT_EQ(b.v[4][k], 0.0);
            EXPECT_EQ(b.v[5][k], d);
        }
        std::vector<double> tx(2 * Count, 1.0), tz(2 * Count, 1.0);
        ColumnsToPairs(a.c, tx.data(), tz.data(), Count);
        EXPECT_EQ(tx, sx);
        EXPECT_EQ(tz, sz);
    }
}

TEST_F(ParticleColumnsTest, TheVectorPathIsChosenFromTheProcessor) {
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    EXPECT_EQ(std::string(ColumnPathName()), avx2 ? "AVX2+FMA" : "SSE2");
    UseBaselineColumns(true);
    EXPECT_EQ(std::string(ColumnPathName()), "SSE2");
}

}  // namespace
}  // namespace latticor::testing
