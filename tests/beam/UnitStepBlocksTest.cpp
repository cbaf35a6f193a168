// The step of one unit over particle columns moves a block as the trajectory tracker moves each particle alone:
// for every kind of unit and switch, off momentum on the vector lanes, passages loaded without their matrix or
// reloaded for another momentum, the lens-step cache, and a sector bend's uniform-arc shortcut.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BeamFixtures.h"
#include "UnitStepsFixture.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/OffMomentum.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Random.h"
#include "optics/ElementMatrices.h"
#include "optics/OpticsTestSupport.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Moves the first n particles of the block v by the step and each of them from its start alone by the passage:
// the same bits, a NaN as a NaN whatever its sign; every coordinate of each particle but particle `still` changed
// (by the field and a bend's fringes off the mid-plane).
void ExpectBlockMovesAsAlone(TUnitStep& step, const TBendOrbitStep& alone, std::array<std::vector<double>, 6> v,
                             int n, int still = -1) {
    const std::array<std::vector<double>, 6> start = v;
    double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
    step.Move(c, 4, n);
    for (int j = 0; j < n; ++j) {
        double one[6];
        for (int a = 0; a < 6; ++a) one[a] = start[static_cast<std::size_t>(a)][j];
        alone.Move(one);
        for (int a = 0; a < 4; ++a) {
            if (std::isnan(one[a])) {
                EXPECT_TRUE(std::isnan(v[a][j])) << "particle " << j << " row " << a;
            } else {
                EXPECT_EQ(std::bit_cast<std::uint64_t>(v[a][j]), std::bit_cast<std::uint64_t>(one[a]))
                    << "particle " << j << " row " << a << ": " << v[a][j] << " alone " << one[a];
            }
            if (j != still) {
                EXPECT_NE(v[a][j], start[static_cast<std::size_t>(a)][j]) << "particle " << j << " row " << a;
            }
        }
    }
}

TEST_F(UnitStepsTest, EveryUnitKindMovesABlockAsTheTrackerMovesEachParticle) {
    // The tracker moves its one particle through the same step (all but the foil without a set), so this
    // compares the block with a column of one: the vector lanes against the scalar tail, each slice of a sliced
    // cavity from its own entrance, and the caches of one phase and momentum (exact RF) and of one dp/p (the
    // foil's energy loss) against particles that differ. The steps themselves are held to closed forms below.
    // The switches of TrackElements with the RF tracking and the radiation loss.
    struct Switches {
        TTrackSwitches Track;
        bool ExactRf, Radiation;
    };
    const Switches cases[] = {
        {{true, true, true, true, false}, false, false},
        {{true, true, true, false, true}, true, true},    // straggling drawn, misaligned, exact RF, radiation
        {{false, false, true, true, true}, false, true},  // first order without coupling, misaligned
        {{true, false, true, true, false}, true, false},
    };
    for (const Switches& k : cases) {
        ExactLongTracking = k.ExactRf;
        SynchrotronRadiationOn = k.Radiation;
        ElemMatrices(false);
        const TTrackSwitches& s = k.Track;
        for (int p = 1; p <= UnitCount; ++p) {
            TUnitStep step;
            step.Load(p, s);
            ASSERT_TRUE(step.Columns());
            for (bool baseline : {true, false}) {
                SCOPED_TRACE(std::string(UnitType[p].view()) + " at " + std::to_string(p) + (baseline ? " SSE2" : "") +
                             (s.Misalignments ? " misaligned" : "") + (k.ExactRf ? " exact RF" : ""));
                UseBaselineColumns(baseline);
                const std::array<std::vector<double>, 6> start = Block();
                std::vector<std::array<double, 6>> alone;
                std::vector<double> transmission;
                SeedRandom(17);
                for (int j = 0; j < BlockSize; ++j) {
                    OrbitX[2 * p - 1] = start[0][j], OrbitX[2 * p] = start[1][j];
                    OrbitZ[2 * p - 1] = start[2][j], OrbitZ[2 * p] = start[3][j];
                    OrbitLong[2 * p - 1] = start[4][j], OrbitLong[2 * p] = start[5][j];
                    TrackElements(p, p + 1, s.Nonlinear, s.Coupling, s.NoScattering, s.NoStraggling, false, false,
                                  s.Misalignments);
                    const int e = p + 1;
                    alone.push_back({OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e],
                                     OrbitLong[2 * e - 1], OrbitLong[2 * e]});
                    transmission.push_back(Transmission[e]);
                }
                std::array<std::vector<double>, 6> v = start;
                double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
                int status[BlockSize];
                double through[BlockSize];
                SeedRandom(17);
                step.Move(c, 6, BlockSize, status, through);
                for (int j = 0; j < BlockSize; ++j) {
                    const bool scatterer = UnitType[p] == "SCATR";
                    if (scatterer && status[j] != ScatterDone) {
                        EXPECT_EQ(UnitName[p], "NOSET");
                        EXPECT_EQ(status[j], ScatterNoSet);
                        for (int a : {0, 2, 4}) EXPECT_EQ(v[a][j], LostMarker);
                        for (int a : {0, 2, 4}) EXPECT_EQ(alone[j][a], LostMarker);
                        continue;
                    }
                    for (int a = 0; a < 6; ++a) EXPECT_EQ(v[a][j], alone[j][a]) << "particle " << j << " row " << a;
                    if (scatterer) {
                        EXPECT_EQ(through[j], transmission[j]) << "particle " << j;
                    }
                }
            }
        }
    }
    // The line is not trivial: the foil scatters, the cavity and RFQ cell take their exact step.
    EXPECT_LT(Transmission[UnitCount], 1.0);
    TUnitStep rf;
    rf.Load(UnitCount - 2, TTrackSwitches{});
    EXPECT_EQ(rf.Kind, TStepKind::RfExact);
}

