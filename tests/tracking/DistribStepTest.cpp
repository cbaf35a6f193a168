// The element step of distribution tracking: linear transport against the element matrices, the wall and
// amplitude loss tests with their tallies, scatterer losses, the end of a line, direct space charge, ramped
// kicks and the momentum ramp, and the in-memory restore of the nominal matrices.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "TrackingFixture.h"
#include "core/Random.h"
#include "beam/BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/DirectSpaceCharge.h"
#include "tracking/DistribStep.h"
#include "tracking/SeptumInjection.h"

namespace latticor::testing {
namespace {

class DistribStepTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        ScreenColourBackground = 0x800000;
        SetFixedClockSeed(4242);
    }
    void TearDown() override { ClearFixedClockSeed(); }

    // A matched beam of kind kind at position 1 with the lattice Twiss values.
    void MatchedBeam(int beamlets, int kind = KindGaussian, double dpp = 0) {
        TDistributionRequest r;
        r.Kind = kind;
        r.Beamlets = beamlets;
        r.EmitX = 4, r.EmitZ = 2, r.TruncX = r.TruncZ = 3;
        r.BetaX = BetaX[1], r.AlphaX = AlphaX[1], r.BetaZ = BetaZ[1], r.AlphaZ = AlphaZ[1];
        r.Colour = 0x0000FF;
        r.DpP = dpp;
        GenerateDistribution(r, t.StoredParticles, t.LiveParticles);
    }
    // Four beamlets of different dp/p at position p.
    void MatchedBeamAt(int p) {
        for (int k = 0; k < 4; ++k) {
            TDistributionRequest r;
            r.Kind = KindGaussian;
            r.Beamlets = 1;
            r.EmitX = 4, r.EmitZ = 2, r.TruncX = r.TruncZ = 3;
            r.BetaX = 5 + p, r.AlphaX = 0.3, r.BetaZ = 7, r.AlphaZ = -0.2;
            r.Colour = 0x0000FF;
            r.DpP = 0.002 * (k - 1);
            GenerateDistribution(r, t.StoredParticles, t.LiveParticles);
        }
    }
    void Put(int i, double x, double xp, double z, double zp, double dpp = 0) {
        ParticleX[2 * i - 1] = x, ParticleX[2 * i] = xp, ParticleZ[2 * i - 1] = z, ParticleZ[2 * i] = zp;
        ParticleInfo[i] = TParticleInfo{dpp, 0x0000FF};
    }
    TDistributionTracker t;
};

TEST_F(DistribStepTest, OneTurnEqualsTheTrackersPassages) {
    ASSERT_TRUE(BuildLinearFodoRing(6));
    MatchedBeam(2);
    std::vector<std::vector<double>> start;
    for (int i = 1; i <= t.StoredParticles; ++i) start.push_back(ParticleVector(i));
    t.CaptureNominal();
    for (int k = 0; k < UnitCount; ++k) ASSERT_EQ(t.StepElement(), StepDone);
    EXPECT_EQ(t.CurrentElement, 1);
    EXPECT_EQ(t.ElementsTracked, UnitCount);
    for (int i = 1; i <= t.StoredParticles; ++i) {
        const std::vector<double> expect = ThroughPassages(1, UnitCount + 1, start[i - 1]);
        const std::vector<double> got = ParticleVector(i);
        for (int c = 0; c < 4; ++c)
            ExpectClose(got[c], expect[c], 1e-10, 1e-16, "particle " + std::to_string(i) + " coordinate " +
                                                             std::to_string(c + 1));
    }
}

TEST_F(DistribStepTest, LatticeExitKicksActAfterTheLastUnitShownOrNot) {
    ASSERT_TRUE(BuildLinearFodoRing(6));
    const int n = UnitCount;
    MatchedBeam(2);
    std::vector<std::vector<double>> start;
    for (int i = 1; i <= t.StoredParticles; ++i) start.push_back(ParticleVector(i));
    const double entryX = 2e-4, entryZ = -1e-4, exitX = 3e-4, exitZ = 5e-4;
    KickMemory[1] = entryX;
    KickMemory[2] = entryZ;
    KickMemory[2 * n + 1] = exitX;
    KickMemory[2 * n + 2] = exitZ;
    t.WithDipoleKicks = true;
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown particle by particle" : "as columns");
        t.SimulationShown = shown;
        for (int i = 1; i <= t.StoredParticles; ++i)
            Put(i, start[i - 1][0], start[i - 1][1], start[i - 1][2], start[i - 1][3]);
        t.CaptureNominal();
        for (int k = 0; k < n; ++k) ASSERT_EQ(t.StepElement(), StepDone);
        for (int i = 1; i <= t.StoredParticles; ++i) {
            std::vector<double> v = start[i - 1];
            v[1] += entryX;
            v[3] += entryZ;
            v = ThroughPassages(1, n + 1, v);
            v[1] += exitX;
            v[3] += exitZ;
            const std::vector<double> got = ParticleVector(i);
            for (int c = 0; c < 4; ++c)
                ExpectClose(got[c], v[c], 1e-10, 1e-16, "particle " + std::to_string(i) + " coordinate " +
                                                            std::to_string(c + 1));  // rounding of the kicks' sums
        }
    }
}

TEST_F(DistribStepTest, RightWallLossesAreBookedAtTheirPosition) {
    ASSERT_TRUE(BuildLinearFodoRing(2));
    const int p = 3;
    WallsX[2 * p] = 0.002;
    MatchedBeam(10);
    for (int i = 1; i <= t.StoredParticles; ++i) ParticleZ[2 * i - 1] = ParticleZ[2 * i] = 0;
    t.CaptureNominal();
    t.StepElement();
    t.StepElement();
    int beyond = 0;
    for (int i = 1; i <= t.StoredParticles; ++i) beyond += ParticleX[2 * i - 1] > 0.002;
    ASSERT_GT(beyond, 0);
    const int before = t.LiveParticles;
    t.StepElement();
    EXPECT_EQ(before - t.LiveParticles, beyond);
    EXPECT_EQ(ResultPairsX[2 * p], beyond);
    EXPECT_EQ(ResultPairsX[2 * p - 1], 0);
    EXPECT_EQ(ResultPairsZ[2 * p], 0);
    for (int i = 1; i <= t.StoredParticles; ++i) {
        if (t.IsLive(i)) continue;
        EXPECT_GT(ParticleX[2 * i - 1], 0.002) << "a lost particle keeps its last coordinates";
    }
}

