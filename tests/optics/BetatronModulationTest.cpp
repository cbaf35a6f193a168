// Beta modulation of one thin quadrupole error against the first-order beta-beat and tune-shift formulas, the
// unperturbed optics afterwards, and the marks of an unstable perturbed ring.
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "OpticsTestSupport.h"
#include "TwissTestLattices.h"
#include "core/Globals.h"
#include "optics/BetatronModulation.h"

namespace latticor::testing {
namespace {

class BetatronModulationTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "latticor-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Settings.TempFileStem = dir_ + "/QN123";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(BetatronModulationTest, OneQuadrupoleErrorGivesTheTextbookBetaBeat) {
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    const int n = UnitCount;
    std::vector<double> bx, bz, mx, mz;
    for (int i = 1; i <= n + 1; ++i) {
        bx.push_back(BetaX[i]);
        bz.push_back(BetaZ[i]);
        mx.push_back(MuX[i]);
        mz.push_back(MuZ[i]);
    }
    const double qx = TuneX, qz = TuneZ;
    // Thin lenses x' += kx x, z' += kz z at the entrance of unit 1 (positive kx defocuses).
    const double kx = 1e-4, kz = -2e-4;
    KickMemory[1] = kx;
    KickMemory[2] = kz;
    StatusFlags[QuadKicksSet] = true;
    BetatronModulation();
    // dbeta / beta = kx beta0 / (2 sin 2 pi Q) cos(2 psi - 2 pi Q), psi the phase from the lens; first order in
    // the kick: the second order, kx beta0 / (2 sin 2 pi Q) relative, is 1 % at these tunes near 4.
    const double mux = 2 * Pi * qx, muz = 2 * Pi * qz;
    for (int i = 1; i <= n + 1; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        const double ex = kx * bx[0] / (2 * std::sin(mux)) * std::cos(2 * mx[k] - mux);
        const double ez = kz * bz[0] / (2 * std::sin(muz)) * std::cos(2 * mz[k] - muz);
        ExpectClose(OrbitX[2 * i], ex, 0.02, 2e-5, "horizontal beat at " + std::to_string(i));
        ExpectClose(OrbitZ[2 * i], ez, 0.02, 4e-5, "vertical beat at " + std::to_string(i));
        ExpectClose(OrbitX[2 * i - 1], OrbitX[2 * i] * bx[k], 1e-12, 1e-15, "absolute change");  // rounding
    }
    // Phase change of the turn: 2 pi dQ = -kx beta0 / 2 (a defocusing lens lowers the tune).
    ExpectClose(OrbitX[2 * (n + 2) - 1], -kx * bx[0] / 2, 0.01, 0, "horizontal tune shift");
    ExpectClose(OrbitZ[2 * (n + 2) - 1], -kz * bz[0] / 2, 0.01, 0, "vertical tune shift");
    // The unperturbed optics are back.
    for (int i = 1; i <= n + 1; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        ExpectClose(BetaX[i], bx[k], 1e-12, 0, "beta x restored");  // rounding
        ExpectClose(MuZ[i], mz[k], 1e-12, 1e-12, "phase z restored");  // rounding
    }
    EXPECT_EQ(TuneX, qx);

    // Without a kick every difference is 0.
    KickMemory[1] = KickMemory[2] = 0;
    BetatronModulation();
    EXPECT_EQ(OrbitX[2 * 40], 0.0);
    EXPECT_EQ(OrbitZ[2 * (n + 2) - 1], 0.0);
}

TEST_F(BetatronModulationTest, UnstablePerturbedRingIsMarked) {
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    const int n = UnitCount;
    KickMemory[1] = -3.0;  // a lens of focal length 0.33 m
    StatusFlags[QuadKicksSet] = true;
    BetatronModulation();
    EXPECT_EQ(OrbitX[1], -999.0);
    EXPECT_EQ(OrbitZ[2 * (n + 1)], -999.0);
    EXPECT_EQ(OrbitX[2 * (n + 2) - 1], -999.0);
    EXPECT_TRUE(PeriodicSolution) << "the unperturbed ring again";
}

}  // namespace
}  // namespace latticor::testing
