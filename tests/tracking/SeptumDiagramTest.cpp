// The septum results of a hand-made separatrix store: the crossing of each arm with the septum and its
// sentinels, the segment corners, and the septum separatrix beam, its outline and the diagram taken together.
#include <vector>

#include "HandMadeSeparatrix.h"
#include "TrackingFixture.h"
#include "core/SeparatrixHelpers.h"
#include "optics/PhaseEllipses.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/SeparatrixSearch.h"
#include "tracking/SeptumDiagram.h"

namespace latticor::testing {
namespace {

// Checks the septum evaluation on a small hand-made separatrix store, so that the expected values
// can be worked out by hand. The store is refilled before each test, because computing the septum
// results moves stored points onto the septum. On and Off read point k as x at 2k - 1 and slope at
// 2k; an arm's point in a triple is number 3 * triple - arm. The tests go from the crossing to the
// diagram and beam built on it, then to the messages of a search that ends early.
class SeptumDiagramTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillHandMadeSeparatrices();
    }
    static std::array<double, 2> On(int k) { return {ResultPairsX[2 * k - 1], ResultPairsX[2 * k]}; }
    static std::array<double, 2> Off(int k) { return {ResultPairsLong[2 * k - 1], ResultPairsLong[2 * k]}; }
};

// The step is interpolated along the arm like the angle: 0.012 lies 0.002 / 0.0065 = 0.308 of the
// way from 0.010 to 0.0165, between a step of 0.0065 and the next of 0.0075, which gives 0.00681.
// A step of -9999 means that a neighbouring arm point is missing, though the angle is still found;
// -8888 means that the arm never reaches the septum.
TEST_F(SeptumDiagramTest, SeptumCrossingInterpolatesAlongTheArmAndGivesItsSentinels) {
    constexpr double Unset = 7.0;
    struct TCase {
        double X;
        double StepOn, AngleOn, StepOff, AngleOff;
        const char* What;
    } cases[] = {
        // arm points 0.010 and 0.0165 straddle 0.012, the next is 0.024; off resonance 0.0112, 0.0177, 0.0248
        {0.012, 0.0065 + 0.002 * 0.001 / 0.0065, 0.0008 + 0.002 * 0.001 / 0.0065, 0.0065 + 0.0008 * 0.0006 / 0.0065,
         -0.0002 - 0.0008 * 0.0001 / 0.0065, "both cross between stored triples"},
        {0.003, -9999.0, 0.0002, -9999.0, -0.0001, "both cross in their first triple: no earlier arm point"},
        {0.03, -9999.0, 0.0032 + (0.03 - 0.024) * 0.0018 / 0.0085, -8888.0, Unset,
         "on resonance in the last triple, off resonance never"},
        // for a septum at negative x the innermost of the last three points picks the arm, a later one on ties
        {-0.005, -0.002, 0.0006 + 0.001 * 0.0003 / 0.002, -0.003, -0.0002 - 0.002 * 0.0002 / 0.003,
         "septum on the inner side"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        double angleOn = Unset, angleOff = Unset, stepOn = 0, stepOff = 0;
        SeptumCrossing(angleOn, angleOff, stepOn, stepOff, c.X, HandMadeOnPoints, HandMadeOffPoints);
        ExpectClose(stepOn, c.StepOn, 1e-12, 0, "on-resonance step");  // rounding
        ExpectClose(angleOn, c.AngleOn, 1e-12, 0, "on-resonance angle");
        ExpectClose(stepOff, c.StepOff, 1e-12, 0, "off-resonance step");
        ExpectClose(angleOff, c.AngleOff, 1e-12, 0, "off-resonance angle (left as it was when never reached)");
    }
    // Arm 0 of triple 3 is stored point 9, and arm 1 of triple 4 is point 11. The preset -1 shows
    // whether both outputs were written.
    int arm = -1, triple = -1;
    SeparatrixArm(ResultPairsX, HandMadeOnPoints, 0.012, arm, triple);
    EXPECT_EQ(arm, 0);
    EXPECT_EQ(triple, 3);
    SeparatrixArm(ResultPairsLong, HandMadeOffPoints, 0.04, arm, triple);
    EXPECT_EQ(arm, 1);
    EXPECT_EQ(triple, 4) << "never reached: the last triple";
}

TEST_F(SeptumDiagramTest, BeamOutlineAndDiagramFollowTheArmsToTheSeptum) {
    // This has to come before the expected lines: On and Off read the store when called, and On(9)
    // and Off(8) must already lie on the septum.
    const TSeparatrixSearch r = HandMadeSeptumResults(0.012);
    ASSERT_EQ(r.OnResSeptumTriple, 3);
    ASSERT_EQ(r.OffResSeptumTriple, 3);
    // The corners run round the segment: near and far on resonance, then far and near off
    // resonance. The near ones stand 1 mm behind the septum, at 0.013 for a septum at 0.012.
    const std::array<double, 2> corners[4] = {{r.SeptumX + 0.001, r.SeptumAngleOn},
                                              {r.SeptumX + r.SpiralStepOn, r.SeptumAngleOnFar},
                                              {r.SeptumX + r.SpiralStepOff, r.SeptumAngleOffFar},
                                              {r.SeptumX + 0.001, r.SeptumAngleOff}};

    // The diagram: arm 0 of the on-resonance separatrix out to the septum, back from its first point along the
    // off-resonance arm to the septum; the short arms 1 and 2 as there-and-back lines; the segment closed.
    const auto diagram = SeptumDiagram(3, 3, r.OnResArm, r.OffResArm);
    using TLine = std::vector<std::array<double, 2>>;
    // On-resonance arm 0 is points 3, 6, 9 and off-resonance arm 1 is points 2, 5, 8. The second
    // line starts and ends on the first one, so the two enclose an area.
    const std::vector<TLine> expected = {{On(3), On(6), On(9)},
                                         {On(3), Off(2), Off(5), Off(8), On(9)},
                                         {On(4), Off(3), On(4)},
                                         {On(5), Off(4), On(5)},
                                         {corners[0], corners[1], corners[2], corners[3], corners[0]}};
    EXPECT_EQ(diagram, expected);
    EXPECT_EQ(diagram[0].back(), (std::array<double, 2>{0.012, r.SeptumAngleOn})) << "the arm ends at the septum";
    EXPECT_EQ(diagram[1][3], (std::array<double, 2>{0.012, r.SeptumAngleOff}));

    // Sptrx II keeps the results; the beam has the diagram's points, the corners with half the septum kick.
    SeparatrixBeamValid = false;
    // The flag is cleared beforehand so that the next check proves this call sets it.
    StoreSeparatrixBeam(r, 4, 6, 0.002);
    EXPECT_TRUE(SeparatrixBeamValid);
    EXPECT_EQ(SeparatrixBeam.OnResArm, 0);
    EXPECT_EQ(SeparatrixBeam.OffResArm, 1);
    EXPECT_EQ(SeparatrixBeam.MapElement, 4);
    EXPECT_EQ(SeparatrixBeam.ElementAfterSeptum, 6);
    EXPECT_EQ(SeparatrixBeam.ExtractDpP, 0.001);
    int count = 0, live = 0;
    SeparatrixBeamFill(count, live, 0x00FFFF);
    // The diagram's 19 points need 14 particles, since a point used repeatedly is stored once: 1
    // to 3 for the on-resonance arm, 4 to 6 for the off-resonance arm, four for the short arms,
    // and 11 to 14 for the corners.
    ASSERT_EQ(count, 3 + 3 + 1 + 1 + 1 + 1 + 4);
    const auto outline = SeparatrixBeamOutline(3, 3, true);
    ASSERT_EQ(outline.size(), diagram.size());
    for (std::size_t l = 0; l < outline.size(); ++l) {
        ASSERT_EQ(outline[l].size(), diagram[l].size()) << l;
        // The segment is the last line of the outline; its corners get half of the 0.002 passed
        // above, the arms nothing.
        const double kick = l + 1 == outline.size() ? 0.001 : 0.0;
        for (std::size_t k = 0; k < outline[l].size(); ++k) {
            const int p = outline[l][k];
            EXPECT_EQ(ParticleX[2 * p - 1], diagram[l][k][0]) << l << " " << k;
            ExpectClose(ParticleX[2 * p], diagram[l][k][1] + kick, 1e-14, 1e-18, "angle, corners kicked");
        }
    }
    EXPECT_EQ(ParticleInfo[count - 3].MomentumDeviation, -0.002) << "near corner on resonance";
    EXPECT_EQ(ParticleInfo[count].MomentumDeviation, -0.002 + 0.001) << "near corner off resonance";
    EXPECT_EQ(ParticleInfo[4].MomentumDeviation, -0.002 + 0.001) << "the off-resonance arm";
    // Without the segment the outline holds the arms only.
    EXPECT_EQ(SeparatrixBeamOutline(3, 3, false).size(), outline.size() - 1);
}

// For SearchNoLaterStep the steps decide the number of messages: one for each separatrix whose
// step is -9999, so two sentinels give two and a valid on-resonance step leaves one.
TEST_F(SeptumDiagramTest, EveryEarlyEndOfTheSearchNamesItsReason) {
    TSeparatrixSearch r;
    struct TCase {
        int Code;
        double StepOn, StepOff;
        std::vector<std::string> Captions;
    } cases[] = {{SearchDone, 0.01, 0.01, {}},
                 {SearchStopped, 0, 0, {}},
                 {SearchChromTooSmall, 0, 0, {"NO ACTION"}},
                 {SearchCannotLocalise, 0, 0, {""}},
                 {SearchNoLaterStep, -9999.0, -9999.0, {"TRY RELAXING APERTURE", "TRY RELAXING APERTURE"}},
                 {SearchNoLaterStep, 0.01, -9999.0, {"TRY RELAXING APERTURE"}},
                 {SearchShortOnSeparatrix, 0, 0, {"STOPPING"}},
                 {SearchShortOffSeparatrix, 0, 0, {"STOPPING"}}};
    for (const TCase& c : cases) {
        // The cases share r, so both steps are set each time and no sentinel carries over from an
        // earlier case.
        r.SpiralStepOn = c.StepOn, r.SpiralStepOff = c.StepOff;
        const auto m = SeparatrixSearchMessages(c.Code, r);
        std::vector<std::string> captions;
        for (const TSearchMessage& e : m) captions.push_back(e.Caption);
        EXPECT_EQ(captions, c.Captions) << c.Code;
        if (c.Code == SearchShortOnSeparatrix) {
            EXPECT_NE(m[0].Text.find("on-resonance separatrix"), std::string::npos);
        }
        if (c.Code == SearchShortOffSeparatrix) {
            EXPECT_NE(m[0].Text.find("off-resonance separatrix"), std::string::npos);
        }
        if (c.Code == SearchNoLaterStep && c.StepOn > 0) {
            EXPECT_EQ(m[0].Text.rfind("Problem with off-resonance", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace latticor::testing
