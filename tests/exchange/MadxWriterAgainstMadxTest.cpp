// Written files run through MAD-X where it is installed: its tunes, dispersion, transition gamma and survey
// against the program's, for coupled rings, series members, user matrices and markers with a length.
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

// The path of an executable named name in a directory of PATH, or empty.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::istringstream dirs(path);
    for (std::string d; std::getline(dirs, d, ':');) {
        const std::string f = (d.empty() ? std::string(".") : d) + "/" + name;
        if (::access(f.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(f)) return f;
    }
    return {};
}

// A TFS table of MAD-X: the header values and the last row's columns.
struct TTfs {
    std::map<std::string, double> header, last;
};
TTfs ReadTfs(const std::string& path) {
    TTfs t;
    std::ifstream in(path);
    std::vector<std::string> columns;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string first;
        s >> first;
        if (first == "@") {
            std::string name, format, value;
            s >> name >> format >> value;
            if (IsNumber(value)) t.header[name] = std::strtod(value.c_str(), nullptr);
        } else if (first == "*") {
            for (std::string c; s >> c;) columns.push_back(c);
        } else if (first != "$" && !columns.empty()) {
            std::vector<std::string> values{first};
            for (std::string v; s >> v;) values.push_back(v);
            for (std::size_t k = 0; k < values.size() && k < columns.size(); ++k)
                if (IsNumber(values[k])) t.last[columns[k]] = std::strtod(values[k].c_str(), nullptr);
        }
    }
    return t;
}

// Clears the voltage of every cavity and recomputes the matrices.
bool WithoutCavityVoltage() {
    for (int i = 1; i <= UnitCount; ++i) RFVoltage[i] = 0;
    return ComputeMatrices();
}

// What the program gives of a lattice as MAD-X gives it: the tunes of a ring (the mode tunes of the coupled
// solution, which are the plain tunes without coupling) or the phase advances [2 pi] of a line, the dispersion
// (D, D', Dz, Dz') at the end (a ring's periodic coupled dispersion), a ring's transition gamma and the survey's
// end point (X, Y, Z [m]) and direction there (a unit vector) laid out from the origin along +X.
struct TProgramOptics {
    double q1 = 0, q2 = 0, gammaT = 0;
    double disp[4] = {};
    double end[3] = {}, direction[3] = {};
};
bool ProgramOptics(TProgramOptics& o) {
    if (!ComputeMatrices()) return false;
    const bool line = TreatedAs == "transfer line";
    WorkingWindow = line ? "line" : "ring";
    ClosedRing = !line;
    CouplingElementsPresent = true;
    int status = 0, failedAt = 0;
    EmittanceX[1] = EmittanceZ[1] = Transmission[1] = 1;
    if (line) {
        TengEdwardsLine(status, failedAt);
        PropagateCoupledDispersion(1, UnitCount);
    } else {
        TengEdwardsRing(status, failedAt);
        int sigma = 0;
        PeriodicSigma4(sigma);
        if (sigma != SigmaDone) return false;
    }
    o.q1 = TuneMode1, o.q2 = TuneMode2;
    if (line) o.q1 /= 2 * Pi, o.q2 /= 2 * Pi;
    const int e = UnitCount + 1;
    o.disp[0] = DispX[e], o.disp[1] = DispPrimeX[e], o.disp[2] = DispZ[e], o.disp[3] = DispPrimeZ[e];
    int geometry = 0;
    LatticeGeometry(geometry, 0, 0, 0, 0, 0, 0);
    if (!line) o.gammaT = MomentumCompaction();
    o.end[0] = SurveyX[2 * e - 1], o.end[1] = SurveyY[2 * e - 1], o.end[2] = SurveyZ[2 * e - 1];
    const double h = SurveyX[2 * e], v = SurveyZ[2 * e];
    o.direction[0] = std::cos(h) * std::cos(v), o.direction[1] = std::sin(h) * std::cos(v), o.direction[2] = std::sin(v);
    return status == 1;
}