TEST_F(DistribStepTest, AmplitudeLossesWithoutWallBookNothing) {
    ASSERT_TRUE(BuildLinearFodoRing(2));
    TrackingAperture = 0.001;
    MatchedBeam(5);
    t.ShowWall = false;
    t.CaptureNominal();
    int beyond = 0;
    for (int i = 1; i <= t.StoredParticles; ++i)
        beyond += std::fabs(ParticleX[2 * i - 1]) > 0.001 || std::fabs(ParticleZ[2 * i - 1]) > 0.001;
    ASSERT_GT(beyond, 0);
    t.StepElement();
    EXPECT_EQ(t.StoredParticles - t.LiveParticles, beyond);
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) {
        EXPECT_EQ(ResultPairsX[k], 0);
        EXPECT_EQ(ResultPairsZ[k], 0);
    }
}

TEST_F(DistribStepTest, ParticleStoppedInAScattererBooksAQuarterOnEachTally) {
    // A scatterer without a material set stops every particle in it.
    SetTrackingProtons();
    AddTrackingUnit("D", "DRIFT", 1.0);
    const int s = AddTrackingUnit("FOIL", "SCATR", 0.01);
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    Transmission[s] = 0.8;
    ElemMatrices(false);
    WorkingWindow = "line";
    ClosedRing = false;
    Put(1, 0.001, 0, 0, 0);
    t.StoredParticles = t.LiveParticles = 1;
    t.CaptureNominal();
    t.Busy = true;
    t.StepElement();
    EXPECT_EQ(t.LiveParticles, 1);
    t.StepElement();
    EXPECT_EQ(t.LiveParticles, 0);
    const int e1 = s + 1;
    EXPECT_DOUBLE_EQ(ResultPairsX[2 * e1 - 1], -0.2);
    EXPECT_DOUBLE_EQ(ResultPairsX[2 * e1], 0.2);
    EXPECT_DOUBLE_EQ(ResultPairsZ[2 * e1 - 1], -0.2);
    EXPECT_DOUBLE_EQ(ResultPairsZ[2 * e1], 0.2);
    EXPECT_FALSE(t.Busy);
    EXPECT_EQ(t.CurrentElement, UnitCount + 1) << "a line stops at its exit";
}

TEST_F(DistribStepTest, EmptyStoreOnlyStopsTheRun) {
    ASSERT_TRUE(BuildLinearFodoRing(1));
    t.CaptureNominal();
    t.Busy = true;
    t.StepElement();
    EXPECT_FALSE(t.Busy);
    EXPECT_EQ(t.CurrentElement, 1);
    EXPECT_EQ(t.ElementsTracked, 0);
}

TEST_F(DistribStepTest, OffMomentumStepsRestoreTheNominalMatricesInMemory) {
    ASSERT_TRUE(BuildLinearFodoRing(2));
    std::vector<double> nominal;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) nominal.push_back(RTable(r, c)[1]);
    Put(1, 0.001, 0, 0.001, 0, 0.01);
    Put(2, 0.001, 0, 0.001, 0, 0.0);
    t.StoredParticles = t.LiveParticles = 2;
    t.CaptureNominal();
    const double k0 = QuadK[1];
    t.StepElement();
    // The last particle was on momentum: the element matrix is nominal, the strengths too.
    EXPECT_EQ(QuadK[1], k0);
    // Particle 1 went through the quadrupole scaled by 1 / (1 + dp).
    double x = 0.001, xp = 0;
    {
        const double k = -k0 / 1.01, L = 0.4, w = std::sqrt(k);
        const double c = std::cos(w * L), s = std::sin(w * L);
        xp = -w * s * x;
        x = c * x;
    }
    // The passage's kinematic terms, of the slope squared, leave 2e-7; the scaling by 1 / 1.01 moves x by 1e-3.
    ExpectClose(ParticleX[1], x, 1e-6, 0, "scaled focusing");
    ExpectClose(ParticleX[2], xp, 1e-6, 0, "scaled focusing");
    t.CurrentElement = 1;
    Put(2, 0.001, 0, 0.001, 0, 0.02);
    t.StepElement();
    EXPECT_NE(RTable(1, 1)[1], nominal[0]) << "the last particle left position 1 rescaled";
    t.StepElement();
    int k = 0;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(RTable(r, c)[1], nominal[k++]) << "restored exactly " << r << c;
    EXPECT_EQ(QuadK[1], k0);
}

