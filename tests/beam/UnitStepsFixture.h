// The unit-step tests' fixture, a line of 1 GeV protons with a misaligned unit of every kind, and the block of
// particles their steps move.
#pragma once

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

inline constexpr int BlockSize = 47;  // on either vector path groups of four, two and one vector and a tail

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
inline std::array<std::vector<double>, 6> Block() {
    std::array<std::vector<double>, 6> v;
    for (int j = 0; j < BlockSize; ++j) {
        v[0].push_back(2e-3 * std::sin(j)), v[1].push_back(3e-4 * std::cos(1.3 * j));
        v[2].push_back(-1e-3 * std::cos(0.7 * j)), v[3].push_back(2e-4 * std::sin(2.1 * j));
        v[4].push_back(1e-3 * ((j / 2) % 3 - 1)), v[5].push_back(1e-3 * ((j / 5) % 3 - 1));
    }
    return v;
}

}  // namespace latticor::testing