TEST_F(WritMAD8Test, WrittenFilesGiveMadxTheProgramsOpticsAndSurvey) {
    const std::string madx = FindOnPath("madx");
    if (madx.empty()) GTEST_SKIP() << "no madx executable on the PATH: the written files are not run in MAD-X";
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("latticor-madx-run-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Lattice {
        std::string name;
        std::function<bool()> build;
        bool gammaT = true;     // the program's transition gamma is compared
        double dispRel = 1e-8;  // the relative tolerance of the dispersion
    };
    auto thinRing = [](const char* file, const char* name) {
        return [file, name] {
            if (DecodeFixture(file, false).ResultCode != MadxDecoded) return false;
            RepeatUnits(UnitCount - 1, 16);
            LatticeName = name;
            TreatedAs = "circular machine";
            return ComputeMatrices();
        };
    };
    const Lattice lattices[] = {
        // MAD-X's ring TWISS takes a cavity with voltage into its six-dimensional motion, which shifts the
        // transverse tunes and the dispersion through the dispersion at the cavity; the transverse optics here
        // leave the cavity a drift, so the cavities of the rings carry no voltage.
        {"every kind",
         [] {
             BuildEveryKindRing();
             return WithoutCavityVoltage();
         }},
        // The vertical bends rolled by their own angle: MAD-X's TILT holds pi/2 and the roll.
        {"rolled vertical bends",
         [] {
             BuildEveryKindRing();
             for (int i = 1; i <= UnitCount; ++i)
                 if (UnitName[i] == "BV") RollAngle[i] = 0.1;
                 else if (UnitName[i] == "BVN") RollAngle[i] = -1.0;
             LatticeName = "vrolled";
             return WithoutCavityVoltage();
         }},
        {Examples[0], [] { return ReadExample(Examples[0]); }},
        // With the 15-degree faces of this line and their fringe fields.
        {Examples[1], [] { return ReadExample(Examples[1]); }},
        {Examples[2], [] { return ReadExample(Examples[2]) && WithoutCavityVoltage(); }},
        {"thin dipole ring", thinRing("thin_dipole_ring.madx", "thinsbend")},
        // Bends whose faces differ: a face without fringe field and killed faces, written with FINTX.
        {"faces of their own",
         [] {
             if (DecodeFixture("ring_kill.seq", false).ResultCode != MadxDecoded) return false;
             SetFaceFringeInts(3, 0.5, 0.2);
             LatticeName = "faces";
             TreatedAs = "circular machine";
             return ComputeMatrices();
         }},
        {"thin dipoles only", thinRing("thin_dipoles_only.madx", "thinonly")},
        {"skew quadrupoles and plane rotations",
         [] {
             BuildSkewRing();
             return ComputeMatrices();
         }},
        // MAD-X's dispersion through the matrix's kick per momentum deviation differs by 2e-8 of itself (3e-9
        // without the kick).
        {"user matrix",
         [] {
             BuildMatrixRing();
             return ComputeMatrices();
         },
         true, 5e-8},
        {"user matrix with a path term",
         [] {
             BuildMatrixRingWithPathTerm();
             return ComputeMatrices();
         },
         true, 5e-8},
        {"marker with a length",
         [] {
             BuildMarkerRing();
             return ComputeMatrices();
         }},
        {"members of one series with values of their own",
         [] {
             BuildSeriesVariantRing();
             return ComputeMatrices();
         }},
    };
    for (const Lattice& l : lattices)
        for (bool strict : {false, true}) {
            const std::string what = l.name + (strict ? " strict" : " normal");
            ResetAllTables();
            ASSERT_TRUE(l.build()) << what;
            TProgramOptics p;
            ASSERT_TRUE(ProgramOptics(p)) << what;
            TMadxFileResult w;
            MADFile(strict, w);
            ASSERT_EQ(w.Status, 0) << what;
            const std::string name = EditName(LatticeName.view(), w.NamesEdited);
            std::filesystem::remove(dir / (name + ".twiss"));
            std::filesystem::remove(dir / (name + ".svy"));
            ASSERT_EQ(SaveMadxFile((dir / "lattice.madx").string(), w.FileLines), 0);
            const std::string command = "cd '" + dir.string() + "' && '" + madx + "' < lattice.madx > madx.log 2>&1";
            const int rc = std::system(command.c_str());
            std::ifstream logFile(dir / "madx.log");
            const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
            EXPECT_EQ(rc, 0) << what << "\n" << log;
            EXPECT_EQ(LowerCase(log).find("fatal"), std::string::npos) << what << "\n" << log;
            const TTfs t = ReadTfs((dir / (name + ".twiss")).string());
            const TTfs sv = ReadTfs((dir / (name + ".svy")).string());
            const bool line = TreatedAs == "transfer line";
            const double m1 = line ? t.last.at("MUX") : t.header.at("Q1");
            const double m2 = line ? t.last.at("MUY") : t.header.at("Q2");
            // The modes may be numbered the other way round.
            const bool swapped = std::fabs(p.q1 - m2) + std::fabs(p.q2 - m1) < std::fabs(p.q1 - m1) + std::fabs(p.q2 - m2);
            // The file carries 15 digits and MAD-X prints its tunes with 10 to 12.
            ExpectClose(swapped ? p.q2 : p.q1, m1, 0, 1e-7, what + (line ? " horizontal phase advance" : " Q1"));
            ExpectClose(swapped ? p.q1 : p.q2, m2, 0, 1e-7, what + (line ? " vertical phase advance" : " Q2"));
            // MAD-X prints ten significant digits; the coupled dispersion of the two codes agrees to 3e-9.
            if (!line && l.gammaT) {
                ExpectClose(p.gammaT, t.header.at("GAMMATR"), 1e-9, 0, what + " gamma_t");
            }
            const double beta = t.header.at("PC") / t.header.at("ENERGY");  // dispersion per dp/p = beta x per PT
            const double mirror = strict ? -1 : 1;                            // strict signs mirror x
            const char* const dispersion[] = {"DX", "DPX", "DY", "DPY"};
            for (int k = 0; k < 4; ++k)
                ExpectClose(p.disp[k], (k < 2 ? mirror : 1) * beta * t.last.at(dispersion[k]), l.dispRel, 1e-9,
                            what + " " + dispersion[k] + " at the end");
            // The written SURVEY starts upside down (phi0 = pi) along +X: MAD-X's X, Y, Z are the program's X, -Z
            // and -Y, where MAD-X's lattice is the mirror image, or +Y, where strict signs make it bend as the
            // program's does.
            auto inMadx = [&](const double (&v)[3], int k) { return k == 0 ? v[0] : k == 1 ? -v[2] : -mirror * v[1]; };
            const double theta = sv.last.at("THETA"), phi = sv.last.at("PHI");
            const double direction[3] = {std::sin(theta) * std::cos(phi), std::sin(phi), std::cos(theta) * std::cos(phi)};
            for (int k = 0; k < 3; ++k) {
                const std::string axis = std::string(1, static_cast<char>('X' + k));
                ExpectClose(inMadx(p.end, k), sv.last.at(axis), 1e-9, 1e-9, what + " survey end " + axis);
                // The angles are printed to ten digits too, and MAD-X's direction angle runs up to 11 rad here.
                ExpectClose(inMadx(p.direction, k), direction[k], 0, 1e-8, what + " direction at the end, " + axis);
            }
        }
    std::filesystem::remove_all(dir);
}

