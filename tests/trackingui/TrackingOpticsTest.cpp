// The optics that the tracking windows make again once they have given the lattice back: by the road the main
// window's ring and line commands took for the lattice, whatever the switch of the coupled ring analysis holds.
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "optics/CoupledTestLattice.h"
#include "support/TestSupport.h"
#include "trackingui/TrackingOptics.h"

namespace latticor::testing {
namespace {

class TrackingOpticsTest : public LatticorTest {};

struct OpticsRoad {
    const char* Name;
    std::function<void()> Analyse;  // the lattice analysed as the main window's command does, the switch set after
    bool Coupled;                   // the road the analysis took
};

// An uncoupled line: the line input dialog sets the coupled switch for a line with scatterers as well, whose
// optics are its Twiss functions. The section with a rolled quadrupole, analysed as a periodic coupled section,
// which the ring's coupled switch does not name when its input dialog was answered with the perturbation.
const OpticsRoad Roads[] = {
    {"uncoupled line with the coupled switch set",
     [] {
         BuildSkewRing(ReadSkewCases("madx/section_fodo_roll.txt").at(1));
         for (int i = 1; i <= UnitCount; ++i) RollAngle[i] = 0;
         ScanLatticeContents();
         ASSERT_FALSE(CouplingElementsPresent || RotationPlanesPresent);
         int status = 0;
         CalcOptics(status, nullptr, true, true, true, true);
         ASSERT_EQ(status, 1);
         CoupledAnalysis = true;
     },
     false},
    {"rolled section with the coupled switch clear",
     [] {
         BuildSkewRing(ReadSkewCases("madx/section_fodo_roll.txt").at(0));
         ScanLatticeContents();
         ASSERT_TRUE(RotationPlanesPresent);
         int status = 0;
         CalcCoupledOptics(status, nullptr, true, true, true, true);
         ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
         CoupledAnalysis = false;
     },
     true},
};

TEST_F(TrackingOpticsTest, TheLatticeGivenBackIsAnalysedByTheRoadOfItsAnalysis) {
    for (const OpticsRoad& road : Roads) {
        SCOPED_TRACE(road.Name);
        ResetAllTables();
        ASSERT_NO_FATAL_FAILURE(road.Analyse());
        const int n = UnitCount;
        const double betaX = BetaX[n + 1], betaZ = BetaZ[n + 1], muX = MuX[n + 1], sigma = Sigma11[n + 1];
        ASSERT_EQ(RecomputeTrackingOptics(nullptr), 1);
        EXPECT_EQ(StatusFlags[TengEdwardsValid], road.Coupled);
        EXPECT_EQ(StatusFlags[TwissValid], !road.Coupled);
        EXPECT_TRUE(StatusFlags[SigmaValid]);
        // The same functions again, to the last bits of a second run of the same kernels.
        ExpectClose(BetaX[n + 1], betaX, 1e-12, 0, "horizontal beta (mode 1) at the exit");
        ExpectClose(BetaZ[n + 1], betaZ, 1e-12, 0, "vertical beta (mode 2) at the exit");
        ExpectClose(MuX[n + 1], muX, 1e-12, 0, "horizontal phase (mode 1) at the exit");
        ExpectClose(Sigma11[n + 1], sigma, 1e-12, 0, "<x^2> at the exit");
    }
}

}  // namespace
}  // namespace latticor::testing
