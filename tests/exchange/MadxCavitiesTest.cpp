// MAD-X's RF cavities and beams in the program: a cavity gives MAD-X's energy gain VOLT sin(2 pi LAG) to a
// particle of either charge, thin gap, gap or structure; the 3 GHz cavity of tests/data/madx/cavity_3ghz.madx against
// MAD-X's gain and the integration of its standing wave; the beams the writer writes come back whole.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "FieldIntegration.h"
#include "beam/EnergyProfile.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "exchange/MadxCavities.h"
#include "exchange/WritMAD8.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {
namespace {

class MadxCavitiesTest : public LatticorTest {};

// Replaces the first `from` in text by `to`.
std::string With(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The total energy [GeV] of the whole particle at position i: the reference's with the beam's offset from it.
double TotalEnergy(int i) {
    const double p = MassNumber * Momentum[i] * (1 + MomentumOffset[i]);
    return std::hypot(p, RestMass);
}

TEST_F(MadxCavitiesTest, ACavityGivesMadxsGainToEitherCharge) {
    struct Beam {
        const char* Statement;
        const char* What;
    };
    const Beam beams[] = {{"beam, particle=proton, energy=2;", "protons of 2 GeV"},
                          {"beam, particle=electron, energy=0.1;", "electrons of 100 MeV"},
                          {"beam, particle=positron, energy=0.1;", "positrons of 100 MeV"},
                          {"beam, mass=11.177929, energy=16.337929, charge=6;", "12C6+ of 430 MeV/u"}};
    struct Cavity {
        double L, f;  // m, MHz
        const char* What;
    };
    const Cavity cavities[] = {{0, 200, "a thin gap at 200 MHz"}, {0.1, 100, "a gap of 0.1 m at 100 MHz"},
                               {0.5, 500, "0.5 m at 500 MHz"}, {1.0, 3000, "1 m at 3 GHz"}};
    for (const Beam& b : beams)
        for (const Cavity& k : cavities)
            for (const double lag : {0.1, 0.25, 0.6, 0.9})
                for (const bool ramp : {true, false}) {
                    const std::string what = std::string(b.What) + ", " + k.What + ", LAG " + FloatToStr(lag) +
                                             (ramp ? ", ramp on" : ", ramp off");
                    ResetAllTables();
                    const TMadxDecodeResult r = DecodeText(
                        std::string(b.Statement) + "\nc: rfcavity, l=" + FloatToStr(k.L) + ", volt=0.01, freq=" +
                            FloatToStr(k.f) + ", lag=" + FloatToStr(lag) + ";\nd: drift, l=0.5;\nl: line=(d, c, d);\n",
                        false);
                    ASSERT_EQ(r.ResultCode, MadxDecoded) << what;
                    // The drifts and the cells of the cavity.
                    const double beta = MadxBeamBeta();
                    ASSERT_EQ(UnitCount, 2 + MadxCavityCells(k.L, k.f, beta)) << what;
                    if (ramp)
                        for (int i = 2; i < UnitCount; ++i) UnitGroupCode[i] |= 1;
                    RFOn = true;
                    ASSERT_TRUE(ComputeMatrices()) << what;
                    // MAD-X's gain of 10 keV; the speed changes inside the cavity by up to 2e-5 of itself
                    ExpectClose(TotalEnergy(UnitCount + 1) - TotalEnergy(1), 1e-5 * std::sin(2 * Pi * lag), 0, 2e-9,
                                what);
                }
}

// One cavity of 1 m, 10 MV, 3 GHz for electrons of 100 MeV (tests/data/madx/cavity_3ghz.madx): twenty cells of
// a standing wave in pi mode, twenty units of the pure pi-mode cell field. From beta 10 m, alpha 0 at 1 m before
// its centre to 1 m behind it, MAD-X 5.09.03 gives:
//   LAG 0:    TWISS betx 10.4 (a drift), pt 0;               PTC betx 10.39941536;
//   LAG 0.25: TWISS betx 10.36099901, pt 0.1000013056;        PTC betx 10.38657389 (per the fixed reference).
// The program read the cavity as a single gap of 1 m (betx 10.3487 and 10.6237 in its 12 steps, and 0.9 keV of
// gain on crest), then as one unit of twenty cells of its default field (betx 10.3915 and 10.2869). As the twenty
// units it gives MAD-X's gain and the focusing of the pure pi-mode standing wave, which the direct integration
// of the paraxial equations of motion in that wave gives too: betx 10.3761 at LAG 0, 10.3296 on crest.
TEST_F(MadxCavitiesTest, TheThreeGigahertzCavityFocusesAsItsStandingWave) {
    const struct {
        double Lag, Pt, BetaX;
    } cases[] = {{0, 0, 10.376127}, {0.25, 0.1000013056, 10.329618}};
    for (const auto& k : cases) {
        const std::string what = "LAG " + FloatToStr(k.Lag);
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(With(MadxFixture("cavity_3ghz.madx"), "lg = 0;", "lg = " + FloatToStr(k.Lag) + ";"), false);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << what;
        ASSERT_EQ(UnitCount, 22) << what;
        for (int i = 2; i <= 21; ++i) {
            ASSERT_EQ(UnitType[i].str(), "RFCAV");
            EXPECT_EQ(UnitLength[i], 0.05);
            EXPECT_EQ(CavityMode[i], i == 2 ? 0 : 1);
        }
        RFOn = true;
        ASSERT_TRUE(AnalyseLineOptics(10, 0, 10, 0, 0, 0)) << what;
        // MAD-X's pt = dE / (p0 c); the particle slips by 0.04 rad against the field of the 20 cells of 5 cm,
        // which are longer than beta lambda / 2 = 4.997 cm, and gains 5e-7 of it more or less
        ExpectClose((TotalEnergy(23) - TotalEnergy(1)) / (MassNumber * Momentum[1]), k.Pt, 0, 1e-7, what + ": gain");
        // The standing wave of 20 cells of the fundamental harmonic alone, integrated from the cavity's entrance
        // at its phase and each cell's voltage: E0 (pi / 2) cos(20 pi s - 19 pi / 2), s from the centre.
        FieldModel m;
        const double E0 = RFVoltage[2] * 1e-6 / 0.05, kL = 20 * Pi, d = -19 * Pi / 2;
        m.b = [&](double s) { return E0 * (Pi / 2) * std::cos(kL * s - d); };
        m.db = [&](double s) { return -E0 * (Pi / 2) * kL * std::sin(kL * s - d); };
        m.omega = 2 * Pi * 3e9;
        const std::vector<double> y = Integrate(m, -0.5, 0.5, SyncPhase[2], Momentum[2], 1, 0, 0, 1);
        // The cavity's (x, x') map C between the drifts of 0.5 m: M = D C D; beta behind it geometric, the
        // emittance shrunk by det M.
        const double C11 = y[2], C12 = y[4], C21 = y[3] / y[1], C22 = y[5] / y[1];
        const double M11 = C11 + 0.5 * C21, M12 = 0.5 * C11 + C12 + 0.5 * (0.5 * C21 + C22);
        const double M21 = C21, M22 = 0.5 * C21 + C22;
        const double beta = (M11 * M11 * 10 + M12 * M12 * 0.1) / (M11 * M22 - M12 * M21);
        // 12 kicks a cell against 1000 Runge-Kutta steps a cell: the ponderomotive focusing of the cells, second
        // order in the field, to 1e-5 m of beta (the error falls as the square of the step)
        ExpectClose(BetaX[23], beta, 0, 1e-5, what + ": the matrix is the integrated wave");
        ExpectClose(BetaX[23], k.BetaX, 0, 1e-6, what + ": the figure of the note, to its digits");
    }
}

// What a line of a drift, one MAD-X cavity of 1 m and a drift gives, ramp off: the energy gained, the entry
// phases and the transverse and longitudinal matrices of its units.
struct TCavityResults {
    double Gain = 0;
    std::vector<double> Phases, Matrices;
};
TCavityResults CavityResults() {
    TCavityResults r;
    RFOn = true;
    EXPECT_TRUE(ComputeMatrices());
    r.Gain = TotalEnergy(UnitCount + 1) - TotalEnergy(1);
    for (int i = 2; i < UnitCount; ++i) {
        r.Phases.push_back(SyncPhase[i]);
        for (const double m : {R11[i], R12[i], R21[i], R22[i], R55[i], R56[i], R65[i], R66[i]}) r.Matrices.push_back(m);
    }
    return r;
}

void ExpectSameResults(const TCavityResults& a, const TCavityResults& b, double rel, const std::string& what) {
    ExpectClose(a.Gain, b.Gain, rel, 0, what + ": gain");
    ASSERT_EQ(a.Phases.size(), b.Phases.size()) << what;
    for (std::size_t k = 0; k < a.Phases.size(); ++k)
        ExpectClose(a.Phases[k], b.Phases[k], rel, 1e-14, what + ": phase");
    for (std::size_t k = 0; k < a.Matrices.size(); ++k)
        ExpectClose(a.Matrices[k], b.Matrices[k], rel, 1e-15, what + ": matrix entry " + std::to_string(k));
}

// A MAD-X cavity of 1 m at 2 L / (beta lambda) = 2.5 (1 + 1e-7) for protons of 2 GeV is decided once, as the file
// is read, to be the standing wave of 3 cells of 1/3 m, three RFCAV units of the pure pi-mode cell field, the
// second and third of cavity mode 1, which the list names; the lattice keeps them: a frequency, a voltage or an
// energy moved by 1e-6 of itself moves MAD-X's gain by about as much (where the cells followed the frequency and
// the energy, 2 cells took over below 2.5, and the gain fell from 0.951 MeV to 0.294 MeV). A lattice file of it,
// and a MAD-X file written of it, read back to the same units and results.
TEST_F(MadxCavitiesTest, AMadxCavityIsTheStructureItsLengthGivesDecidedOnceAndKept) {
    const double beta = std::sqrt(1 - std::pow(ProtonMass / 2, 2));
    const double f = 2.5 * (1 + 1e-7) * beta * 299.792458 / 2;  // MHz
    const std::string file = "beam, particle=proton, energy=2;\nc: rfcavity, l=1, volt=1, lag=0.2, freq=" +
                             FloatToStr(f) + ";\nd: drift, l=0.5;\nl: line=(d, c, d);\n";
    const TMadxDecodeResult r = DecodeText(file, false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_EQ(UnitCount, 5);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(UnitName[i].str(), "c");
        EXPECT_EQ(UnitType[i].str(), "RFCAV");
        ExpectClose(UnitLength[i], 1.0 / 3, 1e-15, 0, "a cell's length");
        EXPECT_EQ(CavityMode[i], i == 2 ? 0 : 1) << i;
    }
    const int set = CavitySetOfUnit(2);
    ASSERT_GE(set, 1);
    EXPECT_EQ(AuxCavitySets[set].Harmonics[1], 1.0);
    for (int k = 2; k <= 12; ++k) EXPECT_EQ(AuxCavitySets[set].Harmonics[k], 0.0) << k;
    EXPECT_EQ(AuxCavitySets[set].Steps, 12);
    EXPECT_EQ(AuxCavitySets[set].Slices, 1);
    ExpectClose(AuxCavitySets[set].TotalLength, 1.0 / 3, 1e-15, 0, "the set's length, a cell's");
    EXPECT_EQ(r.Messages.front(), "c: a standing wave of 3 cells of 0.3333 m in pi mode, as its length and "
                                  "frequency give it for the beam read: 3 RFCAV units, the 2 behind the first of "
                                  "cavity mode 1, each of the pure pi-mode cell field of its cavity data (A1 = 1 "
                                  "alone).");
    EXPECT_NE(r.Messages[1].find("MAD-X's TWISS gives RF cavities no transverse focusing"), std::string::npos);
    const TCavityResults read = CavityResults();
    // MAD-X's 1 MeV sin(0.4 pi); the speed changes inside the cavity by 1.4e-4 of itself
    ExpectClose(read.Gain, 1e-3 * std::sin(0.4 * Pi), 2e-4, 0, "MAD-X's gain");

    // No result jumps when a value moves by 1e-6 of itself.
    const double energy = KinEnergy[1];
    for (const double d : {1e-6, -1e-6}) {
        for (int what = 0; what < 3; ++what) {
            for (int i = 2; i <= 4; ++i) {
                if (what == 0) RFFrequency[i] = f * (1 + d);
                if (what == 1) RFVoltage[i] *= 1 + d;
            }
            if (what == 2) KinEnergy[1] = energy * (1 + d);
            const std::string moved = std::string(what == 0 ? "frequency" : what == 1 ? "voltage" : "energy") +
                                      " moved by " + FloatToStr(d);
            // the gain's slope against each of them at most 4 times its change
            ExpectClose(CavityResults().Gain, read.Gain, 4 * std::fabs(d), 0, moved);
            for (int i = 2; i <= 4; ++i) {
                RFFrequency[i] = f;
                if (what == 1) RFVoltage[i] /= 1 + d;
            }
            KinEnergy[1] = energy;
        }
    }

    // A lattice file of it reads back to the same units, data sets and results.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("latticor-madx-cavity-" + std::to_string(::getpid()) + ".lat");
    int status = -1;
    SaveFormat = 4.0;
    WriteLatticeFile(path.string(), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetAllTables();
    ReadLatticeFile(path.string(), status, false);
    std::filesystem::remove(path);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(UnitCount, 5);
    EXPECT_EQ(CavitySetOfUnit(3), CavitySetOfUnit(2));
    // the file's 15 significant digits
    ExpectSameResults(CavityResults(), read, 1e-14, "the lattice file read back");

    // A MAD-X file of it holds the one cavity of 1 m, which reads back to the same three units.
    ResetAllTables();
    DecodeText(file, false);
    TMadxFileResult w;
    MADFile(false, "00:00:00", w);
    ASSERT_EQ(w.Status, 0);
    EXPECT_EQ(std::count_if(w.FileLines.begin(), w.FileLines.end(),
                            [](const std::string& l) { return l.starts_with("c: RFCAVITY, L=1,"); }),
              1);
    ResetAllTables();
    std::string written;
    for (const std::string& l : w.FileLines) written += l + "\n";
    ASSERT_EQ(DecodeText(written, false).ResultCode, MadxDecoded);
    ASSERT_EQ(UnitCount, 5);
    for (int i = 2; i <= 4; ++i) EXPECT_EQ(CavityMode[i], i == 2 ? 0 : 1) << i;
    // the written file's 15 digits
    ExpectSameResults(CavityResults(), read, 1e-12, "the MAD-X file read back");
}

// Cavities of a sequence, the same one twice and another, each become their own cells in their place: a cavity
// of 1 m at 500 MHz and one of 0.1 m at 200 MHz for protons of 2 GeV (beta lambda 0.530 m and 1.325 m), 4 cells
// and one; the cells keep their cavity's misalignment, the units behind theirs.
TEST_F(MadxCavitiesTest, EveryCavityOfASequenceBecomesItsCellsInItsPlace) {
    const TMadxDecodeResult r = DecodeText(
        "beam, particle=proton, energy=2;\na: rfcavity, l=1, volt=0.01, lag=0.1, freq=500;\n"
        "b: rfcavity, l=0.1, volt=0.002, lag=0.3, freq=200;\nd: drift, l=0.5;\nq: quadrupole, l=0.2, k1=0.3;\n"
        "s: sequence, l=3.3, refer=entry;\nd, at=0;\na, at=0.5, dx=0.001;\nb, at=1.5;\nq, at=1.6, dy=0.002;\n"
        "d, at=1.8;\na, at=2.3;\nendsequence;\n",
        false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    // The members and the drifts of no length between them.
    const struct {
        const char* Name;
        double Mode, MisalignX, MisalignZ;
    } units[] = {{"ss:1", 0, 0, 0}, {"d", 0, 0, 0},     {"ss:3", 0, 0, 0},  {"a", 0, 1e-3, 0}, {"a", 1, 1e-3, 0},
                 {"a", 1, 1e-3, 0}, {"a", 1, 1e-3, 0},  {"ss:5", 0, 0, 0},  {"b", 0, 0, 0},    {"ss:7", 0, 0, 0},
                 {"q", 0, 0, 2e-3}, {"ss:9", 0, 0, 0},  {"d", 0, 0, 0},     {"ss:11", 0, 0, 0}, {"a", 0, 0, 0},
                 {"a", 1, 0, 0},    {"a", 1, 0, 0},     {"a", 1, 0, 0},     {"ss:13", 0, 0, 0}};
    ASSERT_EQ(UnitCount, static_cast<int>(std::size(units)));
    for (int i = 1; i <= UnitCount; ++i) {
        const auto& u = units[i - 1];
        EXPECT_EQ(UnitName[i].str(), u.Name) << i;
        EXPECT_EQ(CavityMode[i], u.Mode) << i;
        EXPECT_EQ(MisalignX[i], u.MisalignX) << i;
        EXPECT_EQ(MisalignZ[i], u.MisalignZ) << i;
        // A cavity's further cells are slices of its magnet, which a misalignment turns as one body.
        EXPECT_EQ(SlicesOfOneMagnet(i), u.Mode == 1) << i;
    }
    // No unit is a magnet of its own beside one of its name: the lattice is saved as before the record was kept.
    SaveFormat = 4.0;
    EXPECT_EQ(WrittenFormat(4.0), 4.0);
    for (const int i : {4, 15}) {
        ExpectClose(UnitLength[i], 0.25, 1e-15, 0, "a cell of a");
        EXPECT_EQ(RFVoltage[i + 3], RFVoltage[i]) << i;
    }
    EXPECT_EQ(UnitLength[9], 0.1);
    ExpectClose(MadxCircumference(1, UnitCount), 3.3, 1e-15, 0, "the sequence's length");
    // MAD-X's gains of the three cavities, 10 keV sin(0.2 pi) twice and 2 keV sin(0.6 pi), to the speed the
    // cavities give the beam (6e-6 of the gain; 6e-4 at 100 times the voltage)
    ExpectClose(CavityResults().Gain, 2e-5 * std::sin(0.2 * Pi) + 2e-6 * std::sin(0.6 * Pi), 1e-5, 0, "the gains");
}

// The cavity data hold 25 sets: the cavities of a 26th name keep the program's default cell field, and the list
// says so.
TEST_F(MadxCavitiesTest, CavitiesBeyondTheCavityDataKeepTheDefaultFieldAndAreNamed) {
    std::string file = "beam, particle=proton, energy=2;\n", line = "l: line=(";
    for (int k = 1; k <= 26; ++k) {
        file += "c" + std::to_string(k) + ": rfcavity, l=0.1, volt=0.01, freq=200;\n";
        line += (k > 1 ? ", c" : "c") + std::to_string(k);
    }
    const TMadxDecodeResult r = DecodeText(file + line + ");\n", false);
    ASSERT_EQ(UnitCount, 26);
    for (int i = 1; i <= 25; ++i) EXPECT_TRUE(MadxPiModeField(i)) << i;
    EXPECT_EQ(CavitySetOfUnit(26), -1);
    EXPECT_EQ(std::count(r.Messages.begin(), r.Messages.end(),
                         "c26: the table of cavity data is full (25 sets): read with the program's default cell field "
                         "instead of the pure pi-mode one."),
              1);
}

}  // namespace
}  // namespace latticor::testing
