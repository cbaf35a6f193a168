// The step of one unit over particle columns: for every kind of unit and every choice of the tracking switches,
// a block of particles moves as the trajectory tracker moves each of them alone, on both vector paths; the RF
// blocks, the radiation loss and the straight path through a scatterer against their closed forms; a solenoid's
// and a helical quadrupole's passage off momentum symplectic and to first order its matrix; a vertical bend's
// sextupole strength as the lattice frame's normal sextupole; the electrostatic units' passages against their
// matrices and thick kicks, for the field whatever momentum the tables hold; the units that change nothing; and
// only a scatterer drawing random angles is left to the tracker.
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

constexpr int BlockSize = 47;  // on either vector path groups of four, two and one vector and a tail

class UnitStepsTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
        InstallRFStepRoutines();
        BuildEveryKind();
    }
    void TearDown() override { UseBaselineColumns(false); }

    // A line of 1 GeV protons with a unit of every kind, each misaligned, and momentum offsets that rise.
    static void BuildEveryKind() {
        SetNamedBeam(1, 1.0);
        const auto add = [](const char* type, double L) {
            return AddUnit("U" + std::to_string(UnitCount + 1), type, L);
        };
        QuadK[add("QUADR", 0.4)] = -1.1;
        add("DRIFT", 0.5);
        add("HCORR", 0.1);
        const int b = add("SBEND", 1.0);
        BendAngleX[b] = 0.08, SextK[b] = 3.0;
        BendAngleZ[add("RBEND", 0.8)] = 0.04;
        SkewQuadK[add("SKEWQ", 0.2)] = 0.3;
        SolenoidK[add("SOLEN", 0.3)] = 0.4;
        // Thin multipoles: dipoles plain and rolled, quadrupoles, and every higher order normal and skew.
        struct Pole {
            int Order;
            double KnL, Roll;
        };
        const Pole poles[] = {{1, 1e-3, 0},  {1, 1e-3, 0.2}, {-1, 2e-3, 0},  {2, 0.3, 0},   {-2, 0.2, 0.1},
                              {3, 20, 0.3},  {4, 300, 0},    {5, 2000, 0.1}, {-3, 15, 0},   {-4, 200, 0.2},
                              {-5, 1000, 0}, {6, 10, 0}};
        for (const Pole& m : poles) {
            const int i = add("MPOLE", 0.0);
            MultipoleOrder[i] = m.Order, MultipoleKnL[i] = m.KnL, RollAngle[i] = m.Roll, NormalisedDef[i] = true;
        }
        // Electrostatic dipoles, bends of their frames, one rolled.
        for (int order : {1, -1}) {
            const int e = add("EPOLE", 0.4);
            MultipoleOrder[e] = order, EMultipoleKnL[e] = 0.03 * order, RollAngle[e] = order > 0 ? 0.2 : 0;
        }
        // Thick kicks of the higher orders, and a sextupole strength that takes the order-4 component's kick.
        for (int order : {4, -5, -3}) {
            const int e = add("EPOLE", 0.1);
            MultipoleOrder[e] = order, EMultipoleKnL[e] = 50.0 * order, RollAngle[e] = 0.1;
        }
        const int q = add("QUADR", 0.4);
        QuadK[q] = 1.1, SextK[q] = -6, MultipoleOrder[q] = 4, EMultipoleKnL[q] = 40, RollAngle[q] = 0.15;
        const int c = add("RFCAV", 0.5);
        RFVoltage[c] = 300, RFFrequency[c] = 50, SyncPhase[c] = 0.3, NormalisedDef[c] = false;
        AddSlicedCavity(3, 13, 4000.0, 100.0, 0.3, 0.15);
        const int r = add("RFQC1", 0.1);
        RFVoltage[r] = 100, RFFrequency[r] = 200, HalfGap[r] = 0.005, VaneModulation[r] = 1.5, SyncPhase[r] = 0.2;
        NormalisedDef[r] = false;
        UnitName[add("SCATR", 0.002)] = "FOIL";
        AddScatterSet("FOIL", "Water", 10, 18.015, 1.0, 36.08, 59.9, 83.3, 3);
        UnitName[add("SCATR", 0.01)] = "NOSET";  // no scatterer set: every particle is lost in it
        for (int i = 1; i <= UnitCount; ++i) {
            MisalignX[i] = 1e-4 * std::sin(i), MisalignZ[i] = 1e-4 * std::cos(i);
            MisalignXAngle[i] = 1e-5 * i, MisalignZAngle[i] = -2e-5 * i, MisalignTilt[i] = i % 3 ? 0.01 * i : 0;
        }
        double ek = 1.0, momentum = 0;
        ParticleKinematics(ek, momentum, true);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            KinEnergy[i] = ek, Momentum[i] = momentum;
            Transmission[i] = 1, MomentumOffset[i] = -1e-5 * i;
        }
        RFPresent = RFOn = true;
    }
};

