// The off-axis orbit command's road in the beam kernel's tests (see OffAxisRoad.h).
#include "OffAxisRoad.h"

#include <string>

#include "OrbitFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"
#include "support/TestSupport.h"

namespace latticor::testing {

// The stem is copied out before the reset and put back after it, because the reset covers the
// settings as well as the lattice tables.
void ResetKeepingTempFiles() {
    const std::string stem = Settings.TempFileStem;
    ResetAllTables();
    Settings.TempFileStem = stem;
}

void PrepareOrbitRing(void (*build)()) {
    ResetKeepingTempFiles();
    build();
    int status = 0;
    InsertOrbitUnits(status, false);
    ASSERT_EQ(status, OrbitUnitsInserted);
    ASSERT_NO_FATAL_FAILURE(AnalyseRing());
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
}

// The steps build on each other: element matrices, then the periodic solution, then its
// propagation, after which the tunes are read. A failed assertion returns early and leaves qx and
// qz as the caller set them.
void TunesAsItStands(double& qx, double& qz) {
    ElemMatrices(false);
    double trX = 0, trZ = 0;
    PeriodicTwiss(trX, trZ);
    ASSERT_TRUE(PeriodicSolution);
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    ASSERT_EQ(status, 1);
    qx = TuneX;
    qz = TuneZ;
}

void TunesOnRebuiltOrbit(double dp, double& qx, double& qz) {
    OrbitGeometry(false, dp);
    OffAxisOrbitOn = true;
    // Scales the stored momentum in place, so a second call without a fresh build would compound
    // it: at dp 3e-3, 1.003 becomes 1.006009.
    Momentum[1] *= 1 + dp;
    int status = 0;
    EnergyProfile(status, false);
    TunesAsItStands(qx, qz);
}

void CloseOrbitOf(void (*build)(), double dp) {
    ASSERT_NO_FATAL_FAILURE(PrepareOrbitRing(build));
    int status = 0;
    SaveNominalStrengths(status);
    ASSERT_EQ(status, OffMomentumDone);
    OffMomentumMatrices(status, 1, dp);
    ASSERT_EQ(status, OffMomentumDone);
    StartOnDispersion(dp);
    TrackClosureTurn();
    bool cx = false, cz = false;
    CloseOffAxisOrbit(cx, cz);
    ASSERT_TRUE(cx && cz);
    // The orbit was closed with strengths scaled to dp; they go back to nominal before the
    // rebuild, which applies dp itself.
    RestoreNominalMatrices(status, -1);
    ASSERT_EQ(status, OffMomentumDone);
}

void OffAxisTunes(void (*build)(), double dp, double& qx, double& qz) {
    ASSERT_NO_FATAL_FAILURE(CloseOrbitOf(build, dp));
    TunesOnRebuiltOrbit(dp, qx, qz);
}

void OffAxisChromaticity(void (*build)(), double& x, double& z) {
    const double dp = 1e-6;
    double qxp = 0, qzp = 0, qxm = 0, qzm = 0;
    ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, dp, qxp, qzp));
    ASSERT_NO_FATAL_FAILURE(OffAxisTunes(build, -dp, qxm, qzm));
    // Central difference: tunes 1e-5 apart over the span of 2e-6 give 5. Each side starts from
    // reset tables, so neither inherits the other's momentum.
    x = (qxp - qxm) / (2 * dp);
    z = (qzp - qzm) / (2 * dp);
}

}  // namespace latticor::testing