// Off momentum the blocks cross the magnets by their passages, which do not read the element matrix; the last
// particle's path length and dp/p and the tables the step leaves do. After blocks of two other momenta the last
// block's momentum must give both, as a step loaded for that momentum alone gives them: on a gradient bend,
// whose path length row follows the scaled gradient, on a bend without gradient and on a quadrupole, with the
// last block off momentum or on it.
TEST_F(DistribStepTest, TheLastParticleTakesTheMatrixOfItsOwnMomentumAfterBlocksOfOthers) {
    SetTrackingProtons();
    const int gradient = AddTrackingUnit("BG", "SBEND", 1.0);
    BendAngleX[gradient] = 0.1, QuadK[gradient] = 0.8;
    const int plain = AddTrackingUnit("B", "SBEND", 1.0);
    BendAngleX[plain] = 0.1;
    QuadK[AddTrackingUnit("Q", "QUADR", 0.4)] = -1.2;
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    ElemMatrices(false);
    WorkingWindow = "line";
    for (const double lastDp : {1e-3, 0.0}) {
        const double dps[3] = {-3e-3, 4e-3, lastDp};
        for (int i = 1; i <= 60; ++i)
            Put(i, 1e-3 * std::sin(i), 2e-4 * std::cos(3.0 * i), -8e-4 * std::cos(i), 1e-4 * std::sin(2.0 * i),
                dps[(i - 1) / 20]);
        t.StoredParticles = t.LiveParticles = 60;
        t.SimulationShown = false;
        t.CurrentElement = 1;
        t.CaptureNominal();
        for (int e = 1; e <= UnitCount; ++e) {
            SCOPED_TRACE(std::string(UnitName[e].view()) + " last dp/p " + std::to_string(lastDp));
            const std::array<double, 6> in = {ParticleX[119], ParticleX[120], ParticleZ[119], ParticleZ[120],
                                              0.0, lastDp};
            // The unit loaded for the last momentum alone, its matrices for the first and the last momentum.
            TNominalStrengths reference;
            reference.Capture();
            std::array<std::array<double, 36>, 2> matrices;
            for (int m = 0; m < 2; ++m) {
                reference.RescalePosition(1, e, m == 0 ? dps[0] : lastDp);
                for (int k = 0; k < 36; ++k) matrices[m][k] = RTable(k / 6 + 1, k % 6 + 1)[e];
            }
            TTrackSwitches own{true, true, true, true, false};
            own.BeamReferenceDpP = true;
            own.OffMomentum = true;
            TUnitStep alone;
            alone.Load(e, own);
            std::array<double, 6> out = in;
            double* one[6] = {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]};
            alone.Move(one, 6, 1);
            reference.Restore();
            if (e == gradient) {
                EXPECT_NE(matrices[0][24], matrices[1][24]) << "R51 follows the momentum";
            }

            ASSERT_EQ(t.StepElement(), StepDone);
            const std::array<double, 6> tables = {OrbitX[2 * e + 1],    OrbitX[2 * e + 2],    OrbitZ[2 * e + 1],
                                                  OrbitZ[2 * e + 2],    OrbitLong[2 * e + 1], OrbitLong[2 * e + 2]};
            EXPECT_EQ(tables, out) << "the last particle's exit with l and dp/p";
            for (int k = 0; k < 36; ++k)
                EXPECT_EQ(RTable(k / 6 + 1, k % 6 + 1)[e], matrices[1][k]) << "the matrix left, entry " << k;
        }
    }
}

// Rescaling the strengths alone leaves the element matrix as it was and says whether the strengths came out as
// they were: a quadrupole's change with the momentum and not again at the same one, a bend's without gradient
// never. Restore puts back strengths and matrices of such positions exactly, whether their matrices were built.
TEST_F(DistribStepTest, StrengthsRescaledAloneTellWhetherTheyChangedAndAreRestored) {
    ASSERT_TRUE(BuildLinearFodoRing(1));
    const int b = AddTrackingUnit("B", "SBEND", 1.0);
    BendAngleX[b] = 0.1;
    ElemMatrices(false);
    const auto matrix = [](int p) {
        std::vector<double> m;
        for (int k = 0; k < 36; ++k) m.push_back(RTable(k / 6 + 1, k % 6 + 1)[p]);
        return m;
    };
    const std::vector<double> quad = matrix(1), bend = matrix(b);
    const double k0 = QuadK[1];
    TNominalStrengths n;
    n.Capture();
    n.Restore();
    EXPECT_FALSE(n.RescaleStrengths(1, 1, 2e-3)) << "the gradient scales";
    EXPECT_EQ(QuadK[1], k0 * (1.0 / (1.0 + 2e-3)));
    EXPECT_EQ(matrix(1), quad) << "the matrix is left as it was";
    EXPECT_TRUE(n.RescaleStrengths(1, 1, 2e-3)) << "the same momentum again";
    EXPECT_FALSE(n.RescaleStrengths(1, 1, -1e-3)) << "another momentum";
    EXPECT_TRUE(n.RescaleStrengths(1, b, 2e-3)) << "a bend without gradient";
    EXPECT_TRUE(n.RescaleStrengths(1, b, -1e-3));
    ElemMatrix(1, false);
    EXPECT_NE(matrix(1), quad) << "built for the momentum";
    n.Restore();
    EXPECT_EQ(QuadK[1], k0);
    EXPECT_EQ(matrix(1), quad);
    EXPECT_EQ(matrix(b), bend);
}

// Rescales of one position for one momentum after another, as the beamlets take it, leave every strength
// table bit for bit as the nominal value scaled for that momentum would be, and tell whether any changed:
// a quadrupole, a bend without gradient, a unit with an electrostatic gradient, a factor below zero (whose
// zeros come out negative) and back, on momentum, and another position in between.
TEST_F(DistribStepTest, RescalesOfOnePositionForManyMomentaGiveTheStrengthsOfEach) {
    ASSERT_TRUE(BuildLinearFodoRing(1));
    const int b = AddTrackingUnit("B", "SBEND", 1.0);
    BendAngleX[b] = 0.1;
    const int q = AddTrackingUnit("E", "QUADR", 0.5);
    QuadK[q] = 0.8;
    EQuadK[q] = 0.3;
    ElemMatrices(false);
    const std::array<PosTable*, 8> tables = {&QuadK,     &SextK,     &ThinQuadKL, &MultipoleKnL,
                                             &SkewQuadK, &SolenoidK, &EQuadK,     &EMultipoleKnL};
    const auto bits = [&](int p) {
        std::array<std::uint64_t, 8> v;
        for (int k = 0; k < 8; ++k) v[k] = std::bit_cast<std::uint64_t>((*tables[k])[p]);
        return v;
    };
    const std::array<int, 3> positions = {1, b, q};
    std::array<std::array<double, 8>, 3> nominal;
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 8; ++k) nominal[j][k] = (*tables[k])[positions[j]];
    // The full recipe: the nominal values, scaled where the momentum is off; the tables are left as they were.
    const auto expected = [&](int j, double dp) {
        const int p = positions[j];
        std::array<double, 8> now;
        for (int k = 0; k < 8; ++k) now[k] = (*tables[k])[p], (*tables[k])[p] = nominal[j][k];
        if (dp != 0) ScaleStrengthsAt(p, 1, dp);
        const auto v = bits(p);
        for (int k = 0; k < 8; ++k) (*tables[k])[p] = now[k];
        return v;
    };
    TNominalStrengths n;
    n.Capture();
    n.Restore();
    std::array<std::array<std::uint64_t, 8>, 3> want;
    for (int j = 0; j < 3; ++j) want[j] = bits(positions[j]);
    int changed = 0;
    const auto rescale = [&](int j, double dp) {
        const int p = positions[j];
        SCOPED_TRACE("position " + std::to_string(p) + ", dp/p " + std::to_string(dp));
        const auto before = bits(p);
        const auto v = expected(j, dp);
        const bool same = n.RescaleStrengths(1, p, dp);
        EXPECT_EQ(bits(p), v);
        EXPECT_EQ(same, before == v);
        changed += same ? 0 : 1;
    };
    const auto restore = [&] {
        n.Restore();
        for (int j = 0; j < 3; ++j) EXPECT_EQ(bits(positions[j]), want[j]) << "restored";
    };
    const std::vector<double> momenta = {2e-3, 2e-3, -1e-3, 0.0, -3.0, -3.0, 1e-3, 1e-3, -2.5, 0.0, 4e-3};
    // As the beamlets meet one element: every momentum in turn, then the step's restore.
    for (int j = 0; j < 3; ++j) {
        for (double dp : momenta) rescale(j, dp);
        restore();
    }
    // Positions in between.
    for (double dp : momenta) {
        for (int j : {0, 0, 1, 1, 2, 2, 0}) rescale(j, dp);
        restore();
    }
    EXPECT_GE(changed, 40);
}