TEST_F(UnitStepsTest, MagnetsOffMomentumMoveABlockOnTheVectorLanesAsTheirPassageMovesEachParticle) {
    // Sector bends of uniform field, faces on the radial planes, and straight magnets with a sextupole field cross the
    // columns on the vector lanes, other bends on the passage's lanes: a plain bend, one bending down and rolled with
    // fringe fields at both faces, one turning towards +x with one fringe field, vertical bends with a sextupole
    // strength (a skew sextupole of their frame), one turning down with a gradient and turned faces, one turning up and
    // rolled, a rolled sextupole, a quadrupole with a sextupole strength and a rolled quadrupole of its gradient alone
    // (its lens); each particle of its own dp/p (from the beam's reference, the profile's offset added), against the
    // passage of each particle alone, on both vector paths; solenoids, which cross particle by particle, with ends of
    // every kind, rolled (which turns the slotted ones), and the slices of a helical quadrupole, which do too. The
    // slopes are small, or spread to 2e-2 so that the lanes of one vector convert between slopes and momenta some by
    // the series of small slopes, some by the square root. A bend of 1.6 rad takes momenta from half to two and a half
    // times its own, whose paths leave it at angles to its exit some small, some above 0.6 rad: the lanes of one vector
    // then take the arctangent of the path's turn some by the plain quotient, some in its upper range.
    // A bend of 0.5 rad takes dp/p to +-4e-2, whose paths turn by their own angle, some below 1e-2 and some above:
    // the lanes of one vector take that arctangent some by its series, some by the rational function.
    ResetAllTables();
    SetNamedBeam(1, 1.0);
    const int plain = AddUnit("B1", "SBEND", 1.0);
    BendAngleX[plain] = 0.025;
    const int down = AddUnit("B2", "SBEND", 0.8);
    BendAngleZ[down] = 0.06, RollAngle[down] = 0.2, HalfGap[down] = 0.03;
    SetFaceFringeInts(down, 0.5, 0.4);
    const int back = AddUnit("B3", "SBEND", 1.5);
    BendAngleX[back] = -0.1, HalfGap[back] = 0.02;
    SetFaceFringeInts(back, 0.0, 0.6);
    const int skewDown = AddUnit("B4", "SBEND", 0.9);
    BendAngleZ[skewDown] = -0.07, QuadK[skewDown] = 0.4, SextK[skewDown] = 30;
    EdgeAngle1[skewDown] = 0.03, EdgeAngle2[skewDown] = -0.02;
    const int skewUp = AddUnit("B5", "SBEND", 0.6);
    BendAngleZ[skewUp] = 0.05, SextK[skewUp] = -45, RollAngle[skewUp] = 0.15;
    const int sextupole = AddUnit("S", "SEXTU", 0.3);
    SextK[sextupole] = 40, RollAngle[sextupole] = 0.3;
    const int quadrupole = AddUnit("Q", "QUADR", 0.5);
    QuadK[quadrupole] = -1.5, SextK[quadrupole] = 25;
    const int lens = AddUnit("L", "QUADR", 0.4);
    QuadK[lens] = 1.2, RollAngle[lens] = 0.1;
    std::vector<int> solenoids;
    for (const std::array<int, 2> ends : {std::array<int, 2>{0, 0}, {1, -1}, {0, 1}, {-999, -1}}) {
        const int i = AddUnit("SO" + std::to_string(ends[0]) + std::to_string(ends[1]), "SOLEN", 0.7);
        SolenoidK[i] = 0.9 - 0.4 * static_cast<double>(solenoids.size()), RollAngle[i] = 0.25;
        SolenoidEnd1[i] = ends[0], SolenoidEnd2[i] = ends[1];
        solenoids.push_back(i);
    }
    const int turn = AddUnit("U", "SBEND", 1.0);
    BendAngleX[turn] = 1.6;
    // A helical quadrupole of two slices, which cross particle by particle.
    std::vector<int> helical;
    for (int j = 0; j < 2; ++j) {
        helical.push_back(AddUnit("HQ", "MHELQ", 0.35));
        QuadK[helical.back()] = -1.4;
    }
    RollAngle[helical[0]] = 0.1;
    AuxHelQuadSets[1].Name = "HQ";
    AuxHelQuadSets[1].Value = 1.1;
    AuxHelQuadSets[1].Slices = 2;
    AuxHelQuadSets[1].Sense = -1;
    const int arc = AddUnit("A", "SBEND", 2.0);
    BendAngleX[arc] = 0.5;
    double ek = 1.0, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1, MomentumOffset[i] = -2e-5 * i;
    }
    ElemMatrices(false);
    TTrackSwitches s;
    s.OffMomentum = s.BeamReferenceDpP = true;
    std::vector<int> magnets = {plain, down, back, skewDown, skewUp, sextupole, quadrupole, lens, turn, arc};
    magnets.insert(magnets.end(), solenoids.begin(), solenoids.end());
    magnets.insert(magnets.end(), helical.begin(), helical.end());
    for (int p : magnets) {
        TUnitStep step;
        step.Load(p, s);
        ASSERT_EQ(step.Kind, TStepKind::OrbitBend) << p;
        TBendOrbitStep alone;
        const bool bend = p < sextupole || p == turn || p == arc, solenoid = p > lens && p < turn;
        const bool helix = std::find(helical.begin(), helical.end(), p) != helical.end();
        ASSERT_TRUE(helix      ? alone.LoadHelical(p)
                    : bend     ? alone.Load(p)
                    : solenoid ? alone.LoadSolenoid(p)
                               : alone.LoadStraight(p));
        alone.PhaseSteps = true;
        alone.ProfileOffset = MomentumOffset[p] - MomentumOffset[1];
        for (const double spread : {1.0, 60.0}) {
            for (bool baseline : {true, false}) {
                SCOPED_TRACE(std::string(UnitName[p].view()) + (baseline ? " SSE2" : "") + " slopes times " +
                             std::to_string(spread));
                UseBaselineColumns(baseline);
                std::array<std::vector<double>, 6> v = Block();
                for (int j = 0; j < BlockSize; ++j) {
                    v[5][j] = p == turn  ? 0.5 + std::sin(0.9 * j)
                              : p == arc ? 4e-2 * std::sin(0.9 * j)
                                         : 2e-3 * std::sin(0.9 * j);
                    v[1][j] *= spread, v[3][j] *= spread;
                }
                ExpectBlockMovesAsAlone(step, alone, v, BlockSize);
            }
        }
    }
}

