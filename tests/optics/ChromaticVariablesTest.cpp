// Chromatic W-vector from a stored reference Twiss graph and the current Twiss functions: the closed form per
// position, the scaling with dp/p, identical solutions, and the refusals.
#include <stdlib.h>

#include <cmath>
#include <filesystem>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "optics/ChromaticVariables.h"

namespace latticor::testing {
namespace {

class ChromaticVariablesTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "latticor-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Settings.TempFileStem = dir_ + "/QN123";
        UnitCount = 3;
        for (int i = 1; i <= 4; ++i) {
            UnitType[i] = "DRIFT";
            BetaX[i] = 2 + i;
            AlphaX[i] = 0.1 * i;
            BetaZ[i] = 5 - 0.5 * i;
            AlphaZ[i] = -0.2 * i;
        }
        int status = 0;
        SaveTempGraph(status, 450, 451, 4, 1, 4, 0.5, 0.4, 0.3, 0.6, 0.75, 0.2, 0.1, 0.3, 0.2, false);
        ASSERT_EQ(status, 1);
        OffAxisCount = 1;
        OffAxisCurrent = 1;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(ChromaticVariablesTest, WVectorOfTwoTwissSolutions) {
    int status = 0;
    OffAxisOrbits[1].DpP = 0.001;
    ChromaticVariables(status);
    ASSERT_EQ(status, 1);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(ResultPairsX[2 * i - 1], 0.0) << "identical solutions";

    // The current optics changed: b = (beta - beta0) / s, a = (alpha beta0 - alpha0 beta) / s,
    // s = sqrt(beta0 beta) dp/p, the exit slot included.
    for (int i = 1; i <= 4; ++i) {
        BetaX[i] *= 1.01;
        AlphaX[i] += 0.02;
        BetaZ[i] *= 0.98;
    }
    ChromaticVariables(status);
    double b4 = 0;
    for (int i = 1; i <= 4; ++i) {
        const double b0 = BetaX[i] / 1.01, a0 = AlphaX[i] - 0.02;
        const double s = std::sqrt(b0 * BetaX[i]) * 0.001;
        ExpectClose(ResultPairsX[2 * i - 1], (BetaX[i] - b0) / s, 1e-12, 0, "b");                   // rounding
        ExpectClose(ResultPairsX[2 * i], (AlphaX[i] * b0 - a0 * BetaX[i]) / s, 1e-12, 1e-12, "a");  // rounding
        if (i == 4) b4 = ResultPairsZ[2 * i - 1];
    }
    OffAxisOrbits[1].DpP = 0.002;
    ChromaticVariables(status);
    ExpectClose(ResultPairsZ[7], b4 / 2, 1e-12, 0, "twice dp/p, half the vector");  // rounding
}

TEST_F(ChromaticVariablesTest, ZeroMomentumStepOrNoOrbitIsRefused) {
    ResultPairsX[1] = 7;
    int status = 0;
    OffAxisOrbits[1].DpP = 0;
    ChromaticVariables(status);
    EXPECT_EQ(status, 2);
    OffAxisOrbits[1].DpP = 0.001;
    OffAxisCurrent = 0;
    ChromaticVariables(status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ResultPairsX[1], 7.0) << "nothing written";
}

}  // namespace
}  // namespace latticor::testing
