// Decoded MAD-X lattices through the optics kernel: the reference ring and line completed as the user would in
// the Edit Window give MAD-X's tunes and betas with either sign choice, strict signs mirror the survey, a ring of
// rectangular bends equals its sector-bend form with pole faces, the three reference points of a sequence
// give one optics, rings bent by thin dipoles give MAD-X's dispersion, transition energy and survey, and thin
// multipoles of every order kick as MAD-X's.
#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/ParticleColumns.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "optics/ElementIntegrals.h"
#include "optics/RadiationIntegrals.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"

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
        // The cell and the unit "16*cell" standing for the repetition.
        ASSERT_EQ(UnitCount, 9);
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
        ASSERT_EQ(UnitCount, 15) << "the members of the line, nothing behind them";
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

// MAD-X's results of a ring of tests/data/madx_<name>.txt: the summary and the rows of some elements.
struct TMadxRing {
    double q1 = 0, q2 = 0, gammatr = 0, pc = 0, energy = 0;
    struct Row {
        int element = 0;  // counted after the start marker
        std::string keyword;
        double betx = 0, bety = 0, dx = 0, dpx = 0, dy = 0, dpy = 0, x = 0, y = 0, z = 0, theta = 0, phi = 0;
    };
    std::vector<Row> rows;
};

TMadxRing ReadMadxRing(const std::string& name) {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    TMadxRing t;
    bool summary = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        if (!summary) {
            s >> t.q1 >> t.q2 >> t.gammatr >> t.pc >> t.energy;
            summary = true;
            continue;
        }
        TMadxRing::Row r;
        s >> r.element >> r.keyword >> r.betx >> r.bety >> r.dx >> r.dpx >> r.dy >> r.dpy >> r.x >> r.y >> r.z >> r.theta >>
            r.phi;
        t.rows.push_back(r);
    }
    return t;
}

TEST_F(MadxOpticsTest, ThinDipoleRingsGiveMadxDispersionTransitionEnergyAndSurvey) {
    // MAD-X's values are printed to 16 digits; the two codes' sums differ in their last few bits.
    constexpr double rel = 1e-10, floor = 1e-12;
    for (const std::string ring : {"thin_dipole_ring", "thin_dipoles_only"})
        for (bool strict : {false, true}) {
            const std::string what = ring + (strict ? " strict" : " normal");
            const TMadxRing madx = ReadMadxRing("madx_" + ring + ".txt");
            ResetAllTables();
            ASSERT_EQ(DecodeFixture(ring + ".madx", strict).ResultCode, MadxDecoded) << what;
            // The cell and the unit standing for the repetition.
            const int cell = UnitCount - 1;
            RepeatUnits(cell, 16);
            Survey();
            EXPECT_TRUE(ClosedRing) << what << ": the ring closes";
            ExpectClose(ClosingErrorAngleH, 0, 0, 1e-13, what + ": closing angle");
            ExpectClose(std::hypot(ClosingErrorX, ClosingErrorY, ClosingErrorZ), 0, 0, 1e-12, what + ": closing error");
            ASSERT_TRUE(AnalyseRingOptics()) << what;
            ExpectClose(TuneX, madx.q1, rel, 0, what + ": q1");
            ExpectClose(TuneZ, madx.q2, rel, 0, what + ": q2");
            ExpectClose(MomentumCompaction(), madx.gammatr, rel, 0, what + ": gamma_t");
            const double beta = madx.pc / madx.energy;  // dispersion per dp/p = beta x per PT
            // Strict signs mirror the horizontal plane; the survey then lies as MAD-X's, otherwise it is its mirror image.
            const double m = strict ? -1 : 1;
            for (const TMadxRing::Row& r : madx.rows) {
                const int p = r.element + 1;  // the exit of element k is the entrance of position k + 1
                const std::string at = what + " " + r.keyword + " " + std::to_string(r.element) + ": ";
                ExpectClose(BetaX[p], r.betx, rel, 0, at + "betx");
                ExpectClose(BetaZ[p], r.bety, rel, 0, at + "bety");
                ExpectClose(DispX[p], m * beta * r.dx, rel, floor, at + "dx");
                ExpectClose(DispPrimeX[p], m * beta * r.dpx, rel, floor, at + "dpx");
                ExpectClose(DispZ[p], beta * r.dy, rel, floor, at + "dy");
                ExpectClose(DispPrimeZ[p], beta * r.dpy, rel, floor, at + "dpy");
                ExpectClose(SurveyX[2 * p - 1], r.z, rel, floor, at + "survey along the start direction");
                ExpectClose(SurveyY[2 * p - 1], -m * r.x, rel, floor, at + "survey sideways");
                ExpectClose(SurveyZ[2 * p - 1], r.y, rel, floor, at + "survey height");
                ExpectClose(std::remainder(SurveyX[2 * p] + m * r.theta, 2 * Pi), 0, 0, 1e-13, at + "heading");
                ExpectClose(SurveyZ[2 * p], r.phi, 0, 1e-13, at + "elevation");
            }
        }
}