// A magnet's passage loads without the element matrix, which its step with rows 4 does not read, and only a
// passage does: over every unit with the switches that choose passages or not, LoadPassage agrees with Load on
// the kind, moves a block with rows 4 by the same bits while the unit's element matrix holds NaN, refuses rows 6
// until the matrix is read, and then moves all six rows as the unit that Load loaded.
TEST_F(UnitStepsTest, APassageLoadsWithoutItsElementMatrixWhichOnlyItsStepWithSixRowsReads) {
    ElemMatrices(false);
    TTrackSwitches offMomentum{true, true, true, true, true};
    offMomentum.OffMomentum = offMomentum.BeamReferenceDpP = true;
    TTrackSwitches uncoupled = offMomentum;
    uncoupled.Coupling = false;
    TTrackSwitches orbitBends{true, true, true, true, true};
    orbitBends.OrbitBends = true;
    const TTrackSwitches onMomentum{true, true, true, true, true};
    int passages = 0;
    for (const TTrackSwitches& s : {offMomentum, uncoupled, orbitBends, onMomentum}) {
        for (int p = 1; p <= UnitCount; ++p) {
            SCOPED_TRACE(std::string(UnitType[p].view()) + " at " + std::to_string(p) +
                         (s.OffMomentum ? (s.Coupling ? " off momentum" : " without coupling") : "") +
                         (s.OrbitBends ? " orbit bends" : ""));
            TUnitStep full;
            full.Load(p, s);
            std::array<double, 36> matrix;
            for (int k = 0; k < 36; ++k) {
                PosTable& r = RTable(k / 6 + 1, k % 6 + 1);
                matrix[k] = r[p];
                r[p] = std::nan("");
            }
            TUnitStep lazy;
            const bool passage = lazy.LoadPassage(p, s);
            ASSERT_EQ(passage, full.Kind == TStepKind::OrbitBend);
            if (!passage) {
                for (int k = 0; k < 36; ++k) RTable(k / 6 + 1, k % 6 + 1)[p] = matrix[k];
                continue;
            }
            ++passages;
            EXPECT_TRUE(lazy.MatrixPending());
            for (int rows : {4, 6}) {
                std::array<std::vector<double>, 6> a = Block(), b = Block();
                double* const ca[6] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data()};
                double* const cb[6] = {b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data()};
                if (rows == 6) {
                    EXPECT_THROW(lazy.Move(cb, 6, BlockSize), std::logic_error) << "no path length without matrix";
                    // The frame change into a misaligned unit came before the refusal.
                    for (int r = 0; r < 6; ++r) std::copy(a[r].begin(), a[r].end(), b[r].begin());
                    for (int k = 0; k < 36; ++k) RTable(k / 6 + 1, k % 6 + 1)[p] = matrix[k];
                    lazy.LoadMatrix();
                    EXPECT_FALSE(lazy.MatrixPending());
                }
                full.Move(ca, rows, BlockSize);
                lazy.Move(cb, rows, BlockSize);
                for (int r = 0; r < rows; ++r) EXPECT_EQ(b[r], a[r]) << "rows " << rows << ", row " << r + 1;
            }
        }
    }
    EXPECT_GE(passages, 8) << "bends, straight magnets and the skew quadrupole";
}

