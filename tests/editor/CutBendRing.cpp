// ALS with a fringe integral on its bends, and its optics before and after a cut.
#include "CutBendRing.h"

#include <fstream>
#include <iterator>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/Reset.h"
#include "exchange/LoadMadX.h"
#include "optics/Chromaticity.h"
#include "optics/RadiationIntegrals.h"
#include "support/TestSupport.h"

namespace latticor::testing {

// Loads a ring into the global lattice tables, condenses its optics into a plain record, and
// compares two such records by position along the ring. The record copies its values out of the
// tables, which a cut and the next optics run overwrite. So take the record of the uncut ring
// first, cut, take a second one, then compare. A lattice that cannot be read is reported to the
// running test and returned as false.
bool ReadAlsWithFringe() {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx/als_fint.seq", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ResetLatticeData(0, false);
    TMadxDecodeResult r;
    DecodeMadxFile(text, false, r);
    if (r.ResultCode != MadxDecoded) {
        ADD_FAILURE() << "als_fint.seq not decoded: " << r.ResultCode;
        return false;
    }
    UnitCount = CountUnits();
    int bends = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        // A bend counts when both fringe values arrived, so a value lost in reading shows as a
        // count below 36.
        if (UnitType[i] == "RBEND" && FringeInt[i] == 0.5 && HalfGap[i] == 0.02) ++bends;
        if (UnitType[i] == "RFCAV") RFVoltage[i] = 0;
    }
    EXPECT_EQ(bends, AlsBends) << "three bends in each of the twelve cells";
    return bends == AlsBends;
}

TRingOptics RingOpticsNow() {
    WorkingWindow = "ring";
    UnitCount = CountUnits();
    int status = 0;
    CalcOptics(status, nullptr, true, true, true, false);
    EXPECT_EQ(status, 1);
    TRingOptics o;
    double s = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        o.s.push_back(s);
        o.betaX.push_back(BetaX[i]);
        o.betaZ.push_back(BetaZ[i]);
        s += UnitLength[i];
    }
    // Index UnitCount + 1 is the exit of the last unit, so the phase there is the advance of one
    // whole turn.
    o.tuneX = MuX[UnitCount + 1] / (2 * Pi);
    o.tuneZ = MuZ[UnitCount + 1] / (2 * Pi);
    RingChromaticity();
    o.chromX = ChromX, o.chromZ = ChromZ;
    double I4z = 0;
    RadiationIntegralsBends(o.I[0], o.I[1], o.I[2]);
    RadiationIntegralsTwiss(o.I[3], I4z, o.I[4]);
    return o;
}

void ExpectUncutOptics(const TRingOptics& uncut, const TRingOptics& cut, const std::string& what) {
    SCOPED_TRACE(what);
    // Products of some thousand matrices.
    ExpectClose(cut.tuneX, uncut.tuneX, 1e-9, 0, "Qx");
    ExpectClose(cut.tuneZ, uncut.tuneZ, 1e-9, 0, "Qz");
    ExpectClose(cut.chromX, uncut.chromX, 1e-9, 0, "dQx/(dp/p)");
    ExpectClose(cut.chromZ, uncut.chromZ, 1e-9, 0, "dQz/(dp/p)");
    for (int k = 0; k < 5; ++k) ExpectClose(cut.I[k], uncut.I[k], 1e-9, 0, "I" + std::to_string(k + 1));
    std::size_t j = 0;
    // j moves only forward through the cut ring. If a 2 m unit at s = 1 is halved, the cut ring
    // has entries at 1 and 2, and the uncut unit at 3 steps over the one at 2.
    for (std::size_t k = 0; k < uncut.s.size(); ++k) {
        while (j + 1 < cut.s.size() && cut.s[j] < uncut.s[k] - 1e-9) ++j;
        ASSERT_NEAR(cut.s[j], uncut.s[k], 1e-9) << "a slice starts where unit " << k + 1 << " starts";
        ExpectClose(cut.betaX[j], uncut.betaX[k], 1e-9, 0, "betx at unit " + std::to_string(k + 1));
        ExpectClose(cut.betaZ[j], uncut.betaZ[k], 1e-9, 0, "bety at unit " + std::to_string(k + 1));
    }
}

}  // namespace latticor::testing