// The lattice that build makes, with each sign choice: the program's coupled tunes against MAD-X's q1, q2 of the
// file written, which check then looks at.
void ExpectMadxCoupledTunes(int (*build)(), double q1, double q2,
                            const std::function<void(bool, const std::string&, const TMadxFileResult&)>& check) {
    for (bool strict : {false, true}) {
        const std::string how = strict ? "strict" : "normal";
        ResetAllTables();
        build();
        TProgramOptics p;
        ASSERT_TRUE(ProgramOptics(p)) << how;
        // The codes' products differ in their last bits.
        ExpectClose(p.q1, q1, 0, 1e-12, how + ": q1 against MAD-X");
        ExpectClose(p.q2, q2, 0, 1e-12, how + ": q2 against MAD-X");
        TMadxFileResult w;
        MADFile(strict, "00:00:00", w);
        ASSERT_EQ(w.Status, 0) << how;
        check(strict, how, w);
    }
}

// Skew quadrupoles (one rolled) and plane rotations are MAD-X's QUADRUPOLE with K1S and TILT and its SROTATION:
// MAD-X's coupled tunes of the written file are the program's, and the file read back gives them again.
TEST_F(WritMAD8Test, SkewQuadrupolesAndPlaneRotationsKeepTheCoupledTunes) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test above makes it, with
    // set, format="24.16g"): q1 = 2.094334465396974, q2 = 1.195147335248791 for both. The skew quadrupoles
    // written as drifts and the rotations as markers gave 2.126698570551599 and 1.171990199185352.
    const double madxQ1 = 2.094334465396974, madxQ2 = 1.195147335248791;
    ExpectMadxCoupledTunes(BuildSkewRing, madxQ1, madxQ2, [&](bool strict, const std::string& how, const TMadxFileResult& w) {
        const std::string sign = strict ? "-" : "";
        const std::vector<std::string> lines(w.FileLines.begin() + 4, w.FileLines.begin() + 13);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "QF: QUADRUPOLE, L=0.4, K1=0.8;", "D2: DRIFT, L=0.15;",
                             "SQ: QUADRUPOLE, L=0.3, K1S=" + sign + "0.12;", "B: SBEND, L=2, ANGLE=" + sign +
                             "0.392699081698724, ",
                             " K1=0, E1=0, E2=0, ", " K2=0, HGAP=0.1, FINT=0;", "D1: DRIFT, L=0.6;",
                             "QD: QUADRUPOLE, L=0.4, K1=-0.7;", "RP: SROTATION, ANGLE=" + sign + "0.08;"}))
            << how;
        EXPECT_NE(std::find(w.FileLines.begin(), w.FileLines.end(),
                            "ST: QUADRUPOLE, L=0.3, K1S=" + std::string(strict ? "0.1, TILT=-0.2;" : "-0.1, TILT=0.2;")),
                  w.FileLines.end())
            << how;
        for (const std::string& m : w.Messages) EXPECT_EQ(m.find("Replaced by a drift"), std::string::npos) << m;
        const int n = UnitCount;
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(Joined(w.FileLines), strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
        ASSERT_EQ(UnitCount, n) << how;
        EXPECT_EQ(UnitType[3].str(), "QUADR") << "a skew quadrupole comes back as the quadrupole rolled";
        EXPECT_EQ(UnitType[19].str(), "ROTPL");
        EXPECT_EQ(RollAngle[19], 0.08) << how;
        TProgramOptics back;
        ASSERT_TRUE(ProgramOptics(back)) << how;
        ExpectClose(back.q1, madxQ1, 0, 1e-12, how + ": q1 read back");
        ExpectClose(back.q2, madxQ2, 0, 1e-12, how + ": q2 read back");
    });
}

