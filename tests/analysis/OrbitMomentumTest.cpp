// The distorted orbits of the ring and line windows are continuous in their momentum: the orbit of dp/p 0 is the
// limit of those of dp/p -+1e-13, on the example ring given sextupole components, through the windows' own
// commands. (At dp/p 0 the orbits had been closed or tracked through the magnets' matrices and thick kicks, at
// any other dp/p through their passages: the ring's orbit 4.6e-6 m from the limit, its rebuilt lattice's phase
// advances 7.1e-5 and 1.2e-4 rad; the line's trajectory 9.0e-6 m, 9.6e-5 and 1.4e-4 rad.)
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "OrbitFixture.h"
#include "core/Globals.h"

namespace latticor::testing {
namespace {

enum class TRoad { RingDistorted, LineDistorted };
struct TRoadCase {
    const char* Name;
    TRoad Road;
};
void PrintTo(const TRoadCase& c, std::ostream* os) { *os << c.Name; }

class OrbitMomentumTest : public OrbitWindowTest, public ::testing::WithParamInterface<TRoadCase> {
protected:
    bool Ring() const { return GetParam().Road == TRoad::RingDistorted; }
    TAnalysisWindow& Window() const {
        return Ring() ? static_cast<TAnalysisWindow&>(*Ring_Window) : static_cast<TAnalysisWindow&>(*Line_Window);
    }
    // The example ring with sextupole components in its quadrupoles, focusing ones +20 and defocusing ones
    // -20 m-3.
    void Open() {
        const auto edit = [this] {
            for (int i = 1; i <= UnitCount; ++i)
                if (UnitType[i] == "QUADR") SextK[i] = QuadK[i] < 0 ? 20.0 : -20.0;
            AfterLatticeChange();
        };
        if (Ring()) OpenRing(edit);
        else OpenLine(edit);
    }
    // The distorted orbit of dp/p dp of kicks of 1e-3 rad at the first quadrupole and 5e-4 rad vertically at the
    // unit after it.
    void MakeDistorted(double dp) {
        const int n = UnitCount;
        int q = 1;
        while (q <= n && !(UnitType[q] == "QUADR")) ++q;
        for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
        KickMemory[2 * q - 1] = 1e-3;
        KickMemory[2 * (q + 1)] = 5e-4;
        MakeDistortedOfKicks(Window(), dp, Ring());
    }
    void Reset() {
        ASSERT_TRUE(ClickMenu(*Window().Item("ResetCentral")));
        ASSERT_FALSE(DistortedOrbitOn);
    }
};

TEST_P(OrbitMomentumTest, AnOrbitOfDpP0IsThatOfItsNeighbours) {
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<TOrbitOptics> o;
    for (double dp : {-1e-13, 0.0, 1e-13}) {
        ASSERT_NO_FATAL_FAILURE(MakeDistorted(dp));
        o.push_back(TOrbitOptics::Take());
        Reset();
    }
    // The orbits agree to rounding, some 1e-15 m, and the phase advances to some 4e-14 rad.
    const TLimitGap gap = GapFromTheLimit(o);
    double size = 0;
    for (std::size_t i = 0; i < o[1].X.size(); ++i)
        size = std::max({size, std::fabs(o[1].X[i]), std::fabs(o[1].Z[i])});
    EXPECT_GT(size, 1e-3) << "the kicks make an orbit of millimetres";
    EXPECT_LT(gap.Orbit, 1e-12) << "the orbit [m]";
    EXPECT_LT(std::fabs(gap.MuX), 1e-12) << "mu x";
    EXPECT_LT(std::fabs(gap.MuZ), 1e-12) << "mu z";
}

INSTANTIATE_TEST_SUITE_P(Roads, OrbitMomentumTest,
                         ::testing::Values(TRoadCase{"RingDistorted", TRoad::RingDistorted},
                                           TRoadCase{"LineDistorted", TRoad::LineDistorted}),
                         [](const ::testing::TestParamInfo<TRoadCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace latticor::testing