// A straight magnet's passage reloaded for the strengths of another momentum is the passage that LoadPassage
// loads for them: over every unit off momentum and a run of momenta (back to one met before, and a gradient
// scaled to nothing), ReloadPassage agrees with a fresh LoadPassage on whether it can, and where it can moves a
// block by the same bits; a unit that holds a bend's or skew quadrupole's passage, or no passage, refuses.
TEST_F(UnitStepsTest, AStraightPassageReloadedForAMomentumIsThePassageLoadedForIt) {
    // Besides the lattice's quadrupole, a rolled sextupole and a quadrupole with a sextupole strength, which
    // cross by steps of the passage rather than by the lens.
    const auto add = [](const char* type, double L) { return AddUnit("S" + std::to_string(UnitCount + 1), type, L); };
    const int sx = add("SEXTU", 0.3);
    SextK[sx] = 12, RollAngle[sx] = 0.05;
    const int qs = add("QUADR", 0.4);
    QuadK[qs] = 0.9, SextK[qs] = 4;
    for (int i = sx; i <= UnitCount + 1; ++i) {
        KinEnergy[i] = KinEnergy[1], Momentum[i] = Momentum[1];
        Transmission[i] = 1, MomentumOffset[i] = -1e-5 * i;
    }
    ElemMatrices(false);
    TTrackSwitches s{true, true, true, true, true};
    s.OffMomentum = s.BeamReferenceDpP = true;
    TLensStepsCache lenses;
    int reloads = 0, refused = 0, straights = 0;
    for (int p = 1; p <= UnitCount; ++p) {
        SCOPED_TRACE(std::string(UnitType[p].view()) + " at " + std::to_string(p));
        const std::array<double, 6> nominal = {QuadK[p], SextK[p], ThinQuadKL[p], MultipoleKnL[p], SkewQuadK[p],
                                               SolenoidK[p]};
        const auto putBack = [&] {
            QuadK[p] = nominal[0], SextK[p] = nominal[1], ThinQuadKL[p] = nominal[2];
            MultipoleKnL[p] = nominal[3], SkewQuadK[p] = nominal[4], SolenoidK[p] = nominal[5];
        };
        TUnitStep held;
        held.Lenses = &lenses;
        ScaleStrengthsAt(p, 1, 1e-3);
        const bool passage = held.LoadPassage(p, s);
        const bool straight = passage && (UnitType[p].view() == "QUADR" || UnitType[p].view() == "SEXTU");
        straights += straight ? 1 : 0;
        // The last takes the strengths to nothing.
        for (double dp : {2e-3, -1.5e-3, 1e-3, 0.0, -0.5, 1e300}) {
            putBack();
            if (dp != 0) ScaleStrengthsAt(p, 1, dp);
            if (dp == 1e300) QuadK[p] = SextK[p] = 0;
            TUnitStep fresh;
            fresh.Lenses = &lenses;
            const bool loads = fresh.LoadPassage(p, s);
            const bool reloaded = held.ReloadPassage();
            if (!straight) {
                EXPECT_FALSE(reloaded) << "dp/p " << dp;
                ++refused;
                continue;
            }
            ASSERT_EQ(reloaded, loads) << "dp/p " << dp;
            if (!reloaded) {
                ++refused;
                ASSERT_FALSE(held.LoadPassage(p, s));
                break;
            }
            ++reloads;
            EXPECT_TRUE(held.MatrixPending());
            std::array<std::vector<double>, 6> a = Block(), b = Block();
            double* const ca[6] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data()};
            double* const cb[6] = {b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data()};
            fresh.Move(ca, 4, BlockSize);
            held.Move(cb, 4, BlockSize);
            for (int r = 0; r < 4; ++r)
                for (int j = 0; j < BlockSize; ++j)
                    ASSERT_EQ(std::bit_cast<std::uint64_t>(b[r][j]), std::bit_cast<std::uint64_t>(a[r][j]))
                        << "dp/p " << dp << ", row " << r + 1 << ", particle " << j;
        }
        putBack();
    }
    EXPECT_EQ(straights, 3);
    EXPECT_EQ(reloads, 5 * straights) << "every momentum but the one without strengths";
    EXPECT_GE(refused, 8);
}

