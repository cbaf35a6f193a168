// Write-read round trips of the MAD-X writer through the reader and the optics: rings with either sign choice,
// vertical bends, multipoles and monitors.
#include <gtest/gtest-spi.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "MadxWriterFixture.h"
#include "beam/Kinematics.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "exchange/LoadMadX.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxStatements.h"
#include "exchange/WritMAD8.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

// The types and fields that read back differently from what was written.
TUnitRow AsReadBack(TUnitRow r) {
    if (r.Type == "RBEND") r.Type = "SBEND";
    if (r.Type == "THINQ") r.Type = "MPOLE", r.Order = 2, r.KnL = r.ThinKL, r.ThinKL = 0;
    return r;
}

void ExpectSameRows(const std::vector<TUnitRow>& a, const std::vector<TUnitRow>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    // The file carries 15 significant digits.
    const double rel = 1e-14;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const TUnitRow &x = a[k], &y = b[k];
        const std::string at = what + " unit " + std::to_string(k + 1) + " " + x.Name;
        EXPECT_EQ(x.Name, y.Name) << at;
        EXPECT_EQ(x.Type, y.Type) << at;
        const double xs[] = {x.Length, x.AngleX, x.AngleZ, x.Edge1, x.Edge2, x.K, x.KK, x.ThinKL, x.KnL,
                             x.Solenoid, x.Voltage, x.Frequency, x.Phase, x.HalfGap, x.Fringe, x.Roll};
        const double ys[] = {y.Length, y.AngleX, y.AngleZ, y.Edge1, y.Edge2, y.K, y.KK, y.ThinKL, y.KnL,
                             y.Solenoid, y.Voltage, y.Frequency, y.Phase, y.HalfGap, y.Fringe, y.Roll};
        for (std::size_t f = 0; f < std::size(xs); ++f) ExpectClose(ys[f], xs[f], rel, 1e-15, at + " field " + std::to_string(f));
        EXPECT_EQ(x.Order, y.Order) << at;
        EXPECT_EQ(x.Normalised, y.Normalised) << at;
    }
}

// The rows of units 1..n, a cavity's voltage as its gain on crest per unit charge [kV]: MAD-X's RFCAVITY has no
// field profile, and one of the program's default field comes back of the pure pi-mode cell field.
std::vector<TUnitRow> RowsOfCrestGains(int n) {
    std::vector<TUnitRow> rows = Rows(1, n);
    const double beta = MadxBeamBeta();
    for (int i = 1; i <= n; ++i)
        if (UnitType[i] == "RFCAV") {
            const double f = MadxCavityFrequency(i, MadxCircumference(1, n), beta);
            rows[std::size_t(i - 1)].Voltage = RFVoltage[i] * MadxCavityConversion(i, f, beta).Gain;
        }
    return rows;
}

