// The optics kernel reaches the beam routines through the hooks InstallBeamServices fills: an active cavity's
// matrix and the Twiss propagation through a real scatterer work only once they are installed.
#include "BeamFixtures.h"
#include "beam/BeamServices.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "optics/ElementMatrices.h"
#include "optics/RFMatrices.h"
#include "optics/TwissPropagation.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class BeamServicesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
        SetRFStepRoutines(nullptr, nullptr);
        SetScatterTwissGrowth(nullptr);
    }
    void TearDown() override {
        SetRFStepRoutines(nullptr, nullptr);
        SetScatterTwissGrowth(nullptr);
    }
};

TEST_F(BeamServicesTest, CavityMatricesNeedTheInstalledGainRoutine) {
    SetNamedBeam(1, 0.2);
    const int c = AddUnit("CAV", "RFCAV", 0.5);
    RFVoltage[c] = 500;
    RFFrequency[c] = 200;
    AddUnit("D", "DRIFT", 1.0);
    UnitGroupCode[c] = 11;
    ScanLatticeContents();
    int status = 0;
    EXPECT_THROW(ElemMatrices(false), std::logic_error);
    InstallBeamServices();
    EnergyProfile(status, true);
    ElemMatrices(false);
    // Acceleration shrinks the transverse phase space: det of the horizontal block is (beta gamma)in/out < 1.
    const double det = R11[c] * R22[c] - R12[c] * R21[c];
    EXPECT_LT(det, 1.0);
    EXPECT_GT(KinEnergy[c + 1], KinEnergy[c]);
}

TEST_F(BeamServicesTest, TwissThroughARealScattererNeedsTheInstalledGrowth) {
    SetNamedBeam(1, 0.2);
    AddUnit("D", "DRIFT", 1.0);
    const int s = AddUnit("FOIL", "SCATR", 0.001);
    AddUnit("D", "DRIFT", 1.0);
    UnitGroupCode[s] = 30;
    AddScatterSet("FOIL", "Carbon", 6, 12.011, 2.0, 42.7, 59.2, 85.8);
    ScanLatticeContents();
    ASSERT_TRUE(ScatterersOn);
    int status = 0;
    InstallRFStepRoutines();
    EnergyProfile(status, true);
    ElemMatrices(false);
    BetaX[1] = BetaZ[1] = 5;
    EmittanceX[1] = EmittanceZ[1] = 1;
    EXPECT_THROW(PropagateTwiss(1, 1, status), std::logic_error);
    InstallBeamServices();
    PropagateTwiss(1, 1, status);
    EXPECT_EQ(status, 1);
    EXPECT_GT(EmittanceX[UnitCount + 1], 1.0);
    EXPECT_GT(EmittanceZ[UnitCount + 1], 1.0);
}

}  // namespace
}  // namespace latticor::testing
