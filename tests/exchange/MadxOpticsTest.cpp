// Decoded MAD-X lattices through the optics kernel: the reference ring and line completed as the user would in
// the Edit Window give MAD-X's tunes and betas with either sign choice, strict signs mirror the survey, a ring of
// rectangular bends equals its sector-bend form with pole faces, and the three reference points of a sequence
// give one optics.
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "core/Globals.h"

namespace latticor::testing {
namespace {

// MAD-X prints ten significant digits, a relative rounding of at most 5e-10.
constexpr double MadxRel = 1e-9;
// Two decodings of the same lattice give the same matrices up to the rounding of a few operations.
constexpr double SameRel = 1e-12;

class MadxOpticsTest : public LatticorTest {};

TEST_F(MadxOpticsTest, FodoRingGivesMadxTunesAndBetasWithEitherSignChoice) {
    const TMadxTwiss madx = ReadMadxTwiss("madx_fodo_sbend.txt");
    TOptics optics[2];
    std::vector<double> surveyX[2], surveyY[2];
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("fodo_sbend.madx", strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_EQ(r.BeamItems, 2);
        EXPECT_TRUE(r.Messages.empty());
        // The cell, the unit "16*cell" standing for the repetition, and the blank unit.
        ASSERT_EQ(UnitCount, 10);
        EXPECT_EQ(UnitName[9].str(), "16*cell");
        EXPECT_EQ(UnitType[9], BlankType);
        RepeatUnits(8, 16);
        ASSERT_TRUE(AnalyseRingOptics());
        ExpectClose(TuneX, madx.q1, MadxRel, 0, "q1");
        ExpectClose(TuneZ, madx.q2, MadxRel, 0, "q2");
        ExpectMadxBetas(madx, strict ? "fodo strict" : "fodo normal");
        optics[strict] = OpticsNow();
        Survey();
        for (int i = 1; i <= UnitCount + 1; ++i) {
            surveyX[strict].push_back(SurveyX[2 * i - 1]);
            surveyY[strict].push_back(SurveyY[2 * i - 1]);
        }
    }
    ExpectSameOptics(optics[1], optics[0], SameRel, "strict against normal signs");
    // Strict signs bend the other way: the survey is the mirror image about the start direction (+X).
    const std::size_t half = surveyY[0].size() / 2;
    EXPECT_GT(surveyY[0][half], 10.0) << "the ring turns left, to +Y";
    EXPECT_LT(surveyY[1][half], -10.0) << "and to -Y with strict signs";
    for (bool strict : {false, true}) {
        ExpectClose(surveyX[strict].back(), 0, 0, 1e-12, "the ring closes");
        ExpectClose(surveyY[strict].back(), 0, 0, 1e-12, "the ring closes");
    }
    for (std::size_t k = 0; k < surveyX[0].size(); ++k) {
        ExpectClose(surveyX[1][k], surveyX[0][k], 1e-12, 1e-12, "X at position " + std::to_string(k + 1));
        ExpectClose(surveyY[1][k], -surveyY[0][k], 1e-12, 1e-12, "Y at position " + std::to_string(k + 1));
    }
}

TEST_F(MadxOpticsTest, TransferLineGivesMadxPhasesAndBetasWithEitherSignChoice) {
    const TMadxTwiss madx = ReadMadxTwiss("madx_line_rbend.txt");
    TOptics optics[2];
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("line_rbend.madx", strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        ASSERT_EQ(UnitCount, 16);
        RepeatUnits(15, 1);  // the user removes the blank unit behind the line
        EXPECT_EQ(UnitType[6].str(), "SBEND");
        EXPECT_EQ(EdgeAngle1[6], 0.1);
        const double betaRel = Momentum[1] / (KinEnergy[1] + RestMass);  // dispersion per dp/p = beta x per PT
        ASSERT_TRUE(AnalyseLineOptics(10, -1, 5, 0.5, (strict ? -1 : 1) * betaRel * 0.1, (strict ? -1 : 1) * betaRel * 0.01));
        ExpectClose(MuX[UnitCount + 1] / (2 * Pi), madx.q1, MadxRel, 0, "horizontal phase advance");
        ExpectClose(MuZ[UnitCount + 1] / (2 * Pi), madx.q2, MadxRel, 0, "vertical phase advance");
        ExpectMadxBetas(madx, strict ? "line strict" : "line normal");
        optics[strict] = OpticsNow();
    }
    ExpectSameOptics(optics[1], optics[0], SameRel, "strict against normal signs");
}

TEST_F(MadxOpticsTest, RingOfRectangularBendsEqualsSectorBendsWithPoleFaces) {
    TOptics optics[2];
    const char* files[] = {"ring_rbend.madx", "ring_sbend_faces.madx"};
    for (int f = 0; f < 2; ++f) {
        ResetAllTables();
        ASSERT_EQ(DecodeFixture(files[f], false).ResultCode, MadxDecoded);
        EXPECT_EQ(UnitType[3].str(), f == 0 ? "RBEND" : "SBEND");
        ExpectClose(EdgeAngle1[3], Pi / 16, 1e-15, 0, std::string(files[f]) + ": pole face");
        ExpectClose(UnitLength[3], 2.0 * (Pi / 16) / std::sin(Pi / 16), 1e-15, 0, std::string(files[f]) + ": arc");
        RepeatUnits(8, 8);
        ASSERT_TRUE(AnalyseRingOptics()) << files[f];
        optics[f] = OpticsNow();
    }
    ExpectSameOptics(optics[0], optics[1], SameRel, "RBEND ring against the SBEND ring with faces");
    // Without its faces the ring would focus differently.
    for (int i = 1; i <= UnitCount; ++i) EdgeAngle1[i] = EdgeAngle2[i] = 0;
    ASSERT_TRUE(AnalyseRingOptics());
    EXPECT_GT(std::fabs(TuneZ - optics[0].TuneZ), 1e-3);
}

TEST_F(MadxOpticsTest, SequenceReferencePointsGiveOneOptics) {
    const TMadxTwiss madx = ReadMadxTwiss("madx_fodo_sbend.txt");
    TOptics optics[3];
    const char* files[] = {"sequence_centre.madx", "sequence_entry.madx", "sequence_exit.madx"};
    for (int f = 0; f < 3; ++f) {
        ResetAllTables();
        ASSERT_EQ(DecodeFixture(files[f], false).ResultCode, MadxDecoded);
        ASSERT_TRUE(AnalyseRingOptics()) << files[f];
        optics[f] = OpticsNow();
        // The cell is one sixteenth of the reference ring.
        ExpectClose(TuneX, madx.q1 / 16, MadxRel, 0, std::string(files[f]) + ": cell tune");
        ExpectClose(BetaX[3], madx.betx[0], MadxRel, 0, std::string(files[f]) + ": betx behind QF");
    }
    ExpectSameOptics(optics[1], optics[0], SameRel, "refer=entry against refer=centre");
    ExpectSameOptics(optics[2], optics[0], SameRel, "refer=exit against refer=centre");
}

}  // namespace
}  // namespace latticor::testing
