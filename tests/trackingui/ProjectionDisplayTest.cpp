// "Proj." of the distribution window: the histograms drawn in real space and in the normalised phase space equal
// a direct count of the live particles' (normalised) coordinates over the axis scales, the scale edges in no
// bin; a screenshot of real space with projections.
#include <array>
#include <cmath>
#include <vector>

#include "TrackingWindowFixture.h"
#include "optics/ArrayStatistics.h"

namespace latticor::testing {
namespace {

// Bin i > 1 holds u_(i-1) <= v < u_i, bin 1 -c < v < u_1, u_i = 2c (i - 25) / 50.
std::array<int, 51> Count(const std::vector<double>& v, double c) {
    std::array<int, 51> k{};
    for (double x : v) {
        if (!(x > -c && x < c)) continue;
        for (int i = 1; i <= 50; ++i)
            if (x < 2 * c * (i - 25) / 50) {
                ++k[i];
                break;
            }
    }
    return k;
}

TEST_F(TrackingWindowTest, ProjectionsCountTheLiveParticlesOverTheScales) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 20, 200.0, 100.0, 0.0, 3.0);
    const int n = w->StoredParticles;
    ASSERT_EQ(n, 2000);
    // Edges of the real-space scales: in no bin; a lost particle counts nowhere.
    ParticleX[1] = w->UpperVMax;
    ParticleX[3] = -w->UpperVMax;
    ParticleInfo[5].Colour = static_cast<int>(ScreenColourBackground);
    w->LiveParticles = n - 1;
    auto live = [&](int coordinate, bool normalised) {
        std::vector<double> v;
        for (int i = 1; i <= n; ++i) {
            if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == ScreenColourBackground) continue;
            double u[4] = {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i]};
            if (normalised) NormaliseCoords(u[0], u[1], u[2], u[3], w->CurrentElement, 0);
            v.push_back(u[coordinate]);
        }
        return v;
    };
    ASSERT_TRUE(w->RealSpaceView);
    Press(*w, TouchU(13));
    ASSERT_TRUE(w->ProjectionsShown);
    ProcessEvents();
    EXPECT_EQ(w->HistX, Count(live(0, false), w->UpperVMax));
    EXPECT_EQ(w->HistZ, Count(live(2, false), w->LowerVMax));
    int total = 0;
    for (int i = 1; i <= 50; ++i) total += w->HistX[i];
    EXPECT_LE(total, n - 3) << "both edges and the lost particle are missing";
    SaveWindowPng(*w, Screenshot("distribution_real_space_projections"));

    // Normalised phase space: the histograms bin the normalised coordinates, as the points are drawn.
    Press(*w, TouchU(11));
    Press(*w, TouchL(11));
    ASSERT_TRUE(w->NormalisedView);
    ProcessEvents();
    EXPECT_EQ(w->HistX, Count(live(0, true), w->UpperHMax));
    EXPECT_EQ(w->HistXp, Count(live(1, true), w->UpperVMax));
    EXPECT_EQ(w->HistZ, Count(live(2, true), w->LowerHMax));
    EXPECT_EQ(w->HistZp, Count(live(3, true), w->LowerVMax));
    int inBins = 0;
    for (int i = 1; i <= 50; ++i) inBins += w->HistXp[i];
    EXPECT_GT(inBins, n / 2) << "the normalised beam fills the normalised scale";
}

}  // namespace
}  // namespace latticor::testing
