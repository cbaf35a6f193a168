// The Poincare map window through the ring window's "MAPS (transverse)...": a single particle's map points keep
// their Courant-Snyder invariant and turn by the tune, the map file and its reading back, runs stopped and the
// window closed through the queue, the reference energy after high-precision rebuilds, the store's room, the
// printed page and the EPS files, and screenshots.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "TrackingWindowFixture.h"
#include "core/ParticleFiles.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "core/LatticeFile.h"
#include "beamui/ConfirmI.h"
#include "eps/EpsWriter.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphDialogs.h"
#include "support/TestSupport.h"
#include "trackingui/DlgCoord.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Pnts.h"
#include "trackingui/Dlg_Extr.h"
#include "trackingui/Dlg__EES.h"
#include "trackingui/Dlg_sptx.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"
#include "trackingui/Inpt_Map.h"
#include "trackingui/Plt_Maps.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

class MapWindowTest : public TrackingWindowTest {
protected:
    void SetUp() override {
        TrackingWindowTest::SetUp();
        dir_ = fs::temp_directory_path() / ("latticor_map_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        TranMapWnd = nullptr;
        TrackingWindowTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string ThinQuadLattice();
    // The first quadrupole behind a thin lens of the lattice in the tables (0 for none), and the count of units
    // of a type.
    static int QuadrupoleBehindALens() {
        for (int i = 1, lens = 0; i <= UnitCount; ++i) {
            if (UnitType[i].view() == "THINQ") lens = i;
            if (lens > 0 && UnitType[i].view() == "QUADR") return i;
        }
        return 0;
    }
    static int UnitsOfType(std::string_view type) {
        int n = 0;
        for (int i = 1; i <= UnitCount; ++i) n += UnitType[i].view() == type;
        return n;
    }
    fs::path dir_;
    // The example ring analysed in the ring window, then the map window at element, in either precision.
    TTranMapWnd* OpenMap(int element, bool high, const std::string& lattice = "") {
        if (!Start(lattice.empty() ? std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat" : lattice)) return nullptr;
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        if (!ClickMenu(*Main_Window->RingCalc) || !Ring_Window) return nullptr;
        return OpenFromRingWindow(element, high);
    }
    TTranMapWnd* OpenFromRingWindow(int element, bool high) {
        session_->AnswerModal<TMapInpt_Dlg>([=](TMapInpt_Dlg& d) {
            TypeText(*d.Edit1, std::to_string(element));
            Click(high ? *d.RadioButton2 : *d.RadioButton1);
            Click(*d.OKBtn);
        });
        TranMapWnd = nullptr;
        if (!ClickMenu(*Ring_Window->Item("MapTrans"))) return nullptr;
        ProcessEvents();
        return TranMapWnd;
    }
    static void Press(TTranMapWnd& w, int index) {
        Click(*w.Touch[index]);
        ProcessEvents();
    }
    // "Points", one particle typed into the coordinate dialog.
    void AddParticle(TTranMapWnd& w, double x, double xp, double z, double zp, double dpp) {
        session_->AnswerModal<TPoints_Dlg>([](TPoints_Dlg& d) {
            Click(*d.RadioButton1);
            Click(*d.OKBtn);
        });
        session_->AnswerModal<TSinglePCoord_Dlg>([=](TSinglePCoord_Dlg& d) {
            TypeText(*d.Edit1, Text(x));
            TypeText(*d.Edit2, Text(xp));
            TypeText(*d.Edit3, Text(z));
            TypeText(*d.Edit4, Text(zp));
            TypeText(*d.Edit5, Text(dpp));
            Click(*d.OKBtn);
        });
        Press(w, TouchL(2));
    }
    void RunTurns(TTranMapWnd& w, int turns) {
        session_->AnswerModal<TNumOfTurn_Dlg>([=](TNumOfTurn_Dlg& d) {
            TypeText(*d.Edit1, std::to_string(turns));
            Click(*d.OKBtn);
        });
        Press(w, TouchL(5));
    }
    static std::string ReadAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Courant-Snyder invariant gamma u^2 + 2 alpha u u' + beta u'^2 [m].
double Invariant(double u, double up, double beta, double alpha) {
    return ((1 + alpha * alpha) / beta) * u * u + 2 * alpha * u * up + beta * up * up;
}

TEST_F(MapWindowTest, SingleParticleMapKeepsItsInvariantTurnsByTheTuneAndIsSavedAndReadBack) {
    TTranMapWnd* w = OpenMap(1, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Ring_Window->Item("MapTrans")->Caption(), "MAPS (transverse)...");
    EXPECT_EQ(w->Caption(), "TRANSVERSE  MAPS");
    EXPECT_TRUE(StatusFlags[CondensedMatricesValid]);
    EXPECT_TRUE(StatusFlags[CondensedTwissValid]);
    const int r = ExtraRowsFirst;
    EXPECT_EQ(UnitName[r].view(), "Map position");
    const double bx = BetaX[r], ax = AlphaX[r], bz = BetaZ[r], az = AlphaZ[r];
    AddParticle(*w, 0.004, 0.0002, -0.003, 0.0001, 0.0);
    ASSERT_EQ(w->StoredParticles, 1);
    RunTurns(*w, 3000);
    ASSERT_EQ(w->TurnCount, 3000);
    EXPECT_EQ(w->LiveParticles, 1);
    const double jx = Invariant(0.004, 0.0002, bx, ax), jz = Invariant(-0.003, 0.0001, bz, az);
    // Phase advance per turn in normalised coordinates (Xn, Xn') = (x/sqrt(b), x' sqrt(b) + alpha x/sqrt(b)).
    double turned = 0;
    for (int k = 1; k <= MaxMapPoints; ++k) {
        const TMapPoint& p = MapPoints[k];
        // The sector bends' passages carry their curvature's second-order terms, which the linear invariants do
        // not keep: they move by up to 0.6 % and 1.9 % of theirs at these amplitudes of 4 mm and 3 mm.
        ExpectClose(Invariant(p.X, p.XP, bx, ax), jx, 3e-2, 0, "horizontal invariant");
        ExpectClose(Invariant(p.Z, p.ZP, bz, az), jz, 3e-2, 0, "vertical invariant");
        if (k > 1) {
            const TMapPoint& q = MapPoints[k - 1];
            auto phase = [](double u, double up, double b, double a) {
                return std::atan2(up * std::sqrt(b) + a * u / std::sqrt(b), u / std::sqrt(b));
            };
            double d = phase(q.X, q.XP, bx, ax) - phase(p.X, p.XP, bx, ax);
            d -= 2 * std::numbers::pi * std::floor(d / (2 * std::numbers::pi));
            turned += d;
        }
    }
    const double frac = TuneX - std::floor(TuneX);
    // within the amplitudes' tune shift, 1.5e-6 of it
    ExpectClose(turned / (2 * std::numbers::pi * (MaxMapPoints - 1)), frac, 1e-5, 0,
                "the turn-to-turn phase is the fractional tune");

    // Save Pts: the map file of the 2200 stored points, ten 23-character fields each ending with a comma.
    const std::string file = Path("single.map");
    session_->AnswerFileDialog(file);
    Press(*w, TouchL(3));
    EXPECT_EQ(Settings.MapPath, file);
    std::istringstream in(ReadAll(file));
    std::string line;
    int lines = 0;
    double hinv = 0, vinv = 0;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, MapFileHeadLine(MaxMapPoints) + "\r") << "the count of points first";
    while (std::getline(in, line)) {
        ASSERT_EQ(line.back(), '\r');
        line.pop_back();
        ASSERT_EQ(line.size(), 240u) << "ten fields of 23 characters and a comma";
        for (int f = 0; f < 10; ++f) ASSERT_EQ(line[24 * f + 23], ',');
        const double h = std::stod(line.substr(24 * 8, 23)), v = std::stod(line.substr(24 * 9, 23));
        if (lines == 0) hinv = h, vinv = v;
        // the invariants of the stored point, to the file's 15 digits and the normalisation's rounding
        const TMapPoint& p = MapPoints[lines + 1];
        ExpectClose(h, Invariant(p.X, p.XP, bx, ax), 1e-13, 0, "field 9 is the point's horizontal invariant");
        ExpectClose(v, Invariant(p.Z, p.ZP, bz, az), 1e-13, 0, "field 10 is the point's vertical invariant");
        ++lines;
    }
    EXPECT_EQ(lines, MaxMapPoints);
    ExpectClose(hinv, jx, 1e-9, 0, "field 9 is the horizontal invariant");
    ExpectClose(vinv, jz, 1e-9, 0, "field 10 is the vertical invariant");

    // Saved again over it: No to the question keeps the file, and the dialog opened again is cancelled.
    const std::string written = ReadAll(file);
    session_->AnswerFileDialog(file);
    session_->CancelFileDialog();
    session_->AnswerMessageBox(IDNO);
    Press(*w, TouchL(3));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "WRITE PARTICLE COORDINATES (MAP  FILE)");
    EXPECT_EQ(ReadAll(file), written);
    session_->ClearMessages();

    // Points reads the map file back as particles of the dialog's dp/p.
    session_->AnswerModal<TPoints_Dlg>([](TPoints_Dlg& d) {
        Click(*d.RadioButton3);
        TypeText(*d.Edit1, "0.001");
        Click(*d.OKBtn);
    });
    session_->AnswerFileDialog(file);
    Press(*w, TouchL(2));
    EXPECT_EQ(w->StoredParticles, 1 + MaxMapPoints);
    EXPECT_EQ(ParticleX[2 * 2 - 1], MapPoints[1].X);
    EXPECT_EQ(ParticleInfo[2 + MaxMapPoints - 1].MomentumDeviation, 0.001);
    EXPECT_TRUE(session_->Messages().empty()) << session_->MessageTexts()[0];
}

TEST_F(MapWindowTest, StopAndBackEndARunAtTheNextTurn) {
    TTranMapWnd* w = OpenMap(3, false);
    ASSERT_NE(w, nullptr);
    const int n = UnitCount;
    AddParticle(*w, 0.002, 0, 0.001, 0, 0);
    int busy = 0;
    std::string caption;
    QueueUserAction([&] {
        busy = w->Busy;
        caption = w->TouchCaption[2 * TouchU(6)];
        Click(*w->Touch[TouchL(2)]);  // Points: nothing while running (no dialog opens)
    });
    QueueUserAction([&] { Click(*w->Touch[TouchU(6)]); }, 5);
    Press(*w, TouchU(6));
    EXPECT_TRUE(busy);
    EXPECT_EQ(caption, "Stop");
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->TouchCaption[2 * TouchU(6)], "Run");
    EXPECT_GE(w->TurnCount, 4);
    EXPECT_LE(w->TurnCount, 6) << "the run ended at the turn after the queued Stop";
    EXPECT_EQ(w->StoredParticles, 1);

    // Back and the close box during a run: the window hides, the store is empty, the lattice as it was.
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Back F9");
        if (closeBox) {
            TableId = 7;  // the closed-orbit table gives way to the lattice table
            w = OpenFromRingWindow(3, false);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(TableId, 1);
            AddParticle(*w, 0.002, 0, 0.001, 0, 0);
        }
        QueueUserAction([&] {
            if (closeBox) CloseBox(*w);
            else Click(*w->Touch[TouchU(16)]);
        }, 3);
        Press(*w, TouchU(6));
        EXPECT_FALSE(w->Visible());
        EXPECT_FALSE(w->Busy);
        EXPECT_LE(w->TurnCount, 3);
        EXPECT_EQ(w->StoredParticles, 0);
        EXPECT_EQ(UnitCount, n);
        EXPECT_EQ(UnitName[ExtraRowsFirst].view(), "Map position") << "the condensed tables show the reduced lattice";
        EXPECT_TRUE(StatusFlags[TwissValid]);
    }
}

TEST_F(MapWindowTest, HighPrecisionRebuildsStartFromTheOpeningReferenceAndBackRestoresIt) {
    TTranMapWnd* w = OpenMap(1, true);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->HighPrecision);
    const int n = UnitCount, map = ExtraRowsFirst;
    const double ek = KinEnergy[1], p = Momentum[1], dx = DispX[1];
    // Two particles of different dp/p: every turn rebuilds twice, each time round the new closed orbit.
    AddParticle(*w, 0.001, 0, 0, 0, 0.002);
    AddParticle(*w, -0.001, 0, 0, 0, -0.001);
    for (int t = 1; t <= 3; ++t) {
        Press(*w, TouchU(5));
        ASSERT_EQ(w->TurnCount, t) << session_->MessageTexts().size();
        // The closed orbit of the last rebuilt dp/p; to first order the dispersion times dp/p.
        ExpectClose(w->Turn.MapClosedOrbit[0], -0.001 * dx, 0.02, 1e-7, "off-momentum orbit about D dp/p");
        // The reference momentum of the last rebuild is the opening one times 1 + dp/p, never more.
        ExpectClose(Momentum[1], p * (1 - 0.001), 1e-12, 0, "reference momentum of the rebuild");
    }
    EXPECT_EQ(w->LiveParticles, 2);
    EXPECT_TRUE(session_->Messages().empty());
    // Reset and Back: the reference energy and the lattice of the opening.
    Press(*w, TouchU(4));
    EXPECT_EQ(KinEnergy[1], ek);
    EXPECT_EQ(Momentum[1], p);
    EXPECT_EQ(UnitCount, n);
    EXPECT_EQ(w->StoredParticles, 0);
    AddParticle(*w, 0.001, 0, 0, 0, 0.002);
    Press(*w, TouchU(5));
    Press(*w, TouchU(16));
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(KinEnergy[1], ek);
    EXPECT_EQ(Momentum[1], p);
    EXPECT_EQ(UnitCount, n);
    EXPECT_EQ(ExtraRowsFirst, map);
}

