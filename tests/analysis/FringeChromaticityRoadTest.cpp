// Rings whose bends' faces carry fringe integrals, read from their saved MAD-X files as users bring them, in the
// ring window and as transfer lines in the line window: the chromaticity each window shows against the hard-edge
// tracker's, whose fringe correction of each face is that of the particle's own curvature and crossing angle.
#include <string>

#include "OrbitFixture.h"
#include "beam/FringeRings.h"
#include "beam/HardEdgeTracker.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

using FringeChromaticityRoadTest = OrbitWindowTest;

// The ring window showed 1.818 for dQz/dp/p of the ring of rectangular bends and 0.792 of the other (PTC, whose
// fringe correction grows with the particle's momentum where its curvature falls, gives 1.802 and 0.782); the
// tracker gives 1.834 and 0.801.
TEST_F(FringeChromaticityRoadTest, TheRingWindowShowsTheChromaticityOfTheFringesOfTheParticlesOwnCurvature) {
    for (const TFringeRing& r : FringeRings()) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(OpenRing([&] { ReadMadxFileIntoTables(r.file); }));
        // PTC's tunes: its ten integration steps per magnet and ten digits.
        ExpectClose(TuneX, r.qx, 0, 1e-8, "Qx");
        ExpectClose(TuneZ, r.qz, 0, 1e-8, "Qz");
        double x = 0, z = 0;
        TrackedChromaticity(r.ring, 1e-6, x, z);
        // The tracker's integration and difference quotients: below 1e-7.
        ExpectClose(ChromX, x, 1e-7, 0, "dQx/dp/p");
        ExpectClose(ChromZ, z, 1e-7, 0, "dQz/dp/p");
    }
}

// The same files as transfer lines from the entry values the line dialog offers: the line window shows the
// derivatives of the phase advances with those values held, the tracker's of the orbit that enters on the entry
// dispersion. They had been 0.20 and 0.050 rad below in mu_z.
TEST_F(FringeChromaticityRoadTest, TheLineWindowShowsThePhaseAdvancesChangeOfTheFringesOfTheParticlesOwnCurvature) {
    for (const TFringeRing& r : FringeRings()) {
        SCOPED_TRACE(r.name);
        ASSERT_NO_FATAL_FAILURE(OpenLine([&] { ReadMadxFileIntoTables(r.file); }));
        double x = 0, z = 0;
        TrackedLinePhases(r.ring, BetaX[1], AlphaX[1], BetaZ[1], AlphaZ[1], DispX[1], DispPrimeX[1], 1e-6, x, z);
        // The tracker's integration and difference quotients: below 1e-7 of the phases' derivatives.
        ExpectClose(ChromX, x, 1e-7, 1e-7, "dmux/dp/p");
        ExpectClose(ChromZ, z, 1e-7, 1e-7, "dmuz/dp/p");
    }
}

}  // namespace
}  // namespace latticor::testing
