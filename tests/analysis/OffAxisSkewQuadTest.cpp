// Off-axis orbits of a ring of rectangular gradient bends with thick skew quadrupoles, as users bring it from
// MAD-X and make its orbits in the ring window: the rebuilt lattice against the tracked turn and against PTC.
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "OffAxisFixture.h"

namespace latticor::testing {
namespace {

// One of the rings of tests/data/madx/offaxis_skew_quads.madx, flattened by MAD-X SAVE, with PTC's closed orbit at
// the ring's start and its eigentunes at dp/p -1e-2, -3e-3, 3e-3 and 1e-2 on the saved file, as that job prints
// them. Without a fringe integral the eigentunes are compared with PTC's too.
struct TSkewQuadRing {
    const char* file;
    bool fringeIntegral;
    std::vector<TPtcCoupledOrbit> ptc;
};

void PrintTo(const TSkewQuadRing& r, std::ostream* os) { *os << r.file; }

const TSkewQuadRing SkewQuadRings[] = {
    {"skew_quads_fint.seq",
     true,
     {{-1e-2, 0.8235163216, 0.4655527451, -1.7091438515e-02, 4.1731153317e-05},
      {-3e-3, 0.8259198239, 0.4614361975, -5.1154701853e-03, 1.2864026449e-05},
      {3e-3, 0.8281588215, 0.4581373265, 5.1051401512e-03, -1.3140659509e-05},
      {1e-2, 0.8309670135, 0.4545436384, 1.6976689450e-02, -4.4806607315e-05}}},
    {"skew_quads_nofint.seq",
     false,
     {{-1e-2, 0.8235237231, 0.4815017473, -1.7090645081e-02, 3.7663415641e-05},
      {-3e-3, 0.8259270153, 0.4774273342, -5.1152286648e-03, 1.1626924372e-05},
      {3e-3, 0.8281658244, 0.4741624724, 5.1048955947e-03, -1.1890036994e-05},
      {1e-2, 0.8309737892, 0.4706060758, 1.6975862249e-02, -4.0588735319e-05}}},
    {"skew_quads_rolled.seq",
     false,
     {{-1e-2, 0.8253732753, 0.4746622997, -1.6795858870e-02, 3.0311418638e-05},
      {-3e-3, 0.8277324219, 0.4705793533, -5.0259675181e-03, 9.3791062933e-06},
      {3e-3, 0.8299334187, 0.4673130085, 5.0148153724e-03, -9.6096783365e-06},
      {1e-2, 0.8326973394, 0.4637592818, 1.6671966145e-02, -3.2874932837e-05}}},
    {"skew_quads_solenoid.seq",
     false,
     {{-1e-2, 0.8248042217, 0.4925658589, -1.6848100045e-02, 3.3701916463e-04},
      {-3e-3, 0.8270782209, 0.4883614404, -5.0439195649e-03, 1.0223875589e-04},
      {3e-3, 0.8292100685, 0.4849925857, 5.0346823308e-03, -1.0312804390e-04},
      {1e-2, 0.8318975346, 0.4813228663, 1.6745515568e-02, -3.4690827911e-04}}},
};

class SkewQuadOrbitTest : public PtcOffAxisTest, public ::testing::WithParamInterface<TSkewQuadRing> {};

// The skew quadrupoles couple the orbit's dispersion into the vertical plane, so that the orbit crosses every magnet
// with slopes in both planes. The rebuilt units' matrices had taken each plane's offsets and slopes about the orbit
// alone, while the units beside them and the tracked turn share rigid frames: on the ring without a fringe
// integral the rebuilt lattice's eigentunes were 2.7e-8 from the tracked turn's at dp/p 1e-2 (4.6e-8 with the
// solenoids), and 4.6e-8 from PTC's. Now the orbit is PTC's and the tracked turn's, and the rebuilt lattice has the
// tracked turn's eigentunes and, without the fringe integral, PTC's. (With it the vertical eigentune is 1.6e-4 from
// PTC's at dp/p 1e-2 on the ring without the skew quadrupoles as well, the faces' fringe integral off momentum,
// which this comparison leaves out.)
TEST_P(SkewQuadOrbitTest, OffAxisOrbitsAreThoseOfTheTrackedTurnAndOfPtc) {
    const TSkewQuadRing& ring = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenRing([&ring] { ReadMadxFileIntoTables(ring.file); }));
    for (const TPtcCoupledOrbit& c : ring.ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
        // The closure's first-order matrices of the quadrupoles, and the faces' fringe integral off the mid-plane:
        // 2e-9 m without it and 4.3e-8 m with it are seen.
        ExpectClose(OrbitX[1], c.x, 0, 1e-7, "x");
        ExpectClose(OrbitZ[1], c.z, 0, 1e-7, "z");
        const std::array<double, 2> e = EigenTunes();
        if (!ring.fringeIntegral) {
            const std::array<double, 2> f = Folded(c.q1, c.q2);
            // The two models: 1.8e-8 is seen at dp/p 1e-2, and 1.4e-7 where the solenoids stand beside the skew
            // quadrupoles, which the tracked turn shows as well.
            ExpectClose(e[0], f[0], 0, 2e-7, "first eigentune");
            ExpectClose(e[1], f[1], 0, 2e-7, "second eigentune");
        }
        // The tracked turn from the orbit's start ends within some 1e-9 m of it; the map by differences leaves
        // 7e-10 of an eigentune.
        ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 3e-9, 5e-9, 5e-9));
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, SkewQuadOrbitTest, ::testing::ValuesIn(SkewQuadRings),
                         [](const ::testing::TestParamInfo<TSkewQuadRing>& i) {
                             const std::string f = i.param.file;
                             return f.substr(std::string("skew_quads_").size(), f.size() - 15);
                         });

}  // namespace
}  // namespace latticor::testing