// The high-precision rebuild closes its orbits in the orbit tables; Back gives them back as the window found
// them, every pair of every position, so that the ring window's orbit and track tables show what they showed.
TEST_F(MapWindowTest, BackGivesTheOrbitTablesBackAsTheWindowFoundThem) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) {
        OrbitX[k] = 1e-4 * k;
        OrbitZ[k] = -2e-4 * k;
        OrbitLong[k] = 3e-5 * k;
    }
    const PosPairTable x = OrbitX, z = OrbitZ, l = OrbitLong;
    TTranMapWnd* w = OpenFromRingWindow(1, true);
    ASSERT_NE(w, nullptr);
    AddParticle(*w, 0.001, 0, 0, 0, 0.002);
    Press(*w, TouchU(5));
    ASSERT_FALSE(std::equal(l.begin(), l.end(), OrbitLong.begin())) << "the rebuild closed its orbit in the tables";
    Press(*w, TouchU(16));
    EXPECT_TRUE(std::equal(x.begin(), x.end(), OrbitX.begin()));
    EXPECT_TRUE(std::equal(z.begin(), z.end(), OrbitZ.begin()));
    EXPECT_TRUE(std::equal(l.begin(), l.end(), OrbitLong.begin()));
}

// The rebuild goes round its own off-momentum orbit; leaving the window gives back the lattice it opened on, and
// with it the off-axis state of that lattice.
TEST_F(MapWindowTest, HighPrecisionRebuildGivesBackTheOffAxisStateOfTheOpeningLattice) {
    ASSERT_NE(OpenMap(1, true), nullptr);
    Press(*TranMapWnd, TouchU(16));
    for (const bool offAxis : {true, false}) {
        SCOPED_TRACE(offAxis ? "opened off axis" : "opened on axis");
        OffAxisOrbitOn = offAxis;
        TTranMapWnd* w = OpenFromRingWindow(1, true);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->HighPrecision);
        AddParticle(*w, 0.001, 0, 0, 0, 0.002);
        Press(*w, TouchU(5));
        ASSERT_EQ(w->TurnCount, 1);
        Press(*w, TouchU(16));
        EXPECT_FALSE(w->Visible());
        EXPECT_EQ(OffAxisOrbitOn, offAxis);
    }
    OffAxisOrbitOn = false;
}