// The radiation integrals of the lattice in the tables, I1 .. I5 with I4 and I5 by plane, and the integrals of
// beta over the lattice, from which the radiation data take the mean betas.
struct TRadiation {
    double I1 = 0, I2 = 0, I3 = 0, I4x = 0, I4z = 0, I5 = 0, I5x = 0, I5z = 0, BetaX = 0, BetaZ = 0;
};
TRadiation RadiationNow() {
    TRadiation r;
    RadiationIntegralsBends(r.I1, r.I2, r.I3);
    RadiationIntegralsTwiss(r.I4x, r.I4z, r.I5, r.I5x, r.I5z);
    for (int i = 1; i <= UnitCount; ++i) {
        r.BetaX += IntBetaX(i, true);
        r.BetaZ += IntBetaZ(i, true);
    }
    return r;
}

// The program's own form of MAD-X's vertical bends (horizontal bends turned up by a roll of pi/2): a vertical
// angle of the opposite sign, which gives the same R36 > 0, and no roll.
int TurnVerticalBendsUpright() {
    int turned = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND" && RollAngle[i] == Pi / 2 && BendAngleX[i] != 0) {
            BendAngleZ[i] = -BendAngleX[i];
            BendAngleX[i] = 0;
            RollAngle[i] = 0;
            ++turned;
        }
    return turned;
}

// ring_vbump decodes into its cell (8 units), its bump cell (14) and the units standing for the line of one bump
// and seven cells: the user puts the line together.
void AssembleBumpRing() {
    ASSERT_EQ(UnitName[23].str(), "bump");
    const int cell = 8, bump = 14, far = 100;
    for (int j = 1; j <= cell + bump; ++j) CopyUnitRow(far + j, j);
    for (int j = 1; j <= bump; ++j) CopyUnitRow(j, far + cell + j);
    for (int c = 0; c < 7; ++c)
        for (int j = 1; j <= cell; ++j) CopyUnitRow(bump + c * cell + j, far + j);
    UnitCount = bump + 7 * cell;
    for (int r = UnitCount + 1; r <= far + cell + bump + 2; ++r) CopyUnitRow(r, 0);
}

