// Off-axis orbits of a ring of rectangular gradient bends with thick skew quadrupoles and other magnets directly
// beside the bends' faces, as users bring it from MAD-X and make its orbits in the ring window: the rebuilt lattice
// against the tracked turn and against PTC.
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "OffAxisFixture.h"
#include "SkewQuadRings.h"

namespace latticor::testing {
namespace {

class FaceNeighboursOrbitTest : public PtcOffAxisTest, public ::testing::WithParamInterface<TFaceRing> {};

// The orbit crosses the faces of the rectangular bends off their planes, and the rebuilt lattice places the orbit's
// points of the units beside a face on it. A magnet or solenoid there had its map taken from the plane of its own
// end, without the orbit's way between that plane and the face: its rebuilt lattice's eigentunes were 3.8e-5 from
// the tracked turn's at dp/p 3e-3 and 1.3e-4 at 1e-2, whether it is a skew quadrupole or a normal one, and with
// or without the fringe integral. Two bends back to back lost the way between their faces where a drift of no
// length parted them, and took it with the wrong sign where the faces overlap (2.8e-4 at -3e-3). And where the
// skew quadrupoles and solenoids couple the orbit's dispersion into the vertical plane, so that the orbit crosses
// every magnet with slopes in both planes, the rebuilt units' matrices took each plane's offsets and slopes alone,
// while the units beside them and the tracked turn share rigid frames (2.7e-8 at 1e-2 where the skew quadrupoles
// stand apart from the bends). Now the rebuilt lattice has the tracked turn's eigentunes and, without the fringe
// integral, PTC's. (With it the vertical eigentune is 1.6e-4 from PTC's at dp/p 1e-2 on the ring without the skew
// quadrupoles as well, the faces' fringe integral off momentum, which this comparison leaves out.)
TEST_P(FaceNeighboursOrbitTest, OffAxisOrbitsAreThoseOfTheTrackedTurnAndOfPtc) {
    const TFaceRing& ring = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenRing([&ring] { ReadMadxFileIntoTables(ring.file); }));
    for (const TPtcCoupledOrbit& c : ring.ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
        // The closure's first-order matrices of the quadrupoles, and the faces' fringe integral off the mid-plane:
        // 2.6e-9 m without it and 4.3e-8 m with it are seen.
        ExpectClose(OrbitX[1], c.x, 0, 1e-7, "x");
        ExpectClose(OrbitZ[1], c.z, 0, 1e-7, "z");
        const std::array<double, 2> e = EigenTunes();
        if (!ring.fringeIntegral) {
            const std::array<double, 2> f = Folded(c.q1, c.q2);
            // The two models: 1.9e-8 is seen at dp/p 1e-2, and 1.45e-7 where the solenoids stand beside the skew
            // quadrupoles, which the tracked turn shows as well.
            ExpectClose(e[0], f[0], 0, 2e-7, "first eigentune");
            ExpectClose(e[1], f[1], 0, 2e-7, "second eigentune");
        }
        // The tracked turn from the orbit's start ends within some 1e-9 m of it; the map by differences leaves
        // 1.7e-9 of an eigentune.
        ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 3e-9, 5e-9, 5e-9));
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, FaceNeighboursOrbitTest, ::testing::ValuesIn(FaceRings),
                         [](const ::testing::TestParamInfo<TFaceRing>& i) {
                             const std::string f = i.param.file;
                             return f.substr(0, f.size() - 4);
                         });

}  // namespace
}  // namespace latticor::testing