// The example ring with a weak thin quadrupole in every drift after a bend, each of which the high-precision
// rebuild gives two orbit units, written to a file of the test's directory.
std::string MapWindowTest::ThinQuadLattice() {
    int status = 0;
    ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat", status, false);
    EXPECT_EQ(status, 0);
    for (int i = UnitCount; i >= 2; --i) {
        if (UnitType[i - 1].view() != "SBEND" || UnitType[i].view() != "DRIFT") continue;
        for (int k = UnitCount; k >= i; --k) CopyUnitRow(k + 1, k);
        ++UnitCount;
        CopyUnitRow(i, 0);
        UnitName[i] = "TQ";
        UnitType[i] = "THINQ";
        ThinQuadKL[i] = 0.01;
        WallsX[2 * i - 1] = WallsZ[2 * i - 1] = -0.1;
        WallsX[2 * i] = WallsZ[2 * i] = 0.1;
        ChamberShape1[i] = ChamberShape2[i] = ChamberShape3[i] = ChamberShape4[i] = 'R';
    }
    const std::string file = Path("thin-quads.lat");
    SaveFormat = 4.0;
    WriteLatticeFile(file, status, false, 0);
    EXPECT_EQ(status, 0);
    return file;
}

TEST_F(MapWindowTest, HighPrecisionRebuildKeepsTheStrengthsOfALatticeWithOrbitUnits) {
    const std::string file = ThinQuadLattice();
    TTranMapWnd* w = OpenMap(1, true, file);
    ASSERT_NE(w, nullptr);
    const int n = UnitCount;
    const double dx = DispX[1], dpx = DispPrimeX[1], tune = TuneX;
    AddParticle(*w, 0.001, 0, 0, 0, 0.001);
    Press(*w, TouchU(5));
    ASSERT_EQ(w->TurnCount, 1);
    EXPECT_GT(UnitCount, n) << "the orbit units were inserted";
    EXPECT_TRUE(session_->Messages().empty());
    // Dispersion to first order: the off-momentum orbit of the rebuilt lattice at the map unit.
    ExpectClose(w->Turn.MapClosedOrbit[0], 0.001 * dx, 0.02, 1e-7, "x of the orbit about D dp/p");
    ExpectClose(w->Turn.MapClosedOrbit[1], 0.001 * dpx, 0.05, 1e-7, "x' of the orbit about D' dp/p");
    // Reset: the lattice of the opening and its tune.
    Press(*w, TouchU(4));
    EXPECT_EQ(UnitCount, n);
    EXPECT_EQ(TuneX, tune);
}

