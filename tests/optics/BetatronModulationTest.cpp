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
#include "optics/ElementMatrices.h"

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
    HoldKicksAs(TKickKind::Quad);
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

// One unit of a ring cell: type, name, length [m], gradient k [m-2] (focusing negative), bend angle [rad].
struct TCellUnit {
    const char* type;
    const char* name;
    double L, k, angle;
};

// cells x cell as an analysed ring whose sequence starts `turn` units into it (the first `turn` units moved to the
// end), with the half-kick model of a relative excitation error e of every gradient in the kick memory: e k L / 2
// at the entrance and at the exit of each unit (x' += kick x, z' -= kick z), the exit of the last unit being the
// lattice exit N + 1.
bool BuildTurnedRing(const std::vector<TCellUnit>& cell, int cells, int turn, double e) {
    const int n = cells * static_cast<int>(cell.size());
    for (int j = 1; j <= n; ++j) {
        const TCellUnit& u = cell[static_cast<std::size_t>((j - 1 + turn) % n) % cell.size()];
        AddUnit(j, u.type, u.name, u.L);
        QuadK[j] = u.k;
        BendAngleX[j] = u.angle;
    }
    SetProtonBeam(2.0 - ProtonMass);
    ElemMatrices(false);
    if (!AnalyseRing()) return false;
    for (int j = 1; j <= n; ++j) {
        const double kick = e * QuadK[j] * UnitLength[j] / 2;
        for (int p : {j, j + 1}) {
            KickMemory[2 * p - 1] += kick;
            KickMemory[2 * p] -= kick;
        }
    }
    HoldKicksAs(TKickKind::Quad);
    return true;
}

TEST_F(BetatronModulationTest, ExitHalfOfTheLastUnitsErrorCountsLikeEveryOther) {
    // The same ring started at another unit has the same beta-beat at each of its points and the same tune
    // change: a ring ending in a drift against one ending in a whole or in half a quadrupole.
    const double angle = 2 * std::numbers::pi / 16;
    const TCellUnit QF{"QUADR", "QF", 0.5, -0.8, 0}, QFh{"QUADR", "QF", 0.25, -0.8, 0}, QD{"QUADR", "QD", 0.5, 0.8, 0},
        D{"DRIFT", "D1", 0.5, 0, 0}, B{"SBEND", "B", 2.0, 0, angle};
    const std::vector<TCellUnit> whole = {QF, D, B, D, QD, D, B, D}, halves = {QFh, D, B, D, QD, D, B, D, QFh};
    struct Case {
        const char* name;
        std::vector<TCellUnit> cell;
        int driftLast, quadLast;  // the turns of the sequence that end in a drift and in a quadrupole
    };
    const Case cases[] = {{"a whole quadrupole last", whole, 0, 1}, {"half a quadrupole last", halves, 71, 0}};
    const int cells = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct Result {
            std::vector<double> beatX, beatZ;  // by the position in the unturned sequence
            double dMuX, dMuZ;
        };
        auto modulation = [&](int turn) {
            ResetAllTables();
            Settings.TempFileStem = dir_ + "/QN123";
            EXPECT_TRUE(BuildTurnedRing(c.cell, cells, turn, 0.01));
            BetatronModulation();
            const int n = UnitCount;
            Result r{std::vector<double>(static_cast<std::size_t>(n + 1)), std::vector<double>(n + 1),
                     OrbitX[2 * (n + 2) - 1], OrbitZ[2 * (n + 2) - 1]};
            for (int i = 1; i <= n; ++i) {
                const auto b = static_cast<std::size_t>((i - 1 + turn) % n + 1);
                r.beatX[b] = OrbitX[2 * i - 1];
                r.beatZ[b] = OrbitZ[2 * i - 1];
            }
            return r;
        };
        const Result ref = modulation(c.driftLast), end = modulation(c.quadLast);
        ASSERT_EQ(static_cast<int>(c.cell.size()) * cells, UnitCount);
        ASSERT_GT(std::fabs(ref.dMuX), 1e-3) << "the error moves the tune";
        // Tolerance: the same products taken in another order differ by rounding only.
        ExpectClose(end.dMuX, ref.dMuX, 0, 1e-9, "horizontal tune change");
        ExpectClose(end.dMuZ, ref.dMuZ, 0, 1e-9, "vertical tune change");
        for (std::size_t b = 1; b < ref.beatX.size(); ++b) {
            ExpectClose(end.beatX[b], ref.beatX[b], 0, 1e-9, "horizontal beat at " + std::to_string(b));
            ExpectClose(end.beatZ[b], ref.beatZ[b], 0, 1e-9, "vertical beat at " + std::to_string(b));
        }
    }
}

TEST_F(BetatronModulationTest, UnstablePerturbedRingIsMarked) {
    BuildFodoSbendRing(16);
    ASSERT_TRUE(AnalyseRing());
    const int n = UnitCount;
    KickMemory[1] = -3.0;  // a lens of focal length 0.33 m
    HoldKicksAs(TKickKind::Quad);
    BetatronModulation();
    EXPECT_EQ(OrbitX[1], -999.0);
    EXPECT_EQ(OrbitZ[2 * (n + 1)], -999.0);
    EXPECT_EQ(OrbitX[2 * (n + 2) - 1], -999.0);
    EXPECT_TRUE(PeriodicSolution) << "the unperturbed ring again";
}

}  // namespace
}  // namespace latticor::testing