// BlockSize particles of a few mm and mrad; lead/lag and dp/p take three values each, repeated out of step, so
// that neighbours share them and differ.
std::array<std::vector<double>, 6> Block() {
    std::array<std::vector<double>, 6> v;
    for (int j = 0; j < BlockSize; ++j) {
        v[0].push_back(2e-3 * std::sin(j)), v[1].push_back(3e-4 * std::cos(1.3 * j));
        v[2].push_back(-1e-3 * std::cos(0.7 * j)), v[3].push_back(2e-4 * std::sin(2.1 * j));
        v[4].push_back(1e-3 * ((j / 2) % 3 - 1)), v[5].push_back(1e-3 * ((j / 5) % 3 - 1));
    }
    return v;
}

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

// A vertical bend's sextupole strength is the lattice frame's normal sextupole, x'' = S (x^2 - z^2) / 2 and z'' =
// -S x z as the thick kicks and the chromaticity take it, a skew sextupole of the bend's own frame, whichever way
// the bend turns: off momentum its passage has that field in the curved frame. Bent by almost nothing, up or down,
// the bend is the straight quadrupole of its gradient and sextupole strength; on momentum its field's share of the
// map is the thick kick's near the axis. Without a sextupole strength a vertical bend is the horizontal one of the
// opposite angle and gradient rolled by pi/2 (x, z to z, -x); with one the two part, the rolled bend's sextupole
// being a skew one of the lattice's frame. (The bend had crossed by its first-order matrix and kick.)
TEST_F(UnitStepsTest, AVerticalBendsSextupoleStrengthIsTheLatticeFramesNormalSextupole) {
    ResetAllTables();
    SetNamedBeam(1, 1.0);
    const double k = -1.2, S = 40, L = 0.8;
    const int quadrupole = AddUnit("Q", "QUADR", L);
    QuadK[quadrupole] = k, SextK[quadrupole] = S;
    std::vector<int> almostStraight;
    for (double angle : {1e-10, -1e-10}) {
        const int b = AddUnit("V", "SBEND", L);
        BendAngleZ[b] = angle, QuadK[b] = k, SextK[b] = S;
        almostStraight.push_back(b);
    }
    // A vertical bend with turned faces and fringes, with and without its sextupole strength, and the horizontal
    // bend that, rolled, is the one without.
    const auto faced = [&](const char* name, double angleZ, double angleX, double gradient, double sext, double roll) {
        const int b = AddUnit(name, "SBEND", 1.1);
        BendAngleZ[b] = angleZ, BendAngleX[b] = angleX, QuadK[b] = gradient, SextK[b] = sext, RollAngle[b] = roll;
        EdgeAngle1[b] = 0.04, EdgeAngle2[b] = -0.03, HalfGap[b] = 0.025;
        SetFaceFringeInts(b, 0.5, 0.3);
        return b;
    };
    const int vertical = faced("VS", 0.12, 0, 0.6, 25, 0), verticalPlain = faced("V0", 0.12, 0, 0.6, 0, 0);
    const int rolled = faced("HR", 0, -0.12, -0.6, 0, std::numbers::pi / 2);
    const int rolledSext = faced("HS", 0, -0.12, -0.6, 25, std::numbers::pi / 2);
    // A short vertical bend, with and without a sextupole strength, whose thick kick is near its field's share.
    const int shortSext = AddUnit("SS", "SBEND", 0.05), shortPlain = AddUnit("S0", "SBEND", 0.05);
    BendAngleZ[shortSext] = BendAngleZ[shortPlain] = -0.004, QuadK[shortSext] = QuadK[shortPlain] = 0.6;
    SextK[shortSext] = 500;
    double ek = 1.0, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    for (int i = 1; i <= UnitCount + 1; ++i) KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1;
    ElemMatrices(false);
    const auto load = [](int p) {
        TBendOrbitStep b;
        EXPECT_TRUE(UnitType[p] == "QUADR" ? b.LoadStraight(p) : b.Load(p)) << p;
        b.PhaseSteps = true;
        return b;
    };
    const auto pass = [](const TBendOrbitStep& b, std::array<double, 6> v) {
        b.Move(v.data());
        return v;
    };
    const std::array<double, 6> starts[] = {{2e-3, 3e-4, -1.5e-3, -2e-4, 0, 0},
                                            {-1e-3, -4e-4, 2.5e-3, 1e-4, 0, 2e-3},
                                            {1.5e-3, 1e-4, 1e-3, -3e-4, 0, -3e-3}};
    const TBendOrbitStep straight = load(quadrupole);
    for (int b : almostStraight) {
        SCOPED_TRACE("bend angle " + std::to_string(BendAngleZ[b]));
        const TBendOrbitStep bend = load(b);
        for (const auto& start : starts) {
            const auto got = pass(bend, start), expected = pass(straight, start);
            for (std::size_t c = 0; c < 4; ++c)
                ExpectClose(got[c], expected[c], 0, 1e-12, "the bend's 1e-10 rad off momentum: 3.4e-13 is seen");
        }
    }
    const TBendOrbitStep withSext = load(vertical), without = load(verticalPlain), turned = load(rolled),
                         turnedSext = load(rolledSext);
    for (const auto& start : starts) {
        const auto plain = pass(without, start), byRoll = pass(turned, start);
        const auto sext = pass(withSext, start), byRollSext = pass(turnedSext, start);
        double apart = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            ExpectClose(plain[c], byRoll[c], 0, 1e-17, "the roll's cosine of pi/2 is 6e-17, not 0: 4e-19 is seen");
            apart = std::max(apart, std::fabs(sext[c] - byRollSext[c]));
        }
        EXPECT_GT(apart, 1e-6) << "a vertical bend's sextupole strength is no rolled horizontal bend's";
    }
    // On momentum near the axis: the field's share of the short bend's map against the thick kick's.
    TTrackSwitches on;
    TUnitStep thick, matrix;
    thick.Load(shortSext, on);
    ASSERT_EQ(thick.Kind, TStepKind::ThickKick);
    matrix.Load(shortPlain, on);
    const TBendOrbitStep shortField = load(shortSext), shortNone = load(shortPlain);
    for (auto start : starts) {
        start[5] = 0;
        auto a = start, b = start;
        double* const ca[6] = {&a[0], &a[1], &a[2], &a[3], &a[4], &a[5]};
        double* const cb[6] = {&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]};
        thick.Move(ca, 4, 1);
        matrix.Move(cb, 4, 1);
        const auto e = pass(shortField, start), e0 = pass(shortNone, start);
        for (std::size_t c = 0; c < 4; ++c)
            ExpectClose(e[c] - e0[c], a[c] - b[c], 0.015, 1e-9,
                        "the thick kick at the body's mean offsets, the field along the path: 0.65% is seen");
    }
}