// The readouts name the map unit while a high-precision rebuild has inserted the orbit units of a thin lens
// before it, which move it on by two, and give the number it was asked for at. (They had shown the unit at its
// number in the rebuilt lattice: one of the thin lens's orbit units.)
TEST_F(MapWindowTest, ReadoutsShowTheMapUnitBehindTheOrbitUnitsOfARebuild) {
    const std::string file = ThinQuadLattice();
    const int map = QuadrupoleBehindALens(), lenses = UnitsOfType("THINQ");
    ASSERT_GT(map, 0);
    const std::string name(UnitName[map].view());
    TTranMapWnd* w = OpenMap(map, true, file);
    ASSERT_NE(w, nullptr);
    const auto readouts = [w] {
        std::vector<std::string> texts;
        TPanel* p = w->RealSpaceView ? w->PanelC : w->Panel3;
        for (int k = 0; k < p->ControlCount(); ++k) texts.push_back(p->Controls(k)->Caption());
        return texts;
    };
    const auto shows = [](const std::vector<std::string>& texts, const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    };
    const int n = UnitCount;
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "after the rebuild" : "as the window opened");
        if (rebuilt) {
            AddParticle(*w, 0.001, 0, 0, 0, 0.001);
            Press(*w, TouchU(5));
            ASSERT_EQ(w->TurnCount, 1);
            ASSERT_EQ(UnitCount, n + 2 * lenses) << "two orbit units for every thin lens";
            ASSERT_NE(UnitName[map].view(), name) << "another unit stands at the map unit's number";
        }
        const int e = w->MapUnitPosition();
        EXPECT_EQ(e, rebuilt ? map + 2 : map);
        EXPECT_EQ(UnitName[e].view(), name);
        const std::vector<std::string> texts = readouts();
        EXPECT_TRUE(shows(texts, name)) << "the map unit's name";
        // (The rebuilt lattice makes the quadrupole a bend that follows the orbit.)
        EXPECT_TRUE(shows(texts, rebuilt ? "SBEND" : "QUADR")) << "its type as it stands";
        EXPECT_TRUE(shows(texts, std::to_string(map))) << "the number it was asked for at";
    }
}