TEST_F(DistribStepTest, MomentumOfMinusOneIsLostNotRescaled) {
    ASSERT_TRUE(BuildLinearFodoRing(1));
    Put(1, 0.001, 0, 0, 0, 0.0);
    t.StoredParticles = t.LiveParticles = 1;
    t.MomentumRampPerTurn = -0.6;
    t.CaptureNominal();
    // Turn 1 ramps at its first element (ElementsTracked 0), turn 2 again: dp/p -1.2.
    for (int k = 0; k < UnitCount; ++k) t.StepElement();
    EXPECT_DOUBLE_EQ(ParticleInfo[1].MomentumDeviation, -0.6);
    EXPECT_EQ(t.LiveParticles, 1);
    t.StepElement();
    EXPECT_DOUBLE_EQ(ParticleInfo[1].MomentumDeviation, -1.2);
    EXPECT_EQ(t.LiveParticles, 0);
    EXPECT_TRUE(std::isfinite(QuadK[1]));
}

TEST_F(DistribStepTest, StaleNominalStrengthsAreRefused) {
    ASSERT_TRUE(BuildLinearFodoRing(1));
    Put(1, 0.001, 0, 0, 0);
    t.StoredParticles = t.LiveParticles = 1;
    t.CaptureNominal();
    AddTrackingUnit("D", "DRIFT", 1.0);
    EXPECT_EQ(t.StepElement(), StepRescaleFailed);
}

TEST_F(DistribStepTest, UniformDiscDriftGetsTheLinearSpaceChargeKick) {
    SetTrackingProtons(0.01);
    const int d = AddTrackingUnit("D", "DRIFT", 0.5);
    ElemMatrices(false);
    WorkingWindow = "line";
    const double a = 0.005, current = 2.0;
    const int n = 2000;
    SeedRandom(99);
    for (int i = 1; i <= n; ++i) {
        const double r = a * std::sqrt(UniformRandom()), phi = 2 * std::acos(-1.0) * UniformRandom();
        Put(i, r * std::cos(phi), 0, r * std::sin(phi), 0);
    }
    t.StoredParticles = t.LiveParticles = n;
    t.MacroParticleCurrent = current / n;
    TrackingSpaceChargeOn = true;
    t.CaptureNominal();
    std::vector<double> x0(n + 1);
    for (int i = 1; i <= n; ++i) x0[i] = ParticleX[2 * i - 1];
    t.StepElement();
    const double mu0 = 4e-7 * std::acos(-1.0), L = UnitLength[d];
    const double slope = mu0 * current * L / (2 * std::acos(-1.0) * (RelGamma * RelGamma - 1) * MagRigidity * a * a);
    // Fit dx' = s x over the inner particles (the disc edge sees the sampling noise of the boundary most).
    double sxy = 0, sxx = 0;
    for (int i = 1; i <= n; ++i) {
        if (std::hypot(x0[i], ParticleZ[2 * i - 1]) > 0.7 * a) continue;
        sxy += x0[i] * ParticleX[2 * i];
        sxx += x0[i] * x0[i];
    }
    // Poisson noise of 2000 point charges: a few percent on the fitted slope.
    ExpectClose(sxy / sxx, slope, 0.06, 0, "dx' = mu0 I L x / (2 pi (gamma^2 - 1) B rho a^2)");
    ExpectClose(ParticleX[1], x0[1] + 0.5 * L * ParticleX[2], 1e-12, 1e-18, "half the kick moves x");
}

TEST_F(DistribStepTest, CoincidentParticlesAndOverlappingBandsStayFinite) {
    SetTrackingProtons(0.1);
    AddTrackingUnit("D", "DRIFT", 1.0);
    ElemMatrices(false);
    Put(1, 0.001, 0, 0.001, 0);
    Put(2, 0.001, 0, 0.001, 0);
    // Particle 3 sweeps across 0 .. 0.01 in both planes; particle 4 lies inside that band in both planes.
    Put(3, 0.0, 0.01, 0.0, 0.01);
    Put(4, 0.002, 0, 0.002, 0);
    DirectSpaceChargeKicks(2, 1.0, 1e-3);
    EXPECT_TRUE(std::isfinite(SpChKickX[1]));
    EXPECT_EQ(SpChKickX[1], 0) << "dx = 0 at weight 1e10";
    for (int i = 1; i <= 4; ++i) ParticleInfo[i].Colour = static_cast<int>(ScreenColourBackground);
    ParticleInfo[3].Colour = ParticleInfo[4].Colour = 1;
    DirectSpaceChargeKicks(4, 1.0, 1e-3);
    EXPECT_EQ(SpChKickX[3], 0);
    EXPECT_EQ(SpChKickZ[4], 0);
}