// A passage's step at p, loaded off momentum, moving one particle of dp/p dp (2e-3 for a magnet, whose tables hold
// its strengths for the particle's momentum; 0 for an electrostatic unit, whose passage takes the momentum through
// the energy relation beyond the matrix's first order): off the axis its map in canonical coordinates (x, px, z,
// pz, the momenta in units of the particle's; its Jacobian by central differences) is symplectic to 1e-9 at a few
// mm and cm, on the axis its Jacobian in slopes is the unit's element matrix to 1e-10, and off the axis the two
// differ by more than 1e-6 at 2 mm and mrad, by terms of second order in the amplitude. `why` names the cause.
void ExpectSymplecticAndToFirstOrderTheMatrix(int p, const char* why, double dp = 2e-3) {
    TTrackSwitches s;
    s.OffMomentum = true;
    TUnitStep step;
    step.Load(p, s);
    ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
    const auto canonical = [](std::array<double, 4> q) {
        const double n = std::sqrt(1 + q[1] * q[1] + q[3] * q[3]);
        return std::array<double, 4>{q[0], q[1] / n, q[2], q[3] / n};
    };
    const auto slopes = [](std::array<double, 4> q) {
        const double n = std::sqrt(1 - q[1] * q[1] - q[3] * q[3]);
        return std::array<double, 4>{q[0], q[1] / n, q[2], q[3] / n};
    };
    const auto move = [&](std::array<double, 4> q) {
        double v[6] = {q[0], q[1], q[2], q[3], 0, dp};
        double* const col[6] = {v, v + 1, v + 2, v + 3, v + 4, v + 5};
        step.Move(col, 4, 1);
        return std::array<double, 4>{v[0], v[1], v[2], v[3]};
    };
    // The Jacobian at q by central differences of step d, in canonical coordinates or in slopes.
    const auto jacobian = [&](std::array<double, 4> q, double d, bool inCanonical) {
        TMatrix6 M = TMatrix6::Identity();
        for (std::size_t k = 0; k < 4; ++k) {
            std::array<double, 4> a = q, b = q;
            a[k] += d, b[k] -= d;
            std::array<double, 4> A, B;
            if (inCanonical) {
                A = canonical(move(slopes(a))), B = canonical(move(slopes(b)));
            } else {
                A = move(a), B = move(b);
            }
            for (std::size_t r = 0; r < 4; ++r)
                M(static_cast<int>(r) + 1, static_cast<int>(k) + 1) = (A[r] - B[r]) / (2 * d);
        }
        return M;
    };
    for (const std::array<double, 4> q : {std::array<double, 4>{3e-3, 2e-3, -2e-3, -1.5e-3},
                                          std::array<double, 4>{-1.5e-2, 3e-2, 1e-2, 2e-2}})
        EXPECT_LT(SymplecticError(jacobian(q, 1e-7, true), 4), 1e-9) << "off the axis at x " << q[0];
    const TMatrix6 axis = jacobian({0, 0, 0, 0}, 1e-6, false);
    double gap[2] = {0, 0};
    for (int r = 1; r <= 4; ++r)
        for (int k = 1; k <= 4; ++k) {
            ExpectClose(axis(r, k), RTable(r, k)[p], 0, 1e-10, "R" + std::to_string(r) + std::to_string(k));
            for (int j = 0; j < 2; ++j) {
                const double a = j == 0 ? 2e-3 : 4e-3;
                const TMatrix6 off = jacobian({a, a, -a, a / 2}, 1e-7, false);
                gap[j] = std::max(gap[j], std::fabs(off(r, k) - RTable(r, k)[p]));
            }
        }
    EXPECT_GT(gap[0], 1e-6) << why;
    EXPECT_NEAR(gap[1] / gap[0], 4.0, 0.02) << "of second order";
}