// The written picture takes the map unit's walls, normalised with its Twiss values, from where it stands: behind
// the orbit units of a high-precision rebuild the normalised walls are those of the nominal lattice, the orbit's
// beta apart. (They had been taken at the map unit's number in the rebuilt lattice, one of the thin lens's orbit
// units, a drift before the quadrupole: 16 and 18 of the file's units from the nominal places, 7 %.)
TEST_F(MapWindowTest, WrittenPicturesTakeTheMapUnitBehindTheOrbitUnitsOfARebuild) {
    SetGraphEpsWriter(&WriteGraphEps);
    const std::string file = ThinQuadLattice();
    const int map = QuadrupoleBehindALens();
    ASSERT_GT(map, 0);
    TTranMapWnd* w = OpenMap(map, true, file);
    ASSERT_NE(w, nullptr);
    Press(*w, TouchL(11));
    ASSERT_EQ(DisplayCode.view(), "PN");
    if (!w->ShowWall) Press(*w, TouchU(12));
    ASSERT_TRUE(w->ShowWall);
    // The walls inside the panels, which open with them at their edges.
    w->UpperHMax *= 2, w->LowerHMax *= 2;
    // The horizontal places [EPS units] of the wall lines of the written file.
    auto walls = [&](const std::string& name) {
        session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
            d.RadioGroup1->SetItemIndex(1);
            d.OKBtn->Click();
        });
        session_->AnswerFileDialog(Path(name));
        Press(*w, TouchL(14));
        // The full-height lines drawn behind the panels' titles, the grid's being drawn before them.
        std::istringstream in(ReadAll(Path(name)));
        std::vector<long long> x;
        bool titled = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find("normalised phase space) show") != std::string::npos) titled = true;
            const std::size_t at = line.find(" 1050 lineto stroke");
            if (titled && at != std::string::npos) x.push_back(std::stoll(line.substr(0, at)));
        }
        return x;
    };
    const std::vector<long long> nominal = walls("nominal.eps");
    ASSERT_EQ(nominal.size(), 4u) << "both walls of both planes";
    AddParticle(*w, 0.001, 0, 0, 0, 0.001);
    Press(*w, TouchU(5));
    ASSERT_EQ(w->TurnCount, 1);
    ASSERT_GT(UnitCount, w->SavedUnitCount) << "the orbit units were inserted";
    const std::vector<long long> rebuilt = walls("rebuilt.eps");
    ASSERT_EQ(rebuilt.size(), nominal.size());
    for (std::size_t k = 0; k < nominal.size(); ++k)
        EXPECT_NEAR(static_cast<double>(rebuilt[k]), static_cast<double>(nominal[k]), 2.0) << "wall line " << k;
    EXPECT_TRUE(session_->Messages().empty());
    SetGraphEpsWriter(nullptr);
}