struct RampCase {
    int U1, U4, Start;
    int Tracked;
    int ExpectTurn;
};

TEST_F(DistribStepTest, RampedKicksFollowTheTurnCount) {
    ASSERT_TRUE(BuildLinearFodoRing(3));  // N = 12
    const int n = UnitCount;
    // Turn numbers for a bump inside the lattice, a start inside it, and a bump wrapping past N.
    const RampCase cases[] = {{3, 8, 1, 12, 1}, {3, 8, 5, 10, 1}, {3, 8, 5, 6, 0}, {10, 2, 11, 11, 1},
                              {10, 2, 1, 9, 1}, {10, 2, 5, 11, 0}, {10, 2, 11, 0, 0}};
    for (const RampCase& c : cases) {
        t.RampedKicks = {};
        t.RampedKicks[0].Unit = c.U1;
        t.RampedKicks[3].Unit = c.U4;
        t.RampStartElement = c.Start;
        t.ElementsTracked = c.Tracked;
        EXPECT_EQ(t.RampTurn(), c.ExpectTurn) << c.U1 << " " << c.U4 << " " << c.Start << " " << c.Tracked;
    }
    // A kick reads start + (end - start) t / T after t turns and keeps its end value afterwards.
    t = TDistributionTracker{};
    t.RampedKicks[0] = TRampedKick{4, 0.002, 0.0, 4, 2};
    t.RampedKicks[1] = TRampedKick{6, 0.001, 0.003, 0, 1};  // 0 turns: never written
    Put(1, 0.0, 0, 0, 0);
    t.StoredParticles = t.LiveParticles = 1;
    t.CaptureNominal();
    for (int k = 0; k < n; ++k) t.StepElement();
    EXPECT_EQ(KickMemory[2 * 4], 0) << "nothing is written on the first turn";
    for (int turn = 1; turn <= 6; ++turn) {
        t.StepElement();  // the first step of the turn writes the kick of turn number `turn`
        const int tt = std::min(turn, 4);
        ExpectClose(KickMemory[2 * 4], 0.002 * (1 - tt / 4.0), 1e-14, 1e-18, "turn " + std::to_string(turn));
        for (int k = 1; k < n; ++k) t.StepElement();
    }
    EXPECT_EQ(KickMemory[2 * 6 - 1], 0);
}

TEST_F(DistribStepTest, SeptumSideAndTest) {
    ASSERT_TRUE(BuildLinearFodoRing(2));
    const int p = 5;
    WallsX[2 * p - 1] = -0.03, WallsX[2 * p] = 0.04;
    WallsZ[2 * p - 1] = -0.02, WallsZ[2 * p] = 0.02;
    struct {
        double X, Z;
        int Side;
    } sides[] = {{-0.05, 0, SeptumLeft}, {0.05, 0, SeptumRight}, {0, -0.03, SeptumLower}, {0, 0.03, SeptumUpper},
                 {0.05, 0.03, SeptumBothPlanes}, {0, 0, SeptumNone}};
    for (auto& s : sides) EXPECT_EQ(SeptumSide(p, s.X, s.Z), s.Side) << s.X << " " << s.Z;
    // Right side, thickness 0.02: every particle closer than 2 cm beyond the right wall goes.
    const double xs[] = {0.045, 0.059, 0.061, 0.07, 0.0};
    for (int i = 1; i <= 5; ++i) Put(i, xs[i - 1], 0, 0, 0);
    t.StoredParticles = t.LiveParticles = 5;
    SeptumTest(t, 1, 5, SeptumRight, p, 0.02);
    EXPECT_EQ(t.LiveParticles, 2);
    EXPECT_FALSE(t.IsLive(1));
    EXPECT_FALSE(t.IsLive(2));
    EXPECT_TRUE(t.IsLive(3));
    EXPECT_EQ(ResultPairsX[2 * p], 3);
}