// Members of one series that differ in their roll, kick, RF phase or exit face are each written with a definition
// of their own, which the units of that variant share and read back under; the series' first variant keeps its
// name. MAD-X's coupled tunes of the written file are the program's, and the file read back gives them and every
// unit's own values again. Before, every member took the first one's definition: QF came back unrolled.
TEST_F(WritMAD8Test, MembersOfOneSeriesKeepTheirOwnValues) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test below makes it, with
    // set, format="24.16g"): q1 = 2.058757022080459, q2 = 1.209481475056825 for both. The file as it was written
    // before, every QF unrolled and every bend's exit with a fringe field, gives 2.086807998076215 and
    // 1.17468052794355.
    const double madxQ1 = 2.058757022080459, madxQ2 = 1.209481475056825;
    ExpectMadxCoupledTunes(BuildSeriesVariantRing, madxQ1, madxQ2, [&](bool strict, const std::string& how,
                                                                      const TMadxFileResult& w) {
        const std::string sign = strict ? "-" : "";
        const std::string mirror = strict ? "" : "-";
        const std::vector<std::string> expected = {
            "QF: QUADRUPOLE, L=0.4, K1=0.8;",
            "QF.2: QUADRUPOLE, L=0.4, K1=0.8, TILT=" + sign + "0.06;",
            "QF.3: QUADRUPOLE, L=0.4, K1=0.8, TILT=" + mirror + "0.04;",
            "CH: HKICKER, L=0.6, KICK:=" + sign + "1E-14;",
            "CH.2: HKICKER, L=0.6, KICK:=" + mirror + "2E-14;",
            " K2=0, HGAP=0.03, FINT=0.5, FINTX=0;",
        };
        for (const std::string& line : expected)
            EXPECT_EQ(std::count(w.FileLines.begin(), w.FileLines.end(), line), 1) << how << ": " << line;
        const auto defines = [&](const std::string& name) {
            return std::count_if(w.FileLines.begin(), w.FileLines.end(),
                                 [&](const std::string& l) { return l.starts_with(name + ": "); });
        };
        for (const char* name : {"QF", "QF.2", "QF.3", "B", "B.2", "CH", "CH.2", "RF", "RF.2"})
            EXPECT_EQ(defines(name), 1) << how << ": " << name;
        EXPECT_EQ(defines("QF.4"), 0) << how << ": the two QF rolled alike share their definition";
        EXPECT_NE(std::find(w.Messages.begin(), w.Messages.end(),
                            "Units 11, 29 of series QF differ from its first unit in data of their own (roll, kicks, "
                            "RF phase, faces): defined as QF.2, which they are named when read back."),
                  w.Messages.end())
            << how;
        // Each CH of 0.6 m with its kick comes back as its halves, the kick between them, where MAD-X has it.
        std::vector<double> roll, phase, exit;
        std::vector<std::string> names;
        std::vector<int> backAt;  // the position read back of each unit's first part
        for (int i = 1; i <= UnitCount; ++i) {
            backAt.push_back(static_cast<int>(names.size()) + 1);
            for (int part = 0; part < (UnitName[i] == "CH" ? 2 : 1); ++part) {
                roll.push_back(RollAngle[i]), phase.push_back(SyncPhase[i]), exit.push_back(ExitFringeInt(i));
                names.push_back(Trim(UnitName[i].view()));
            }
        }
        const int n = static_cast<int>(names.size());
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(Joined(w.FileLines), strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << how;
        ASSERT_EQ(UnitCount, n) << how;
        for (int i = 1; i <= n; ++i) {
            const std::string at = how + " unit " + std::to_string(i) + " " + names[std::size_t(i - 1)];
            // A skew quadrupole comes back as the quadrupole rolled by pi/4.
            if (!(UnitName[i] == "SQ" || UnitName[i] == "ST")) {
                ExpectClose(RollAngle[i], roll[std::size_t(i - 1)], 1e-14, 1e-15, at + ": roll");
            }
            ExpectClose(SyncPhase[i], phase[std::size_t(i - 1)], 1e-14, 1e-15, at + ": phase");
            EXPECT_EQ(ExitFringeInt(i), exit[std::size_t(i - 1)]) << at;
            const std::string back = Trim(UnitName[i].view());
            EXPECT_TRUE(back == names[std::size_t(i - 1)] || back.starts_with(names[std::size_t(i - 1)] + ".")) << at;
        }
        EXPECT_EQ(UnitName[backAt[10]].str(), "QF.2") << how;
        EXPECT_EQ(UnitName[backAt[28]].str(), "QF.2") << how;
        TProgramOptics back;
        ASSERT_TRUE(ProgramOptics(back)) << how;
        ExpectClose(back.q1, madxQ1, 0, 1e-12, how + ": q1 read back");
        ExpectClose(back.q2, madxQ2, 0, 1e-12, how + ": q2 read back");
    });
}