TEST_F(MapWindowTest, BeamsAndPointsNeedRoomInTheStore) {
    TTranMapWnd* w = OpenMap(1, false);
    ASSERT_NE(w, nullptr);
    struct TCase {
        int Stored, Beamlets;
        bool Added;
    };
    // Before the dialog there must be room for one beamlet, after it for all the dialog asks.
    for (const TCase c : {TCase{9900, 1, true}, TCase{9901, 1, false}, TCase{9800, 2, true}, TCase{9000, 11, false},
                          TCase{0, 101, false}}) {
        SCOPED_TRACE(std::to_string(c.Stored) + " stored, " + std::to_string(c.Beamlets) + " beamlets");
        w->StoredParticles = w->LiveParticles = c.Stored;
        session_->ClearMessages();
        if (c.Stored + 100 <= MaxParticles) {
            session_->AnswerModal<TBeam_Dlg>([=](TBeam_Dlg& d) {
                Click(*d.RadioButton7);
                TypeText(*d.Edit[15], std::to_string(c.Beamlets));
                Click(*d.OKBtn);
            });
            if (c.Added) session_->AnswerModal<TBeamletPosn_Dlg>([](TBeamletPosn_Dlg& d) { Click(*d.OKBtn); });
        }
        session_->AnswerMessageBox(1);
        if (c.Added) session_->ClearMessages();
        Press(*w, TouchU(2));
        EXPECT_EQ(w->StoredParticles, c.Added ? c.Stored + 100 * c.Beamlets : c.Stored);
        if (!c.Added) {
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT CONTINUE");
            EXPECT_EQ(session_->MessageTexts()[0], "Memory full, cannot store more particles.");
        }
    }
    // Points: one more particle while there is room for it.
    w->StoredParticles = w->LiveParticles = MaxParticles;
    session_->AnswerMessageBox(1);
    Press(*w, TouchL(2));
    EXPECT_EQ(session_->Messages().back().Caption, "ABORTING");
    w->StoredParticles = w->LiveParticles = MaxParticles - 1;
    AddParticle(*w, 0, 0, 0, 0, 0);
    EXPECT_EQ(w->StoredParticles, MaxParticles);
}

TEST_F(MapWindowTest, PrintedPageAndEpsFilesShowTheMapPoints) {
    SetGraphEpsWriter(&WriteGraphEps);
    TTranMapWnd* w = OpenMap(1, false);
    ASSERT_NE(w, nullptr);
    AddParticle(*w, 0.004, 0.0002, -0.003, 0.0001, 0.0);
    // Every print asks for its PDF file; the second replaces the first one's file when the user says so.
    const std::string pdf = Path("map.pdf");
    auto print = [&](bool replace) {
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& d) { d.Print->Click(); });
        session_->AnswerPrintDialog(pdf);
        if (replace) session_->AnswerMessageBox(IDYES);
        Press(*w, TouchU(14));
        return fs::exists(pdf) ? fs::file_size(pdf) : 0u;
    };
    const auto before = print(false);
    RunTurns(*w, 300);
    const auto after = print(true);
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"PRINT TO PDF FILE"}) << "asked before replacing";
    session_->ClearMessages();
    ASSERT_GT(before, 0u);
    // 600 squares of map points drawn on the page.
    EXPECT_GT(after, before + 3000) << before << " " << after;
    if (std::system("gs -v >/dev/null 2>&1") == 0) {
        const std::string png = Screenshot("map_print");
        const std::string cmd = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=png16m -r50 -sOutputFile='" + png + "' '" +
                                pdf + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // Write: PM, PN and PO files through the EPS writer, each rendering in Ghostscript.
    auto write = [&](const std::string& file) {
        session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
            d.RadioGroup1->SetItemIndex(1);
            d.OKBtn->Click();
        });
        session_->AnswerFileDialog(file);
        Press(*w, TouchL(14));
        return ReadAll(file);
    };
    const std::string pm = write(Path("map_pm.eps"));
    EXPECT_EQ(DisplayCode.view(), "PM");
    Press(*w, TouchL(11));
    EXPECT_EQ(DisplayCode.view(), "PN");
    const std::string pn = write(Path("map_pn.eps"));
    Press(*w, TouchL(11));
    Press(*w, TouchU(11));
    EXPECT_EQ(DisplayCode.view(), "PO");
    const std::string po = write(Path("map_po.eps"));
    EXPECT_TRUE(session_->Messages().empty()) << session_->MessageTexts()[0];
    for (const std::string* t : {&pm, &pn, &po}) {
        ASSERT_FALSE(t->empty());
        std::size_t squares = 0;
        for (std::size_t q = t->find(" newpath "); q != std::string::npos; q = t->find(" newpath ", q + 1)) ++squares;
        EXPECT_GE(squares, 300u) << "the map points are in the file";
    }
    if (std::system("gs -v >/dev/null 2>&1") == 0)
        for (const char* f : {"map_pm.eps", "map_pn.eps", "map_po.eps"}) {
            const std::string cmd =
                "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + Path(f) + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(cmd.c_str()), 0) << f;
        }
    SetGraphEpsWriter(nullptr);
}

