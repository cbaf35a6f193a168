// Particles on the magnets' reference momentum cross them by the same passages as particles off it: a ring of
// rectangular gradient bends, quadrupoles and sextupoles, read from its MAD-X file flattened by SAVE, tracked at
// dp/p 0 and 1e-13 over 100 turns alike on every road (single particle, distribution as columns on the
// processor's vector path and on the SSE2 baseline, drawn, map turn on the reduced lattice), and once round on
// every road as PTC's exact model tracks it.
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TrackingFixture.h"
#include "beam/BeamServices.h"
#include "beam/EnergyProfile.h"
#include "TrackedRoads.h"
#include "core/FileTestSupport.h"
#include "exchange/LoadMadX.h"

namespace latticor::testing {
namespace {

// The particles that PTC tracked (tests/data/madx/track_one_passage_job.madx): 3 mm off the axis, and besides
// 2 mm above it, at rest in slope.
const Points PtcStarts = {{3e-3, 0, 0, 0}, {3e-3, 0, 2e-3, 0}};

// The particles at dp/p after some turns from unit 1 by one road.
struct TurnsRoad {
    const char* name;
    Points (*road)(double dp, const Points& in, int turns);
};
Points ColumnsTurns(double dp, const Points& in, int turns) { return DistributionTurns(dp, in, turns, false, false); }
Points BaselineTurns(double dp, const Points& in, int turns) { return DistributionTurns(dp, in, turns, false, true); }
Points DrawnTurns(double dp, const Points& in, int turns) { return DistributionTurns(dp, in, turns, true, false); }
const TurnsRoad TurnsRoads[] = {{"single particle", SingleParticleTurns},
                                {"distribution as columns", ColumnsTurns},
                                {"distribution as columns, SSE2", BaselineTurns},
                                {"distribution drawn", DrawnTurns},
                                {"map turn", MapTurns}};

// PTC's coordinates after the turn of each particle, from the end segment of the table that the job wrote
// (columns NUMBER, TURN, X, PX, Y, PY, ...): positions, and slopes of the momenta PTC holds in units of the
// reference momentum, which is the particles' own.
Points PtcTurn() {
    std::ifstream f(std::string(LATTICOR_TEST_DATA) + "/madx/track_one_passage_trackone");
    EXPECT_TRUE(f.good());
    Points out;
    bool end = false;
    for (std::string line; std::getline(f, line);) {
        if (line.rfind("#segment", 0) == 0) {
            end = line.find("end") != std::string::npos;
            continue;
        }
        if (!end || line.empty() || line[0] == '@' || line[0] == '*' || line[0] == '$') continue;
        std::istringstream in(line);
        double number = 0, turn = 0, x = 0, px = 0, y = 0, py = 0;
        in >> number >> turn >> x >> px >> y >> py;
        const double ps = std::sqrt(1 - px * px - py * py);
        out.push_back({x, px / ps, y, py / ps});
    }
    return out;
}

class OnePassageTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
        TrackingAperture = 1.0;
        // The ring as a user brings it: MAD-X's file flattened by SAVE with its beam, read by the MAD-X reader,
        // analysed as the ring window does.
        for (int i = 1; i <= UnitCount + 1; ++i) CopyUnitRow(i, 0);
        UnitCount = 0;
        TMadxDecodeResult r;
        ASSERT_EQ(LoadMadxFile(DataPath("madx/track_one_passage_saved.seq"), false, r), 0);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        InstallBeamServices();
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        ElemMatrices(false);
        ASSERT_TRUE(PeriodicRingOptics());
        WorkingWindow = "ring";
        ClosedRing = true;
    }
    void TearDown() override {
        UseBaselineColumns(false);
        MultiTurn = false;
        FileTest::TearDown();
    }
};

// Over 100 turns the coordinates are a smooth function of dp/p through 0 on every road: particles at 0, 1e-13 and
// 2e-13 part by what that momentum moves along the ring's dispersion and chromaticity (near 1 and 0.5), 1.1e-12 m
// at each step (bound 1.5e-12), the same at both steps within 3e-14 m and rad (1.1e-14 here: 1 + dp/p holds the
// steps to 2.2e-16, and the strengths scaled by it round again). While the magnets crossed particles on momentum
// by their matrices and thick kicks, the first step was 2.1e-5 m.
TEST_F(OnePassageTest, ParticlesOnMomentumAndAHairOffTrackAlikeOnEveryRoad) {
    for (const TurnsRoad& road : TurnsRoads) {
        SCOPED_TRACE(road.name);
        const Points on = road.road(0.0, PtcStarts, 100), off = road.road(1e-13, PtcStarts, 100),
                     further = road.road(2e-13, PtcStarts, 100);
        for (std::size_t j = 0; j < PtcStarts.size(); ++j)
            for (std::size_t k = 0; k < 4; ++k) {
                const std::string what = "particle " + std::to_string(j + 1) + ", coordinate " + std::to_string(k + 1);
                ExpectClose(off[j][k], on[j][k], 0, 1.5e-12, what);
                ExpectClose(further[j][k] - off[j][k], off[j][k] - on[j][k], 0, 3e-14, what + ", second step");
            }
    }
}

// Once round the ring every road takes the particles on momentum where PTC's exact model takes them: within
// 1e-8 m and rad, what PTC's integration (6th order, 40 steps a magnet; 80 move it by 3e-11) and the passages'
// model of the rectangular gradient bends' faces leave (3.9e-9 m in z above the axis, 3e-11 m in x). The
// first-order matrices and thick kicks had left 5.8e-6 m.
TEST_F(OnePassageTest, ATurnOnMomentumIsPtcsExactTrackOnEveryRoad) {
    const Points ptc = PtcTurn();
    ASSERT_EQ(ptc.size(), PtcStarts.size());
    for (const TurnsRoad& road : TurnsRoads) {
        SCOPED_TRACE(road.name);
        const Points out = road.road(0.0, PtcStarts, 1);
        for (std::size_t j = 0; j < PtcStarts.size(); ++j)
            for (std::size_t k = 0; k < 4; ++k)
                ExpectClose(out[j][k], ptc[j][k], 0, 1e-8,
                            "particle " + std::to_string(j + 1) + ", coordinate " + std::to_string(k + 1));
    }
}

}  // namespace
}  // namespace latticor::testing