TEST_F(WritMAD8Test, RingRoundTripWithEitherSignChoice) {
    const int n = BuildRoundTripRing();
    std::vector<TUnitRow> written = RowsOfCrestGains(n);
    for (TUnitRow& r : written) r = AsReadBack(r);
    ASSERT_TRUE(AnalyseRingOptics());
    const TOptics original = OpticsNow();
    EXPECT_GT(original.TuneX, 1.0);
    for (bool strict : {false, true}) {
        const TMadxDecodeResult r = WriteAndReadBack(BuildRoundTripRing, strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_EQ(r.BeamItems, 2) << "proton and PC";
        const std::vector<std::string> messages = {
            "RF: one cell of 0.3 m, as its length and frequency give it for the beam read: one RFCAV unit of the pure "
            "pi-mode cell field of its cavity data (A1 = 1 alone).",
            "With RF on, the RF cavities focus transversely by the fields of their cells as the program integrates "
            "them; MAD-X's TWISS gives RF cavities no transverse focusing, so that the tunes and betas differ from its "
            "TWISS by that focusing.",
            "RFCAVITY RF gives 0.01584 MeV at its LAG: it is read with the ramp off, so that the reference energy "
            "stays that of the beam, as in MAD-X's TWISS; for a linac set \"Ramp on = 1 off = 0\" to 1 in the Edit "
            "Window."};
        EXPECT_EQ(r.Messages, messages) << "the thin lens comes back as a multipole, in one unit";
        ASSERT_EQ(UnitCount, n) << "the written line, no blank unit behind it";
        ExpectSameRows(written, RowsOfCrestGains(n), strict ? "strict" : "normal");
        ExpectClose(KinEnergy[1], 2.0, 1e-14, 0, "entry energy from PC");
        ASSERT_TRUE(AnalyseRingOptics());
        // The file carries 15 digits; the optics agree far better than the required 1e-9.
        ExpectSameOptics(OpticsNow(), original, 1e-9, strict ? "strict" : "normal");
    }
}

// A transfer line of 1 GeV protons: a drift, a vertical bend BV of 0.1 rad over 2 m with faces 0.05 and 0.03, the
// roll, gradient and sextupole strength given, a drift, a quadrupole and a drift.
void BuildVerticalBendLine(double roll, double quadK, double sextK) {
    int i = 0;
    Unit(++i, "D", "DRIFT", 1);
    BendAngleZ[Unit(++i, "BV", "SBEND", 2)] = 0.1;
    EdgeAngle1[i] = 0.05, EdgeAngle2[i] = 0.03, RollAngle[i] = roll, QuadK[i] = quadK, SextK[i] = sextK;
    Unit(++i, "D", "DRIFT", 1);
    QuadK[Unit(++i, "Q", "QUADR", 0.5)] = -0.6;
    Unit(++i, "D", "DRIFT", 1);
    LatticeName = "vline";
    TreatedAs = "transfer line";
    ProtonBeam(1.0);
}

TEST_F(WritMAD8Test, VerticalBendComesBackAsRolledHorizontalBend) {
    // The bend's own roll: none, small, large and negative.
    for (const double roll : {0.0, 0.1, 1.0, -0.3}) {
        auto build = [roll] { BuildVerticalBendLine(roll, 0, 0); };
        ResetAllTables();
        build();
        ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
        const TOptics original = OpticsNow();
        const double dispX = DispX[6], dispZ = DispZ[6];
        EXPECT_LT(dispZ, -0.01) << "an upward bend gives a negative vertical dispersion";
        for (bool strict : {false, true}) {
            const std::string how = std::string(strict ? "strict" : "normal") + ", roll " + FloatToStr(roll);
            ResetAllTables();
            build();
            TMadxFileResult w;
            MADFile(strict, "00:00:00", w);
            ResetAllTables();
            ASSERT_EQ(DecodeText(Joined(w.FileLines), strict).ResultCode, MadxDecoded) << how;
            ASSERT_EQ(UnitCount, 5) << how;
            EXPECT_EQ(BendAngleZ[2], 0) << how;
            EXPECT_EQ(BendAngleX[2], strict ? 0.1 : -0.1) << how;
            // Strict signs read TILT negated: the bend's roll comes back on top of -pi/2 (to the 15 digits written).
            ExpectClose(RollAngle[2], strict ? roll - Pi / 2 : roll + Pi / 2, 1e-14, 1e-15, how + ": TILT");
            ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
            ExpectSameOptics(OpticsNow(), original, 1e-12, how);
            // The file carries 15 digits; the dispersion of a 0.1 rad bend is of order 0.1 m.
            ExpectClose(DispZ[6], dispZ, 1e-12, 1e-15, how + ": the rolled bend bends upwards as before");
            ExpectClose(DispX[6], dispX, 1e-12, 1e-15, how + ": and sideways as much as before");
        }
    }
}

// A vertical bend's gradient and sextupole strength are the lattice frame's: written turned up by TILT = pi/2, its
// gradient is the turned bend's K1 = QuadK and its normal sextupole the turned bend's skew one, K2S = SextK
// (mirrored with strict signs). It comes back as the horizontal bend rolled by pi/2 more, of the same optics; the
// loader lists and leaves out the K2S, which no bend of the program holds. (K1 had been written as -QuadK and the
// sextupole as K2, the turned bend's normal one.)
TEST_F(WritMAD8Test, VerticalBendsKeepTheirGradientAndSextupoleStrength) {
    struct Case {
        double roll, sextK;
    };
    for (const Case& c : {Case{0.0, 2.0}, Case{0.0, -1.5}, Case{0.1, 0.0}, Case{-0.2, 1.0}}) {
        auto build = [c] { BuildVerticalBendLine(c.roll, 0.3, c.sextK); };
        ResetAllTables();
        build();
        ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
        const TOptics original = OpticsNow();
        for (bool strict : {false, true}) {
            const std::string how = std::string(strict ? "strict" : "normal") + ", roll " + FloatToStr(c.roll) +
                                    ", sextupole " + FloatToStr(c.sextK);
            ResetAllTables();
            build();
            TMadxFileResult w;
            MADFile(strict, "00:00:00", w);
            const std::string text = Joined(w.FileLines);
            const std::size_t k2s = text.find("K2S=");
            ASSERT_NE(k2s, std::string::npos) << how;
            EXPECT_EQ(std::stod(text.substr(k2s + 4)), strict ? -c.sextK : c.sextK) << how;
            ResetAllTables();
            const TMadxDecodeResult r = DecodeText(text, strict);
            ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
            EXPECT_EQ(r.Messages, c.sextK == 0 ? std::vector<std::string>{}
                                                : std::vector<std::string>{"BV Please check this element."})
                << how;
            ASSERT_EQ(UnitCount, 5) << how;
            EXPECT_EQ(BendAngleZ[2], 0) << how;
            ExpectClose(QuadK[2], -0.3, 1e-14, 0, how + ": the rolled bend's gradient");
            EXPECT_EQ(SextK[2], 0) << how;
            ASSERT_TRUE(AnalyseLineOptics(8, -0.5, 4, 0.3, 0, 0));
            // The file carries 15 digits.
            ExpectSameOptics(OpticsNow(), original, 1e-12, how);
        }
    }
}

TEST_F(WritMAD8Test, MultipolesAreComponentListsAndReadBack) {
    // Orders -5..5 (0 left out), knL = 0.01 x order, a thin quadrupole and a rolled multipole.
    struct Case {
        int order;
        std::string normal, strict;
    };
    const Case cases[] = {
        {1, "KNL={-0.01}", "KNL={0.01}"},
        {2, "KNL={0, -0.02}", "KNL={0, -0.02}"},
        {3, "KNL={0, 0, -0.03}", "KNL={0, 0, 0.03}"},
        {4, "KNL={0, 0, 0, -0.04}", "KNL={0, 0, 0, -0.04}"},
        {5, "KNL={0, 0, 0, 0, -0.05}", "KNL={0, 0, 0, 0, 0.05}"},
        {-1, "KNL={0.01}, TILT=Pi/2", "KNL={0.01}, TILT=Pi/2"},
        {-2, "KSL={0, -0.02}", "KSL={0, 0.02}"},
        {-3, "KSL={0, 0, -0.03}", "KSL={0, 0, -0.03}"},
        {-4, "KSL={0, 0, 0, -0.04}", "KSL={0, 0, 0, 0.04}"},
        {-5, "KSL={0, 0, 0, 0, -0.05}", "KSL={0, 0, 0, 0, -0.05}"},
    };
    auto build = [&] {
        int i = 0;
        for (const Case& c : cases) {
            ++i;
            MultipoleOrder[Unit(i, "M" + std::to_string(i), "MPOLE", 0)] = c.order;
            MultipoleKnL[i] = 0.01 * c.order;
        }
        ThinQuadKL[Unit(++i, "TQ", "THINQ", 0)] = -0.05;
        MultipoleOrder[Unit(++i, "MR", "MPOLE", 0)] = 3, MultipoleKnL[i] = 0.2, RollAngle[i] = 0.1;
        Unit(++i, "D", "DRIFT", 1);
        LatticeName = "mp";
        ProtonBeam(1.0);
        return i;
    };
    for (bool strict : {false, true}) {
        ResetAllTables();
        const int n = build();
        std::vector<TUnitRow> written = Rows(1, n);
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        ASSERT_EQ(w.Status, 0);
        const std::string how = strict ? "strict" : "normal";
        for (std::size_t k = 0; k < std::size(cases); ++k)
            EXPECT_EQ(w.FileLines[4 + k], "M" + std::to_string(k + 1) + ": MULTIPOLE, " +
                                              (strict ? cases[k].strict : cases[k].normal) + ";")
                << how;
        EXPECT_EQ(w.FileLines[14], "TQ: MULTIPOLE, KNL={0, 0.05};") << "a thin quadrupole of kL = 0.05 in MAD-X";
        EXPECT_EQ(w.FileLines[15], std::string("MR: MULTIPOLE, KNL={0, 0, ") + (strict ? "0.2}, TILT=-0.1;" : "-0.2}, TILT=0.1;"));
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(Joined(w.FileLines), strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded);
        EXPECT_EQ(UserTitle.str(), "mp 00:00:00") << "the title is read back";
        ASSERT_EQ(UnitCount, n);
        for (int i = 1; i <= n; ++i) {
            TUnitRow e = AsReadBack(written[static_cast<std::size_t>(i - 1)]);
            // A vertical thin dipole comes back as the horizontal one rolled by pi/2 (by -pi/2 when mirrored).
            if (e.Order == -1) e.Order = 1, e.KnL = strict ? -e.KnL : e.KnL, e.Roll = strict ? -Pi / 2 : Pi / 2;
            const TUnitRow g = RowOf(i);
            EXPECT_EQ(g.Type, e.Type) << how << " " << e.Name;
            EXPECT_EQ(g.Order, e.Order) << how << " " << e.Name;
            EXPECT_EQ(g.KnL, e.KnL) << how << " " << e.Name;
            EXPECT_EQ(g.Roll, e.Roll) << how << " " << e.Name;
        }
    }
}

// Monitors of one plane and of both come back as written, with either sign choice.
TEST_F(WritMAD8Test, MonitorsKeepTheirPlanes) {
    for (bool strict : {false, true}) {
        ResetAllTables();
        const char* const types[] = {"HPU", "HVPU", "VPU"};
        int i = 0;
        for (const char* t : types) {
            Unit(++i, std::string("M") + t, t, 0.1);
            Unit(++i, "D", "DRIFT", 1);
        }
        LatticeName = "monitors";
        ProtonBeam(1.0);
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        ResetAllTables();
        ASSERT_EQ(DecodeText(Joined(w.FileLines), strict).ResultCode, MadxDecoded);
        ASSERT_EQ(UnitCount, 6);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(UnitType[2 * k + 1].str(), types[k]) << (strict ? "strict" : "normal");
            EXPECT_EQ(UnitLength[2 * k + 1], 0.1);
        }
    }
}

}  // namespace
}  // namespace latticor::testing