TEST_F(MapWindowTest, ScreenshotsOfMapPoints) {
    TTranMapWnd* w = OpenMap(1, false);
    ASSERT_NE(w, nullptr);
    for (int k = 1; k <= 4; ++k) AddParticle(*w, 0.006 * k, 0, 0.004 * k, 0, 0);
    Press(*w, TouchL(12));  // trace on
    EXPECT_EQ(w->TouchCaption[2 * TouchL(12)], "No trace");
    RunTurns(*w, 200);
    SaveWindowPng(*w, Screenshot("map_points_trace"));
    Press(*w, TouchL(11));
    EXPECT_EQ(w->TouchCaption[2 * TouchL(11)], "Unnorm");
    SaveWindowPng(*w, Screenshot("map_points_normalised"));
    Press(*w, TouchL(11));
    Press(*w, TouchU(11));
    SaveWindowPng(*w, Screenshot("map_points_real_space"));
}

// The example ring with a thin sextupole SX (k2 L = k2l [m-2]) at the start of its first drift and a septum wall
// at x = 0.03 m there; all quadrupoles scaled so that the horizontal tune lies offset above the nearest
// third-integer resonance. Written as a lattice file; SX stands at position sx.
std::string WriteSextupoleRing(const std::string& file, double k2l, int& sx, double offset) {
    int status = 0;
    ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat", status, false);
    if (status != 0) return {};
    sx = 0;
    for (int i = 1; i <= UnitCount && !sx; ++i)
        if (UnitType[i].view() == "DRIFT") sx = i;
    for (int k = UnitCount; k >= sx; --k) CopyUnitRow(k + 1, k);
    ++UnitCount;
    CopyUnitRow(sx, 0);
    UnitName[sx] = "SX";
    UnitType[sx] = "SEXTU";
    UnitLength[sx] = 0.01;
    UnitLength[sx + 1] -= 0.01;
    SextK[sx] = k2l / 0.01;
    WallsX[2 * sx - 1] = -0.07, WallsX[2 * sx] = 0.03;
    WallsZ[2 * sx - 1] = -0.1, WallsZ[2 * sx] = 0.1;
    ChamberShape1[sx] = ChamberShape2[sx] = ChamberShape3[sx] = ChamberShape4[sx] = 'R';
    std::vector<double> k0(UnitCount + 1);
    for (int i = 1; i <= UnitCount; ++i) k0[i] = QuadK[i];
    auto tune = [&](double f) {
        for (int i = 1; i <= UnitCount; ++i) QuadK[i] = f * k0[i];
        ElemMatrices(false);
        double cx = 0, cz = 0;
        PeriodicTwiss(cx, cz);
        int s = 0;
        PropagateTwiss(1, UnitCount, s);
        return MuX[UnitCount + 1] / (2 * std::numbers::pi);
    };
    const double q0 = tune(1.0);
    int third = static_cast<int>(std::lround(3 * q0));
    if (third % 3 == 0) third += 3 * q0 > third ? 1 : -1;
    const double target = third / 3.0 + offset;
    double lo = 0.8, hi = 1.2;
    for (int it = 0; it < 50; ++it) {
        const double f = 0.5 * (lo + hi);
        (tune(f) < target ? lo : hi) = f;
    }
    tune(lo);
    SaveFormat = 4.0;
    WriteLatticeFile(file, status, false, 0);
    return status == 0 ? file : std::string();
}