// A user's matrix is MAD-X's MATRIX in MAD-X's coordinates, its roll turned into it: MAD-X gives the coupled ring
// the program's tunes; before, the matrix was written as a drift.
TEST_F(WritMAD8Test, UserMatrixGivesMadxTheCoupledTunes) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test above makes it, with
    // set, format="24.16g"): q1 = 2.121296762023465, q2 = 1.184556190044394 for both; the matrix written as a
    // drift gave 2.094334465396974 and 1.195147335248791.
    ExpectMadxCoupledTunes(BuildMatrixRing, 2.121296762023465, 1.184556190044394,
                           [](bool, const std::string& how, const TMadxFileResult& w) {
        const auto at = std::find_if(w.FileLines.begin(), w.FileLines.end(),
                                     [](const std::string& l) { return l.starts_with("MX: MATRIX, L=0.6, "); });
        ASSERT_NE(at, w.FileLines.end()) << how;
        for (const std::string& m : w.Messages) EXPECT_EQ(m.find("matrix"), std::string::npos) << m;
    });
    // A matrix that moves the survey otherwise than straight along its length, or changes the momentum, says so.
    AuxMatrixSets[1].ShiftAngleX = 0.01;
    TMadxFileResult w;
    MADFile(false, "00:00:00", w);
    EXPECT_NE(std::find(w.Messages.begin(), w.Messages.end(),
                        " 56.  User-defined matrix written as a MATRIX. Its momentum gain and survey shifts are not "
                        "carried over."),
              w.Messages.end());
}