// The cache of lens steps gives what LensSteps gives, bit for bit, for gradients and lengths of more kinds than it
// has slots, met in one order and then in another, so that slots are shared and taken over.
TEST(LensStepsCacheTest, GivesTheStepsOfEachGradientAndLengthAsComputed) {
    const auto same = [](const TLensSteps& a, const TLensSteps& b) {
        const auto map = [](const TLensMap& m, const TLensMap& n) { return m.C == n.C && m.S == n.S && m.G == n.G; };
        return a.Steps == b.Steps && map(a.U1, b.U1) && map(a.U2, b.U2) && map(a.U11, b.U11) && map(a.V1, b.V1) &&
               map(a.V2, b.V2) && map(a.V11, b.V11) && a.Rest1 == b.Rest1 && a.Rest2 == b.Rest2 &&
               a.Middle == b.Middle;
    };
    std::vector<std::array<double, 2>> keys;
    for (int j = 0; j < 3000; ++j) keys.push_back({-2.0 + 4.0 * j / 2999, 0.1 + 0.1 * (j % 7)});
    keys.push_back({0.0, 0.4});
    keys.push_back({1.2, 0.4}), keys.push_back({1.2, 0.5});  // one gradient, two lengths
    TLensStepsCache cache;
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t j = 0; j < keys.size(); ++j) {
            const std::array<double, 2> key = keys[pass == 0 ? j : (j * 1237) % keys.size()];
            const TLensSteps expected = LensSteps(key[0], key[1]);
            ASSERT_TRUE(same(cache.Of(key[0], key[1]), expected)) << "k " << key[0] << ", L " << key[1];
            ASSERT_TRUE(same(cache.Of(key[0], key[1]), expected)) << "again, k " << key[0] << ", L " << key[1];
        }
}