TEST_F(MapWindowTest, SeparatrixSearchAndSeptumDiagramThroughTheWindow) {
    int sx = 0;
    const std::string lattice = WriteSextupoleRing(Path("sextupole-ring.lat"), 1.5, sx, 0.006);
    ASSERT_FALSE(lattice.empty());
    TTranMapWnd* w = OpenMap(sx, false, lattice);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(UnitName[sx].view(), "SX");
    const double resonant = ThirdOrderResonantTune(TuneX);
    ASSERT_NEAR(TuneX, resonant + 0.006, 1e-4);
    ASSERT_GT(std::fabs(ChromX), 0.01);
    const double dx = DispX[sx], dpx = DispPrimeX[sx];
    session_->AnswerMessageBox(1);  // separatrices are best found in high precision
    session_->AnswerModal<TSeparatrixDlg>([](TSeparatrixDlg& d) {
        SaveWindowPng(d, Screenshot("dialog_separatrix_input"));
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(1);  // the results follow
    bool pending = false;
    session_->AnswerModal<TExtr3rdOrder_Dlg>([&](TExtr3rdOrder_Dlg& d) {
        pending = w->SeparatrixMode;
        SaveWindowPng(*w, Screenshot("map_separatrices"));
        SaveWindowPng(d, Screenshot("dialog_separatrix_output"));
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(7));
    ASSERT_GE(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages().back().Caption, "INFORMATION");
    EXPECT_TRUE(pending) << "the separatrices are drawn while the result dialog is open";
    EXPECT_FALSE(w->SeparatrixMode);
    EXPECT_FALSE(w->Busy);
    ASSERT_TRUE(w->SeparatricesFound);
    EXPECT_EQ(w->Search.SeptumX, 0.03);
    EXPECT_EQ(w->ClipFirst, w->Search.OnResPoints);
    EXPECT_EQ(w->ClipLast, w->Search.OffResPoints);
    // The fixed point is the dispersive orbit of the resonant momentum, to the search's 0.1 mm scan.
    const double dpp = w->Search.ResonanceDpP;
    ExpectClose(dpp, (resonant - TuneX) / ChromX, 1e-12, 0, "the resonance's momentum");
    EXPECT_NEAR(ResultPairsX[1], dx * dpp, 2e-4);
    EXPECT_NEAR(ResultPairsX[2], dpx * dpp, 2e-4);
    EXPECT_EQ(w->StoredParticles, 0) << "the test particles are gone";
    EXPECT_EQ(w->TouchCaption[2 * TouchU(6)], "Run");

    // Sptrx II: the diagram, then the septum data kept for the distribution window.
    session_->ClearMessages();
    session_->AnswerModal<TElecExtrSep>([&](TElecExtrSep& d) {
        EXPECT_TRUE(w->SeptumDiagramShown);
        SaveWindowPng(*w, Screenshot("map_septum_diagram"));
        SaveWindowPng(d, Screenshot("dialog_septum"));
        TypeText(*d.Edit1, "0.0005");
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(7));
    EXPECT_TRUE(SeparatrixBeamValid);
    EXPECT_EQ(SeparatrixBeam.MapElement, sx);
    EXPECT_EQ(SeparatrixBeam.ElementAfterSeptum, sx + 1);
    EXPECT_EQ(SeparatrixBeam.SeptumKick, 0.0005);
    EXPECT_EQ(SeparatrixBeam.OnResSeptumTriple, w->Search.OnResSeptumTriple);
    // The diagram allows the phase space only.
    session_->AnswerMessageBox(1);
    Press(*w, TouchU(11));
    EXPECT_FALSE(w->RealSpaceView);
    EXPECT_EQ(session_->Messages().back().Caption, "NO ACTION");

    // Run/Stop during a search ends it after the test particle that runs: no results, the store empty.
    session_->ClearMessages();
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TSeparatrixDlg>([](TSeparatrixDlg& d) { Click(*d.OKBtn); });
    QueueUserAction([&] { Click(*w->Touch[TouchU(6)]); });
    Press(*w, TouchU(7));
    EXPECT_EQ(session_->Messages().size(), 1u) << "no message after the stop";
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_FALSE(w->SeparatrixMode);
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->StoredParticles, 0);
    EXPECT_EQ(w->TouchCaption[2 * TouchU(6)], "Run");
}

TEST_F(MapWindowTest, SeparatrixSearchInHighPrecisionCentresOnTheClosedOrbit) {
    int sx = 0;
    const std::string lattice = WriteSextupoleRing(Path("sextupole-ring.lat"), 1.5, sx, 0.006);
    ASSERT_FALSE(lattice.empty());
    TTranMapWnd* w = OpenMap(sx, true, lattice);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->HighPrecision);
    const double dx = DispX[sx], ek = KinEnergy[1];
    session_->AnswerModal<TSeparatrixDlg>([](TSeparatrixDlg& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TExtr3rdOrder_Dlg>([](TExtr3rdOrder_Dlg& d) { Click(*d.OKBtn); });
    Press(*w, TouchU(7));
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"INFORMATION"}) << "no precision note";
    EXPECT_TRUE(w->SeparatricesFound);
    // The fixed point lies on the off-momentum closed orbit of the resonance, about D dp/p.
    EXPECT_NEAR(ResultPairsX[1], dx * w->Search.ResonanceDpP, 3e-4);
    EXPECT_EQ(KinEnergy[1], ek) << "the search's reset gives back the reference energy";
}

}  // namespace
}  // namespace latticor::testing
