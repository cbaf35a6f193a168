// Response, choice of correctors by single-corrector fits, solver inputs and the applied correction.
#include "errors/CorrectorSelection.h"

#include <cmath>
#include <functional>

#include "ErrorsFixtures.h"
#include "core/Random.h"

namespace latticor::testing {
namespace {

class CorrectorSelectionTest : public ErrorsTest {
protected:
    // m monitors and k correctors with the responses r[m][k] and the orbit y at the monitors.
    template <int M, int K>
    static void System(const double (&r)[M][K], const double (&y)[M], TCorrectionValues& orbit) {
        MonitorCount = M;
        CorrectorCount = K;
        for (int m = 1; m <= M; ++m) {
            for (int k = 1; k <= K; ++k) ResponseMatrix[m][k] = r[m - 1][k - 1];
            orbit[m] = y[m - 1];
            MonitorStatus[m] = 1;
        }
        for (int k = 1; k <= K; ++k) CorrectorStatus[k] = 0;
    }
};

TEST_F(CorrectorSelectionTest, TheFirstPickMaximisesTheProjectedOrbit) {
    SeedRandom(88);
    constexpr int nm = 12, nc = 8;
    MonitorCount = nm;
    CorrectorCount = nc;
    TCorrectionValues y;
    for (int m = 1; m <= nm; ++m) {
        y[m] = 2 * UniformRandom() - 1;
        for (int k = 1; k <= nc; ++k) ResponseMatrix[m][k] = 2 * UniformRandom() - 1;
    }
    // (R_k . y)^2 / |R_k|^2 is what a single corrector can take out of |y|^2.
    int expected = 0;
    double best = -1;
    for (int k = 1; k <= nc; ++k) {
        double dot = 0, norm = 0;
        for (int m = 1; m <= nm; ++m) {
            dot += ResponseMatrix[m][k] * y[m];
            norm += ResponseMatrix[m][k] * ResponseMatrix[m][k];
        }
        if (dot * dot / norm > best) {
            best = dot * dot / norm;
            expected = k;
        }
        CorrectorStatus[k] = 0;
    }
    TSingleFits fits;
    SingleCorrectorFits(y, fits);
    EXPECT_EQ(PickBestCorrector(fits), expected);
    EXPECT_EQ(CorrectorStatus[expected], 1);
    double yy = 0;
    for (int m = 1; m <= nm; ++m) yy += y[m] * y[m];
    ExpectClose(fits.SingleFitResidual[expected], yy - best, 1e-12, 1e-15, "two forms of one sum of squares");
    // Picked correctors are no candidates any more: the picks run through all eight, then none is left.
    for (int n = 2; n <= nc; ++n) EXPECT_NE(PickBestCorrector(fits), 0);
    EXPECT_EQ(PickBestCorrector(fits), 0);
}

TEST_F(CorrectorSelectionTest, CandidatesTiesZeroResponseAndDisUse) {
    // Correctors 1 and 2 have the same response (a tie: the first wins), 3 sees no monitor, 4 is Dis-Rem.
    const double r[3][5] = {{1, 1, 0, 1, 0.5}, {0, 0, 0, 1, 0.5}, {1, 1, 0, 1, 0}};
    const double y[3] = {1, 0, 1};
    TCorrectionValues orbit;
    System(r, y, orbit);
    CorrectorStatus[4] = -1;
    CorrectorStatus[5] = -2;
    TSingleFits fits;
    SingleCorrectorFits(orbit, fits);
    EXPECT_EQ(fits.ResponseNorm[3], 0.0);
    EXPECT_EQ(fits.SingleFitKick[3], 0.0);
    EXPECT_EQ(fits.SingleFitResidual[3], 2.0) << "the orbit itself";
    EXPECT_EQ(fits.SingleFitKick[1], 1.0);
    EXPECT_EQ(fits.SingleFitResidual[1], 0.0);
    EXPECT_EQ(PickBestCorrector(fits), 1);
    EXPECT_EQ(PickBestCorrector(fits), 2);
    EXPECT_EQ(PickBestCorrector(fits), 5) << "the Dis-Use candidate";
    EXPECT_EQ(CorrectorStatus[5], -3);
    EXPECT_EQ(PickBestCorrector(fits), 0) << "a corrector without response is never picked";
    EXPECT_EQ(CorrectorStatus[3], 0);
    EXPECT_EQ(CorrectorStatus[4], -1);
    ResetCorrectorCandidates();
    EXPECT_EQ(CorrectorStatus[1], 0);
    EXPECT_EQ(CorrectorStatus[2], 0);
    EXPECT_EQ(CorrectorStatus[4], -1);
    EXPECT_EQ(CorrectorStatus[5], -2) << "a picked Dis-Use corrector is a candidate again";
}

TEST_F(CorrectorSelectionTest, ResponseSolveAndApplicationOnAModelOrbit) {
    // Five units; the model orbit at position p of the plane is sum over j of G(p, j) kick(j).
    for (int i = 1; i <= 5; ++i) CopyUnitRow(i, 0);
    UnitCount = 5;
    const auto G = [](int p, int j) { return std::cos(1.3 * p - 0.7 * j) + 0.1 * p * j; };
    for (const char plane : {'H', 'V'}) {
        const auto orbitOfKicks = [&] {
            for (int p = 1; p <= UnitCount + 1; ++p) {
                double x = 0;
                for (int j = 1; j <= UnitCount; ++j) x += G(p, j) * KickMemory[2 * j - (plane == 'H' ? 1 : 0)];
                (plane == 'H' ? OrbitX : OrbitZ)[2 * p - 1] = x;
            }
        };
        KickMemory.Fill(0);
        for (int j = 1; j <= UnitCount; ++j) KickMemory[2 * j - (plane == 'H' ? 0 : 1)] = 5e-3 * j;  // other plane
        MonitorCount = 3;
        MonitorPos[1] = 1;
        MonitorPos[2] = 3;
        MonitorPos[3] = 5;
        CorrectorCount = 2;
        CorrectorPos[1] = 2;
        CorrectorPos[2] = 4;
        for (int k = 1; k <= 3; ++k) MonitorStatus[k] = 1;
        KickMemory[2 * 2 - (plane == 'H' ? 1 : 0)] = 0.3;  // a kick of the plane, cleared by the response
        FillResponseMatrix(plane, orbitOfKicks);
        for (int m = 1; m <= 3; ++m)
            for (int k = 1; k <= 2; ++k) EXPECT_EQ(ResponseMatrix[m][k], G(MonitorPos[m], CorrectorPos[k])) << plane;
        for (int j = 1; j <= UnitCount; ++j) {
            EXPECT_EQ(KickMemory[2 * j - (plane == 'H' ? 1 : 0)], 0.0) << plane << j;
            EXPECT_EQ(KickMemory[2 * j - (plane == 'H' ? 0 : 1)], 5e-3 * j) << "other plane untouched";
        }
        // An orbit made by the two correctors alone is removed completely by the fit of both. With corrector
        // 2 Dis-Rem its present kick is discounted and left as it is: corrector 1 takes out its own part and
        // the orbit of corrector 2 (a local bump) stays.
        for (const int status2 : {1, -1}) {
            for (const int method : {1, 2, 3}) {
                KickMemory[2 * 2 - (plane == 'H' ? 1 : 0)] = 2e-3;
                KickMemory[2 * 4 - (plane == 'H' ? 1 : 0)] = -1e-3;
                orbitOfKicks();
                CorrectorStatus[1] = 1;
                CorrectorStatus[2] = status2;
                LoadSolverInputs(plane);
                EXPECT_EQ(MonitorReadings[2], (plane == 'H' ? OrbitX : OrbitZ)[2 * 3 - 1]);
                EXPECT_EQ(CorrectorKicks[1], 2e-3);
                EXPECT_EQ(CorrectorKicks[2], -1e-3);
                int status = 0;
                SolveCorrectors(status, method);
                ASSERT_EQ(status, 1) << plane << method;
                ApplyCorrectorSolution(plane);
                orbitOfKicks();
                for (int m = 1; m <= 3; ++m) {
                    const double kept = status2 == 1 ? 0.0 : G(MonitorPos[m], 4) * -1e-3;
                    ExpectClose((plane == 'H' ? OrbitX : OrbitZ)[2 * MonitorPos[m] - 1], kept, 1e-12, 1e-17,
                                "the orbit of the fitted correctors is removed up to rounding");
                }
                ExpectClose(KickMemory[2 * 2 - (plane == 'H' ? 1 : 0)], 0.0, 0.0, 1e-17, "corrector 1 undone");
                if (status2 == 1) {
                    ExpectClose(KickMemory[2 * 4 - (plane == 'H' ? 1 : 0)], 0.0, 0.0, 1e-17, "corrector 2 undone");
                } else {
                    EXPECT_EQ(KickMemory[2 * 4 - (plane == 'H' ? 1 : 0)], -1e-3) << "a Dis-Rem kick stays as it was";
                }
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