// A sector bend's block takes the shortcut of the uniform arc only when every particle has a field. A particle
// of a momentum without field (an infinite dp/p) anywhere in the block, or alone, leaves the whole block unmoved
// by the vector lanes to the passage's other path; particles of a field of NaN or of the smallest size take the
// shortcut among others. On both vector paths each particle comes out with the bits it has alone.
TEST_F(UnitStepsTest, ASectorBendBlockTakesTheArcOnlyWhenEveryParticleHasAField) {
    ResetAllTables();
    SetNamedBeam(1, 1.0);
    const int bend = AddUnit("B1", "SBEND", 1.0);
    BendAngleX[bend] = 0.025;
    double ek = 1.0, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1, MomentumOffset[i] = 0;
    }
    ElemMatrices(false);
    TTrackSwitches s;
    s.OffMomentum = s.BeamReferenceDpP = true;
    TUnitStep step;
    step.Load(bend, s);
    ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
    TBendOrbitStep alone;
    ASSERT_TRUE(alone.Load(bend));
    alone.PhaseSteps = true;
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double Dp;  // of particle At
        int At, N;
    };
    const Case cases[] = {{1e-3, 0, BlockSize},      {std::nan(""), 0, BlockSize}, {1e308, 0, BlockSize},
                          {inf, 0, BlockSize},       {inf, 17, BlockSize},         {inf, BlockSize - 1, BlockSize},
                          {inf, 0, 1},               {-inf, 0, 1}};
    for (bool baseline : {true, false}) {
        UseBaselineColumns(baseline);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(baseline ? "SSE2" : "AVX2") + " dp/p " + std::to_string(k.Dp) + " of particle " +
                         std::to_string(k.At) + ", " + std::to_string(k.N) + " particles");
            std::array<std::vector<double>, 6> v = Block();
            for (int j = 0; j < BlockSize; ++j) v[5][j] = j == k.At ? k.Dp : 2e-3 * std::sin(0.9 * j);
            ExpectBlockMovesAsAlone(step, alone, v, k.N, k.At);
        }
    }
}

}  // namespace
}  // namespace latticor::testing
