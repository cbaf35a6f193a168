// The revolution-time iteration of harmonic-number cavities: its cap and the warning when it is reached.
#include <cmath>
#include <numbers>
#include <string>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class RevolutionTimeTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
    }
    // A 10.5 m ring of a 0.5 m cavity at harmonic number h and a drift, for a proton of 2 MeV.
    static void Ring(double VkV, double h) {
        SetNamedBeam(1, 0.002);
        const int i = AddUnit("CAV", "RFCAV", 0.5);
        AddUnit("D", "DRIFT", 10.0);
        RFVoltage[i] = VkV;
        SyncPhase[i] = 1.0;
        UnitGroupCode[i] = 1;
        RFOn = true;
        NormalisedDef[i] = true;
        RFFrequency[i] = h;
    }
    // Time of flight of one pass with the frequency fixed at h / T: T is a fixed point of the iteration when
    // it comes back unchanged.
    static double OnePassAt(double h, double T) {
        NormalisedDef[1] = false;
        RFFrequency[1] = h * 1e-6 / T;
        SyncPhase[1] = 1.0;
        int status = 0;
        EnergyProfile(status, true);
        EXPECT_EQ(status, ProfileDone);
        return TimeOfFlight(1, 2);
    }
};

TEST_F(RevolutionTimeTest, IterationThatDoesNotSettleStopsAtTheCapWithAWarning) {
    struct Case { double V, h; bool converges; };
    // 500 kV at h = 10 settles; 5 MV at h = 10 and h = 30 and 8 MV at h = 8 bring the protons to speeds at which
    // the gap of 0.5 m spans about beta lambda / 2 or more, where its gain changes fast with the speed, and the
    // iteration does not.
    for (const Case& k : {Case{5000.0, 10.0, false}, Case{500.0, 10.0, true}, Case{5000.0, 30.0, false},
                          Case{8000.0, 8.0, false}}) {
        ResetAllTables();
        FillPhysicalTables();
        int messages = 0;
        std::string caption, text;
        SetMessageBoxHandler([&](std::string_view t, std::string_view cap, unsigned) {
            ++messages;
            caption = cap;
            text = t;
            return 1;
        });
        Ring(k.V, k.h);
        int status = 0;
        EnergyProfile(status, true);
        const std::string what = "V " + std::to_string(k.V) + " h " + std::to_string(k.h);
        const double T = RevolutionTime;
        EXPECT_EQ(TimeOfFlight(1, 2), T) << what << ": the revolution time of the last pass";
        EXPECT_GT(KinEnergy[2], 0.0) << what << ": the profile is filled";
        if (k.converges) {
            EXPECT_EQ(status, ProfileDone) << what;
            EXPECT_EQ(messages, 0) << what;
            EXPECT_LE(std::fabs(OnePassAt(k.h, T) - T), 1e-12) << what << ": a fixed point";
        } else {
            EXPECT_EQ(status, ProfileRefused) << what;
            EXPECT_EQ(messages, 1) << what;
            EXPECT_EQ(caption, "WARNING") << what;
            EXPECT_NE(text.find(std::to_string(MaxRevolutionIterations)), std::string::npos) << what;
            EXPECT_GT(std::fabs(OnePassAt(k.h, T) - T), 1e-12) << what << ": really not settled";
        }
    }
}

}  // namespace
}  // namespace latticor::testing