TEST_F(MadxOpticsTest, RolledBendsGiveMadxTransitionEnergyAndTheirOwnFramesRadiationIntegrals) {
    struct Case {
        const char* File;
        double GammaTr;  // MAD-X twiss, which PTC's gamma_tr matches to 1e-12
        bool Coupled;
        int VerticalBends;  // of the decoded lattice, before the repetition
    };
    const Case cases[] = {{"ring_vertical", 1.974347368887429, false, 2},
                          {"ring_dogleg", 2.533085193712691, false, 2},
                          {"ring_vbump", 1.841182724977359, false, 3},
                          {"ring_rolled", 1.618322800559234, true, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.File);
        ResetAllTables();
        ASSERT_EQ(DecodeFixture(std::string(k.File) + ".madx", false).ResultCode, MadxDecoded);
        if (UnitName[UnitCount].str() == "8*cell") RepeatUnits(UnitCount - 1, 8);
        else ASSERT_NO_FATAL_FAILURE(AssembleBumpRing());
        ASSERT_TRUE(AnalyseRolledRing(k.Coupled));
        // MAD-X prints 16 digits; the sums of the two codes differ in their last bits.
        ExpectClose(GammaTransition, k.GammaTr, 1e-10, 0, "gamma_t");
        if (k.Coupled) continue;
        // The same ring written with the program's own vertical bends has the same integrals, plane by plane.
        const TRadiation rolled = RadiationNow();
        EXPECT_EQ(TurnVerticalBendsUpright() > 0, k.VerticalBends > 0);
        ASSERT_TRUE(AnalyseRolledRing(false));
        ExpectClose(GammaTransition, k.GammaTr, 1e-10, 0, "gamma_t of the upright form");
        const TRadiation upright = RadiationNow();
        // A roll of pi/2 turns by cos(pi/2) = 6e-17 into the other plane: rounding alone.
        constexpr double same = 1e-12, floor = 1e-14;
        ExpectClose(rolled.I1, upright.I1, same, floor, "I1");
        ExpectClose(rolled.I2, upright.I2, same, floor, "I2");
        ExpectClose(rolled.I3, upright.I3, same, floor, "I3");
        ExpectClose(rolled.I4x, upright.I4x, same, floor, "I4x");
        ExpectClose(rolled.I4z, upright.I4z, same, floor, "I4z");
        ExpectClose(rolled.I5x, upright.I5x, same, floor, "I5x");
        ExpectClose(rolled.I5z, upright.I5z, same, floor, "I5z");
        ExpectClose(rolled.BetaX, upright.BetaX, same, 0, "integral of beta x");
        ExpectClose(rolled.BetaZ, upright.BetaZ, same, 0, "integral of beta z");
        if (std::string(k.File) != "ring_vertical") continue;
        // Bent only vertically, the ring is MAD-X's ring bent horizontally with its quadrupoles' signs swapped,
        // whose integrals MAD-X gives (it takes those of a tilted bend as horizontal): the vertical plane here
        // has what the horizontal plane has there.
        ExpectClose(rolled.I1, 14.77662843048677, 1e-10, 0, "I1 against MAD-X synch_1");
        ExpectClose(rolled.I2, 1.233700550136170, 1e-10, 0, "I2 against synch_2");
        ExpectClose(rolled.I3, 0.2422365365648424, 1e-10, 0, "I3 against synch_3");
        ExpectClose(rolled.I4z, 0.5696854569952905, 1e-10, 0, "I4z against synch_4");
        ExpectClose(rolled.I5z, 0.2799728049754640, 1e-10, 0, "I5z against synch_5");
        ExpectClose(rolled.I4x, 0, 0, 1e-14, "no horizontal dispersion");
        ExpectClose(rolled.I5x, 0, 0, 1e-14, "no horizontal dispersion");
    }
}

