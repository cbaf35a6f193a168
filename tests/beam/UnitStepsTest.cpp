// The step of one unit over particle columns: for every kind of unit and every choice of the tracking switches,
// a block of particles moves as the trajectory tracker moves each of them alone, on both vector paths, and only
// a scatterer drawing random angles is left to the tracker.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/Random.h"
#include "optics/ElementMatrices.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

constexpr int BlockSize = 37;  // vectors of four and of two and a tail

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
        // Thick kicks of the higher orders, and a sextupole strength that takes the order-4 component's kick.
        for (int order : {4, -5, -3}) {
            const int e = add("EPOLE", 0.1);
            MultipoleOrder[e] = order, EMultipoleKnL[e] = 50.0 * order, RollAngle[e] = 0.1;
        }
        const int q = add("QUADR", 0.4);
        QuadK[q] = 1.1, SextK[q] = -6, MultipoleOrder[q] = 4, EMultipoleKnL[q] = 40, RollAngle[q] = 0.15;
        const int c = add("RFCAV", 0.5);
        RFVoltage[c] = 300, RFFrequency[c] = 50, SyncPhase[c] = 0.3, NormalisedDef[c] = false;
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

TEST_F(UnitStepsTest, EveryUnitKindMovesABlockAsTheTrackerMovesEachParticle) {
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
