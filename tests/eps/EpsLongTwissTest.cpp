// The longitudinal Twiss plot as an EPS file: the phase-space boxes take dE = beta^2 E_total dp/p and 360
// degrees of RF phase per period, the phase view has its title line, and Ghostscript renders every kind.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "EpsTestSupport.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "eps/EpsWriter.h"

namespace latticor::testing {
namespace {

constexpr double C = 299792458.0;

class EpsLongTwissTest : public EpsTest {
protected:
    void SetUp() override {
        EpsTest::SetUp();
        AnalyseExampleRing();
        // Every position gets the same values, with alpha zero, so the ellipses are upright and
        // SemiS and SemiP can give their semi-axes without a tilt term.
        for (int i = 1; i <= UnitCount + 1; ++i) {
            BetaLong[i] = 2.0;
            AlphaLong[i] = 0;
            EmittanceLong[i] = 100;
        }
        // In MHz, as the phase scale below multiplies it by 1e6. A test may set it to 0 to reach
        // the fallback.
        CommonRFFrequency = 100;
        MonochromeOutput = true;
        StoreTwissGraph();
        DisplayCode = "GL";
    }
    // The window's arguments: kind 1 (ds, dp/p), 2 (dt, dE) or 3 (phase, dE).
    int Write(const std::string& file, int kind, double sds, double sdt, double sphi, double sdp, double sde) {
        int status = 0;
        // The positions 1 to 3 give the three ellipses the tests expect. The kind travels as three
        // flags, of which just one is true for kinds 1 to 3.
        WriteGraphEps(status, 1, 3, 10, 0, sds, sdt, sphi, sdp, sde, sde, 1, UnitCount, false, false, file, false,
                      kind == 1, kind == 2, kind == 3, 10, 4);
        return status;
    }
    // The 32 real points of each ellipse, in file order.
    static std::vector<std::vector<std::pair<double, double>>> Ellipses(const std::string& text) {
        std::vector<std::vector<std::pair<double, double>>> out;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::istringstream words(line);
            std::string x, y, op;
            // Real coordinates are told from integer ones by the exponent letter, so frames and
            // grids with integer coordinates are passed over.
            if (!(words >> x >> y >> op) || x.find('E') == std::string::npos) continue;
            // A moveto opens a new point list, and the linetos after it go to the last list. A
            // real lineto must therefore never come before the first real moveto.
            if (op == "moveto") out.emplace_back();
            if (op == "moveto" || op == "lineto") out.back().push_back({std::stod(x), std::stod(y)});
        }
        // Other real paths (axis texts) are not ellipses of 32 points.
        std::erase_if(out, [](const auto& e) { return e.size() != 32; });
        return out;
    }
    // The kinetic energy is taken per unit of mass number, so the rest mass is divided by
    // MassNumber to match.
    double Total() const { return KinEnergy[1] + RestMass / MassNumber; }
    double Beta2() const {
        // The relativistic gamma follows from kinetic energy over rest mass: if MassNumber *
        // KinEnergy[1] equals RestMass, gamma is 2 and beta squared is 0.75.
        const double g = MassNumber * KinEnergy[1] / RestMass + 1;
        return 1 - 1 / (g * g);
    }
    // Semi-axes of the upright ellipse: ds [m] and dp/p.
    double SemiS() const { return SigmasLong * std::sqrt(BetaLong[1] * EmittanceLong[1]) * 1e-3; }
    // For an upright ellipse the two semi-axes have the ratio BetaLong. With beta 2 and emittance
    // 100, one sigma is sqrt(50) * 1e-3 = 0.00707 here and sqrt(200) * 1e-3 = 0.01414 in ds.
    double SemiP() const { return SigmasLong * std::sqrt(EmittanceLong[1] / BetaLong[1]) * 1e-3; }
};

TEST_F(EpsLongTwissTest, BoxScalesFollowTheEnergyAndPhaseConventions) {
    // Scales chosen so that the entry ellipse just touches its box: 250 page units from the centre.
    const double beta = std::sqrt(Beta2());
    // The factor 1e6 takes GeV to keV. If the writer left out beta squared, the ellipse would
    // overshoot its box: at 0.75 it would reach 333 units instead of 250.
    const double sde = SemiP() * Beta2() * Total() * 1e6;                 // keV
    // The distance becomes a time through beta * C, and one RF period is 360 degrees. At 100 MHz a
    // period lasts 10 ns, so 1 ns is 36 degrees.
    const double sphi = SemiS() * 360 * CommonRFFrequency * 1e6 / (beta * C);  // degrees
    const double sdt = SemiS() / (beta * C) * 1e9;                         // ns
    struct Case { int kind; double sdt, sphi, sde; };
    // The scale a kind doesn't use is set to 1, so a writer that picks the wrong one misses the
    // edge of the box.
    for (const Case& c : {Case{2, sdt, 1, sde}, Case{3, 1, sphi, sde}}) {
        const std::string eps = Path("gl" + std::to_string(c.kind) + ".eps");
        ASSERT_EQ(Write(eps, c.kind, 1, c.sdt, c.sphi, 1, c.sde), EpsWritten);
        const auto ellipses = Ellipses(ReadAll(eps));
        ASSERT_EQ(ellipses.size(), 3u);
        double xMax = -1e9, yMax = -1e9;
        // The extremes are searched over all points, so the check doesn't depend on where the
        // writer starts the ellipse.
        for (const auto& [x, y] : ellipses[0]) {
            xMax = std::max(xMax, x);
            yMax = std::max(yMax, y);
        }
        EXPECT_NEAR(xMax, 345 + 250, 0.5) << "kind " << c.kind;
        EXPECT_NEAR(yMax, 495 + 250, 0.5) << "kind " << c.kind;
    }
    // Kind 1 in plain ds and dp/p.
    ASSERT_EQ(Write(Path("gl1.eps"), 1, SemiS(), 1, 1, SemiP(), 1), EpsWritten);
    const auto plain = Ellipses(ReadAll(Path("gl1.eps")));
    ASSERT_EQ(plain.size(), 3u);
    // Here the order does matter: the first point written has to be the rightmost one.
    EXPECT_NEAR(plain[0][0].first, 345 + 250, 0.5);
}

TEST_F(EpsLongTwissTest, TitlesOfTheThreeKindsAndTheFallbackWithoutACommonFrequency) {
    struct Case { int kind; double frequency; const char* title; const char* across; };
    // The last row has kind 3 without a frequency. Its null title means that the phase title must
    // be absent, and the axis falls back to a distance.
    const Case cases[] = {{1, 100, "Phase space plots:       dp/p versus ds [m]", "ds [m]"},
                          {2, 100, "Phase space plots:       dE [keV] versus dt [ns]", "dt [ns]"},
                          {3, 100, "Phase space plots:       dE [keV] versus thi [deg]", "thi [deg]"},
                          {3, 0, nullptr, "ds[m]"}};
    for (const Case& c : cases) {
        CommonRFFrequency = c.frequency;
        const std::string eps = Path("titles.eps");
        ASSERT_EQ(Write(eps, c.kind, 0.1, 1, 10, 0.001, 100), EpsWritten);
        const auto texts = ShownTexts(Lines(ReadAll(eps)));
        // Whole texts are compared, so the fallback's "ds[m]" is not mistaken for the "ds [m]" of
        // kind 1.
        auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
        EXPECT_TRUE(has(c.across)) << c.kind << " " << c.frequency;
        EXPECT_TRUE(has("Longitudinal betatron amplitude function [m] versus distance [m]"));
        if (c.title) EXPECT_TRUE(has(c.title)) << c.title;
        else EXPECT_FALSE(has("Phase space plots:       dE [keV] versus thi [deg]"));
    }
}

TEST_F(EpsLongTwissTest, GhostscriptRendersEveryKind) {
    SKIP_WITHOUT_GHOSTSCRIPT();
    for (int kind = 1; kind <= 3; ++kind) {
        // Only kind 2 is written in black and white, so one loop covers both colour modes.
        MonochromeOutput = kind == 2;
        const std::string eps = Path("r" + std::to_string(kind) + ".eps");
        ASSERT_EQ(Write(eps, kind, 0.1, 1, 10, 0.001, 100), EpsWritten);
        const GsResult r = RenderPng(eps, Path("r.png"));
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output, "");
    }
}

}  // namespace
}  // namespace latticor::testing