TEST_F(MadxOpticsTest, ThinMultipolesKickAsMadxWithEitherSignChoice) {
    // The MAD-8 forms of a rolled component: K<n>L=v with the flag T<n> is KNL[n]=v with TILT=pi/(2n + 2), and
    // with T<n>=angle it is KNL[n]=v with TILT=angle (KSL[n]=v is KNL[n]=v rolled by -pi/(2n + 2)).
    const std::map<std::string, std::vector<std::string>> mad8 = {
        {"t0", {"k0l=0.001, t0", "k0l=0.001, t0=pi/2"}},
        {"r0", {"k0l=0.001, t0=0.4"}},
        {"t1", {"k1l=0.03, t1", "k1l=0.03, t1=pi/4"}},
        {"r1", {"k1l=0.03, t1=0.25"}},
        {"t2", {"k2l=50, t2", "k2l=50, t2=pi/6"}},
        {"r2", {"k2l=50, t2=0.3"}},
        {"t3", {"k3l=3000, t3", "k3l=3000, t3=pi/8"}},
        {"r3", {"k3l=3000, t3=-pi/8-0.2"}},
        {"t4", {"k4l=2e5, t4", "k4l=2e5, t4=pi/10"}},
        {"r4", {"k4l=2e5, t4=0.5"}}};
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx_multipole_kicks.txt");
    ASSERT_TRUE(in.good());
    int rows = 0;
    double beta = 0;  // dispersion-like terms per dp/p = beta x per PT, with MAD-X's proton mass
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (beta == 0) {
            double pc = 0, energy = 0;
            std::istringstream(line) >> pc >> energy;
            beta = pc / energy;
            continue;
        }
        ++rows;
        const std::size_t end = line.find(';') + 1;
        const std::string definition = line.substr(0, end), name = line.substr(0, line.find(':'));
        std::istringstream numbers(line.substr(end));
        double px = 0, py = 0, re26 = 0, re46 = 0, re51 = 0, re53 = 0;
        numbers >> px >> py >> re26 >> re46 >> re51 >> re53;
        std::vector<std::string> forms = {definition};
        if (mad8.count(name))
            for (const std::string& f : mad8.at(name)) forms.push_back(name + ": multipole, " + f + ";");
        for (const std::string& form : forms)
            for (bool strict : {false, true}) {
                const std::string what = form + (strict ? " strict" : " normal");
                ResetAllTables();
                DecodeText("beam, particle=proton, energy=2.0;\n" + form + "\n", strict);
                ASSERT_EQ(UnitType[1].str(), "MPOLE") << what;
                ASSERT_TRUE(ComputeMatrices()) << what;
                const double m = strict ? -1 : 1;  // strict signs mirror x
                const double x = m * 1e-3, z = 2e-3;
                const int order = MultipoleOrder[1];
                double kx = 0, kz = 0;
                if (std::abs(order) == 1) {
                    // MAD-X's thin dipole bends the reference: no kick on the orbit, and R56 = beta^2 re56.
                    ExpectClose(R26[1], m * beta * re26, 1e-15, 1e-18, what + ": R26");
                    ExpectClose(R46[1], beta * re46, 1e-15, 1e-18, what + ": R46");
                    ExpectClose(R51[1], m * beta * re51, 1e-15, 1e-18, what + ": R51");
                    ExpectClose(R53[1], beta * re53, 1e-15, 1e-18, what + ": R53");
                } else if (std::abs(order) == 2) {
                    kx = R21[1] * x + R23[1] * z;
                    kz = R41[1] * x + R43[1] * z;
                } else {
                    TThinKick kick;
                    kick.Set(1, MultipoleKnLOf(1), RollAngle[1], true);
                    ThinKickAt(kick, x, z, kx, kz);
                }
                // The tracker's kicks of orders 4 and 5 take 1/6 and 1/24 to seven digits (0.1666667, 0.0416667).
                ExpectClose(kx, m * px, 5e-6, 1e-20, what + ": horizontal kick");
                ExpectClose(kz, py, 5e-6, 1e-20, what + ": vertical kick");
            }
    }
    EXPECT_EQ(rows, 20);
}

// Skew quadrupoles of MAD-X (K1S alone, and K1 with K1S and TILT) are its quadrupoles rolled by -atan2(K1S, K1)/2,
// and a sextupole of K2 and K2S one rolled by -atan2(K2S, K2)/3: the ring's normal modes are MAD-X's with either
// sign choice.
TEST_F(MadxOpticsTest, SkewQuadrupolesGiveMadxModeTunesWithEitherSignChoice) {
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "strict" : "normal");
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("ring_skew_quads.madx", strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_TRUE(r.Messages.empty()) << r.Messages.front();
        ASSERT_EQ(UnitCount, 76) << "the ring's members, nothing behind them";
        const double mirror = strict ? -1 : 1;
        EXPECT_EQ(UnitName[3].str(), "sq");
        EXPECT_EQ(QuadK[3], -0.12);
        EXPECT_EQ(RollAngle[3], mirror * -Pi / 4);
        EXPECT_EQ(UnitName[9].str(), "st");
        EXPECT_EQ(QuadK[9], -std::hypot(0.25, 0.1));
        ExpectClose(RollAngle[9], mirror * (0.2 + std::atan2(0.1, 0.25) / 2), 1e-15, 0, "st roll");
        EXPECT_EQ(UnitName[13].str(), "sx");
        EXPECT_EQ(SextK[13], -mirror * std::hypot(0.6, 0.9));
        ExpectClose(RollAngle[13], mirror * (0.1 - std::atan2(0.9, 0.6) / 3), 1e-15, 0, "sx roll");
        ASSERT_TRUE(AnalyseRolledRing(true));
        // MAD-X's tunes to the 16 digits it printed; the codes' products differ in their last bits.
        ExpectClose(TuneMode1, 2.088684745419366, 1e-10, 0, "q1");
        ExpectClose(TuneMode2, 1.405428058914165, 1e-10, 0, "q2");
    }
}