TEST_F(DistribStepTest, ColumnPathMatchesTheTrackerExactly) {
    // Drift-like, thick-matrix and coupled elements, thin multipoles of every order, thick kicks of a higher
    // order, an RF cavity and an RFQ cell, and a foil, with dipole and momentum kicks and momentum spread. The
    // tracker moves each particle through the same unit step, so this holds the distribution step's own part to
    // it, drawn particle by particle and as columns: the blocks of one dp/p with their rescaled matrices, the
    // kicks added before the step, the vector lanes against the scalar tail, the draws in the order of the
    // particles and the last particle in the orbit tables. The unit steps themselves are held to closed forms in
    // the beam tests.
    SetTrackingProtons();
    FillPhysicalTables();
    InstallRFStepRoutines();
    struct Unit {
        const char* Type;
        double Length;
        void (*Set)(int);
    };
    const Unit units[] = {
        {"DRIFT", 0.6, [](int) {}},
        {"QUADR", 0.6, [](int i) { QuadK[i] = -0.9; }},
        {"SBEND", 0.6, [](int i) { BendAngleX[i] = 0.05; }},
        {"SKEWQ", 0.6, [](int i) { SkewQuadK[i] = 0.3; }},
        {"SOLEN", 0.6, [](int i) { SolenoidK[i] = 0.4; }},
        {"HCORR", 0.6, [](int) {}},
        {"SEXTU", 0.6, [](int i) { SextK[i] = 4.0; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = 1, MultipoleKnL[i] = 1e-3; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = -1, MultipoleKnL[i] = 1e-3, RollAngle[i] = 0.3; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = 2, MultipoleKnL[i] = -0.4; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = -2, MultipoleKnL[i] = 0.2; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = 3, MultipoleKnL[i] = 30, RollAngle[i] = 0.2; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = 4, MultipoleKnL[i] = 500; }},
        {"MPOLE", 0.0, [](int i) { MultipoleOrder[i] = -5, MultipoleKnL[i] = 4e3, RollAngle[i] = -0.1; }},
        {"EPOLE", 0.2, [](int i) { MultipoleOrder[i] = 4, EMultipoleKnL[i] = 200, RollAngle[i] = 0.1; }},
        {"RFCAV", 0.5, [](int i) { RFVoltage[i] = 500, RFFrequency[i] = 50, SyncPhase[i] = 0.4; }},
        {"RFQC1", 0.1, [](int i) { RFVoltage[i] = 100, RFFrequency[i] = 200, HalfGap[i] = 0.05, VaneModulation[i] = 1.5; }},
        {"SCATR", 0.002, [](int i) { UnitName[i] = "FOIL"; }},
    };
    for (const Unit& u : units) {
        const int i = AddTrackingUnit(std::string("U") + u.Type, u.Type, u.Length);
        NormalisedDef[i] = UnitType[i] != "RFCAV" && UnitType[i] != "RFQC1";
        u.Set(i);
        KickMemory[2 * i - 1] = 1e-4 * (i % 3 - 1);
        KickMemory[2 * i] = i % 2 ? -2e-4 : 2e-4;
        MomentumKickMemory[i] = 1e-5;
        MisalignX[i] = 2e-4 * std::sin(i), MisalignZ[i] = 1e-4 * std::cos(i);
        MisalignXAngle[i] = 1e-5 * i, MisalignZAngle[i] = -1e-5 * i, MisalignTilt[i] = 0.02 * (i % 4);
    }
    // The exit kicks of the lattice exit N + 1, after the foil.
    KickMemory[2 * UnitCount + 1] = 3e-4;
    KickMemory[2 * UnitCount + 2] = -1e-4;
    AddScatterSet("FOIL", "Water", 10, 18.015, 1.0, 36.08, 59.9, 83.3, 3);
    RFPresent = RFOn = true;
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    WorkingWindow = "line";
    MatchedBeamAt(1);
    t.WithDipoleKicks = t.WithMomentumKicks = true;
    // The energy straggling in the foil is drawn: from one seed, particle after particle, on both sides.
    t.AverageEnergyLoss = false;
    const std::vector<double> x0(ParticleX.begin(), ParticleX.end()), z0(ParticleZ.begin(), ParticleZ.end());
    for (bool shown : {true, false})
        for (bool misaligned : {false, true})
            for (bool exactRf : {false, true}) {
                ExactLongTracking = exactRf;
                ElemMatrices(false);
                t.WithMisalignments = misaligned;
                t.SimulationShown = shown;
                std::copy(x0.begin(), x0.end(), ParticleX.begin());
                std::copy(z0.begin(), z0.end(), ParticleZ.begin());
                t.CaptureNominal();
                TNominalStrengths reference;
                for (int e = 1; e <= UnitCount; ++e) {
                    SCOPED_TRACE(std::string(UnitType[e].view()) + " at " + std::to_string(e) +
                                 (misaligned ? " misaligned" : "") + (exactRf ? " exact RF" : "") +
                                 (shown ? " shown" : " as columns"));
                    TUnitStep step;
                    step.Load(e, {true, true, t.AverageScatterPosition, t.AverageEnergyLoss, misaligned});
                    EXPECT_TRUE(step.Columns()) << "moved as columns";
                    std::vector<std::vector<double>> expect;
                    reference.Capture();
                    SeedRandom(99);
                    for (int i = 1; i <= t.StoredParticles; ++i) {
                        // The unit's magnets take the momentum of the particle with the unit's momentum kick.
                        const double dpp = ParticleInfo[i].MomentumDeviation;
                        const double m = dpp + MomentumKickMemory[e];
                        reference.RescalePosition(1, e, m);
                        OrbitX[2 * e - 1] = ParticleX[2 * i - 1], OrbitX[2 * e] = ParticleX[2 * i];
                        OrbitZ[2 * e - 1] = ParticleZ[2 * i - 1], OrbitZ[2 * e] = ParticleZ[2 * i];
                        OrbitLong[2 * e - 1] = 0, OrbitLong[2 * e] = dpp;
                        TrackElements(e, e + 1, true, true, true, false, true, true, misaligned, false, true);
                        expect.push_back(
                            {OrbitX[2 * e + 1], OrbitX[2 * e + 2], OrbitZ[2 * e + 1], OrbitZ[2 * e + 2]});
                    }
                    reference.Restore();
                    const std::vector<double> lastExit = {OrbitX[2 * e + 1],    OrbitX[2 * e + 2],
                                                          OrbitZ[2 * e + 1],    OrbitZ[2 * e + 2],
                                                          OrbitLong[2 * e + 1], OrbitLong[2 * e + 2]};
                    t.CurrentElement = e;
                    SeedRandom(99);
                    t.StepElement();
                    ASSERT_EQ(t.LiveParticles, t.StoredParticles);
                    for (int i = 1; i <= t.StoredParticles; ++i) {
                        const std::vector<double> got = ParticleVector(i);
                        for (int c = 0; c < 4; ++c)
                            EXPECT_EQ(got[c], expect[i - 1][c]) << "particle " << i << " coordinate " << c;
                    }
                    const std::vector<double> tables = {OrbitX[2 * e + 1], OrbitX[2 * e + 2], OrbitZ[2 * e + 1],
                                                        OrbitZ[2 * e + 2], OrbitLong[2 * e + 1], OrbitLong[2 * e + 2]};
                    EXPECT_EQ(tables, lastExit) << "the orbit tables hold the last particle's exit";
                }
            }
}