// A solenoid off momentum crosses by its passage for the particle's momentum, each end of round hole or slotted
// (a slot turned by the solenoid's roll): off the axis its map in canonical coordinates (the Jacobian by central
// differences) is symplectic, on the axis its Jacobian is the element matrix, and the two part by the kinematic
// terms, which grow as the square of the amplitude. (The first-order matrix had crossed it off momentum too.)
TEST_F(UnitStepsTest, ASolenoidOffMomentumIsSymplecticAndToFirstOrderItsMatrix) {
    struct Case {
        double K, L;
        int end1, end2;
        double roll;
    };
    const Case cases[] = {{0.9, 0.8, 0, 0, 0},   {-1.3, 0.5, 0, 0, 0.3},  {-1.2, 0.5, 1, 1, 0.3},
                          {0.7, 1.5, -1, -1, -0.2}, {0.6, 1.0, 0, 1, 0.4}, {-0.8, 1.2, -1, 0, 0},
                          {1.1, 0.7, 1, -1, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("K " + std::to_string(c.K) + " ends " + std::to_string(c.end1) + " " + std::to_string(c.end2) +
                     " roll " + std::to_string(c.roll));
        ResetAllTables();
        SetNamedBeam(1, 1.0);
        const int p = AddUnit("SO", "SOLEN", c.L);
        SolenoidK[p] = c.K, SolenoidEnd1[p] = c.end1, SolenoidEnd2[p] = c.end2, RollAngle[p] = c.roll;
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        ElemMatrices(false);
        // Seen: 1.3e-10 at most of symplectic error, of the differences; 6e-13 on the axis, the differences'
        // third-order terms and rounding; 4.2e-6 to 3.4e-5 apart at 2 mm and mrad, four times that (to 5e-4) at
        // twice the amplitude.
        ExpectSymplecticAndToFirstOrderTheMatrix(p, "the kinematic terms");
    }
}

// Electrostatic bends, quadrupoles and multipoles of a carbon beam of 5 MeV/u off momentum cross by their passage
// for the particle's momentum, in the lattice's signs: bends of either angle, in either plane, rolled, with
// electrodes of every curvature; quadrupoles of both kinds, normal and skew, rolled; multipoles normal and skew;
// electrostatic dipoles (EPOLE of order 1 or -1), the bends of their frames, whose matrices have those bends'
// dispersion (they had crossed by matrices without it).
// On the axis the passage's Jacobian by the offsets, slopes and dp/p is the element matrix (the same step on
// momentum by its matrix), and off it a multipole's passage kicks as its thick kick does.
TEST_F(UnitStepsTest, ElectrostaticUnitsOffMomentumCrossAsTheirMatricesAndKicksHaveThem) {
    ResetAllTables();
    SetCarbonBeam(0.005, 4);
    struct TCase {
        const char* type;
        double L, angleX, angleZ, c, k;
        int order;
        double knl, roll;
    };
    const TCase cases[] = {{"EBEND", 1.0, 0.3, 0, 0.1, 0, 0, 0, 0},      {"EBEND", 0.8, -0.25, 0, 0.05, 0, 0, 0, 0.1},
                           {"EBEND", 1.0, 0, 0.2, 0, 0, 0, 0, 0},        {"EBEND", 0.9, 0, -0.3, 0.33, 0, 0, 0, 0.2},
                           {"EQUAD", 0.4, 0, 0, 0, -2.0, 0, 0, 0.2},     {"EPOLE", 0.3, 0, 0, 0, 0, 2, 0.6, 0},
                           {"EPOLE", 0.3, 0, 0, 0, 0, -2, -0.5, 0.1},    {"EPOLE", 0.3, 0, 0, 0, 0, 3, 12, 0.2},
                           {"EPOLE", 0.25, 0, 0, 0, 0, -4, 300, 0},      {"EPOLE", 0.2, 0, 0, 0, 0, 5, 1e5, 0.1},
                           {"EPOLE", 0.2, 0, 0, 0, 0, -3, -20, 0},
                           // Electrostatic dipoles, the bends of their frames, with and without electrodes' curvature.
                           {"EPOLE", 1.0, 0, 0, 0, 0, 1, 0.3, 0},        {"EPOLE", 0.8, 0, 0, 0.05, 0, 1, -0.25, 0.1},
                           {"EPOLE", 1.0, 0, 0, 0, 0, -1, 0.2, 0},       {"EPOLE", 0.9, 0, 0, 0.33, 0, -1, -0.3, 0.2}};
    for (const TCase& c : cases) {
        const int i = AddUnit("E" + std::to_string(UnitCount + 1), c.type, c.L);
        EBendAngleX[i] = c.angleX, EBendAngleZ[i] = c.angleZ, EQuadK[i] = c.k;
        MultipoleOrder[i] = c.order, EMultipoleKnL[i] = c.knl, RollAngle[i] = c.roll;
        if (c.c != 0) {
            const int set = i;  // one set per unit, of the unit's name
            AuxEBendSets[set].Name = UnitName[i];
            AuxEBendSets[set].TransverseCurvature = c.c;
        }
    }
    double ek = 0.005, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    ASSERT_EQ(MassNumber, 12);
    for (int i = 1; i <= UnitCount + 1; ++i) KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1;
    ElemMatrices(false);
    TTrackSwitches off, on;
    off.OffMomentum = true;
    for (int p = 1; p <= UnitCount; ++p) {
        SCOPED_TRACE(std::string(UnitType[p].view()) + " " + std::to_string(p));
        TUnitStep step, matrix;
        step.Load(p, off);
        matrix.Load(p, on);
        ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
        ASSERT_NE(matrix.Kind, TStepKind::OrbitBend);
        const auto move = [](TUnitStep& u, std::array<double, 6> v) {
            double* const col[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
            u.Move(col, 4, 1);
            return v;
        };
        // The Jacobian at the axis by central differences of 1e-7 (x, x', z, z', dp/p in columns 1 to 4 and 6).
        const double d = 1e-7;
        for (int k : {0, 1, 2, 3, 5}) {
            std::array<double, 6> a{}, b{};
            a[static_cast<std::size_t>(k)] = d, b[static_cast<std::size_t>(k)] = -d;
            const std::array<double, 6> A = move(step, a), B = move(step, b);
            for (int r = 0; r < 4; ++r) {
                const double j = (A[static_cast<std::size_t>(r)] - B[static_cast<std::size_t>(r)]) / (2 * d);
                // The steps and the differences leave 3e-9 at most, 3e-10 through a dipole; a bend of the wrong
                // sense or plane, a skew quadrupole turned the wrong way or a roll missed is 1e-2 and more off.
                const double tolerance = IsElectricDipole(p) ? 1e-9 : 1e-7;
                ExpectClose(j, RTable(r + 1, k + 1)[p], 0, tolerance,
                            "R" + std::to_string(r + 1) + std::to_string(k + 1));
            }
        }
        if (std::abs(MultipoleOrder[p]) < 3) continue;
        // 2 mm off the axis, parallel to it, on momentum: the kicks of the passage and of the thick kick (each
        // its step's exit against the drift's) agree to 2e-3 of the kick, what the thick kick at the body's mean
        // offsets leaves; a kick of the wrong sign or plane is twice the kick off.
        const std::array<double, 6> from{2e-3, 0, -1.5e-3, 0, 0, 0};
        const std::array<double, 6> a = move(step, from), b = move(matrix, from);
        double kick = 0, gap = 0;
        for (std::size_t r = 0; r < 4; ++r) {
            const double drift = r % 2 == 0 ? from[r] + UnitLength[p] * from[r + 1] : from[r];
            kick = std::max(kick, std::fabs(b[r] - drift));
            gap = std::max(gap, std::fabs(a[r] - b[r]));
        }
        EXPECT_GT(kick, 1e-7);
        EXPECT_LT(gap, 2e-3 * kick);
    }
}

// Where the tables hold an electrostatic unit's strengths scaled for one momentum (a quadrupole's, a multipole's, a
// helical quadrupole's slice's), a particle of another crosses as one for which they were scaled: the passage
// takes the field of the unit, not the tables' rescaling; and a particle whose dp/p is the beam's, where the
// energy profile offsets the unit's reference momentum, crosses as the particle of that momentum against the
// unit's reference.
TEST_F(UnitStepsTest, AnElectrostaticPassageTakesItsFieldWhateverMomentumTheTablesWereScaledFor) {
    ResetAllTables();
    SetCarbonBeam(0.005, 4);
    AddUnit("D", "DRIFT", 0.1);
    const int q = AddUnit("Q", "EQUAD", 0.4);
    EQuadK[q] = -2.5, RollAngle[q] = 0.1;
    const int m = AddUnit("M", "EPOLE", 0.3);
    MultipoleOrder[m] = 3, EMultipoleKnL[m] = 15;
    // A helical quadrupole of two slices, rolled, whose second slice is tested.
    const int h1 = AddUnit("H", "EHELQ", 0.25), h = AddUnit("H", "EHELQ", 0.25);
    EQuadK[h1] = EQuadK[h] = 3.0, RollAngle[h1] = 0.2;
    AuxHelQuadSets[1].Name = "H";
    AuxHelQuadSets[1].Value = 0.8;
    AuxHelQuadSets[1].Slices = 2;
    AuxHelQuadSets[1].Sense = -1;
    double ek = 0.005, momentum = 0;
    ParticleKinematics(ek, momentum, true);
    constexpr double offset = 4e-3;  // the profile's offset of the units' reference momenta against unit 1's
    for (int i = 1; i <= UnitCount + 1; ++i) {
        KinEnergy[i] = ek, Momentum[i] = momentum, Transmission[i] = 1;
        MomentumOffset[i] = i == 1 ? 0.0 : offset;
    }
    const double nominal[3] = {EQuadK[q], EMultipoleKnL[m], EQuadK[h]};
    // The tables scaled for dp/p against the reference momentum at ref.
    const auto scaleTo = [&](double dp, int ref) {
        EQuadK[q] = nominal[0], EMultipoleKnL[m] = nominal[1], EQuadK[h1] = EQuadK[h] = nominal[2];
        for (int p : {q, m, h1, h}) ScaleStrengthsAt(p, ref, dp);
        ElemMatrices(false);
    };
    constexpr double particle = -0.02;  // against the unit's reference
    const auto move = [](TUnitStep& u, double dp) {
        std::array<double, 6> v{3e-3, -1e-3, 2e-3, 1.5e-3, 0, dp};
        double* const col[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
        u.Move(col, 4, 1);
        return v;
    };
    for (int p : {q, m, h}) {
        SCOPED_TRACE(p);
        // The tables scaled for the particle's momentum, and a passage that takes them as its own.
        scaleTo(particle, p);
        TTrackSwitches own;
        own.OffMomentum = true;
        TUnitStep step;
        step.Load(p, own);
        ASSERT_EQ(step.Kind, TStepKind::OrbitBend);
        const std::array<double, 6> expected = move(step, particle);
        // The tables scaled for other momenta, the particle crossing with its own.
        for (double tables : {0.0, 0.015}) {
            scaleTo(tables, p);
            TTrackSwitches s = own;
            s.OwnMomentum = true, s.StrengthDpP = tables;
            step.Load(p, s);
            const std::array<double, 6> v = move(step, particle);
            // The steps' count follows the tables' strengths: 2.2e-11 of the coordinates is left; the tables'
            // rescaling taken as the field is 4e-2 of the focusing off.
            for (std::size_t r = 0; r < 4; ++r) ExpectClose(v[r], expected[r], 1e-10, 0, "row " + std::to_string(r));
        }
        // dp/p from the beam's reference at unit 1: the tables scaled for it (the same as for the particle's
        // momentum against the unit's), then scaled for dp/p 0 of the beam with the particle of its own momentum.
        TTrackSwitches beam = own;
        beam.BeamReferenceDpP = true;
        scaleTo(particle - offset, 1);
        step.Load(p, beam);
        std::array<double, 6> v = move(step, particle - offset);
        // The rounding of the momentum's sum: 1e-16 of the coordinates; the offset left out would be 1e-3 off.
        for (std::size_t r = 0; r < 4; ++r)
            ExpectClose(v[r], expected[r], 1e-14, 0, "beam's dp/p, row " + std::to_string(r));
        scaleTo(0.0, 1);
        beam.OwnMomentum = true, beam.StrengthDpP = 0.0;
        step.Load(p, beam);
        v = move(step, particle - offset);
        for (std::size_t r = 0; r < 4; ++r)
            ExpectClose(v[r], expected[r], 1e-10, 0, "beam's dp/p, own momentum, row " + std::to_string(r));
    }
}

// A helical quadrupole off momentum crosses by its passage for the particle's momentum, slice by slice, its axes
// turned on by the helix: off the axis its map in canonical coordinates is symplectic (the longitudinal field's
// vector potential taken at its ends), on the axis each slice's Jacobian is the slice's element matrix, and far
// off the axis the two differ by terms of second order in the amplitude; the electrostatic one (EHELQ, its strength
// EQuadK) alike, its potential's longitudinal field changing the particle's energy along the slice. (The
// first-order matrices had crossed them off momentum too.)
TEST_F(UnitStepsTest, AHelicalQuadrupoleOffMomentumIsSymplecticAndToFirstOrderItsMatrix) {
    struct Case {
        const char* type;
        double K, L, period;
        int slices, sense;
        double roll;
    };
    const Case cases[] = {{"MHELQ", 1.5, 0.3, 1.2, 3, -1, 0.2},  {"MHELQ", -2.0, 0.4, 0.0, 1, 1, 0},
                          {"MHELQ", 8.0, 0.25, 0.9, 2, 1, -0.3}, {"EHELQ", -2.5, 0.3, 1.2, 3, -1, 0.2},
                          {"EHELQ", 3.0, 0.4, 0.0, 1, 1, 0},     {"EHELQ", 8.0, 0.25, 0.9, 2, 1, -0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " K " + std::to_string(c.K) + " period " + std::to_string(c.period) +
                     " slices " + std::to_string(c.slices));
        const bool electric = std::string_view(c.type) == "EHELQ";
        ResetAllTables();
        // The electrostatic one for C4+ of 5 MeV/u, whose electric rigidity's 2 - beta^2 is far from 1.
        if (electric) SetCarbonBeam(0.005, 4);
        else SetNamedBeam(1, 1.0);
        int first = 0;
        for (int j = 0; j < c.slices; ++j) {
            const int p = AddUnit("HQ", c.type, c.L);
            (electric ? EQuadK : QuadK)[p] = c.K;
            if (j == 0) first = p, RollAngle[p] = c.roll;
        }
        if (c.period != 0) {
            AuxHelQuadSets[1].Name = "HQ";
            AuxHelQuadSets[1].Value = c.period;
            AuxHelQuadSets[1].Slices = c.slices;
            AuxHelQuadSets[1].Sense = c.sense;
        }
        AddUnit("D", "DRIFT", 0.5);
        double ek = KinEnergy[1], momentum = 0;
        if (electric) ParticleKinematics(ek, momentum, true);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            Transmission[i] = 1;
            if (electric) KinEnergy[i] = ek, Momentum[i] = momentum;
        }
        ElemMatrices(false);
        for (int p = first; p < first + c.slices; ++p) {
            SCOPED_TRACE("slice " + std::to_string(p - first + 1));
            // Seen: 4.8e-10 (the electrostatic one 5.9e-10) at most of symplectic error, of the differences (the
            // potential cut after its share of second order in Omega r, its Laplacian of order K Omega^4 r^4, left
            // up to 4.5e-5 at 1.5 cm; the ends without the longitudinal field's vector potential 4.5e-5 to 5.4e-4 at
            // 3 mm); 2.6e-11 (2.9e-11) on the axis, the integration's steps, the differences and rounding; 9.4e-6 to
            // 2.9e-4 (5.2e-5 to 3.6e-4) apart at 2 mm and mrad, four times that at twice the amplitude.
            if (electric)
                ExpectSymplecticAndToFirstOrderTheMatrix(p, "the kinematic terms and the potential's energy", 0.0);
            else
                ExpectSymplecticAndToFirstOrderTheMatrix(p, "the kinematic terms and the longitudinal field");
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

// The first unit of the given type.
int FirstOf(const char* type) {
    int p = 1;
    while (p <= UnitCount && !(UnitType[p] == type)) ++p;
    return p;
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

TEST_F(UnitStepsTest, RfBlocksMoveByTheUnitsMatrixAboutItsMomentumOffsets) {
    ExactLongTracking = false;
    ElemMatrices(false);
    for (const char* type : {"RFCAV", "RFQC1"}) {
        const int p = FirstOf(type);
        TUnitStep step;
        step.Load(p, TTrackSwitches{});
        ASSERT_EQ(step.Kind, TStepKind::RfBlocks) << type;
        // The blocks focus and bunch.
        EXPECT_NE(R21[p], 0.0) << type;
        EXPECT_NE(R65[p], 0.0) << type;
        const double in = MomentumOffset[p], out = MomentumOffset[p + 1];
        for (bool baseline : {true, false})
            for (int rows : {4, 6}) {
                SCOPED_TRACE(std::string(type) + (baseline ? " SSE2" : "") + " rows " + std::to_string(rows));
                UseBaselineColumns(baseline);
                const std::array<std::vector<double>, 6> a = Block();
                std::array<std::vector<double>, 6> v = a;
                double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
                step.Move(c, rows, BlockSize);
                for (int j = 0; j < BlockSize; ++j) {
                    const double x = a[0][j], xp = a[1][j], z = a[2][j], zp = a[3][j], l = a[4][j], d = a[5][j] - in;
                    // Rounding of two-term sums of mm and mrad: 1e-15 relative, 1e-18 absolute.
                    ExpectClose(v[0][j], R11[p] * x + R12[p] * xp, 1e-15, 1e-18, "x");
                    ExpectClose(v[1][j], R21[p] * x + R22[p] * xp, 1e-15, 1e-18, "x'");
                    ExpectClose(v[2][j], R33[p] * z + R34[p] * zp, 1e-15, 1e-18, "z");
                    ExpectClose(v[3][j], R43[p] * z + R44[p] * zp, 1e-15, 1e-18, "z'");
                    if (rows == 4) continue;
                    ExpectClose(v[4][j], R55[p] * l + R56[p] * d, 1e-15, 1e-18, "l");
                    ExpectClose(v[5][j], R65[p] * l + R66[p] * d + out, 1e-15, 1e-18, "dp/p");
                }
            }
    }
}

TEST_F(UnitStepsTest, RadiatingUnitsLoseTheMomentumOffsetsDifference) {
    ElemMatrices(false);
    struct Case {
        const char* Type;
        bool Radiates;
    };
    for (const Case& k : {Case{"SBEND", true}, Case{"RBEND", true}, Case{"EPOLE", true}, Case{"QUADR", false}}) {
        const int p = FirstOf(k.Type);
        const double gain = k.Radiates ? MomentumOffset[p + 1] - MomentumOffset[p] : 0.0;
        ASSERT_NE(MomentumOffset[p + 1] - MomentumOffset[p], 0.0);
        std::array<std::array<std::vector<double>, 6>, 2> moved;
        for (bool radiation : {false, true}) {
            SynchrotronRadiationOn = radiation;
            TUnitStep step;
            step.Load(p, TTrackSwitches{});
            std::array<std::vector<double>, 6>& v = moved[radiation ? 1 : 0];
            v = Block();
            double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
            step.Move(c, 6, BlockSize);
        }
        for (int j = 0; j < BlockSize; ++j) {
            for (int a = 0; a < 5; ++a) EXPECT_EQ(moved[1][a][j], moved[0][a][j]) << k.Type << " row " << a;
            // dp/p of 1e-3 and a loss of 1e-5 added: rounding of 1e-18.
            ExpectClose(moved[1][5][j] - moved[0][5][j], gain, 0, 1e-18, std::string(k.Type) + " dp/p");
        }
    }
}

TEST_F(UnitStepsTest, AScattererWithoutAnglesMovesParticlesOnStraightPaths) {
    const int p = FirstOf("SCATR");
    ASSERT_EQ(UnitName[p], "FOIL");
    const int set = ScatterSetOfUnit(p);
    double X0, Lcoll, Linel, Lel;
    ScatterLengths(set, X0, Lcoll, Linel, Lel);
    ASSERT_GT(Linel, 0);
    ElemMatrices(false);
    TUnitStep step;
    step.Load(p, TTrackSwitches{true, true, true, true, false});
    ASSERT_EQ(step.Kind, TStepKind::Scatter);
    const double L = UnitLength[p];
    const std::array<std::vector<double>, 6> a = Block();
    std::array<std::vector<double>, 6> v = a;
    double* const c[6] = {v[0].data(), v[1].data(), v[2].data(), v[3].data(), v[4].data(), v[5].data()};
    int status[BlockSize];
    double through[BlockSize];
    step.Move(c, 6, BlockSize, status, through);
    for (int j = 0; j < BlockSize; ++j) {
        ASSERT_EQ(status[j], ScatterDone);
        // The straight line through the foil, the slopes kept. The step follows a path of length L (its
        // projection on the axis shorter by the angles' second order, L x' (x'^2 + z'^2) / 2 < 1e-13 m here).
        ExpectClose(v[0][j], a[0][j] + L * a[1][j], 0, 1e-13, "x");
        ExpectClose(v[1][j], a[1][j], 1e-15, 0, "x'");
        ExpectClose(v[2][j], a[2][j] + L * a[3][j], 0, 1e-13, "z");
        ExpectClose(v[3][j], a[3][j], 1e-15, 0, "z'");
        ExpectClose(v[4][j], a[4][j] + R56[p] * a[5][j], 1e-15, 1e-19, "l");
        // The beam's mean loss: the same for one dp/p, less momentum behind.
        EXPECT_LT(v[5][j], a[5][j]);
        for (int k = 0; k < j; ++k) {
            if (a[5][k] == a[5][j]) {
                EXPECT_EQ(v[5][k], v[5][j]);
            }
        }
        // The inelastic losses through the foil, to the angles' second order (1e-9).
        ExpectClose(through[j], Transmission[p] * std::exp(-L / Linel), 1e-9, 0, "transmission");
    }
}

TEST_F(UnitStepsTest, UnitsThatChangeNothingTakeNoStep) {
    // A thin multipole whose order has no expansion, or a skew one without coupling, is the identity.
    struct Pole {
        int Order;
        bool Coupling;
        TStepKind Kind;
    };
    for (const Pole& c : {Pole{6, true, TStepKind::Identity}, Pole{-4, false, TStepKind::Identity},
                          Pole{-4, true, TStepKind::ThinKick}, Pole{4, false, TStepKind::ThinKick}}) {
        int p = 1;
        while (!(UnitType[p] == "MPOLE" && MultipoleOrder[p] == c.Order)) ++p;
        TUnitStep step;
        step.Load(p, TTrackSwitches{true, c.Coupling, true, true, false});
        EXPECT_EQ(step.Kind, c.Kind) << "order " << c.Order << (c.Coupling ? " with coupling" : "");
    }
    // With misalignments on, a unit enters its frame only when one of its shifts, angles or its tilt is set.
    PosTable* const tables[] = {&MisalignX, &MisalignXAngle, &MisalignZ, &MisalignZAngle, &MisalignTilt};
    const int q = 1;
    ASSERT_EQ(UnitType[q], "QUADR");
    for (PosTable* t : tables) (*t)[q] = 0;
    TUnitStep step;
    step.Load(q, TTrackSwitches{true, true, true, true, true});
    EXPECT_FALSE(step.Misaligned) << "no misalignment values";
    for (PosTable* t : tables) {
        (*t)[q] = 1e-4;
        step.Load(q, TTrackSwitches{true, true, true, true, true});
        EXPECT_TRUE(step.Misaligned) << "one value set";
        (*t)[q] = 0;
    }
}

TEST_F(UnitStepsTest, OnlyAScattererDrawingAnglesIsLeftToTheTracker) {
    for (bool noScattering : {true, false}) {
        const TTrackSwitches s{true, true, noScattering, false, true};
        for (int p = 1; p <= UnitCount; ++p) {
            TUnitStep step;
            step.Load(p, s);
            EXPECT_EQ(step.Columns(), noScattering || UnitType[p] != "SCATR") << UnitType[p].view() << " at " << p;
        }
    }
}

}  // namespace
}  // namespace latticor::testing
