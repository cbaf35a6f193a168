// Rings whose bends' faces carry fringe integrals, their off-axis orbits made as the ring window's command makes
// them, against the hard-edge tracker in first and second order, and the tracker against PTC.
#include <cmath>
#include <string>

#include "FringeRings.h"
#include "GradientBendRings.h"
#include "HardEdgeTracker.h"
#include "OffAxisRoad.h"
#include "OrbitFixtures.h"
#include "core/FileTestSupport.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

using FringeChromaticityTest = FileTest;

const TrackedRing* Built = nullptr;
void BuildRing() { AddRingUnits(*Built); }

// The fractional part of a tune.
double Fraction(double q) { return q - std::floor(q); }

// PTC takes a face's fringe correction psi for the particle's curvature times its momentum, h (1 + dp/p) (its
// exact fringe map multiplies by the longitudinal momentum), where the particle's own curvature is h / (1 + dp/p):
// the tracker with that law has PTC's tunes, with FINT and without, to the integrations of both (1.7e-8 is seen);
// with the particle's own curvature it has the tunes of the off-axis orbits the program makes, their magnets their
// own passages about the orbit (1e-9 is seen in Qz at dp/p 1e-2). PTC's law puts Qz 3.3e-4 above them at dp/p
// -1e-2 and 3.2e-4 below at 1e-2 on the first ring; the reference's curvature had put the off-axis orbits' Qz
// 1.7e-4 above at -1e-2.
TEST_F(FringeChromaticityTest, OffAxisOrbitsHaveTheTunesOfTheFringesOfTheParticlesOwnCurvature) {
    for (const TFringeRing& r : FringeRings()) {
        SCOPED_TRACE(r.name);
        TrackedRing asPtc = r.ring;
        asPtc.FringePower = 1;
        const TrackedRing none = WithoutFringes(r.ring);
        for (std::size_t k = 0; k < r.ptc.size(); ++k) {
            const double dp = r.ptc[k].dp;
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            double qx = 0, qz = 0;
            TrackedTunes(asPtc, dp, qx, qz);
            ExpectClose(Fraction(qx), r.ptc[k].qx, 0, 5e-8, "the tracker as PTC, Qx");
            ExpectClose(Fraction(qz), r.ptc[k].qz, 0, 5e-8, "the tracker as PTC, Qz");
            TrackedTunes(none, dp, qx, qz);
            ExpectClose(Fraction(qz), r.ptcNone[k].qz, 0, 5e-8, "the tracker without fringe fields, Qz");
            double tx = 0, tz = 0, ox = 0, oz = 0;
            TrackedTunes(r.ring, dp, tx, tz);
            Built = &r.ring;
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildRing, dp, ox, oz));
            // In x the integrations part by 2.7e-8 at dp/p 1e-2.
            ExpectClose(ox, tx, 0, 5e-8, "off-axis orbit against the tracker, Qx");
            ExpectClose(oz, tz, 0, 2e-8, "off-axis orbit against the tracker, Qz");
        }
    }
}

// The chromaticity of the ring window's formulas is the tracker's of the particle's own curvature (both take the
// faces' fringe at the particle's curvature and crossing angle), and so are the first and second order of the
// off-axis orbits' tunes; the tracker with PTC's law has PTC's chromaticity of ptc_normal in both orders. The
// formulas had taken the faces' correction psi for the reference's curvature, and their terms of the face's
// crossing as Brown's map has them for psi = 0: 1.6e-2 and 9.9e-3 of dQz/(dp/p) below the particle's own.
TEST_F(FringeChromaticityTest, RingsWithFringeFieldsHaveTheTrackersChromaticityInFirstAndSecondOrder) {
    for (const TFringeRing& r : FringeRings()) {
        SCOPED_TRACE(r.name);
        double tx = 0, tz = 0;
        TrackedChromaticity(r.ring, 1e-6, tx, tz);
        Built = &r.ring;
        ResetKeepingTempFiles();
        BuildRing();
        ASSERT_NO_FATAL_FAILURE(AnalyseRing());
        for (void (*form)() : {RingChromaticity, RingChromaticity2}) {
            form();
            // The tracker's integration and difference quotients: below 1e-7.
            ExpectClose(ChromX, tx, 1e-7, 0, "dQx/(dp/p) against the tracker");
            ExpectClose(ChromZ, tz, 1e-7, 0, "dQz/(dp/p) against the tracker");
        }
        // The second order from tunes at dp/p 0, +-2.5e-3 and +-5e-3, over whose squares the tunes' rests weigh:
        // in x the integrations part the tracker's tunes from the others' by 3e-9 at 5e-3, which leaves 5e-4 (in z
        // 1.1e-5 is seen).
        const double d = 2.5e-3;
        double trackedX[5], trackedZ[5], offAxisX[5], offAxisZ[5], ptcX[5], ptcZ[5];
        TrackedRing asPtc = r.ring;
        asPtc.FringePower = 1;
        for (int j = 0; j < 5; ++j) {
            const double dp = (j - 2) * d;
            TrackedTunes(r.ring, dp, trackedX[j], trackedZ[j]);
            TrackedTunes(asPtc, dp, ptcX[j], ptcZ[j]);
            ASSERT_NO_FATAL_FAILURE(OffAxisTunes(BuildRing, dp, offAxisX[j], offAxisZ[j]));
        }
        const double x2 = SecondDerivative(trackedX, d), z2 = SecondDerivative(trackedZ, d);
        ExpectClose(SecondDerivative(offAxisX, d), x2, 0, 1e-3, "d2Qx/(dp/p)2 of the off-axis orbits");
        ExpectClose(SecondDerivative(offAxisZ, d), z2, 0, 5e-5, "d2Qz/(dp/p)2 of the off-axis orbits");
        // PTC's normal form against the differences, whose truncation leaves 1.6e-4 more.
        ExpectClose(SecondDerivative(ptcX, d), r.ptcChromaticity.x2, 0, 1e-3, "the tracker as PTC, d2Qx/(dp/p)2");
        ExpectClose(SecondDerivative(ptcZ, d), r.ptcChromaticity.z2, 0, 3e-4, "the tracker as PTC, d2Qz/(dp/p)2");
        double px = 0, pz = 0;
        TrackedChromaticity(asPtc, 1e-6, px, pz);
        ExpectClose(px, r.ptcChromaticity.x, 1e-7, 0, "the tracker as PTC, dQx/(dp/p)");
        ExpectClose(pz, r.ptcChromaticity.z, 1e-7, 0, "the tracker as PTC, dQz/(dp/p)");
    }
}

}  // namespace
}  // namespace latticor::testing