TEST_F(DistribStepTest, SlicedExactCavityStepsAsTheTrackerThroughTheWholeCavity) {
    // Each element step starts its particles on the reference phase at their dp/p; on the reference momentum
    // they then cross every slice of the cavity as the tracker crosses the whole cavity.
    SetTrackingProtons(0.05);
    InstallRFStepRoutines();
    AddTrackingUnit("D", "DRIFT", 0.5);
    const int cav = AddSlicedCavity(4, 13, 4000.0, 100.0, -0.86, 0.15);
    AddTrackingUnit("D", "DRIFT", 0.5);
    for (int i = cav; i < cav + 4; ++i)
        WallsX[2 * i - 1] = WallsZ[2 * i - 1] = -0.1, WallsX[2 * i] = WallsZ[2 * i] = 0.1;
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    ElemMatrices(false);
    ASSERT_GT(Momentum[cav + 4], Momentum[cav] * 1.01) << "the cavity accelerates";
    WorkingWindow = "line";
    const double starts[][4] = {{2e-3, -1e-4, -1e-3, 3e-4}, {-4e-3, 5e-4, 2e-3, -2e-4}, {0, 1e-3, 0, -1e-3}};
    for (int i = 1; i <= 3; ++i) Put(i, starts[i - 1][0], starts[i - 1][1], starts[i - 1][2], starts[i - 1][3]);
    t.StoredParticles = t.LiveParticles = 3;
    t.CaptureNominal();
    for (int k = 0; k < UnitCount; ++k) ASSERT_EQ(t.StepElement(), StepDone);
    ASSERT_EQ(t.LiveParticles, 3);
    for (int i = 1; i <= 3; ++i) {
        const double* v = starts[i - 1];
        OrbitX[1] = v[0], OrbitX[2] = v[1], OrbitZ[1] = v[2], OrbitZ[2] = v[3];
        OrbitLong[1] = OrbitLong[2] = 0;
        TrackElements(1, UnitCount + 1, true, true, true, true, false, false, false);
        const int e = UnitCount + 1;
        const double want[4] = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
        for (int c = 0; c < 4; ++c)
            // the slices restarted from l = 0 and dp/p = 0, where the tracker carries l, dp/p of order 1e-15
            ExpectClose(ParticleVector(i)[c], want[c], 1e-12, 1e-16,
                        "particle " + std::to_string(i) + " coordinate " + std::to_string(c + 1));
    }
}

// A line of every kind of unit the quick step moves, with sextupole components, thin multipoles, an RF cavity
// tracked exactly, a foil that draws the energy straggling, every unit misaligned and a narrow chamber, and a
// beam of four momenta with particles lost before the start.
class QuickStepTest : public DistribStepTest {
protected:
    void SetUp() override {
        DistribStepTest::SetUp();
        SetTrackingProtons();
        FillPhysicalTables();
        InstallRFStepRoutines();
        const char* types[] = {"DRIFT", "QUADR", "SBEND", "SKEWQ", "SEXTU", "MPOLE",
                               "MPOLE", "RFCAV", "SCATR", "QUADR", "DRIFT"};
        for (const char* type : types) {
            const std::string t = type;
            const int i = AddTrackingUnit("U" + t, type, t == "MPOLE" ? 0.0 : (t == "SCATR" ? 0.002 : 0.6));
            if (t == "QUADR") QuadK[i] = i == 2 ? -0.9 : 0.9, SextK[i] = i == 2 ? 3.0 : 0.0;
            if (t == "SBEND") BendAngleX[i] = 0.05;
            if (t == "SKEWQ") SkewQuadK[i] = 0.3;
            if (t == "SEXTU") SextK[i] = 40.0, RollAngle[i] = 0.1;
            if (t == "MPOLE") {
                NormalisedDef[i] = true;
                MultipoleOrder[i] = i == 6 ? 2 : -3;
                MultipoleKnL[i] = i == 6 ? -0.3 : 40.0;
                RollAngle[i] = i == 6 ? 0.0 : 0.2;
            }
            if (t == "RFCAV") RFVoltage[i] = 500, RFFrequency[i] = 50, SyncPhase[i] = 0.4, NormalisedDef[i] = false;
            if (t == "SCATR") UnitName[i] = "FOIL";
            WallsX[2 * i - 1] = WallsZ[2 * i - 1] = -0.004;
            WallsX[2 * i] = WallsZ[2 * i] = 0.004;
            ChamberShape1[i] = ChamberShape2[i] = ChamberShape3[i] = ChamberShape4[i] = i % 2 ? 'R' : 'E';
            MisalignX[i] = 2e-4 * std::sin(i), MisalignZ[i] = 1e-4 * std::cos(i);
            MisalignXAngle[i] = 1e-5 * i, MisalignZAngle[i] = -1e-5 * i, MisalignTilt[i] = 0.02 * (i % 4);
        }
        AddScatterSet("FOIL", "Water", 10, 18.015, 1.0, 36.08, 59.9, 83.3, 3);
        RFPresent = RFOn = ExactLongTracking = true;
        t.WithMisalignments = true;
        t.AverageEnergyLoss = false;
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        ElemMatrices(false);
        WorkingWindow = "line";
        MatchedBeamAt(1);
        for (int i = 3; i <= t.StoredParticles; i += 7) t.MarkLost(i);
        start.assign(ParticleX.begin(), ParticleX.end());
        startZ.assign(ParticleZ.begin(), ParticleZ.end());
        live = t.LiveParticles;
    }
    // The beam and tallies as they were after SetUp.
    void Restart() {
        std::copy(start.begin(), start.end(), ParticleX.begin());
        std::copy(startZ.begin(), startZ.end(), ParticleZ.begin());
        for (int i = 1; i <= t.StoredParticles; ++i) ParticleInfo[i].Colour = 0x0000FF;
        for (int i = 3; i <= t.StoredParticles; i += 7) ParticleInfo[i].Colour = 0x800000;
        t.LiveParticles = live;
        t.CurrentElement = 1;
        t.ElementsTracked = 0;
        for (PosPairTable* p : {&ResultPairsX, &ResultPairsZ}) p->Fill(0);
    }
    // Every particle, its colour and the tallies after the line.
    std::vector<double> Line(bool shown) {
        Restart();
        SeedRandom(3);
        t.SimulationShown = shown;
        t.CaptureNominal();
        for (int k = 0; k < UnitCount; ++k) EXPECT_EQ(t.StepElement(), StepDone);
        std::vector<double> r;
        for (int i = 1; i <= t.StoredParticles; ++i) {
            for (double c : ParticleVector(i)) r.push_back(c);
            r.push_back(ParticleInfo[i].Colour);
        }
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) r.push_back(ResultPairsX[k]), r.push_back(ResultPairsZ[k]);
        r.push_back(t.LiveParticles);
        return r;
    }
    std::vector<double> start, startZ;
    int live = 0;
};

