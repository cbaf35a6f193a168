// What the orbit-state tests compare a lattice with: the central lattice and its entry, its optics at the
// entrance of every position, the positions of original units, and a ring's tunes and beta functions.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysisFixture.h"
#include "OffAxisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSynPh.h"
#include "analysis/Dlg_Coup.h"
#include "beam/EnergyProfile.h"
#include "beam/GradientBendRings.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/Tracker.h"
#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "errorsui/Dlg_Kick.h"
#include "exchange/LoadMadX.h"
#include "optics/Coupling.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {

// What the central lattice and its entry hold, to compare a reset with.
struct TLatticeSnapshot {
    int Count = 0;
    std::vector<std::string> Names;
    std::vector<double> Lengths, QuadStrengths, Bends, Walls;
    std::array<double, 6> Survey{};
    double KinEnergy = 0, Momentum = 0, BetaX = 0;

    static TLatticeSnapshot Take() {
        TLatticeSnapshot s;
        s.Count = UnitCount;
        for (int i = 1; i <= UnitCount; ++i) {
            s.Names.push_back(UnitName[i].str());
            s.Lengths.push_back(UnitLength[i]);
            s.QuadStrengths.push_back(QuadK[i]);
            s.Bends.push_back(BendAngleX[i]);
            for (double w : {WallsX[2 * i - 1], WallsX[2 * i], WallsZ[2 * i - 1], WallsZ[2 * i]}) s.Walls.push_back(w);
        }
        s.Survey = {SurveyX[1], SurveyX[2], SurveyY[1], SurveyY[2], SurveyZ[1], SurveyZ[2]};
        s.KinEnergy = latticor::KinEnergy[1];
        s.Momentum = latticor::Momentum[1];
        s.BetaX = latticor::BetaX[1];
        return s;
    }
    // A lattice copy keeps 15 significant digits: a lattice of computed values comes back within them.
    void ExpectNear(const TLatticeSnapshot& o) const {
        const double rel = 1e-14;
        EXPECT_EQ(Count, o.Count);
        EXPECT_EQ(Names, o.Names);
        auto near = [rel](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
            ASSERT_EQ(a.size(), b.size()) << what;
            for (std::size_t i = 0; i < a.size(); ++i) ExpectClose(a[i], b[i], rel, 1e-300, what);
        };
        near(Lengths, o.Lengths, "lengths");
        near(QuadStrengths, o.QuadStrengths, "gradients");
        near(Bends, o.Bends, "bends");
        near(Walls, o.Walls, "walls");
        EXPECT_EQ(Survey, o.Survey);
        EXPECT_EQ(KinEnergy, o.KinEnergy);
        EXPECT_EQ(Momentum, o.Momentum);
        ExpectClose(BetaX, o.BetaX, 1e-12, 0, "beta from the stored lattice");
    }
    void ExpectEqual(const TLatticeSnapshot& o) const {
        EXPECT_EQ(Count, o.Count);
        EXPECT_EQ(Names, o.Names);
        EXPECT_EQ(Lengths, o.Lengths);
        EXPECT_EQ(QuadStrengths, o.QuadStrengths);
        EXPECT_EQ(Bends, o.Bends);
        EXPECT_EQ(Walls, o.Walls);
        EXPECT_EQ(Survey, o.Survey);
        EXPECT_EQ(KinEnergy, o.KinEnergy);
        EXPECT_EQ(Momentum, o.Momentum);
        EXPECT_EQ(BetaX, o.BetaX);
    }
};

// The central optics at the entrance of positions 1..N+1.
struct TCentralOptics {
    std::vector<double> BetaX, MuX, DispX, DispPrimeX;
    double Q = 0;
    static TCentralOptics Take() {
        TCentralOptics c;
        c.BetaX.push_back(0);
        c.MuX.push_back(0);
        c.DispX.push_back(0);
        c.DispPrimeX.push_back(0);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            c.BetaX.push_back(latticor::BetaX[i]);
            c.MuX.push_back(latticor::MuX[i]);
            c.DispX.push_back(latticor::DispX[i]);
            c.DispPrimeX.push_back(latticor::DispPrimeX[i]);
        }
        c.Q = TuneX;
        return c;
    }
    // First-order closed orbit at position i of thin kicks theta_j at positions j.
    double KickOrbit(int i, const std::vector<std::pair<int, double>>& kicks) const {
        double x = 0;
        for (auto [j, theta] : kicks)
            x += theta * std::sqrt(BetaX[i] * BetaX[j]) * std::cos(std::fabs(MuX[i] - MuX[j]) - Pi * Q);
        return x / (2 * std::sin(Pi * Q));
    }
};

// The positions of the lattice in memory that are original units (not inserted for an orbit), in order.
inline std::vector<int> OriginalPositions() {
    std::vector<int> p{0};
    for (int i = 1; i <= UnitCount; ++i)
        if (OrbitUnitTag(i).empty()) p.push_back(i);
    p.push_back(UnitCount + 1);
    return p;
}

// The tunes and the beta functions of the lattice in memory, to compare a recalled lattice with.
struct TRingOptics {
    double Qx = 0, Qz = 0;
    std::vector<double> BetaX, BetaZ;
    static TRingOptics Take() {
        TRingOptics o{TuneX, TuneZ, {}, {}};
        for (int i = 1; i <= UnitCount + 1; ++i) {
            o.BetaX.push_back(latticor::BetaX[i]);
            o.BetaZ.push_back(latticor::BetaZ[i]);
        }
        return o;
    }
    void ExpectEqual(const TRingOptics& o) const {
        EXPECT_EQ(Qx, o.Qx);
        EXPECT_EQ(Qz, o.Qz);
        EXPECT_EQ(BetaX, o.BetaX);
        EXPECT_EQ(BetaZ, o.BetaZ);
    }
    // A lattice of computed values comes back within the 15 digits of its copy; the path of another orbit
    // moves the tunes by some 1e-8.
    void ExpectNear(const TRingOptics& o) const {
        ExpectClose(Qx, o.Qx, 1e-12, 0, "Qx");
        ExpectClose(Qz, o.Qz, 1e-12, 0, "Qz");
        ASSERT_EQ(BetaX.size(), o.BetaX.size());
        for (std::size_t i = 0; i < BetaX.size(); ++i) {
            ExpectClose(BetaX[i], o.BetaX[i], 1e-11, 0, "beta x");
            ExpectClose(BetaZ[i], o.BetaZ[i], 1e-11, 0, "beta z");
        }
    }
};

}  // namespace latticor::testing