// MAD-X's MATRIX is read back as the program's user matrix, converted from MAD-X's coordinates: the written matrix
// ring comes back with MAD-X's coupled tunes of the written file, and a file with a MATRIX written by hand gives
// MAD-X's tunes of it. Before, MATRIX was read as a drift.
TEST_F(WritMAD8Test, MadxMatrixReadsBackAsTheUserMatrix) {
    // The first pair as in UserMatrixGivesMadxTheCoupledTunes (read as a drift: 2.094334465396974,
    // 1.195147335248791); the second from tests/data/madx/ring_matrix.madx, whose header says how it was made (read
    // as a drift: the uncoupled FODO ring).
    struct Case {
        const char* what;
        std::function<void(bool)> read;
        double q1, q2;
    };
    const Case cases[] = {
        {"written matrix ring",
         [](bool strict) {
             const TMadxDecodeResult r = WriteAndReadBack(BuildMatrixRing, strict);
             ASSERT_EQ(r.ResultCode, MadxDecoded);
             for (const std::string& m : r.Messages) EXPECT_EQ(LowerCase(m).find("matri"), std::string::npos) << m;
             ASSERT_EQ(UnitName[56].str(), "MX");
             EXPECT_EQ(RollAngle[56], 0) << "the roll is turned into the matrix";
             TreatedAs = "circular machine";
         },
         2.121296762023465, 1.184556190044394},
        {"ring_matrix.madx",
         [](bool strict) {
             ResetAllTables();
             const TMadxDecodeResult r = DecodeFixture("ring_matrix.madx", strict);
             ASSERT_EQ(r.ResultCode, MadxDecoded);
             EXPECT_TRUE(r.Messages.empty());
             ASSERT_EQ(UnitName[6].str(), "m0");
             TreatedAs = "circular machine";
         },
         0.8640311192448834, 0.2440341901859679},
    };
    for (const Case& c : cases)
        for (bool strict : {false, true}) {
            const std::string how = std::string(c.what) + (strict ? " strict" : " normal");
            c.read(strict);
            if (::testing::Test::HasFatalFailure()) return;
            const int m = UnitName[56] == "MX" ? 56 : 6;
            EXPECT_EQ(UnitType[m].str(), "MATRX") << how;
            const int set = MatrixSetOfUnit(m);
            ASSERT_GE(set, 1) << how;
            EXPECT_EQ(AuxMatrixSets[set].ShiftS, UnitLength[m]) << how << ": laid out straight along its length";
            TProgramOptics back;
            ASSERT_TRUE(ProgramOptics(back)) << how;
            const bool swapped = std::fabs(back.q1 - c.q2) < std::fabs(back.q1 - c.q1);
            ExpectClose(swapped ? back.q2 : back.q1, c.q1, 0, 1e-10, how + ": q1 against MAD-X");
            ExpectClose(swapped ? back.q1 : back.q2, c.q2, 0, 1e-10, how + ": q2 against MAD-X");
        }

    // With every set of the table taken, the MATRIX is a drift of its length and says so; a refused file leaves
    // the table as it was.
    const std::string text = "m: matrix, l=0.2, rm21=-0.1;\nd: drift, l=1;\nring: line=(m, d);\n";
    ResetAllTables();
    for (int k = 1; k <= AuxSetCount; ++k) AuxMatrixSets[k].Name = "S" + std::to_string(k);
    const TMadxDecodeResult full = DecodeText(text, false);
    ASSERT_EQ(full.ResultCode, MadxDecoded);
    EXPECT_EQ(UnitType[1].str(), "DRIFT");
    EXPECT_EQ(UnitLength[1], 0.2);
    EXPECT_EQ(full.Messages, std::vector<std::string>{"m Set as DRIFT. The table of user matrices is full (25 sets)."});
    for (int k = 1; k <= AuxSetCount; ++k) EXPECT_EQ(AuxMatrixSets[k].Name.str(), "S" + std::to_string(k));
    ResetAllTables();
    const TMadxDecodeResult refused =
        DecodeText("m: matrix, l=0.2, rm21=-0.1;\ns: drift, l=1e-200;\nring: line=(m, s);\n", false);
    EXPECT_TRUE(refused.Refused);
    EXPECT_EQ(FreeMatrixSet(), 1) << "no user matrix is left behind";
    // Kicks and second-order terms are named as left out.
    ResetAllTables();
    const TMadxDecodeResult kicked = DecodeText("m: matrix, l=0.2, kick2=1e-3, tm111=2;\nring: line=(m);\n", false);
    EXPECT_EQ(kicked.Messages,
              std::vector<std::string>{"m MATRIX read to first order: its kicks and second-order terms are left out."});
}