TEST_F(QuickStepTest, ShownAndQuickStepsMoveAndLoseTheSameParticles) {
    const std::vector<double> quick = Line(false);
    const std::vector<double> shown = Line(true);
    ASSERT_LT(t.LiveParticles, live) << "the chamber takes some of the beam";
    ASSERT_GT(t.LiveParticles, 0);
    EXPECT_EQ(quick, shown) << "the drawn step takes the same arithmetic particle by particle";
}

TEST_F(QuickStepTest, BaselineAndVectorPathsAgreeToTheLastBits) {
    UseBaselineColumns(true);
    const std::vector<double> base = Line(false);
    UseBaselineColumns(false);
    const std::vector<double> fast = Line(false);
    ASSERT_EQ(base.size(), fast.size());
    // Over the units the beam keeps mm and mrad: 1e-14 of the largest coordinate, per unit and coordinate.
    double scale = 0;
    for (double c : start) scale = std::max(scale, std::fabs(c));
    for (std::size_t k = 0; k < base.size(); ++k)
        ExpectClose(fast[k], base[k], 0, UnitCount * 1e-14 * scale + 1e-300, "entry " + std::to_string(k));
}

TEST_F(DistribStepTest, BaselineAndVectorPathsKeepTheBeamStatisticsOverManyTurns) {
    // A FODO ring with sextupoles in its quadrupoles: last-bit differences grow over the turns, the beam's
    // moments and the losses stay.
    ASSERT_TRUE(BuildLinearFodoRing(4));
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "QUADR") SextK[i] = QuadK[i] < 0 ? 6.0 : -9.0;
    ElemMatrices(false);
    MatchedBeam(4);
    const std::vector<double> x0(ParticleX.begin(), ParticleX.end()), z0(ParticleZ.begin(), ParticleZ.end());
    const auto moments = [&](bool baseline) {
        UseBaselineColumns(baseline);
        std::copy(x0.begin(), x0.end(), ParticleX.begin());
        std::copy(z0.begin(), z0.end(), ParticleZ.begin());
        t.SimulationShown = false;
        t.CurrentElement = 1;
        t.CaptureNominal();
        for (int k = 0; k < 300 * UnitCount; ++k) t.StepElement();
        UseBaselineColumns(false);
        std::array<double, 4> m{};
        for (int i = 1; i <= t.StoredParticles; ++i)
            for (int c = 0; c < 4; ++c) m[c] += ParticleVector(i)[c] * ParticleVector(i)[c] / t.StoredParticles;
        return m;
    };
    const std::array<double, 4> base = moments(true), fast = moments(false);
    EXPECT_EQ(t.LiveParticles, t.StoredParticles);
    for (int c = 0; c < 4; ++c) ExpectClose(fast[c], base[c], 1e-9, 0, "second moment " + std::to_string(c + 1));
}

// Off momentum the magnets are crossed by their passages, which both vector paths leave to the same scalar
// arithmetic: through a line of drifts and magnets of every kind the passage takes (a quadrupole, a rolled
// combined-function bend, a skew quadrupole, a rolled sextupole, a quadrupole with a sextupole strength) a beam
// whose beamlets are all off momentum comes out of the AVX2 and the SSE2 path with the same bits.
TEST_F(DistribStepTest, OffMomentumPassagesAreTheSameOnBothVectorPaths) {
    SetTrackingProtons();
    const auto unit = [](const char* type, double L) { return AddTrackingUnit(type, type, L); };
    unit("DRIFT", 0.5);
    QuadK[unit("QUADR", 0.4)] = -1.1;
    unit("DRIFT", 0.5);
    {
        const int b = unit("SBEND", 1.2);
        BendAngleX[b] = 0.1, QuadK[b] = 0.3, EdgeAngle1[b] = 0.05, RollAngle[b] = 0.02;
    }
    unit("DRIFT", 0.5);
    SkewQuadK[unit("SKEWQ", 0.3)] = 0.4;
    {
        const int x = unit("SEXTU", 0.2);
        SextK[x] = 30.0, RollAngle[x] = -0.1;
    }
    {
        const int q = unit("QUADR", 0.4);
        QuadK[q] = 1.0, SextK[q] = -5.0;
    }
    unit("DRIFT", 0.5);
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    ElemMatrices(false);
    WorkingWindow = "line";
    for (int k = 0; k < 4; ++k) {
        TDistributionRequest r;
        r.Kind = KindGaussian;
        r.Beamlets = 1;
        r.EmitX = 4, r.EmitZ = 2, r.TruncX = r.TruncZ = 3;
        r.BetaX = 6, r.AlphaX = 0.3, r.BetaZ = 7, r.AlphaZ = -0.2;
        r.Colour = 0x0000FF;
        r.DpP = k % 2 ? 0.001 * (k + 1) : -0.0015 * (k + 1);
        GenerateDistribution(r, t.StoredParticles, t.LiveParticles);
    }
    ASSERT_GT(t.StoredParticles, 10);
    const std::vector<double> x0(ParticleX.begin(), ParticleX.end()), z0(ParticleZ.begin(), ParticleZ.end());
    const auto line = [&](bool baseline) {
        std::copy(x0.begin(), x0.end(), ParticleX.begin());
        std::copy(z0.begin(), z0.end(), ParticleZ.begin());
        t.SimulationShown = false;
        t.CurrentElement = 1;
        t.CaptureNominal();
        UseBaselineColumns(baseline);
        for (int k = 0; k < UnitCount; ++k) EXPECT_EQ(t.StepElement(), StepDone);
        UseBaselineColumns(false);
        std::vector<double> r;
        for (int i = 1; i <= t.StoredParticles; ++i)
            for (double c : ParticleVector(i)) r.push_back(c);
        return r;
    };
    const std::vector<double> base = line(true), fast = line(false);
    EXPECT_EQ(t.LiveParticles, t.StoredParticles);
    EXPECT_NE(base[0], x0[0]) << "the beam moved";
    EXPECT_EQ(fast, base) << "the same bits on both paths";
}

}  // namespace
}  // namespace latticor::testing