// Collimators, instruments, placeholders and monitors of every kind are drift spaces of their length, MAD-X's
// constants and other elements' attributes give their values, and BEAM's MASS is the deuteron's: the ring read
// from one flat LINE is MAD-X's, tunes, circumference and momentum.
TEST_F(MadxOpticsTest, DriftKindsConstantsAndAttributeReferencesGiveMadxTunes) {
    ResetAllTables();
    const TMadxDecodeResult r = DecodeFixture("ring_drift_kinds.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    const std::vector<std::string> messages = {
        "col Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
        "rc Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
        "ec Set as DRIFT. Please enter Collimator aperture as chamber aperture.",
        "cc Set as DRIFT. Crab cavity not supported."};
    EXPECT_EQ(r.Messages, messages);
    EXPECT_EQ(r.BeamItems, 2);
    ASSERT_EQ(UnitCount, 49);
    double length = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        length += UnitLength[i];
        const std::string type = Trim(UnitType[i].view());
        EXPECT_TRUE(type == "QUADR" || type == "SBEND" || type == "DRIFT" || type == "HVPU" || type == "HPU" ||
                    type == "VPU")
            << UnitName[i].str() << " " << type;
    }
    ExpectClose(length, 28.375924215616, 1e-13, 0, "circumference");
    EXPECT_EQ(UnitName[8].str(), "qd");
    ExpectClose(QuadK[8], 0.16 * std::numbers::e, 1e-15, 0, "qd: k1 = -qf->k1");
    EXPECT_EQ(UnitName[10].str(), "b2");
    ExpectClose(EdgeAngle1[10], Pi / 8, 1e-15, 0, "b2: e1 = b1->angle/2");
    EXPECT_EQ(EdgeAngle2[10], 0) << "b2: e2 = b1->e1, which b1 does not give";
    EXPECT_EQ(IonName.str(), "deuteron");
    EXPECT_EQ(RestMass, 1.87561294257);
    ExpectClose(MassNumber * Momentum[1], 2.341383370929226, 1e-14, 0, "MAD-X's momentum of the deuteron [GeV/c]");
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, 1.209676025598839, 1e-10, 0, "q1");
    ExpectClose(TuneZ, 0.8411186541555495, 1e-10, 0, "q2");
}

// MAD-X's electrostatic separator leaves the reference straight: a drift of its length, whose field (which only
// moves MAD-X's orbit) is named as left out. The ring gives MAD-X's tunes and circumference (the reference in
// tests/data/madx/ring_separators.madx); before, the separators were read as electrostatic bends.
TEST_F(MadxOpticsTest, SeparatorsAreDriftsOfTheirLength) {
    for (bool strict : {false, true}) {
        const std::string how = strict ? "strict" : "normal";
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("ring_separators.madx", strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
        EXPECT_EQ(r.Messages, std::vector<std::string>{"ef Set as DRIFT. Its electric field is not supported: the "
                                                       "orbit it deflects is left out."})
            << how;
        ASSERT_EQ(UnitCount, 32) << how;
        double length = 0;
        for (int i = 1; i <= UnitCount; ++i) {
            length += UnitLength[i];
            if (UnitName[i] == "es" || UnitName[i] == "ef") {
                EXPECT_EQ(UnitType[i].str(), "DRIFT") << how << " " << i;
            }
        }
        ExpectClose(length, 28.55, 1e-13, 0, how + ": circumference");
        ASSERT_TRUE(AnalyseRingOptics()) << how;
        ExpectClose(TuneX, 1.69212049040025, 1e-10, 0, how + ": q1");
        ExpectClose(TuneZ, 0.5790380103445507, 1e-10, 0, how + ": q2");
    }
}

}  // namespace
}  // namespace latticor::testing
