// Particles tracked off momentum on rings whose bends' faces carry fringe integrals, read from their saved MAD-X
// files as users bring them: the tunes of the tracked turns by every road against the hard-edge tracker, and the
// chromaticity they measure in first and second order against the ring window's and the tracker's.
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "FringeRings.h"
#include "HardEdgeTracker.h"
#include "TrackedRoads.h"
#include "TrackingFixture.h"
#include "core/FileTestSupport.h"
#include "core/LatticeHelpers.h"
#include "exchange/LoadMadX.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

class FringeTrackingTest : public FileTest {
protected:
    // The ring's saved file read into fresh tables, with the test's own directory for the temporary files.
    void Read(const TFringeRing& r) {
        ResetAllTables();
        Settings.TempFileStem = Path("QN123");
        std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx/" + r.file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TMadxDecodeResult result;
        DecodeMadxFile(text, false, result);
        ASSERT_EQ(result.ResultCode, MadxDecoded);
        UnitCount = CountUnits();
        // The normalised optics do not depend on the energy; the file holds no beam.
        SetTrackingProtons(2.0);
        for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
        TrackingAperture = 1.0;
        ElemMatrices(false);
        ASSERT_TRUE(PeriodicRingOptics());
    }
};

// Every road crosses the faces with the fringe correction of the particle's own curvature and crossing angle: the
// tracked turns have the tunes of the hard-edge tracker. The roads had taken the correction of the reference's
// curvature and at the face's angle, 1.7e-4 of Qz above the tracker at dp/p -1e-2 on the ring of rectangular bends.
TEST_F(FringeTrackingTest, TrackedTurnsThroughFringeFieldsHaveTheTrackersTunes) {
    for (const TFringeRing& r : FringeRings()) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(Read(r));
        for (const TPtcFringeTunes& p : r.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(p.dp));
            double qx = 0, qz = 0;
            TrackedTunes(r.ring, p.dp, qx, qz);
            for (const NamedRoad& road : Roads) {
                SCOPED_TRACE(road.name);
                const FixedPoint f = FindFixedPoint(road.road, p.dp);
                ASSERT_TRUE(f.converged);
                // The integrations of the tracker and of the passage: 3e-8 at dp/p 1e-2 in x, 1e-9 in z.
                ExpectClose(f.qx, qx - std::floor(qx), 0, 5e-8, "Qx");
                ExpectClose(f.qz, qz - std::floor(qz), 0, 1e-8, "Qz");
            }
        }
    }
}

// The chromaticity a user measures by tracking: from the tunes of the tracked turns at dp/p = +-1e-5 the ring
// window's of either formula, and the second order from the tunes at 0, +-2.5e-3 and +-5e-3 the tracker's. On the
// ring of rectangular bends the ring window had given 1.818029 for dQz/(dp/p), 1.4e-4 below what tracking measured
// then (its formula's faces were not the passage's) and 1.6e-2 below both now; the second order in z by tracking
// had been 0.1867, and is 0.1017.
TEST_F(FringeTrackingTest, ChromaticityByTrackingIsTheRingWindowsAndTheTrackersSecondOrder) {
    for (const TFringeRing& r : FringeRings()) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(Read(r));
        ExpectChromaticityByTrackingIsTheRingWindows(SingleParticleRoad);
        const double d = 2.5e-3;
        double trackedX[5], trackedZ[5], x[5], z[5];
        for (int j = 0; j < 5; ++j) {
            const FixedPoint f = FindFixedPoint(SingleParticleRoad, (j - 2) * d);
            x[j] = f.qx, z[j] = f.qz;
            TrackedTunes(r.ring, (j - 2) * d, trackedX[j], trackedZ[j]);
            trackedX[j] -= std::floor(trackedX[j]), trackedZ[j] -= std::floor(trackedZ[j]);
        }
        // The tunes' rests over the squares of the steps: the integrations' 3e-9 in x and 6e-10 in z at 5e-3 (the
        // tracking steps by its phase) leave 5e-4 and 1e-4.
        ExpectClose(SecondDerivative(x, d), SecondDerivative(trackedX, d), 0, 1e-3, "d2Qx/(dp/p)2");
        ExpectClose(SecondDerivative(z, d), SecondDerivative(trackedZ, d), 0, 2e-4, "d2Qz/(dp/p)2");
    }
}

}  // namespace
}  // namespace latticor::testing