// A marker with a length, which the program's optics take as a drift of it, is written as that drift: MAD-X gives
// the ring the program's tunes.
TEST_F(WritMAD8Test, MarkerWithALengthKeepsItInTheFile) {
    // MAD-X 5.09.03, TWISS of the file written with either sign choice (as the run test above makes it, with
    // set, format="24.16g"): those of the ring with its drift, q1 = 2.094334465396974, q2 = 1.195147335248791; the
    // marker written as a MARKER lost 0.6 m of the circumference and gave q1 = 2.078355658, q2 = 1.175638819.
    ExpectMadxCoupledTunes(BuildMarkerRing, 2.094334465396974, 1.195147335248791,
                           [](bool, const std::string& how, const TMadxFileResult& w) {
        EXPECT_NE(std::find(w.FileLines.begin(), w.FileLines.end(), "MK: DRIFT, L=0.6;"), w.FileLines.end()) << how;
    });
}

// The path length of a user's matrix enters the transition gamma: the orbit of the dispersion is shorter by the
// matrix's R51 Dx + ... + R56 beyond the drift's L / gamma^2, as MAD-X's momentum compaction takes its MATRIX.
TEST_F(WritMAD8Test, UserMatrixPathLengthGivesMadxTheTransitionGamma) {
    // MAD-X 5.09.03 TWISS of tests/data/madx/ring_user_matrix.madx, the file the writer makes of the ring with the
    // path term, and of that file with the drift's RM56: gammatr printed to ten digits (alfa = 1 / gammatr^2 is
    // per dp/p, its 1 / gamma^2 undoing the velocity part of R56). Without the matrix's path length the program
    // gave 2.044214 for both.
    struct Case {
        const char* name;
        int (*build)();
        double gammaT;
    };
    const Case cases[] = {{"the matrix's kick and path length", BuildMatrixRing, 2.04398401},
                          {"with 0.05 m of its own R56", BuildMatrixRingWithPathTerm, 2.047700502}};
    for (const Case& c : cases) {
        ResetAllTables();
        c.build();
        TProgramOptics p;
        ASSERT_TRUE(ProgramOptics(p)) << c.name;
        ExpectClose(p.gammaT, c.gammaT, 5e-9, 0, c.name);
    }
}

}  // namespace
}  // namespace latticor::testing
