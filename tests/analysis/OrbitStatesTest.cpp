// The orbit states of the ring and line windows as a user meets them: off-axis orbits made, stored, set again
// and reset, distorted orbits of a ring and of a line cut at its start element, their dialogs' bad entries, and
// the main window's synchronous-phase optimisation of an RF cavity.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysisFixture.h"
#include "OffAxisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgClose.h"
#include "analysis/Dlg_Coup.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSynPh.h"
#include "beam/EnergyProfile.h"
#include "beam/GradientBendRings.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/Tracker.h"
#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "optics/Coupling.h"
#include "optics/MatrixStore.h"
#include "optics/OpticsTestSupport.h"
#include "errorsui/Dlg_Kick.h"
#include "exchange/LoadMadX.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

// What the central lattice and its entry hold, to compare a reset with.
struct TLatticeSnapshot {
    int Count = 0;
    std::vector<std::string> Names;
    std::vector<double> Lengths, QuadStrengths, Bends, Walls;
    std::array<double, 6> Survey{};
    double KinEnergy = 0, Momentum = 0, BetaX = 0;

    static TLatticeSnapshot Take() {
        TLatticeSnapshot s;
        s.Count = UnitCount;
        for (int i = 1; i <= UnitCount; ++i) {
            s.Names.push_back(UnitName[i].str());
            s.Lengths.push_back(UnitLength[i]);
            s.QuadStrengths.push_back(QuadK[i]);
            s.Bends.push_back(BendAngleX[i]);
            for (double w : {WallsX[2 * i - 1], WallsX[2 * i], WallsZ[2 * i - 1], WallsZ[2 * i]}) s.Walls.push_back(w);
        }
        s.Survey = {SurveyX[1], SurveyX[2], SurveyY[1], SurveyY[2], SurveyZ[1], SurveyZ[2]};
        s.KinEnergy = latticor::KinEnergy[1];
        s.Momentum = latticor::Momentum[1];
        s.BetaX = latticor::BetaX[1];
        return s;
    }
    // A lattice copy keeps 15 significant digits: a lattice of computed values comes back within them.
    void ExpectNear(const TLatticeSnapshot& o) const {
        const double rel = 1e-14;
        EXPECT_EQ(Count, o.Count);
        EXPECT_EQ(Names, o.Names);
        auto near = [rel](const std::vector<double>& a, const std::vector<double>& b, const char* what) {
            ASSERT_EQ(a.size(), b.size()) << what;
            for (std::size_t i = 0; i < a.size(); ++i) ExpectClose(a[i], b[i], rel, 1e-300, what);
        };
        near(Lengths, o.Lengths, "lengths");
        near(QuadStrengths, o.QuadStrengths, "gradients");
        near(Bends, o.Bends, "bends");
        near(Walls, o.Walls, "walls");
        EXPECT_EQ(Survey, o.Survey);
        EXPECT_EQ(KinEnergy, o.KinEnergy);
        EXPECT_EQ(Momentum, o.Momentum);
        ExpectClose(BetaX, o.BetaX, 1e-12, 0, "beta from the stored lattice");
    }
    void ExpectEqual(const TLatticeSnapshot& o) const {
        EXPECT_EQ(Count, o.Count);
        EXPECT_EQ(Names, o.Names);
        EXPECT_EQ(Lengths, o.Lengths);
        EXPECT_EQ(QuadStrengths, o.QuadStrengths);
        EXPECT_EQ(Bends, o.Bends);
        EXPECT_EQ(Walls, o.Walls);
        EXPECT_EQ(Survey, o.Survey);
        EXPECT_EQ(KinEnergy, o.KinEnergy);
        EXPECT_EQ(Momentum, o.Momentum);
        EXPECT_EQ(BetaX, o.BetaX);
    }
};

// The central optics at the entrance of positions 1..N+1.
struct TCentralOptics {
    std::vector<double> BetaX, MuX, DispX, DispPrimeX;
    double Q = 0;
    static TCentralOptics Take() {
        TCentralOptics c;
        c.BetaX.push_back(0);
        c.MuX.push_back(0);
        c.DispX.push_back(0);
        c.DispPrimeX.push_back(0);
        for (int i = 1; i <= UnitCount + 1; ++i) {
            c.BetaX.push_back(latticor::BetaX[i]);
            c.MuX.push_back(latticor::MuX[i]);
            c.DispX.push_back(latticor::DispX[i]);
            c.DispPrimeX.push_back(latticor::DispPrimeX[i]);
        }
        c.Q = TuneX;
        return c;
    }
    // First-order closed orbit at position i of thin kicks theta_j at positions j.
    double KickOrbit(int i, const std::vector<std::pair<int, double>>& kicks) const {
        double x = 0;
        for (auto [j, theta] : kicks)
            x += theta * std::sqrt(BetaX[i] * BetaX[j]) * std::cos(std::fabs(MuX[i] - MuX[j]) - Pi * Q);
        return x / (2 * std::sin(Pi * Q));
    }
};

// The positions of the lattice in memory that are original units (not inserted for an orbit), in order.
std::vector<int> OriginalPositions() {
    std::vector<int> p{0};
    for (int i = 1; i <= UnitCount; ++i)
        if (OrbitUnitTag(i).empty()) p.push_back(i);
    p.push_back(UnitCount + 1);
    return p;
}

// The closing dialog answers the keyboard: it opens with the keyboard on its continue button, which Enter
// presses: a good closure is recorded and the orbit set, as by a click.
TEST_F(OrbitStatesTest, EnterInTheClosingDialogContinues) {
    OpenRing();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
        TypeText(*d.Edit1, "1e-4");
        PressKey(*d.Edit1, VK_RETURN);
    });
    session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
        EXPECT_EQ(d.Label5->Caption(), "Closure good");
        EXPECT_EQ(d.ActiveControl(), d.Button3);
        PressKey(d, VK_RETURN);
        EXPECT_EQ(d.ModalResult(), mrOk);
    });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_TRUE(OffAxisOrbitOn);
    EXPECT_EQ(OffAxisCount, 2);
    EXPECT_EQ(OffAxisOrbits[2].DpP, 1e-4);
}

TEST_F(OrbitStatesTest, RingOffAxisOrbitsFollowTheDispersionAndTheResetRestoresTheCentralLattice) {
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("OffAxisOrbit")->Enabled());
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const TCentralOptics optics = TCentralOptics::Take();
    const int n = UnitCount;
    std::vector<double> plus, minus;
    for (double dp : {1e-4, -1e-4}) {
        MakeOffAxis(*Ring_Window, dp);
        EXPECT_EQ(TableId, 13);
        EXPECT_EQ(PrevDisplayCode.view(), "AO");
        EXPECT_EQ(DisplayCode.view(), "OX") << "the code of the orbit table";
        EXPECT_TRUE(StatusFlags[OffAxisOrbitValid]);
        ASSERT_EQ(session_->Messages().back().Caption, "TRAJECTORY OF THE OFF-AXIS ORBIT");
        const std::vector<int> pos = OriginalPositions();
        ASSERT_EQ(static_cast<int>(pos.size()), n + 2);
        std::vector<double>& x = dp > 0 ? plus : minus;
        x.assign(n + 2, 0);
        for (int i = 1; i <= n + 1; ++i) x[i] = OrbitX[2 * pos[i] - 1];
        // The walls are measured from the orbit; the survey starts on it.
        EXPECT_DOUBLE_EQ(WallsX[2 * pos[5]], central.Walls[4 * 4 + 1] - x[5]);
        const TOrbitRecord& r = OffAxisOrbits[OffAxisCount];
        EXPECT_EQ(SurveyX[1], r.GlobalX);
        EXPECT_EQ(SurveyX[2], r.GlobalAngleH);
        EXPECT_EQ(SurveyY[1], r.GlobalY);
        EXPECT_NEAR(std::hypot(r.GlobalX - central.Survey[0], r.GlobalY - central.Survey[2]), std::fabs(x[1]), 1e-12);
        EXPECT_NEAR(Momentum[1], central.Momentum * (1 + dp), 1e-15 * central.Momentum);
        if (dp > 0) {
            Screenshot(*Ring_Window, "ring_offaxis_table13.png");
            EXPECT_EQ(OffAxisCount, 2);
        }
    }
    EXPECT_EQ(OffAxisCount, 3) << "the second orbit was made from the central lattice as record 3";
    EXPECT_EQ(OffAxisCurrent, 3);
    EXPECT_EQ(LatticeCopyCount, 3);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[2].DpP, 1e-4);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[3].DpP, -1e-4);
    double worst = 0, worstMean = 0, dMax = 0;
    for (int i = 1; i <= n + 1; ++i) {
        const double d = optics.DispX[i];
        dMax = std::max(dMax, std::fabs(d));
        worst = std::max({worst, std::fabs(plus[i] / 1e-4 - d), std::fabs(minus[i] / -1e-4 - d)});
        worstMean = std::max(worstMean, std::fabs((plus[i] - minus[i]) / 2e-4 - d));
    }
    ASSERT_GT(dMax, 0.1);
    // First order: each orbit differs from D dp/p by the chromatic term of order D dp/p^2 (a few 1e-4 D here),
    // which cancels in the mean of the two.
    EXPECT_LT(worst, 1e-3 * dMax);
    EXPECT_LT(worstMean, 1e-6 * dMax);

    Reset(*Ring_Window);
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(OffAxisCurrent, 1);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

// The rebuilt lattice of an off-axis orbit, handed back to the main window, gives its positions their own
// angles, lengths and gradients under the central names: the ring command and the ring window's recalculation
// give it one optics, and so does the lattice with every unit renamed.
class OffAxisRoadsTest : public OrbitStatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OffAxisRoadsTest, OffAxisLatticeKeptByTheMainWindowHasOneOpticsByEveryRoad) {
    const bool renamed = GetParam();
    OpenRing();
    MakeOffAxis(*Ring_Window, 2e-3);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ASSERT_EQ(WorkingWindow.view(), "main");
    if (renamed)
        for (int i = 1; i <= UnitCount; ++i) UnitName[i] = "U" + std::to_string(i);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_TRUE(StatusFlags[TwissValid]);
    const double qx = TuneX, qz = TuneZ, r33 = R33[1];
    Ring_Window->RecalculateRing();
    ASSERT_TRUE(StatusFlags[TwissValid]);
    EXPECT_EQ(R33[1], r33) << "position 1's vertical block, built alike by both roads";
    // The same matrices give the same tunes; 1e-12 for the rounding of the periodic solution.
    EXPECT_NEAR(TuneX, qx, 1e-12);
    EXPECT_NEAR(TuneZ, qz, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Names, OffAxisRoadsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Renamed" : "CentralNames"; });

// On an off-axis orbit the chromatic variables are formed from the central orbit's Twiss functions kept in the
// graph store: the table shows them as table 18, and formed once they are kept until a change clears them.
TEST_F(OrbitStatesTest, ChromaticVariablesOfAnOffAxisOrbitAreFormedForTheirTable) {
    OpenRing();
    EXPECT_FALSE(Ring_Window->Item("ChromVarTable")->Enabled()) << "no off-axis orbit yet";
    const double dp = 1e-3;
    MakeOffAxis(*Ring_Window, dp);
    ASSERT_TRUE(Ring_Window->Item("ChromVarTable")->Enabled());
    StatusFlags[ChromaticVarsValid] = false;
    ResultPairsX.Fill(0);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ChromVarTable")));
    EXPECT_EQ(TableId, 18);
    EXPECT_TRUE(StatusFlags[ChromaticVarsValid]);
    double largest = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        ASSERT_TRUE(std::isfinite(ResultPairsX[2 * i - 1]) && std::isfinite(ResultPairsX[2 * i])) << i;
        largest = std::max(largest, std::fabs(ResultPairsX[2 * i - 1]));
    }
    // The beta beat of a FODO ring per unit dp/p is of the order of its natural chromaticity.
    EXPECT_GT(largest, 0.01);
    EXPECT_LT(largest, 100.0);
    // Valid results are not formed again.
    ResultPairsX[1] = 12345;
    Ring_Window->ChromVarTable_Click(nullptr);
    EXPECT_EQ(ResultPairsX[1], 12345);
}

TEST_F(OrbitStatesTest, NineOrbitsAreStoredTheLastIsOverwrittenAndStoredOrbitsAreSetAgain) {
    OpenRing();
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    for (int k = 2; k <= MaxOffAxisOrbits; ++k) MakeOffAxis(*Ring_Window, 1e-4 * k);
    EXPECT_EQ(OffAxisCount, 9);
    EXPECT_EQ(LatticeCopyCount, 9);

    // The memory is full: Cancel in the overwrite question changes nothing, OK makes the new orbit record 9.
    session_->ClearMessages();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
        d.Edit1->SetText("0.002");
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "OVERWRITE");
    EXPECT_EQ(session_->Messages()[0].Text, "Off-axis memory full. Overwrite last orbit entered.");
    EXPECT_EQ(OffAxisCount, 9);
    EXPECT_EQ(OffAxisCurrent, 9);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[9].DpP, 9e-4);
    session_->AnswerMessageBox(IDOK);
    MakeOffAxis(*Ring_Window, 0.002);
    EXPECT_EQ(OffAxisCount, 9);
    EXPECT_EQ(LatticeCopyCount, 9);
    EXPECT_EQ(OffAxisCurrent, 9);
    EXPECT_DOUBLE_EQ(OffAxisOrbits[9].DpP, 0.002);
    const TLatticeSnapshot ninth = TLatticeSnapshot::Take();

    // The stored-orbit table: the orbit in use cannot be chosen again, no choice is a cancel, 1 is the reset,
    // another record brings its lattice back.
    struct TChoice {
        int Button;  // 0: none checked
        const char* Caption;
        const char* Text;
    };
    const TChoice refused[] = {
        {9, "NO ACTION", "Selected orbit is already set and is currently active."},
        {0, "NO ACTION", "User cancelled or no new orbit set."},
    };
    for (const TChoice& c : refused) {
        SCOPED_TRACE(c.Text);
        session_->ClearMessages();
        session_->AnswerModal<TSelectOffAxisDlg>([&](TSelectOffAxisDlg& d) {
            if (c.Button) d.RadioButton[c.Button]->SetChecked(true);
            Click(*d.OKBtn);
        });
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        EXPECT_EQ(session_->Messages()[0].Text, c.Text);
        EXPECT_EQ(OffAxisCurrent, 9);
    }
    session_->AnswerModal<TSelectOffAxisDlg>([](TSelectOffAxisDlg& d) {
        EXPECT_EQ(d.StaticText100->Caption(), " 9");
        EXPECT_EQ(d.Cell[3][1]->Caption(), StrFixed(3e-4, 10, 6));
        EXPECT_EQ(d.Cell[3][10]->Caption(), StrFixed(OffAxisOrbits[3].PhaseX / (2 * Pi), 10, 5)) << "tunes";
        EXPECT_EQ(d.Label[13]->Caption(), " Data at entry to element nummber   1");
        EXPECT_TRUE(d.RadioButton[9]->Enabled());
        d.DialogStrings();
        ASSERT_EQ(d.TextBlock->Count(), 3 + 9 + 1);
        EXPECT_EQ(d.TextBlock->Strings(1), "SUMMARY OF OFF-AXIS EQUILIBRIUM ORBITS");
        EXPECT_EQ(d.TextBlock->Strings(2).rfind("Cols: dp/p; Entry x; ", 0), 0u);
        Screenshot(d, "select_offaxis_dialog.png");
        d.RadioButton[1]->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
    EXPECT_FALSE(OffAxisOrbitOn);
    TLatticeSnapshot::Take().ExpectEqual(central);

    session_->AnswerModal<TSelectOffAxisDlg>([](TSelectOffAxisDlg& d) {
        d.RadioButton[9]->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
    EXPECT_TRUE(OffAxisOrbitOn);
    EXPECT_EQ(OffAxisCurrent, 9);
    EXPECT_EQ(TableId, 13);
    TLatticeSnapshot::Take().ExpectNear(ninth);
    Reset(*Ring_Window);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

// The tunes and the beta functions of the lattice in memory, to compare a recalled lattice with.
struct TRingOptics {
    double Qx = 0, Qz = 0;
    std::vector<double> BetaX, BetaZ;
    static TRingOptics Take() {
        TRingOptics o{TuneX, TuneZ, {}, {}};
        for (int i = 1; i <= UnitCount + 1; ++i) {
            o.BetaX.push_back(latticor::BetaX[i]);
            o.BetaZ.push_back(latticor::BetaZ[i]);
        }
        return o;
    }
    void ExpectEqual(const TRingOptics& o) const {
        EXPECT_EQ(Qx, o.Qx);
        EXPECT_EQ(Qz, o.Qz);
        EXPECT_EQ(BetaX, o.BetaX);
        EXPECT_EQ(BetaZ, o.BetaZ);
    }
    // A lattice of computed values comes back within the 15 digits of its copy; the path of another orbit
    // moves the tunes by some 1e-8.
    void ExpectNear(const TRingOptics& o) const {
        ExpectClose(Qx, o.Qx, 1e-12, 0, "Qx");
        ExpectClose(Qz, o.Qz, 1e-12, 0, "Qz");
        ASSERT_EQ(BetaX.size(), o.BetaX.size());
        for (std::size_t i = 0; i < BetaX.size(); ++i) {
            ExpectClose(BetaX[i], o.BetaX[i], 1e-11, 0, "beta x");
            ExpectClose(BetaZ[i], o.BetaZ[i], 1e-11, 0, "beta z");
        }
    }
};

// The example ring with a gradient k = 0.05 m-2 in every sector bend and pole faces of `edge` rad: an off-axis
// orbit through such bends has a path whose focusing change the bend matrix takes.
std::function<void()> CombinedFunctionBends(double edge) {
    return [edge] {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i].view() == "SBEND") {
                QuadK[i] = 0.05;
                EdgeAngle1[i] = EdgeAngle2[i] = edge;
            }
    };
}

class OrbitPathTest : public OrbitStatesTest, public ::testing::WithParamInterface<double> {};

TEST_P(OrbitPathTest, ResetGivesBackTheCentralOpticsBitForBit) {
    OpenRing(CombinedFunctionBends(GetParam()));
    const TRingOptics central = TRingOptics::Take();
    MakeOffAxis(*Ring_Window, 2e-3);
    ASSERT_NE(TuneX, central.Qx);
    Reset(*Ring_Window);
    TRingOptics::Take().ExpectEqual(central);
}

TEST_P(OrbitPathTest, AStoredOrbitIsSetAgainWithItsOwnPath) {
    OpenRing(CombinedFunctionBends(GetParam()));
    MakeOffAxis(*Ring_Window, 2e-3);
    const TRingOptics second = TRingOptics::Take();
    MakeOffAxis(*Ring_Window, -2e-3);
    const TRingOptics third = TRingOptics::Take();
    SetStored(2);
    TRingOptics::Take().ExpectNear(second);
    SetStored(3);
    TRingOptics::Take().ExpectNear(third);
}

// The orbit's path through the units 1..N: offset and slope at the entry and the exit of each.
std::vector<double> AxisPath() {
    std::vector<double> p;
    for (int k = 1; k <= 2 * UnitCount; ++k) {
        p.push_back(AxisOffset[k]);
        p.push_back(AxisSlope[k]);
    }
    return p;
}

// Back in the main window the lattice of the off-axis orbit stays with its path and becomes the central lattice
// of the next ring analysis, to which a reset returns.
TEST_P(OrbitPathTest, TheLatticeKeptFromAnOffAxisOrbitKeepsItsPath) {
    OpenRing(CombinedFunctionBends(GetParam()));
    MakeOffAxis(*Ring_Window, 2e-3);
    const std::vector<double> kept = AxisPath();
    ASSERT_NE(kept, std::vector<double>(kept.size(), 0.0));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(AxisPath(), kept);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_EQ(AxisPath(), kept);
    MakeOffAxis(*Ring_Window, -1e-3);
    Reset(*Ring_Window);
    const std::vector<double> back = AxisPath();
    ASSERT_EQ(back.size(), kept.size());
    // The lattice copy keeps 15 significant digits.
    for (std::size_t k = 0; k < kept.size(); ++k) ExpectClose(back[k], kept[k], 1e-14, 1e-300, "path");
}

INSTANTIATE_TEST_SUITE_P(SectorBendsAndPoleFaces, OrbitPathTest, ::testing::Values(0.0, 0.05));

// An off-axis orbit of the example ring and the ring analysed again from the lattice kept from it: PTC's tunes
// on the closed orbit, for combined-function bends (k = 0.05) and plain ones (tests/data/madx/offmom_fodo.madx:
// ptc_twiss, icase=5, closed_orbit, exact model with time=false; the integers added).
// Every bend of the lattice in the tables given the gradient k.
void SetBendGradients(double k) {
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i].view() == "SBEND") QuadK[i] = k;
}

struct TPtcOrbitTunes {
    double k, dp, qx, qz;
};

class OffAxisTunesTest : public OrbitStatesTest, public ::testing::WithParamInterface<TPtcOrbitTunes> {};

TEST_P(OffAxisTunesTest, TheOrbitAndTheLatticeKeptFromItHavePtcsTunes) {
    const TPtcOrbitTunes c = GetParam();
    OpenRing([k = c.k] { SetBendGradients(k); });
    MakeOffAxis(*Ring_Window, c.dp);
    const TRingOptics onOrbit = TRingOptics::Take();
    // The orbit's bends are integrated for its momentum: 1e-6 is left.
    ExpectClose(onOrbit.Qx, c.qx, 0, 2e-5, "Qx on the orbit");
    ExpectClose(onOrbit.Qz, c.qz, 0, 2e-5, "Qz on the orbit");
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_FALSE(OffAxisOrbitOn);
    TRingOptics::Take().ExpectNear(onOrbit);
}

INSTANTIATE_TEST_SUITE_P(ExampleRing, OffAxisTunesTest,
                         ::testing::Values(TPtcOrbitTunes{0.05, -2e-3, 1.0847164174, 1.4214522572},
                                           TPtcOrbitTunes{0.05, 2e-3, 1.0789006193, 1.4244710494},
                                           TPtcOrbitTunes{0.0, -2e-3, 1.5919140962, 0.8193072383},
                                           TPtcOrbitTunes{0.0, 2e-3, 1.5902557403, 0.8175738168}));

// The second-order term c of Q(dp) = Q0 + Q' dp + c dp^2 from the off-axis orbits of dp/p = -+2e-3 against
// PTC's from the same three cases (its tunes at dp/p = 0: 1.0818149448, 1.4229476973 with k = 0.05,
// 1.5910826803, 0.8184376314 with k = 0): the orbit is exact to second order in dp/p through the bends.
struct TPtcSecondOrder {
    double k, qx0, qz0, cx, cz;  // the bends' gradient, the tunes at dp/p = 0 and c of both planes
};

class OffAxisSecondOrderTest : public OrbitStatesTest, public ::testing::WithParamInterface<TPtcSecondOrder> {};

TEST_P(OffAxisSecondOrderTest, TheOrbitsTunesHavePtcsSecondOrder) {
    const TPtcSecondOrder c = GetParam();
    OpenRing([k = c.k] { SetBendGradients(k); });
    ExpectClose(TuneX, c.qx0, 0, 1e-8, "Qx at dp/p = 0");
    ExpectClose(TuneZ, c.qz0, 0, 1e-8, "Qz at dp/p = 0");
    const double q0x = TuneX, q0z = TuneZ, dp = 2e-3;
    double sumX = 0, sumZ = 0;
    for (double d : {-dp, dp}) {
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, d));
        sumX += TuneX;
        sumZ += TuneZ;
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    }
    // 4 % and 7 % off on the gradient bends, 3 % and below 1e-3 on the plain ones (the first-order orbit gave
    // 1.03 and 1.38 against -1.61 and 3.49, 0.75 and 1.25 against 0.56 and 0.72).
    ExpectClose((sumX - 2 * q0x) / (2 * dp * dp), c.cx, 0.2, 0, "second order of Qx");
    ExpectClose((sumZ - 2 * q0z) / (2 * dp * dp), c.cz, 0.2, 0, "second order of Qz");
}

// c from PTC's tunes of OffAxisTunesTest and the tunes at dp/p = 0 above.
INSTANTIATE_TEST_SUITE_P(ExampleRing, OffAxisSecondOrderTest,
                         ::testing::Values(TPtcSecondOrder{0.05, 1.0818149448, 1.4229476973,
                                                           (1.0847164174 + 1.0789006193 - 2 * 1.0818149448) / 8e-6,
                                                           (1.4214522572 + 1.4244710494 - 2 * 1.4229476973) / 8e-6},
                                           TPtcSecondOrder{0.0, 1.5910826803, 0.8184376314,
                                                           (1.5919140962 + 1.5902557403 - 2 * 1.5910826803) / 8e-6,
                                                           (0.8193072383 + 0.8175738168 - 2 * 0.8184376314) / 8e-6}));

// The ring window's off-axis orbits of rings of bends that carry a gradient (a light source of rectangular bends
// and a check ring, tests/beam/GradientBendRings.h) against PTC at dp/p = -+1e-3 and -+3e-3.
class GradientBendOffAxisTest : public OrbitStatesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GradientBendOffAxisTest, OffAxisOrbitsHavePtcsTunes) {
    const TGradientBendRing r = GetParam() ? LightSourceRing() : CheckRing();
    OpenRing([&r] {
        UnitCount = 0;
        AddRingUnits(r.ring);
    });
    // PTC's own integration leaves 3e-7 in Qz on the light source.
    ExpectClose(TuneX, r.qx, 0, 1e-6, "Qx at dp/p = 0");
    ExpectClose(TuneZ, r.qz, 0, 1e-6, "Qz at dp/p = 0");
    for (const TPtcOffAxisTunes& p : r.ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(p.dp));
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, p.dp));
        // PTC takes the gradient's wedge at a face over the face angle e, MAD-X and the program over tan(e):
        // 8.5e-3 |dp/p| in Qx on the light source.
        ExpectClose(TuneX, p.qx, 0, 1.2e-2 * std::fabs(p.dp), "Qx");
        ExpectClose(TuneZ, p.qz, 0, 1.2e-2 * std::fabs(p.dp), "Qz");
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    }
}

INSTANTIATE_TEST_SUITE_P(Rings, GradientBendOffAxisTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "LightSource" : "Check"; });

// The first position that holds a unit of the name.
int FirstUnitNamed(const std::string& name) {
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitName[i].str() == name) return i;
    return 0;
}

// PTC's closed orbit x [m] at the ring's start and at the exits of the first units named bend, qfa1 and sd, and
// its tunes, at dp/p.
struct TPtcAlsOrbit {
    double dp, qx, qz, x[4];
};

// ALS as users bring it: MAD-X's tests/share/ALS/als.seqx flattened by SAVE (tests/data/madx/als_saved.seq,
// round-off drifts of 1e-7 m and markers beside its rectangular gradient bends; it holds no BEAM, and its
// normalised optics need none), read by the MAD-X reader, its off-axis orbits made in the ring window, against
// PTC on the same file (offaxis_als.madx, which made it). The orbit came 2.7e-8 m from PTC's (the sextupoles
// kicked at the orbit's mean offset) and the tunes up to 1.5e-4 (the markers and drifts beside a face were given
// the distance to the orbit's crossing of the face as their length, and a drift shorter than it the wrong sign).
TEST_F(OrbitStatesTest, OffAxisOrbitsOfAlsReadFromItsSavedFileHavePtcsOrbitAndTunes) {
    OpenRing([] { ReadMadxFileIntoTables("als_saved.seq"); });
    // PTC's at dp/p = 0, from which the faces' first-order matrices part by 5e-8 in Qz.
    ExpectClose(TuneX, 14.2845675115, 0, 1e-7, "Qx at dp/p = 0");
    ExpectClose(TuneZ, 8.2893886537, 0, 1e-7, "Qz at dp/p = 0");
    const int at[] = {0, FirstUnitNamed("bend"), FirstUnitNamed("qfa1"), FirstUnitNamed("sd")};
    for (int p : at) ASSERT_TRUE(p == 0 || p > 1);
    const TPtcAlsOrbit ptc[] = {
        {-3e-3, 14.3215594974, 8.3343856002, {-6.2474273279e-06, -2.3736540994e-04, -7.1492393326e-04, -5.9553572678e-04}},
        {-1e-3, 14.2968305640, 8.3043158723, {-1.0850589299e-06, -7.9142741279e-05, -2.3865360070e-04, -1.9899126747e-04}},
        {1e-3, 14.2723707716, 8.2745320486, {7.0350788717e-08, 7.9160566277e-05, 2.3900060123e-04, 1.9947233616e-04}},
        {3e-3, 14.2481724246, 8.2450273309, {-2.8872515971e-06, 2.3752585309e-04, 7.1804773576e-04, 5.9986609878e-04}},
    };
    for (const TPtcAlsOrbit& c : ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
        // The closure moves the quadrupoles by their first-order matrices: 1e-9 m and 9e-8 are seen.
        for (std::size_t k = 0; k < 4; ++k) ExpectClose(OrbitX[2 * (at[k] + 1) - 1], c.x[k], 0, 5e-9, "x");
        ExpectClose(TuneX, c.qx, 0, 1e-6, "Qx");
        ExpectClose(TuneZ, c.qz, 0, 1e-6, "Qz");
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    }
}

// FODO rings of thin sextupoles, octupoles and decapoles, thin skew sextupoles and a family of thick skew
// sextupoles (K2S) as users bring them: flattened by MAD-X SAVE (tests/data/madx/skew_multipoles_weak.seq and
// skew_multipoles_strong.seq, made and measured by offaxis_multipoles.madx), read by the MAD-X reader and their
// off-axis orbits made in the ring window. Off the axis a skew sextupole's feed-down couples the planes and
// kicks the orbit vertically: the thin ones' and the vertical offset's feed-down had been left out, and the thick
// ones' taken as a normal gradient rolled with the magnet, 1.8e-3 of Qx at dp/p 1e-3 on the weak ring. The
// weak ring's tunes as the ring window shows them (its uncoupled road, of coupling as a perturbation) and the
// eigentunes of the rebuilt lattice are PTC's.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsOfSkewMultipolesHavePtcsOrbitAndTunes) {
    OpenRing([] { ReadMadxFileIntoTables("skew_multipoles_weak.seq"); });
    ExpectClose(TuneX, 2.2560635102, 0, 1e-9, "Qx at dp/p = 0");
    ExpectClose(TuneZ, 1.6146582864, 0, 1e-9, "Qz at dp/p = 0");
    // The closure's quadrupoles by their first-order matrices: 1.5e-8 m is seen. The coupling of the planes,
    // second order in the skew feed-down, which the uncoupled road leaves out: 2.4e-6 and 2.2e-5 are seen.
    ExpectPtcOffAxisOrbits({{-3e-3, 0.2551449372, 0.6074138078, -1.0706961470e-02, 1.8297070629e-05},
                            {-1e-3, 0.2554402151, 0.6130821748, -3.5680543153e-03, 2.0125911430e-06},
                            {1e-3, 0.2570715081, 0.6153505507, 3.5655313841e-03, 1.9994888829e-06},
                            {3e-3, 0.2604392591, 0.6139496110, 1.0683421261e-02, 1.7944374995e-05}},
                           2, 1, {3e-8, 3e-8, 5e-6, 4e-5}, [](const TPtcCoupledOrbit& c) {
                               const std::array<double, 2> e = EigenTunes(), f = Folded(c.q1, c.q2);
                               // 4e-8 is seen.
                               ExpectClose(e[0], f[0], 0, 2e-7, "first eigentune");
                               ExpectClose(e[1], f[1], 0, 2e-7, "second eigentune");
                           });
}

// The strong ring: ten times the skew sextupoles, its octupoles rolled, and a thick skew quadrupole family (K1S),
// whose vertical orbit is 9e-4 m at dp/p 3e-3. The eigentunes of the rebuilt lattice are PTC's, and its orbit and
// eigentunes those of the tracked turn: the closure's pass is the one a particle tracked off momentum takes, and
// the tracked turn's map about the orbit, by differences, has the rebuilt lattice's eigentunes.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfAStronglyCoupledRingAreThoseOfPtcAndOfTracking) {
    OpenRing([] { ReadMadxFileIntoTables("skew_multipoles_strong.seq"); });
    ExpectClose(EigenTunes()[0], 0.2601977440, 0, 1e-9, "first eigentune at dp/p = 0");
    ExpectClose(EigenTunes()[1], 1 - 0.6094985279, 0, 1e-9, "second eigentune at dp/p = 0");
    const TPtcCoupledOrbit ptc[] = {
        {-3e-3, 0.2571381359, 0.6046068343, -1.0701508596e-02, -1.6942688120e-04},
        {-1e-3, 0.2581332048, 0.6094754069, -3.5720281975e-03, -1.3757696975e-04},
        {1e-3, 0.2633652082, 0.6078709451, 3.5835786174e-03, 2.1726286937e-04},
        {3e-3, 0.2732081547, 0.5994643721, 1.0804021459e-02, 8.9056149918e-04},
    };
    for (const TPtcCoupledOrbit& c : ptc) {
        SCOPED_TRACE("dp/p " + std::to_string(c.dp));
        // The closure's first-order matrices of the quadrupoles and kicks of the thick sextupoles: 1.4e-8 m is seen.
        // In the eigentunes 1.7e-9 at dp/p 1e-3 and 4.3e-8 at 3e-3 are seen (before the fringe kick of the bends'
        // faces moved the particle too, its map was not symplectic off the mid-plane, and 2.9e-5 was left at 3e-3;
        // while the rebuilt magnets took each plane's frame alone, 1.1e-8 and 1.2e-7).
        const std::array<double, 2> e = ExpectPtcCoupledOffAxisOrbit(c, 5e-8, 1e-7, 5e-7);
        if (HasFatalFailure()) return;
        // The tracked turn of the central lattice from the orbit's start ends within some 2e-9 m of it. The
        // integrations of the tracked passages and of the rebuilt lattice's maps: 7.1e-10 of an eigentune at dp/p
        // 1e-3 and 2.4e-8 at 3e-3 are seen (1.2e-8 and 1.3e-7 with each plane's frame alone).
        ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 3e-9, 1e-8, 1e-7));
    }
}

// Rings coupled by solenoids, as MAD-X SAVE writes them (tests/data/madx/track_solenoid1_saved.seq and
// track_solenoid2_saved.seq, made and measured by track_solenoid1.madx and track_solenoid2.madx), read by the MAD-X
// reader and their off-axis orbits made in the ring window: the orbit and the eigentunes are PTC's, and the orbit
// and eigentunes those of the tracked turn, whose solenoids the particle crosses by their exact passage. (The
// rebuilt lattice had kept the solenoids' fields of the central momentum, whose reference the orbit's replaces:
// 9.5e-5 of an eigentune at dp/p 1e-3 and 3.2e-4 at -3e-3 on the second ring; then it took them by their
// first-order matrices on the orbit's chord, without the kinetic terms of the orbit's slopes through them: 4.5e-7
// of an eigentune at dp/p 1e-3 and 4.8e-6 at 3e-3 on the first ring's strong solenoids, against PTC and the tracked
// turn alike.) Once the orbit is reset, no solenoid keeps a path.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsCoupledBySolenoidsAreThoseOfPtc) {
    struct Ring {
        const char* file;
        std::vector<TPtcCoupledOrbit> ptc;
    };
    const Ring rings[] = {{"track_solenoid1_saved.seq",
                           {{-3e-3, 0.9070098478, 0.3567859759, -6.1130167899e-03, -2.6318121918e-03},
                            {-1e-3, 0.8925264374, 0.3526452210, -2.0389663279e-03, -8.8008604127e-04},
                            {1e-3, 0.8796790327, 0.3485315110, 2.0403708469e-03, 8.8296389796e-04},
                            {3e-3, 0.8679919991, 0.3444445214, 6.1256637040e-03, 2.6577163322e-03}}},
                          {"track_solenoid2_saved.seq",
                           {{-3e-3, 0.1998995515, 0.0857120298, -6.3972027969e-03, 2.3903196840e-03},
                            {-1e-3, 0.1886676532, 0.0767581804, -2.0914760256e-03, 7.8821681026e-04},
                            {1e-3, 0.1783918789, 0.0668328376, 2.0383259206e-03, -7.7643573785e-04},
                            {3e-3, 0.1690630699, 0.0558502996, 5.9033750334e-03, -2.2818334909e-03}}}};
    for (const Ring& ring : rings) {
        SCOPED_TRACE(ring.file);
        ASSERT_NO_FATAL_FAILURE(OpenRing([&] { ReadMadxFileIntoTables(ring.file); }));
        for (const TPtcCoupledOrbit& c : ring.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(c.dp));
            // 5.5e-11 m is seen in the orbit; in the eigentunes 6.1e-11 at dp/p 1e-3 and 1.2e-9 at 3e-3 on the first
            // ring, 1.7e-10 and 1.0e-9 on the second (1.7e-8, 1.5e-7 and 9.8e-9, 8.8e-8 while the solenoids' maps
            // took each plane's frame alone).
            const std::array<double, 2> e = ExpectPtcCoupledOffAxisOrbit(c, 1e-9, 1e-8, 1e-8);
            if (HasFatalFailure()) return;
            int paths = 0;
            for (int i = 1; i <= UnitCount; ++i) paths += UnitType[i] == "SOLEN" && AxisPathUsable(i) ? 1 : 0;
            EXPECT_GT(paths, 0) << "solenoids crossed off their axes";
            // The tracked turn from the orbit's start ends within 6e-12 m of it; in its eigentunes 4.2e-11 at dp/p
            // 1e-3 and 1.9e-10 at 3e-3 are seen (as PTC's, 1.7e-8 and 1.5e-7 with each plane's frame alone).
            ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 1e-9, 1e-9, 1e-9));
            for (int i = 1; i <= UnitCount; ++i) ASSERT_FALSE(CarriesAxisPath(i)) << "a path at " << i;
        }
    }
}

// Rings of vertical bends with a sextupole strength, the lattice frame's normal sextupole, which MAD-X gives as the
// skew sextupole K2S of a bend of TILT +-pi/2 (tests/data/madx/track_vertical_bends1_saved.seq and
// track_vertical_bends2_saved.seq as MAD-X SAVE writes them, made and measured by track_vertical_bends.madx). The
// MAD-X reader leaves K2S out, and the lattice check refuses a vertical bend with a sextupole strength; such a bend
// reaches the tables by other roads (a sextupole fit, the tables set), as here, where each bend of the file read
// becomes the vertical bend with the file's strengths. Their off-axis orbits made in the ring window: the orbit,
// which the sextupoles drive off the bends' mid-plane and into x, and the eigentunes are PTC's and those of the
// tracked turn. (The rebuilt bends had left out the sextupole's feed-down of the orbit's offset in their bend
// plane, a skew gradient: 8.3e-3 of an eigentune at dp/p 3e-3 and 9.2e-4 at 1e-3 on the first ring, against PTC
// and the tracked turn alike.)
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsOfVerticalBendsWithASextupoleStrengthAreThoseOfPtc) {
    // The file's bends: their name, and as the program's vertical bends their angle, gradient and sextupole strength
    // (MAD-X's TILT = pi/2 turns down, K2 = -K2S; TILT = -pi/2 turns up, K2 = K2S).
    struct Ring {
        const char* file;
        const char* bend;
        double angleZ, quadK, sextK;
        std::vector<TPtcCoupledOrbit> ptc;
    };
    const Ring rings[] = {{"track_vertical_bends1_saved.seq", "b", -0.2617993878, -0.03, 0.15,
                           {{-3e-3, 0.3633058157, 0.4536506884, -5.7496183942e-04, -1.4586452838e-02},
                            {-1e-3, 0.3567162484, 0.4605258075, -6.3956127626e-05, -4.8620143305e-03},
                            {1e-3, 0.3561270866, 0.4578747718, -6.4383243820e-05, 4.8768658614e-03},
                            {3e-3, 0.3616745693, 0.4454816632, -5.8667174838e-04, 1.4722003572e-02}}},
                          {"track_vertical_bends2_saved.seq", "b2", 0.1963495408, 0.05, 0.3,
                           {{-3e-3, 0.6943343280, 0.5433615307, -7.7037526829e-04, 4.7412923027e-03},
                            {-1e-3, 0.6844938442, 0.5427280630, -8.6938626116e-05, 1.5786234296e-03},
                            {1e-3, 0.6823869353, 0.5399999857, -8.7467966048e-05, -1.5799320999e-03},
                            {3e-3, 0.6882767594, 0.5351189442, -7.8418592181e-04, -4.7531883534e-03}}}};
    for (const Ring& ring : rings) {
        SCOPED_TRACE(ring.file);
        int vertical = 0;
        ASSERT_NO_FATAL_FAILURE(OpenRing([&] {
            ReadMadxFileIntoTables(ring.file);
            for (int i = 1; i <= UnitCount; ++i) {
                if (!(UnitName[i] == ring.bend)) continue;
                BendAngleX[i] = RollAngle[i] = 0;
                BendAngleZ[i] = ring.angleZ, QuadK[i] = ring.quadK, SextK[i] = ring.sextK;
                ++vertical;
            }
        }));
        ASSERT_GT(vertical, 0) << "vertical bends with a sextupole strength";
        for (const TPtcCoupledOrbit& c : ring.ptc) {
            SCOPED_TRACE("dp/p " + std::to_string(c.dp));
            // 1.0e-10 m is seen in the orbit; in the eigentunes 8.5e-10 at dp/p 1e-3 and 1.0e-7 at 3e-3 (the second
            // ring's faces of half their angle, off the bends' mid-plane).
            const std::array<double, 2> e = ExpectPtcCoupledOffAxisOrbit(c, 1e-9, 1e-8, 5e-7);
            if (HasFatalFailure()) return;
            // The tracked turn from the orbit's start ends within 5e-11 m of it; in its eigentunes 3.3e-10 at dp/p
            // 1e-3 and 3.3e-9 at 3e-3 are seen.
            ASSERT_NO_FATAL_FAILURE(ExpectTrackedTurnOfTheOrbit(c.dp, e, 1e-9, 1e-8, 5e-8));
        }
    }
}

// The chromaticity that the ring window shows with an off-axis orbit, on files as users bring them, against the
// derivative of the tunes that the window shows with the neighbouring orbits (dp/p +-1e-6 about it, per dp/p of
// the orbit's momentum). The rebuilt magnets had been taken as magnets crossed on their axes: the vertical bends
// with a sextupole strength gave Qx' -0.913 and +0.328 at dp/p -3e-3 and 3e-3 where the tunes' derivative is -0.321
// and -0.274, ALS's Qz' was 8.6e-3 off. Now 1.2e-3 and 8e-4 are seen.
TEST_F(PtcOffAxisTest, TheChromaticityOfAnOffAxisOrbitIsTheDerivativeOfItsNeighboursTunes) {
    struct Case {
        const char* file;
        bool scan;        // the lattice scanned as the editor's check scans it
        double tolerance;  // absolute
    };
    for (const Case& c : {Case{"als_saved.seq", false, 2e-3}, Case{"track_vertical_bends1_saved.seq", true, 3e-3}}) {
        for (const double dp : {-3e-3, 3e-3}) {
            SCOPED_TRACE(std::string(c.file) + " dp/p " + std::to_string(dp));
            const auto open = [&] {
                ReadMadxFileIntoTables(c.file);
                if (c.scan) ScanLatticeContents();
            };
            const double e = 1e-6;
            std::array<double, 2> up{}, down{};
            for (const double side : {1.0, -1.0}) {
                ASSERT_NO_FATAL_FAILURE(OpenRing(open));
                ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp + side * e));
                (side > 0 ? up : down) = {TuneX, TuneZ};
            }
            ASSERT_NO_FATAL_FAILURE(OpenRing(open));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp));
            ExpectClose(ChromX, (up[0] - down[0]) / (2 * e) * (1 + dp), 0, c.tolerance, "Qx'");
            ExpectClose(ChromZ, (up[1] - down[1]) / (2 * e) * (1 + dp), 0, c.tolerance, "Qz'");
        }
    }
}

// A stored off-axis orbit of a ring coupled by solenoids is set again with the paths through its solenoids: its
// eigentunes come back within the 15 digits of the lattice copy.
TEST_F(PtcOffAxisTest, AStoredOrbitThroughSolenoidsIsSetAgainWithItsPaths) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] { ReadMadxFileIntoTables("track_solenoid1_saved.seq"); }));
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 3e-3));
    const std::array<double, 2> second = EigenTunes();
    ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, -3e-3));
    const std::array<double, 2> third = EigenTunes();
    ASSERT_NO_FATAL_FAILURE(SetStored(2));
    for (int k = 0; k < 2; ++k) ExpectClose(EigenTunes()[k], second[k], 0, 1e-12, "eigentune of the orbit at 3e-3");
    ASSERT_NO_FATAL_FAILURE(SetStored(3));
    for (int k = 0; k < 2; ++k) ExpectClose(EigenTunes()[k], third[k], 0, 1e-12, "eigentune of the orbit at -3e-3");
}

// Rings coupled by solenoids on the user's road: read, scanned as the editor's check scans them and opened in the
// ring window with the ring dialog's default treatment, the coupling as a perturbation. Off the axis the rebuilt
// lattice's quadrupoles and bends are rolled to the orbit, which the solenoids lift out of the mid-plane (2.7e-3 m
// at dp/p 3e-3), and couple by up to 3e-4 in their matrices: the periodic product took them for drifts as it takes
// the solenoids, its one-turn blocks were a drift's and the ring window reported the ring unstable. The uncoupled
// lattice of the rebuilt ring is that ring with its solenoids as drifts: its Twiss functions close on themselves
// around the ring, and on the first ring, which has no sextupoles, its tunes are those of the ring whose solenoids
// are switched off, within what the coupled orbit's other offsets through the bends give, as the ring window
// shows them for the rebuilt ring, which closes.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfRingsCoupledBySolenoidsHaveTheirPerturbationTwiss) {
    struct Case {
        const char* file;
        double dp, tunes;  // tunes: the tolerance against the ring without solenoid fields, 0 where not compared
    };
    // 5.0e-5 and 6.9e-5 are seen in Qx and Qz at dp/p 1e-3, 1.5e-4 and 2.1e-4 at 3e-3: linear in dp/p, as the
    // orbit's offsets are.
    const Case cases[] = {{"track_solenoid1_saved.seq", 1e-3, 1e-4},
                          {"track_solenoid1_saved.seq", -3e-3, 3e-4},
                          {"track_solenoid1_saved.seq", 3e-3, 3e-4},
                          {"track_solenoid2_saved.seq", -3e-3, 0},
                          {"track_solenoid2_saved.seq", 3e-3, 0}};
    const auto tunes = [] {
        EXPECT_TRUE(ClosedRing) << "the window's tunes are those of a closed ring";
        return std::array<double, 2>{TuneX, TuneZ};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " dp/p " + std::to_string(c.dp));
        std::array<double, 2> uncoupled{};
        for (const bool fields : {false, true}) {
            if (!fields && c.tunes == 0) continue;
            ASSERT_NO_FATAL_FAILURE(OpenRing([&] {
                ReadMadxFileIntoTables(c.file);
                for (int i = 1; i <= UnitCount; ++i)
                    if (!fields && UnitType[i] == "SOLEN") SolenoidK[i] = 0;
                ScanLatticeContents();
            }));
            ASSERT_EQ(CouplingElementsPresent, fields);
            ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
            session_->ClearMessages();
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, c.dp));
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"TRAJECTORY OF THE OFF-AXIS ORBIT"});
            ASSERT_TRUE(StatusFlags[TwissValid]);
            ASSERT_TRUE(PeriodicSolution);
            if (!fields) {
                uncoupled = tunes();
                continue;
            }
            int rolled = 0;
            for (int i = 1; i <= UnitCount; ++i) rolled += UnitType[i] == "SBEND" && AxisPathAcross(i) ? 1 : 0;
            EXPECT_GT(rolled, 0) << "magnets rolled to the orbit";
            // The functions carried around the ring come back to the periodic ones: 1.7e-13 is seen (before the
            // plane blocks of the units rolled to the orbit were scaled to unit determinant, 5e-6 of betax).
            const int e = UnitCount + 1;
            ExpectClose(BetaX[e], BetaX[1], 1e-11, 0, "betax around the ring");
            ExpectClose(BetaZ[e], BetaZ[1], 1e-11, 0, "betaz around the ring");
            ExpectClose(AlphaX[e], AlphaX[1], 0, 1e-11, "alphax around the ring");
            ExpectClose(AlphaZ[e], AlphaZ[1], 0, 1e-11, "alphaz around the ring");
            ExpectClose(DispX[e], DispX[1], 0, 1e-11, "Dx around the ring");
            if (c.tunes != 0) {
                const std::array<double, 2> q = tunes();
                ExpectClose(q[0], uncoupled[0], 0, c.tunes, "Qx of the ring with its solenoids as drifts");
                ExpectClose(q[1], uncoupled[1], 0, c.tunes, "Qz of the ring with its solenoids as drifts");
            }
        }
    }
}

// The vertical-dogleg ring with a solenoid (ks 0.3 m^-1 in place of its longest drift), scanned and
// opened with the coupling as a perturbation, on its central orbit: its bends rolled by pi/2 (a tilt of 1.570796327)
// keep the planes apart up to the rounding of their roll, 1e-10 in their matrices, which the periodic product had
// taken for coupling and those bends for drifts, while the Twiss propagation carried them: the vertical dispersion
// of the periodic solution was that of a ring without vertical bends and did not close around the ring.
TEST_F(PtcOffAxisTest, BendsRolledByAQuarterTurnKeepTheirBlocksInAPerturbedRing) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] {
        ReadMadxFileIntoTables("vertical_doglegs.seq");
        int d = 0;
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "DRIFT" && (d == 0 || UnitLength[i] > UnitLength[d])) d = i;
        ASSERT_GT(d, 0);
        UnitType[d] = "SOLEN";
        SolenoidK[d] = 0.3;
        ScanLatticeContents();
    }));
    ASSERT_TRUE(CouplingElementsPresent);
    ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
    const int e = UnitCount + 1;
    double peak = 0;
    for (int i = 1; i <= e; ++i) peak = std::max(peak, std::fabs(DispZ[i]));
    EXPECT_GT(peak, 1e-2) << "the doglegs' vertical dispersion";
    // The functions carried around the ring come back to the periodic ones: 9e-17 m in Dz and 2.7e-15 of betaz are
    // seen (the drifts in their place had left 0.016 m of Dz).
    ExpectClose(DispZ[e], DispZ[1], 0, 1e-11, "Dz around the ring");
    ExpectClose(DispPrimeZ[e], DispPrimeZ[1], 0, 1e-11, "Dz' around the ring");
    ExpectClose(BetaZ[e], BetaZ[1], 1e-11, 0, "betaz around the ring");
}

// A distorted orbit of the first solenoid ring on the same road, made by a horizontal kick of 1e-4 rad before its
// first quadrupole, which the solenoids turn into a vertical distortion too: its rebuilt lattice has the periodic
// Twiss functions of the perturbation treatment, as the off-axis orbit's has.
TEST_F(PtcOffAxisTest, ADistortedOrbitOfARingCoupledBySolenoidsHasItsPerturbationTwiss) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] {
        ReadMadxFileIntoTables("track_solenoid1_saved.seq");
        ScanLatticeContents();
    }));
    ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
    const int n = UnitCount;
    int q = 1;
    while (q <= n && !(UnitType[q] == "QUADR")) ++q;
    ASSERT_LE(q, n);
    for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
    KickMemory[2 * q - 1] = 1e-4;
    HoldKicksAs(TKickKind::Dipole);
    session_->ClearMessages();
    session_->AnswerModal<TDistortedCO_Dlg>([](TDistortedCO_Dlg& d) { Click(*d.OKBtn); });
    session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) { Click(*d.Button3); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Distorted")));
    ASSERT_TRUE(DistortedOrbitOn);
    double lift = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) lift = std::max(lift, std::fabs(OrbitZ[2 * i - 1]));
    EXPECT_GT(lift, 1e-5) << "the orbit leaves the mid-plane";
    for (const std::string& caption : session_->MessageCaptions()) EXPECT_NE(caption, "UNFORESEEN ERROR");
    ASSERT_TRUE(StatusFlags[TwissValid]);
    ASSERT_TRUE(PeriodicSolution);
    const int e = UnitCount + 1;
    // 1e-13 is seen.
    ExpectClose(BetaX[e], BetaX[1], 1e-11, 0, "betax around the ring");
    ExpectClose(BetaZ[e], BetaZ[1], 1e-11, 0, "betaz around the ring");
}

// A ring coupled by thick skew quadrupoles of the program's own kind (the first solenoid ring's solenoids made
// skew quadrupoles of 0.05 m^-2) on the same road: the rebuild makes each a quadrupole rolled by pi/4 that follows
// the orbit, which the uncoupled optics still take as a drift and the coupling sums still take as its skew
// quadrupole (they had lost it: no source was left). A small dp/p keeps the coupling coefficient the central
// ring's.
TEST_F(PtcOffAxisTest, SkewQuadrupolesRebuiltAboutAnOffAxisOrbitStayCouplingSources) {
    ASSERT_NO_FATAL_FAILURE(OpenRing([] {
        ReadMadxFileIntoTables("track_solenoid1_saved.seq");
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "SOLEN") {
                UnitType[i] = "SKEWQ";
                SkewQuadK[i] = 0.05;
                SolenoidK[i] = 0;
            }
        ScanLatticeContents();
    }));
    ASSERT_TRUE(CouplingElementsPresent);
    ASSERT_FALSE(RotationPlanesPresent || CoupledAnalysis) << "the perturbation treatment";
    const int n = UnitCount;
    std::vector<int> skew;
    for (int i = 1; i <= n; ++i)
        if (UnitType[i] == "SKEWQ") skew.push_back(i);
    ASSERT_FALSE(skew.empty());
    const auto differenceCoupling = [n] {
        int status = 0;
        LinearCouplingModes(status, 1, n + 1, true, false);
        EXPECT_EQ(status, 1) << "a coupling source";
        return std::hypot(OrbitX[1], OrbitX[2]);
    };
    const double central = differenceCoupling();
    ASSERT_GT(central, 1e-3);
    const std::array<double, 2> tunes{TuneX, TuneZ}, chromaticities{ChromX, ChromZ};
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 1e-4));
    ASSERT_EQ(UnitCount, n);
    for (int i : skew) ASSERT_EQ(UnitType[i], "SBEND") << "the skew quadrupole at " << i << " follows the orbit";
    ASSERT_TRUE(StatusFlags[TwissValid]);
    ASSERT_TRUE(ClosedRing);
    // The tunes move by the chromaticity over 1e-4: 1.7e-4 and 2.0e-4 are seen.
    ExpectClose(TuneX, tunes[0], 0, 5e-4, "Qx");
    ExpectClose(TuneZ, tunes[1], 0, 5e-4, "Qz");
    // The chromaticities of the rebuilt ring: its skew quadrupoles drifts and its quadrupoles in their own frames,
    // not in those of their units rolled to the orbit (-0.73 for -2.03 in Qz'). 4.2e-4 and 5.3e-3 are seen, as on
    // the ring without skew quadrupoles (4.2e-4 and 4.9e-3).
    ExpectClose(ChromX, chromaticities[0], 0, 2e-3, "Qx'");
    ExpectClose(ChromZ, chromaticities[1], 0, 2e-2, "Qz'");
    // 1e-4 of dp/p moves it by 1.7e-5 of itself.
    ExpectClose(differenceCoupling(), central, 2e-4, 0, "|C-| of the rebuilt ring");
}

// A ring whose orbit leaves the horizontal plane through bends rolled by pi/2 (a vertical dogleg in each cell,
// tests/data/madx/vertical_doglegs.seq as MAD-X SAVE writes it, made and measured by offaxis_vertical_doglegs.madx):
// its rolled bends and the magnets the orbit crosses off their plane are rebuilt as bends rolled to the orbit, and
// the ring has PTC's tunes.
TEST_F(PtcOffAxisTest, OffAxisOrbitsOfARingOfVerticalDoglegsHavePtcsTunes) {
    OpenRing([] { ReadMadxFileIntoTables("vertical_doglegs.seq"); });
    ExpectClose(TuneX, 2.1107365339, 0, 1e-9, "Qx at dp/p = 0");
    ExpectClose(TuneZ, 1.5283864071, 0, 1e-9, "Qz at dp/p = 0");
    // The closure passes rolled bends by their first-order matrices: 4.8e-7 m is seen; in the tunes 5e-8 and
    // 4.8e-7.
    ExpectPtcOffAxisOrbits({{-3e-3, 0.1075525269, 0.5237012369, -1.1015818692e-02, 2.4855862169e-05},
                            {-1e-3, 0.1096724108, 0.5268264672, -3.6683165642e-03, 8.2824771518e-06},
                            {1e-3, 0.1118033864, 0.5299445364, 3.6646909065e-03, -8.2796137998e-06},
                            {3e-3, 0.1139451071, 0.5330552838, 1.0983188652e-02, -2.4830092684e-05}},
                           2, 1, {1e-6, 1e-7, 2e-7, 2e-6});
}

// The lattice opened from its file and analysed asks nothing at Quit, Open or Back: the ring's periodic entry
// values, its treatment and the beam ion confirmed are the program's own, a dialog cancelled changes nothing, an
// off-axis orbit set and reset leaves the lattice as it was. While the orbit is set, its rebuild, which gives the
// bends their paths, asks.
TEST_F(OrbitStatesTest, AnalysesAskNothingAndAnOrbitRebuildAsksWhileItIsSet) {
    OpenRing();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    ASSERT_FALSE(OffAxisOrbitOn);
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, 1e-3));
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("QuitQN")));
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(WorkingWindow.view(), "ring");
    ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
    session_->ClearMessages();
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    session_->CancelFileDialog();
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    EXPECT_TRUE(session_->MessageCaptions().empty());
    ASSERT_TRUE(ClickMenu(*Main_Window->Quit_QUARN));
    EXPECT_TRUE(session_->MessageCaptions().empty());
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

// A lattice saved from the ring window on an off-axis orbit of the light source (dp/p -3e-3), opened again and
// analysed, has the optics of that orbit: each rebuilt magnet takes its orbit path through the file (without it
// Qz came back 4.2e-4 away).
TEST_F(OrbitStatesTest, ALatticeSavedOnAnOffAxisOrbitReopensWithItsOptics) {
    const TGradientBendRing r = LightSourceRing();
    OpenRing([&r] {
        UnitCount = 0;
        AddRingUnits(r.ring);
    });
    ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, -3e-3));
    const double qx = TuneX, qz = TuneZ;
    session_->ClearMessages();
    const std::string file = (dir_ / "offaxis.lat").string();
    session_->AnswerFileDialog(file, 1);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SaveAsFile")));
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    // Back in the main window the central lattice, which the file saved on the orbit does not hold: opening
    // another file asks first.
    session_->AnswerMessageBox(IDNO);
    session_->AnswerFileDialog(file);
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    session_->ClearMessages();
    ASSERT_FALSE(OffAxisOrbitOn);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    // The file's reals carry 15 digits (1e-13 is left).
    ExpectClose(TuneX, qx, 0, 1e-10, "Qx");
    ExpectClose(TuneZ, qz, 0, 1e-10, "Qz");
    for (const auto& m : session_->Messages()) ADD_FAILURE() << m.Caption << ": " << m.Text;
}

TEST_F(OrbitStatesTest, LineOffAxisOrbitStartsOnTheDispersion) {
    OpenLine();
    // A dispersion at the entrance, which the command's recalculation carries along the line.
    DispX[1] = 1.2;
    DispPrimeX[1] = -0.05;
    const TCentralOptics optics = TCentralOptics::Take();
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const double dp = 2e-3;
    MakeOffAxis(*Line_Window, dp, false);
    const TOrbitRecord& r = OffAxisOrbits[2];
    EXPECT_EQ(r.StartX, optics.DispX[1] * dp);
    EXPECT_EQ(r.StartXP, optics.DispPrimeX[1] * dp);
    EXPECT_EQ(r.ErrorX, OrbitX[2 * (UnitCount + 1) - 1]) << "the line keeps the exit values";
    EXPECT_NE(r.StartX, 0.0);
    EXPECT_EQ(TableId, 13);
    EXPECT_TRUE(StatusFlags[TrajectoryValid]);
    EXPECT_NEAR(Momentum[1], central.Momentum * (1 + dp), 1e-15 * central.Momentum);
    EXPECT_EQ(session_->Messages().back().Caption, "TRAJECTORY OF THE OFF-AXIS ORBIT");
    // The line's table names its last columns by the end point and the phases in radians.
    session_->AnswerModal<TSelectOffAxisDlg>([&](TSelectOffAxisDlg& d) {
        EXPECT_EQ(d.Label[6]->Caption(), "End pt. x");
        EXPECT_EQ(d.Label[11]->Caption(), "Phase-z");
        EXPECT_EQ(d.Cell[2][10]->Caption(), StrFixed(r.PhaseX, 10, 5));
        EXPECT_FALSE(d.RadioButton[3]->Enabled());
        Click(*d.CancelBtn);
    });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("SetOffAxis")));
    Reset(*Line_Window);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

// The line's off-axis trajectory is the one a particle tracked off momentum takes from the same start: its
// sextupole is passed integrated (the line had kicked it at the trajectory's mean offset there, 7e-7 m off at the
// line's exit).
TEST_F(OrbitStatesTest, LineOffAxisTrajectoryIsTheTrackedOne) {
    OpenLine([this] {
        int d = 1;
        while (!(UnitType[d] == "DRIFT")) ++d;
        UnitType[d] = "SEXTU", SextK[d] = -40.0;
        AfterLatticeChange();
    });
    DispX[1] = 1.2;
    DispPrimeX[1] = -0.05;
    const double dp = 3e-3;
    MakeOffAxis(*Line_Window, dp, false);
    const TOrbitRecord r = OffAxisOrbits[2];
    Reset(*Line_Window);
    int status = 0;
    SaveNominalStrengths(status);
    OffMomentumMatrices(status, 1, dp);
    ASSERT_EQ(status, OffMomentumDone);
    OrbitX[1] = r.StartX, OrbitX[2] = r.StartXP, OrbitZ[1] = r.StartZ, OrbitZ[2] = r.StartZP;
    OrbitLong[1] = 0, OrbitLong[2] = dp;
    TrackElements(1, UnitCount + 1, true, true, true, true, false, false, false, false, true);
    RestoreNominalMatrices(status, 1);
    const int n = UnitCount + 1;
    // The same passes of the same particle.
    EXPECT_EQ(r.ErrorX, OrbitX[2 * n - 1]);
    EXPECT_EQ(r.ErrorXP, OrbitX[2 * n]);
}

// The beam's entry momentum offset against the magnets' reference (MomentumOffset at position 1) on the four roads
// that rebuild a lattice about an orbit. The orbit's dp/p is taken against the magnets' reference at position 1, as
// the closure and the tracked trajectory take it: an offset that the energy profile carries unchanged along the
// lattice changes neither the orbit nor the lattice rebuilt about it, whose reference momentum is the orbit's.
// (Where the rebuild divided the strengths by 1 + dp/p + offset, and but for the ring's off-axis orbits raised the
// reference momentum by the offset too, an offset of 2e-4 at dp/p 2e-3 had moved the example ring's tunes by -2.1e-4
// and -3.9e-4, by -1.1e-4 and -2.2e-4 given by its fields, its beta functions by 5.4e-4, the line's phase advances
// by -2.6e-3 and -2.2e-3 rad and its beta functions by 4.4e-3.)
enum class TOrbitRoad { RingOffAxis, RingDistorted, LineOffAxis, LineDistorted };
struct TEntryOffsetCase {
    const char* Name;
    TOrbitRoad Road;
    bool Fields;  // every unit given by its fields
};
void PrintTo(const TEntryOffsetCase& c, std::ostream* os) { *os << c.Name; }

// The lattice in the tables with its bends and quadrupoles given by their fields, at its nominal energy profile.
void BendsAndQuadrupolesByFields() {
    int status = 0;
    EnergyProfile(status, true);
    for (int i = 1; i <= UnitCount; ++i) {
        const double bend = BendFieldXOf(i), gradient = QuadGradientOf(i);
        NormalisedDef[i] = false;
        BendAngleX[i] = bend;
        QuadK[i] = gradient;
    }
}

// The optics of a lattice rebuilt about an orbit, its reference momentum, and the orbit at the original units.
struct TRebuiltOptics {
    double MuX = 0, MuZ = 0, Momentum = 0;
    std::vector<double> BetaX, BetaZ, DispX, OrbitX;
    static TRebuiltOptics Take() {
        const int n = UnitCount + 1;
        TRebuiltOptics o{latticor::MuX[n], latticor::MuZ[n], latticor::Momentum[1], {}, {}, {}, {}};
        for (int i = 1; i <= n; ++i) {
            o.BetaX.push_back(latticor::BetaX[i]);
            o.BetaZ.push_back(latticor::BetaZ[i]);
            o.DispX.push_back(latticor::DispX[i]);
        }
        const std::vector<int> pos = OriginalPositions();
        for (std::size_t k = 1; k < pos.size(); ++k) o.OrbitX.push_back(latticor::OrbitX[2 * pos[k] - 1]);
        return o;
    }
};

class EntryOffsetTest : public OrbitStatesTest, public ::testing::WithParamInterface<TEntryOffsetCase> {
protected:
    static constexpr double Dp = 2e-3;
    bool Ring() const {
        return GetParam().Road == TOrbitRoad::RingOffAxis || GetParam().Road == TOrbitRoad::RingDistorted;
    }
    TAnalysisWindow& Window() const {
        return Ring() ? static_cast<TAnalysisWindow&>(*Ring_Window) : static_cast<TAnalysisWindow&>(*Line_Window);
    }
    // The example lattice in its window.
    void Open() {
        const auto edit = [this] {
            if (!GetParam().Fields) return;
            BendsAndQuadrupolesByFields();
            AfterLatticeChange();
        };
        if (Ring()) OpenRing(edit);
        else OpenLine(edit);
    }
    // The central lattice in its window again, the beam entering with the offset.
    void Reopen(double offset) {
        Reset(Window());
        ASSERT_TRUE(ClickMenu(*Window().Item("Prior")));
        ProcessEvents();
        ASSERT_EQ(WorkingWindow.view(), "main");
        // As a lattice read with the offset: its energy profile carries it along.
        MomentumOffset[1] = Settings.EntryMomentumOffset = offset;
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        if (Ring()) {
            session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
            ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        } else {
            session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
            ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        }
        ASSERT_EQ(MomentumOffset[1], offset);
        ASSERT_EQ(MomentumOffset[UnitCount + 1], offset) << "carried unchanged along the lattice";
    }
    // The road's orbit of dp/p Dp, the distorted ones of a kick of 1e-4 rad at the first quadrupole.
    void MakeOrbit() {
        const TOrbitRoad road = GetParam().Road;
        if (road == TOrbitRoad::RingOffAxis || road == TOrbitRoad::LineOffAxis) {
            MakeOffAxis(Window(), Dp, Ring());
            return;
        }
        MakeDistorted(Window(), Dp, Ring());
    }
};

TEST_P(EntryOffsetTest, AnEntryMomentumOffsetChangesNeitherTheOrbitNorTheLatticeRebuiltAboutIt) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_EQ(MomentumOffset[1], 0.0);
    const double central = Momentum[1];
    ASSERT_NO_FATAL_FAILURE(MakeOrbit());
    const TRebuiltOptics without = TRebuiltOptics::Take();
    ASSERT_NO_FATAL_FAILURE(Reopen(2e-4));
    ASSERT_EQ(Momentum[1], central);
    ASSERT_NO_FATAL_FAILURE(MakeOrbit());
    const TRebuiltOptics with = TRebuiltOptics::Take();
    // The same closure or track of the same particle.
    ASSERT_EQ(with.OrbitX.size(), without.OrbitX.size());
    double orbit = 0;
    for (std::size_t i = 0; i < with.OrbitX.size(); ++i)
        orbit = std::max(orbit, std::fabs(with.OrbitX[i] - without.OrbitX[i]));
    EXPECT_LT(orbit, 1e-15) << "the orbit [m]";
    // The rebuilt lattice's reference is the orbit's momentum, 1 + dp/p times the magnets' reference at position 1.
    ExpectClose(with.Momentum, central * (1 + Dp), 1e-15, 0, "the reference momentum with the offset");
    ExpectClose(without.Momentum, central * (1 + Dp), 1e-15, 0, "the reference momentum without it");
    // The same magnets for the same particle: rounding (of the fields' conversions there and back).
    ExpectClose(with.MuX, without.MuX, 0, 1e-12, "mu x");
    ExpectClose(with.MuZ, without.MuZ, 0, 1e-12, "mu z");
    ASSERT_EQ(with.BetaX.size(), without.BetaX.size());
    double beta = 0, disp = 0;  // the largest relative difference of a beta function, and of the dispersion
    for (std::size_t i = 0; i < with.BetaX.size(); ++i) {
        beta = std::max({beta, std::fabs(with.BetaX[i] / without.BetaX[i] - 1),
                         std::fabs(with.BetaZ[i] / without.BetaZ[i] - 1)});
        disp = std::max(disp, std::fabs(with.DispX[i] - without.DispX[i]) / (std::fabs(without.DispX[i]) + 1e-3));
    }
    EXPECT_LT(beta, 1e-12) << "beta functions";
    EXPECT_LT(disp, 1e-11) << "dispersion";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, EntryOffsetTest,
    ::testing::Values(TEntryOffsetCase{"RingOffAxis", TOrbitRoad::RingOffAxis, false},
                      TEntryOffsetCase{"RingOffAxisFields", TOrbitRoad::RingOffAxis, true},
                      TEntryOffsetCase{"RingDistorted", TOrbitRoad::RingDistorted, false},
                      TEntryOffsetCase{"RingDistortedFields", TOrbitRoad::RingDistorted, true},
                      TEntryOffsetCase{"LineOffAxis", TOrbitRoad::LineOffAxis, false},
                      TEntryOffsetCase{"LineOffAxisFields", TOrbitRoad::LineOffAxis, true},
                      TEntryOffsetCase{"LineDistorted", TOrbitRoad::LineDistorted, false},
                      TEntryOffsetCase{"LineDistortedFields", TOrbitRoad::LineDistorted, true}),
    [](const ::testing::TestParamInfo<TEntryOffsetCase>& i) { return std::string(i.param.Name); });

// A lattice whose energy profile offsets the magnets' reference momenta, as the ring window takes it with RF off:
// the example ring (or line) with its first drift a user matrix of the drift's transfer that raises the beam's
// momentum by 1e-3 without ramp, so that the magnets behind it meet the beam 1e-3 above their reference. An orbit
// of dp/p 0 is closed, or a trajectory tracked, through the magnets for those offsets, as one of any other dp/p is:
// the orbits of dp/p 0 and the lattices rebuilt about them are the limits of their neighbours at dp/p -+1e-8. (At
// dp/p 0 the distorted orbits had been closed or tracked through the nominal magnets by their matrices, though the
// lattice rebuilt about them takes the offsets: the ring's orbit 4.8e-7 m from the limit, its phase advances 1.0e-8
// and 4.2e-8 rad; the line's trajectory 1.5e-6 m, its phase advances 2.8e-7 and 1.8e-7 rad. The user matrix leaves
// the beam's dp/p in the tracker as it is and so drives no orbit: the off-axis orbit re-closed by hand at dp/p 0
// lies on the axis either way.)
enum class TDpZeroRoad { RingDistorted, RingManualReclose, LineDistorted };
struct TDpZeroCase {
    const char* Name;
    TDpZeroRoad Road;
    double Orbit;  // the largest difference of the orbit from the limit allowed [m]
};
void PrintTo(const TDpZeroCase& c, std::ostream* os) { *os << c.Name; }

class ProfileOffsetOrbitTest : public OrbitStatesTest, public ::testing::WithParamInterface<TDpZeroCase> {
protected:
    static constexpr double Gain = 1e-3, Near = 1e-8;
    bool Ring() const { return GetParam().Road != TDpZeroRoad::LineDistorted; }
    TAnalysisWindow& Window() const {
        return Ring() ? static_cast<TAnalysisWindow&>(*Ring_Window) : static_cast<TAnalysisWindow&>(*Line_Window);
    }
    void Open() {
        const auto edit = [this] {
            int m = 1;
            while (m <= UnitCount && !(UnitType[m] == "DRIFT")) ++m;
            ASSERT_LE(m, UnitCount);
            const double L = UnitLength[m];
            UnitType[m] = "MATRX";
            UnitName[m] = "GAIN";
            TMatrixSet& s = AuxMatrixSets[1];
            s = TMatrixSet{};
            s.Name = "GAIN";
            s.ShiftS = L;
            s.Matrix[2] = s.Matrix[16] = L;  // R12 and R34 of a drift
            s.MomentumGain = Gain;
            UnitGroupCode[m] = 0;
            AfterLatticeChange();
        };
        if (Ring()) OpenRing(edit);
        else OpenLine(edit);
        ASSERT_EQ(MomentumOffset[1], 0.0);
        ASSERT_NEAR(MomentumOffset[UnitCount + 1], Gain, 1e-15) << "the user matrix raises the beam's momentum";
        ASSERT_TRUE(AnyOffReference(1, 0.0));
    }
    // The road's orbit of dp/p dp: the distorted ones of a kick of 1e-4 rad at the first quadrupole; the ring's
    // off-axis orbit made at dp/p 1e-8 and re-closed by hand at dp.
    void MakeOrbit(double dp) {
        const TDpZeroRoad road = GetParam().Road;
        if (road == TDpZeroRoad::RingManualReclose) {
            session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) {
                d.Edit1->SetText(StrSci(Near));
                Click(*d.OKBtn);
            });
            session_->AnswerModal<TOffAxisClosingDlg1>([this, dp](TOffAxisClosingDlg1& d) {
                session_->AnswerModal<TOffAxisClosingDlg2>([dp](TOffAxisClosingDlg2& e) {
                    e.Edit5->SetText(StrSci(dp));
                    Click(*e.RetryBtn);
                });
                Click(*d.Button2);
                EXPECT_EQ(d.MomentumDeviation, dp);
                EXPECT_EQ(d.Label5->Caption(), "Closure good");
                Click(*d.Button3);
            });
            session_->AnswerMessageBox(IDOK);
            ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
            ASSERT_EQ(session_->PendingModalAnswers(), 0);
            ASSERT_TRUE(OffAxisOrbitOn);
            ASSERT_EQ(OffAxisOrbits[OffAxisCurrent].DpP, dp);
            return;
        }
        MakeDistorted(Window(), dp, Ring());
    }
};

TEST_P(ProfileOffsetOrbitTest, AnOrbitOfDpP0IsTheLimitOfItsNeighbours) {
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<TOrbitOptics> o;
    for (double dp : {-Near, 0.0, Near}) {
        ASSERT_NO_FATAL_FAILURE(MakeOrbit(dp));
        o.push_back(TOrbitOptics::Take());
        Reset(Window());
    }
    // The mean of the neighbours is the limit to their second order, some 1e-16 of themselves; the orbit re-closed
    // by hand from a start of five decimals is closed by the searches to some 1e-11 m.
    const TLimitGap gap = GapFromTheLimit(o);
    EXPECT_LT(gap.Orbit, GetParam().Orbit) << "the orbit [m]";
    EXPECT_LT(std::fabs(gap.MuX), 1e-11) << "mu x";
    EXPECT_LT(std::fabs(gap.MuZ), 1e-11) << "mu z";
}

INSTANTIATE_TEST_SUITE_P(Roads, ProfileOffsetOrbitTest,
                         ::testing::Values(TDpZeroCase{"RingDistorted", TDpZeroRoad::RingDistorted, 1e-12},
                                           TDpZeroCase{"RingManualReclose", TDpZeroRoad::RingManualReclose, 1e-10},
                                           TDpZeroCase{"LineDistorted", TDpZeroRoad::LineDistorted, 1e-12}),
                         [](const ::testing::TestParamInfo<TDpZeroCase>& i) { return std::string(i.param.Name); });

// The line rebuilt about its off-axis trajectory, the beam entering with a momentum offset, has the optics of the
// tracked particle: the entry Twiss functions carried along the central line by the Jacobian of the track (central
// differences), taken into the orbit's frames at both ends, give the rebuilt line's exit beta functions. (The line
// rebuilt for a particle 1 + dp/p + offset times the magnets' reference had them 3.2e-3 and 4.4e-3 off.)
TEST_F(OrbitStatesTest, ALineRebuiltAboutItsTrajectoryHasTheTrackedParticlesOptics) {
    constexpr double dp = 2e-3, offset = 2e-4;
    OpenLine([] { MomentumOffset[1] = Settings.EntryMomentumOffset = offset; });
    ASSERT_EQ(MomentumOffset[1], offset);
    DispX[1] = 1.2;
    DispPrimeX[1] = -0.05;
    MakeOffAxis(*Line_Window, dp, false);
    const int e = UnitCount + 1;
    const double entry[4] = {BetaX[1], AlphaX[1], BetaZ[1], AlphaZ[1]}, exit[2] = {BetaX[e], BetaZ[e]};
    const TOrbitRecord r = OffAxisOrbits[2];
    Reset(*Line_Window);
    const int n = UnitCount + 1;
    int status = 0;
    SaveNominalStrengths(status);
    OffMomentumMatrices(status, 1, dp);
    ASSERT_EQ(status, OffMomentumDone);
    const auto track = [n, dp](const std::array<double, 4>& x) {
        OrbitX[1] = x[0], OrbitX[2] = x[1], OrbitZ[1] = x[2], OrbitZ[2] = x[3];
        OrbitLong[1] = 0, OrbitLong[2] = dp;
        TrackElements(1, n, true, true, true, true, false, false, false, true, true);
        return std::array<double, 4>{OrbitX[2 * n - 1], OrbitX[2 * n], OrbitZ[2 * n - 1], OrbitZ[2 * n]};
    };
    const std::array<double, 4> start = {r.StartX, r.StartXP, r.StartZ, r.StartZP};
    const double h[4] = {1e-7, 1e-8, 1e-7, 1e-8};  // steps of the differences [m, rad]
    double J[4][4];
    for (std::size_t k = 0; k < 4; ++k) {
        std::array<double, 4> up = start, down = start;
        up[k] += h[k], down[k] -= h[k];
        const std::array<double, 4> a = track(up), b = track(down);
        for (std::size_t i = 0; i < 4; ++i) J[i][k] = (a[i] - b[i]) / (2 * h[k]);
    }
    const double t0 = std::atan(start[1]), t1 = std::atan(track(start)[1]);
    RestoreNominalMatrices(status, 1);
    ASSERT_GT(std::fabs(t0), 5e-5);
    ASSERT_GT(std::fabs(t1), 5e-4);
    // The orbit's frame turned by t from the central one about the vertical: x cos t, x' cos^2 t, z, z' cos t of the
    // central coordinates, to first order about the orbit.
    const double x0[2] = {std::cos(t0), std::pow(std::cos(t0), 2)}, x1[2] = {std::cos(t1), std::pow(std::cos(t1), 2)};
    const double z0[2] = {1, std::cos(t0)}, z1[2] = {1, std::cos(t1)};
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            J[a][b] *= x1[a] / x0[b];
            J[2 + a][2 + b] *= z1[a] / z0[b];
        }
    for (int p = 0; p < 2; ++p) {
        const int k = 2 * p;
        EXPECT_EQ(J[k][2 - k], 0.0) << "an uncoupled line";
        const double b0 = entry[k], a0 = entry[k + 1], m11 = J[k][k], m12 = J[k][k + 1];
        const double b1 = (std::pow(m11 * b0 - m12 * a0, 2) + m12 * m12) / b0;
        // The differences: 1e-10 is seen.
        ExpectClose(exit[p], b1, 1e-9, 0, p == 0 ? "exit beta x" : "exit beta z");
    }
}

// (A ring analysed as coupled takes its off-axis orbits on the coupled optics: CoupledOffAxisRoadTest.)
TEST_F(OrbitStatesTest, OffAxisOrbitsAreRefusedWhereTheyCannotBeMade) {
    OpenRing();
    struct TRefusal {
        bool* Switch;
        const char* Caption;
        const char* Text;  // empty: only the caption is compared
    };
    bool images = false;
    const TRefusal cases[] = {
        {&DistortedOrbitOn, "NO ACTION", "A distorted orbit is active. Please reset the undistorted central orbit."},
        {&images, "PLEASE SWITCH OFF IMAGES", ""},
        {&ElectricElementsPresent, "NO ACTION",
         "Off-axis orbits are not offered for lattices with electrostatic elements."},
        {&RFOn, "OFF-AXIS ORBITS ARE NOT OFFERED WITH RF ON",
         "Please return to Main Window, re-enter the Ring Window and switch off the RF."},
    };
    const int n = UnitCount;
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Caption);
        session_->ClearMessages();
        *c.Switch = true;
        if (c.Switch == &images) IncoherentSpaceChargeOn = SpaceChargeImages = true;
        session_->AnswerMessageBox(IDOK);
        Ring_Window->OffAxis_Click(nullptr);
        *c.Switch = false;
        IncoherentSpaceChargeOn = SpaceChargeImages = false;
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        if (*c.Text) {
            EXPECT_EQ(session_->Messages()[0].Text, c.Text);
        }
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_FALSE(OffAxisOrbitOn);
        EXPECT_EQ(UnitCount, n);
    }
    // Nothing to reset or set again on the central orbit.
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetCentral")));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Present orbit is central orbit. No action.",
                                        "No off-axis orbits created yet. Only central orbit exists."}));
    // A zero deviation resets the central orbit, which says itself that there is none to reset.
    session_->ClearMessages();
    session_->AnswerModal<TOffAxisMomDlg>([](TOffAxisMomDlg& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>(2, "Present orbit is central orbit. No action.")));
    EXPECT_FALSE(OffAxisOrbitOn);
}

// A line whose units couple the planes is analysed by its Teng-Edwards functions, while the optics on an off-axis
// or a distorted orbit are the uncoupled ones: neither orbit is offered, and nothing is changed.
TEST_F(OrbitStatesTest, OrbitsAreNotOfferedOnACoupledLine) {
    OpenLine();
    const int n = UnitCount;
    struct TRefusal {
        bool* Coupling;
        void (TLine_Window::*Command)(TObject*);
        const char* Caption;
    };
    const TRefusal cases[] = {
        {&CouplingElementsPresent, &TLine_Window::Distorted_Click, "DISTORTED ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
        {&RotationPlanesPresent, &TLine_Window::Distorted_Click, "DISTORTED ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
        {&CouplingElementsPresent, &TLine_Window::OffAxis_Click, "OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
        {&RotationPlanesPresent, &TLine_Window::OffAxis_Click, "OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES"},
    };
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Caption);
        session_->ClearMessages();
        *c.Coupling = true;
        session_->AnswerMessageBox(IDOK);
        (Line_Window->*c.Command)(nullptr);
        *c.Coupling = false;
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        EXPECT_EQ(session_->Messages()[0].Text,
                  "Please return to Main Window and remove coupling and rotated elements if possible.");
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_FALSE(DistortedOrbitOn);
        EXPECT_FALSE(OffAxisOrbitOn);
        EXPECT_EQ(UnitCount, n);
    }
}

TEST_F(OrbitStatesTest, OrbitDialogsRefuseBadEntries) {
    UnitCount = 20;
    struct TEntry {
        int Field;  // momentum dialog 0; ring distorted 1; line distorted: 2 + edit number - 1
        const char* Text;
        const char* Message;  // empty: accepted
    };
    const TEntry cases[] = {
        {0, "abc", "Cannot decipher parameter value.\r\nField: dp/p"},
        {0, "0.0411", "The momentum deviation cannot exceed +/-0.04"},
        {0, "0.041", ""},
        {0, "-0.041", ""},
        {1, "1e-3x", "Cannot decipher parameter value.\r\nField: Fractional relative momentum deviation [dp/p]"},
        {1, "-0.0415", "The momentum deviation cannot exceed +/-0.04"},
        {1, "-0.041", ""},
        {2, "0.05", "The momentum deviation cannot exceed +/-0.04"},
        {3, "1.5", "Cannot decipher integer number.\r\nField: Start tracking at entry to element number"},
        {3, "0", "Index out of range of lattice."},
        {3, "21", "Index out of range of lattice."},
        {3, "20", ""},
        {4, "x", "Cannot decipher parameter value.\r\nField: Horizontal position, x [m]"},
        {7, "1e-3 2", "Cannot decipher parameter value.\r\nField: Vertical slope, dz/ds [rad]"},
        {7, "-2e-3", ""},
    };
    for (const TEntry& c : cases) {
        SCOPED_TRACE(std::to_string(c.Field) + " " + c.Text);
        Session s;
        if (*c.Message) s.AnswerMessageBox(IDOK);
        std::unique_ptr<TForm> form;
        TEdit* field = nullptr;
        TButton* ok = nullptr;
        if (c.Field == 0) {
            auto d = MakeForm<TOffAxisMomDlg>(nullptr);
            field = d->Edit1;
            ok = d->OKBtn;
            form = std::move(d);
        } else if (c.Field == 1) {
            auto d = MakeForm<TDistortedCO_Dlg>(nullptr);
            field = d->Edit1;
            ok = d->OKBtn;
            form = std::move(d);
        } else {
            auto d = MakeForm<TDistortedTr_Dlg>(nullptr);
            TEdit* edits[6] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4, d->Edit5, d->Edit6};
            field = edits[c.Field - 2];
            ok = d->OKBtn;
            form = std::move(d);
        }
        form->Show();
        field->SetText(c.Text);
        Click(*ok);
        if (*c.Message) {
            ASSERT_EQ(s.Messages().size(), 1u);
            EXPECT_EQ(s.Messages()[0].Text, c.Message);
            EXPECT_EQ(s.Messages()[0].Caption, "PLEASE RE-EDIT");
            EXPECT_EQ(form->ModalResult(), 0);
            EXPECT_EQ(form->ActiveControl(), field);
        } else {
            EXPECT_TRUE(s.Messages().empty());
            EXPECT_NE(form->ModalResult(), 0);
        }
        form->Close();
    }
    // Accepted entries go to CurrentOrbit, whatever kicks are chosen.
    auto d = MakeForm<TDistortedTr_Dlg>(nullptr);
    d->Show();
    d->Edit1->SetText("0.001");
    d->Edit2->SetText("7");
    d->Edit5->SetText("-0.002");
    d->RadioButton2->SetChecked(true);
    Click(*d->OKBtn);
    EXPECT_EQ(d->ModalResult(), DistortEditKicks);
    EXPECT_EQ(CurrentOrbit.DpP, 0.001);
    EXPECT_EQ(CurrentOrbit.Position, 7);
    EXPECT_EQ(CurrentOrbit.StartZ, -0.002);
    Screenshot(*d, "distorted_trajectory_dialog.png");
    auto m = MakeForm<TOffAxisMomDlg>(nullptr);
    m->Show();
    Screenshot(*m, "offaxis_momentum_dialog.png");
}

TEST_F(OrbitStatesTest, SeedDialogShowsTheNearestStoredOrbitAndChecksItsFields) {
    UnitCount = 20;
    LatticeCopyCount = OffAxisCount = 3;
    OffAxisOrbits[2].DpP = 0.004;
    OffAxisOrbits[2].StartX = 0.0123;
    OffAxisOrbits[3].DpP = -0.004;
    OrbitX[1] = 0.001;
    OrbitX[2] = 2e-4;
    struct TNearest {
        double Dp;
        int Record;  // 1: none closer than the central orbit
    };
    for (const TNearest& c : {TNearest{0.001, 1}, TNearest{0.0021, 2}, TNearest{-0.003, 3}}) {
        SCOPED_TRACE(c.Dp);
        EXPECT_EQ(NearestStoredOrbit(c.Dp), c.Record);
        auto d = MakeForm<TOffAxisClosingDlg2>(nullptr);
        d->MomentumDeviation = c.Dp;
        d->Show();
        EXPECT_EQ(d->StaticText5->Caption(), c.Record == 1 ? "None" : StrFixed(OffAxisOrbits[c.Record].DpP, 10, 4));
        EXPECT_EQ(d->Edit1->Text(), StrFixed(0.001, 10, 5));
        if (c.Record == 2) {
            EXPECT_EQ(d->StaticText1->Caption(), StrFixed(0.0123, 10, 5));
            Screenshot(*d, "offaxis_seed_dialog.png");
        }
        d->Close();
    }
    struct TSeed {
        int Field;
        const char* Text;
        const char* Caption;
        const char* Message;
    };
    const TSeed bad[] = {
        {3, "1e-4q", "PLEASE RE-EDIT", "Cannot decipher parameter value.\r\nField: Slope dx/ds [rad]"},
        {5, "0.05", "STOP", "The momentum cannot exceed +/-0.04"},
    };
    for (const TSeed& c : bad) {
        SCOPED_TRACE(c.Text);
        Session s;
        s.AnswerMessageBox(IDOK);
        auto d = MakeForm<TOffAxisClosingDlg2>(nullptr);
        d->Show();
        TEdit* edits[5] = {d->Edit1, d->Edit2, d->Edit3, d->Edit4, d->Edit5};
        edits[c.Field - 1]->SetText(c.Text);
        Click(*d->RetryBtn);
        ASSERT_EQ(s.Messages().size(), 1u);
        EXPECT_EQ(s.Messages()[0].Caption, c.Caption);
        EXPECT_EQ(s.Messages()[0].Text, c.Message);
        EXPECT_EQ(d->ModalResult(), 0);
        EXPECT_EQ(d->ActiveControl(), edits[c.Field - 1]);
        EXPECT_EQ(OrbitX[1], 0.001) << "nothing written";
        d->Close();
    }
    auto d = MakeForm<TOffAxisClosingDlg2>(nullptr);
    d->Show();
    d->Edit2->SetText("-0.0005");
    d->Edit5->SetText("0.003");
    Click(*d->RetryBtn);
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(OrbitZ[1], -0.0005);
    EXPECT_EQ(OrbitLong[2], 0.003);
    EXPECT_EQ(d->MomentumDeviation, 0.003);
}

TEST_F(OrbitStatesTest, DistortedClosedOrbitOfAShiftedQuadrupoleIsItsTwoKicks) {
    OpenRing();
    const TCentralOptics optics = TCentralOptics::Take();
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const int n = UnitCount;
    // The first quadrupole shifted by e: kicks -K e L / 2 at its entrance and at its exit.
    int q = 1;
    while (q <= n && !(UnitType[q] == "QUADR")) ++q;
    ASSERT_LT(q, n);
    const double e = 1e-3, K = QuadK[q], L = UnitLength[q];
    const double theta = -0.5 * K * e * L;
    for (int i = 1; i <= 2 * n; ++i) KickMemory[i] = 0;
    KickMemory[2 * q - 1] = KickMemory[2 * (q + 1) - 1] = theta;
    session_->AnswerModal<TDistortedCO_Dlg>([](TDistortedCO_Dlg& d) {
        Screenshot(d, "distorted_closed_orbit_dialog.png");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
        EXPECT_FALSE(d.Button2->Enabled()) << "no manual seeds for a distorted orbit";
        Screenshot(d, "offaxis_closing_dialog.png");
        Click(*d.Button3);
    });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Distorted")));
    ASSERT_TRUE(DistortedOrbitOn);
    EXPECT_EQ(TableId, 22);
    EXPECT_EQ(session_->Messages().back().Caption, "TRAJECTORY OF THE DISTORTED ORBIT");
    EXPECT_EQ(UnitCount, n + 4) << "a kick unit pair before each kicked unit";
    const std::vector<int> pos = OriginalPositions();
    ASSERT_EQ(static_cast<int>(pos.size()), n + 2);
    // The closure leaves (dx^2 + 10 dx'^2) below ClosureTolerance; carried round the ring that is some
    // sqrt(ClosureTolerance) times the beta ratio (below 3 here).
    const double closure = 3 * std::sqrt(ClosureTolerance);
    const double centreBeta = std::sqrt(optics.BetaX[q] * optics.BetaX[q + 1]);
    const double centreMu = (optics.MuX[q] + optics.MuX[q + 1]) / 2;
    double xMax = 0, worstOneKick = 0;
    for (int i = 1; i <= n + 1; ++i) {
        const double x = OrbitX[2 * pos[i] - 1];
        EXPECT_NEAR(x, optics.KickOrbit(i, {{q, theta}, {q + 1, theta}}), closure) << i;
        const double oneKick = -K * e * L * std::sqrt(optics.BetaX[i] * centreBeta) *
                               std::cos(std::fabs(optics.MuX[i] - centreMu) - Pi * optics.Q) /
                               (2 * std::sin(Pi * optics.Q));
        xMax = std::max(xMax, std::fabs(x));
        if (i <= q || i > q + 1) worstOneKick = std::max(worstOneKick, std::fabs(x - oneKick));
    }
    ASSERT_GT(xMax, 10 * closure);
    EXPECT_LT(worstOneKick, std::fabs(K) * L * L * xMax + closure) << "one kick at the centre, to O(K L^2)";
    EXPECT_DOUBLE_EQ(CurrentOrbit.PhaseX, MuX[UnitCount + 1]);

    // Only the reset leaves it; the off-axis commands refuse meanwhile.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OffAxisOrbit")));
    EXPECT_EQ(session_->Messages().back().Text,
              "A distorted orbit is active. Please reset the undistorted central orbit.");
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetUndist")));
    EXPECT_FALSE(DistortedOrbitOn);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

TEST_F(OrbitStatesTest, CouplingOnADistortedOrbitTakesNoDipoleKicksForSkewOnes) {
    // A shifted quadrupole's two dipole kicks; the distorted orbit keeps them in the memory, no kind's flag set.
    ASSERT_NO_FATAL_FAILURE(DistortWithShiftedQuadrupoleKicks(false));
    session_->ClearMessages();
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        Pick(*d.RadioButton2);
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TDlg_LinCoup>([](TDlg_LinCoup& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("LinCoup")));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"No skew quadrupole or solenoid excitation has been found in this lattice."}))
        << "the ring has no skew source";
    EXPECT_FALSE(StatusFlags[CouplingValid]);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetUndist")));
}

TEST_F(OrbitStatesTest, DistortedOrbitLeavesNoKicksToActAgainOnIt) {
    // A shifted quadrupole's two kicks (the one at its exit sits on the unit after it, which stays straight)
    // and the exit half of the last unit's error at N + 1.
    ASSERT_NO_FATAL_FAILURE(DistortWithShiftedQuadrupoleKicks(true));
    // The kick units carry every kick now; the memory holds none for any kind to take as its own.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        EXPECT_EQ(KickMemory[2 * i - 1], 0.0) << i;
        EXPECT_EQ(KickMemory[2 * i], 0.0) << i;
    }
    EXPECT_EQ(KickMemoryKind(), TKickKind::None);
    // The closed orbit of the existing kicks on the distorted orbit is that orbit itself: no second deflection.
    int status = 0;
    ClosedOrbitFromKicks(status);
    double worst = 0;
    for (int i = 1; i <= UnitCount + 1; ++i)
        worst = std::max({worst, std::fabs(OrbitX[2 * i - 1]), std::fabs(OrbitZ[2 * i - 1])});
    EXPECT_EQ(worst, 0.0) << "no kick left to deflect it";
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("ResetUndist")));
}

// Off momentum a kick deflects the orbit's particle by kick / (1 + dp/p), on the kick units of a drift and of a
// magnet alike, so that the rebuilt reference turns with the orbit at both. (A magnet's kick units had taken the
// kick undivided: 1e-4 against the orbit's 9.98e-5 at dp/p 2e-3, the rebuilt survey 2e-7 rad off the orbit.)
TEST_F(OrbitStatesTest, OffMomentumTheKickUnitsOfDriftsAndMagnetsTakeTheOrbitsDeflection) {
    for (const bool ring : {true, false}) {
        SCOPED_TRACE(ring ? "ring" : "line");
        if (ring) OpenRing();
        else OpenLine();
        const int n = UnitCount;
        int d = 1;
        while (d <= n && !(UnitType[d] == "DRIFT")) ++d;
        ASSERT_LE(d, n);
        const double dp = 2e-3, kick = 1e-4;
        TAnalysisWindow& w = ring ? static_cast<TAnalysisWindow&>(*Ring_Window)
                                  : static_cast<TAnalysisWindow&>(*Line_Window);
        ASSERT_NO_FATAL_FAILURE(MakeDistorted(w, dp, ring, d));
        std::vector<double> kicks;
        for (int i = 1; i <= UnitCount; ++i)
            if (OrbitUnitTag(i) == "HK" && MultipoleKnL[i] != 0) kicks.push_back(MultipoleKnL[i]);
        ASSERT_EQ(kicks.size(), 2u) << "the drift's and the quadrupole's";
        for (const double k : kicks) ExpectClose(k, kick / (1 + dp), 1e-12, 0, "a kick unit's deflection");
        Reset(w);
        ASSERT_TRUE(ClickMenu(*w.Item("Prior")));
        ProcessEvents();
    }
}

// The distorted trajectory of the line from element start, tracked with the kicks in memory or without kicks
// (the dialog's preset), the entered Twiss values taken as they are offered.
void StartDistortedLineAt(Session& s, int start, bool withKicks) {
    s.AnswerModal<TDistortedTr_Dlg>([start, withKicks](TDistortedTr_Dlg& d) {
        EXPECT_TRUE(d.RadioButton3->Checked());
        if (withKicks) d.RadioButton1->SetChecked(true);
        d.Edit2->SetText(std::to_string(start));
        Click(*d.OKBtn);
    });
    s.AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    s.AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("Distorted")));
}

TEST_F(OrbitStatesTest, DistortedLineFromElementTenBeginsThere) {
    OpenLine();
    const int n = UnitCount;
    const TLatticeSnapshot central = TLatticeSnapshot::Take();
    const std::string name10 = UnitName[10].str();
    const double beta10 = BetaX[10], alphaZ10 = AlphaZ[10], disp10 = DispX[10], dispP10 = DispPrimeX[10];
    const double surveyX10 = SurveyX[19], angle10 = SurveyX[20], surveyY10 = SurveyY[19];
    const double momentum10 = Momentum[10];
    StartDistortedLineAt(*session_, 10, false);
    ASSERT_TRUE(DistortedOrbitOn);
    EXPECT_EQ(UnitCount, n - 9);
    EXPECT_EQ(UnitName[1].str(), name10);
    ExpectClose(BetaX[1], beta10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    ExpectClose(AlphaZ[1], alphaZ10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    ExpectClose(DispX[1], disp10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    ExpectClose(DispPrimeX[1], dispP10, 1e-9, 0, "the Twiss input dialog gives the values back through its text");
    EXPECT_NEAR(SurveyX[1], surveyX10, 1e-12);
    EXPECT_NEAR(SurveyX[2], angle10, 1e-12);
    EXPECT_NEAR(SurveyY[1], surveyY10, 1e-12);
    EXPECT_EQ(Momentum[1], momentum10);
    EXPECT_EQ(StartPosition, 1);
    EXPECT_TRUE(UnitType[n - 8] == BlankType) << "the rows beyond the cut line are cleared";
    EXPECT_EQ(TableId, 22);
    Reset(*Line_Window);
    TLatticeSnapshot::Take().ExpectEqual(central);
}

TEST_F(OrbitStatesTest, LineCutAtItsStartKeepsTheKicksAtItsExit) {
    OpenLine();
    const int n = UnitCount;
    HoldKicksAs(TKickKind::Dipole);
    KickMemory[2 * 12 - 1] = 2e-4;  // at the entrance of unit 12, which becomes unit 3
    KickMemory[2 * (n + 1) - 1] = 1e-4;  // the exit half of the last unit's error
    KickMemory[2 * (n + 1)] = -3e-4;
    StartDistortedLineAt(*session_, 10, true);
    ASSERT_TRUE(DistortedOrbitOn);
    const int cut = n - 9;
    ASSERT_GE(UnitCount, cut);
    // The exit kicks moved to the cut line's exit, where its last kick unit pair holds them.
    EXPECT_EQ(OrbitUnitTag(UnitCount - 1), "HK");
    EXPECT_EQ(MultipoleKnL[UnitCount - 1], 1e-4) << "at the exit of the cut line";
    EXPECT_EQ(OrbitUnitTag(UnitCount), "VK");
    EXPECT_EQ(MultipoleKnL[UnitCount], -3e-4);
    EXPECT_EQ(KickMemory[2 * (n + 1) - 1], 0.0) << "nothing left beyond it";
    Reset(*Line_Window);
}

TEST_F(OrbitStatesTest, DistortedLineTakesTheKickAtItsExit) {
    OpenLine();
    const int n = UnitCount;
    // Only the exit half of the last unit's error: a horizontal and a vertical kick at N + 1.
    const double theta = 2e-4, phi = -1e-4;
    for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
    KickMemory[2 * (n + 1) - 1] = theta;
    KickMemory[2 * (n + 1)] = phi;
    HoldKicksAs(TKickKind::Dipole);
    const double angle = SurveyX[2 * (n + 1)], elevation = SurveyZ[2 * (n + 1)];
    const double dispPX = DispPrimeX[n + 1], dispPZ = DispPrimeZ[n + 1];
    StartDistortedLineAt(*session_, 1, true);
    ASSERT_TRUE(DistortedOrbitOn);
    ASSERT_EQ(UnitCount, n + 2) << "a kick unit pair after the last unit";
    for (auto [i, order, tag, kick] : {std::tuple{n + 1, 1, "HK", theta}, std::tuple{n + 2, -1, "VK", phi}}) {
        EXPECT_EQ(UnitType[i].str(), "MPOLE") << tag;
        EXPECT_EQ(MultipoleOrder[i], order) << tag;
        EXPECT_EQ(OrbitUnitTag(i), tag);
        EXPECT_EQ(MultipoleKnL[i], kick) << tag << ": the kick, on the orbit's momentum";
    }
    const int exit = UnitCount + 1;
    EXPECT_EQ(OrbitX[2 * exit], theta);
    EXPECT_EQ(OrbitZ[2 * exit], phi);
    // The new central orbit leaves along the kicked track: turned by -x' (x points to the right of the beam)
    // and raised by z'; an off-momentum particle is kicked by theta / (1 + dp/p), so D' changes by -theta.
    struct TExitCase {
        const char* What;
        double Before, After, Change;
    };
    for (const TExitCase& c : {TExitCase{"survey angle", angle, SurveyX[2 * exit], -theta},
                               TExitCase{"elevation", elevation, SurveyZ[2 * exit], phi},
                               TExitCase{"D'x", dispPX, DispPrimeX[exit], -theta},
                               TExitCase{"D'z", dispPZ, DispPrimeZ[exit], -phi}})
        EXPECT_NEAR(c.After - c.Before, c.Change, 1e-12) << c.What << ": one thin kick to rounding";
    Reset(*Line_Window);
    EXPECT_EQ(UnitCount, n);
}

TEST_F(OrbitStatesTest, SynchronousPhaseFoundGivesTheWantedCentrePhase) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat"));
    int cavity = 1;
    while (cavity <= UnitCount && !(UnitType[cavity] == "RFCAV")) ++cavity;
    ASSERT_LE(cavity, UnitCount);
    ASSERT_TRUE(RFPresent);
    LatticeChecked = true;
    Main_Window->UpdateMenus();
    ASSERT_TRUE(Main_Window->SynPhaseDefn->Enabled());
    const double stored = SyncPhase[cavity];
    const double wanted = 0.3;

    // The cursor on another unit: refused.
    TopRow = 1;
    CursorRow = cavity == 1 ? 2 : 1;
    SelRowFirst = SelColFirst = 0;
    if (!BeamIonConfirmed) session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Main_Window->SynPhaseDefn));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "Optimisation on central phase applies ONLY to RF cavities");

    CursorRow = cavity;
    session_->ClearMessages();
    session_->AnswerModal<TSynPhaseDlg>([&](TSynPhaseDlg& d) {
        EXPECT_EQ(d.StaticText4->Caption(), "~ ~");
        EXPECT_EQ(d.StaticText1->Caption(), StrFixed(stored, 12, 8));
        struct TBad {
            const char* Text;
            const char* Message;
        };
        for (const TBad& b : {TBad{"3.2", "Angle/phase should be in range -Pi to +Pi."},
                              TBad{"-3.2", "Angle/phase should be in range -Pi to +Pi."},
                              TBad{"abc", "Cannot decipher parameter value."}}) {
            SCOPED_TRACE(b.Text);
            session_->ClearMessages();
            d.Edit1->SetText(b.Text);
            session_->AnswerMessageBoxes({IDOK, IDOK});
            Click(*d.Calc_Btn);
            ASSERT_FALSE(session_->Messages().empty());
            // One box: an expression that cannot be read gives its reason and its field after the message.
            EXPECT_TRUE(session_->Messages().back().Text.starts_with(b.Message)) << session_->Messages().back().Text;
            EXPECT_FALSE(d.Calculated);
            EXPECT_EQ(d.ActiveControl(), d.Edit1);
            EXPECT_EQ(session_->PendingMessageAnswers(), 1);
            if (session_->PendingMessageAnswers() > 0) MessageBox("", "", MB_OK);  // the answer left over
        }
        // Loading before a calculation is refused.
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKLoadBtn);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT LOAD ENTRY PHASE");
        EXPECT_EQ(d.ModalResult(), 0);
        d.Edit1->SetText("0.3");
        Click(*d.Calc_Btn);
        ASSERT_TRUE(d.Calculated);
        EXPECT_NEAR(d.CentrePhase, wanted, 1e-6);
        const double found = d.NewEntryPhase;
        Click(*d.Calc_Btn);
        EXPECT_EQ(d.NewEntryPhase, found) << "a second Calculate does nothing";
        Screenshot(d, "synchronous_phase_dialog.png");
        Click(*d.OKLoadBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->SynPhaseDefn));
    EXPECT_NE(SyncPhase[cavity], stored);
    EXPECT_LE(std::fabs(SyncPhase[cavity]), Pi);
    EXPECT_EQ(TableId, 1);

    // Tracked again from the loaded entrance phase, the centre phase is the wanted one.
    auto d = MakeForm<TSynPhaseDlg>(nullptr);
    d->CavityPosition = cavity;
    d->Show();
    d->DesiredCentrePhase = wanted;
    double centre = 0, exit = 0;
    d->TrackCavityPhase(SyncPhase[cavity], centre, exit);
    EXPECT_NEAR(centre, wanted, 1e-6);
}

// A cavity given by its harmonic number tracks its phase at the frequency the number gives, as one given in MHz.
TEST_F(OrbitStatesTest, SynchronousPhaseOfAHarmonicCavityTakesItsFrequency) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat"));
    int cavity = 1;
    while (cavity <= UnitCount && !(UnitType[cavity] == "RFCAV")) ++cavity;
    ASSERT_LE(cavity, UnitCount);
    RFOn = true;
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    const auto centreOf = [&] {
        auto d = MakeForm<TSynPhaseDlg>(nullptr);
        d->CavityPosition = cavity;
        d->Show();
        d->DesiredCentrePhase = 0.3;
        double centre = 0, exit = 0;
        d->TrackCavityPhase(0.1, centre, exit);
        return centre;
    };
    ASSERT_TRUE(NormalisedDef[cavity]) << "the example's cavity has a harmonic number";
    const double byHarmonic = centreOf();
    RFFrequency[cavity] = RFFrequencyOf(cavity);
    NormalisedDef[cavity] = false;
    const double inMHz = centreOf();
    ExpectClose(byHarmonic, inMHz, 0, 1e-12, "the centre phase of the same cavity by its harmonic number");
    EXPECT_GT(std::fabs(inMHz - 0.1), 1e-3) << "the phase advances from the entrance to the centre";
}

// The rings coupled by solenoids of the test above, rebuilt about their off-axis orbits: the survey of the rebuilt
// ring follows the orbit through the solenoids, which turn it, and through the magnets the orbit crosses off their
// plane, so that the rebuilt ring closes as the central one does (2e-11 rad and 3e-10 m are seen on the first ring,
// 1.6e-9 rad and 3.2e-8 m on the second, as at dp/p = 0), another off-axis orbit is accepted without a reset, and
// each point of the rebuilt survey is the orbit's: the central ring's survey point moved by the orbit's offsets.
// (The rebuilt solenoids had been straight units of the orbit's chord: the first ring's survey missed its start by
// 1.36e-3 rad and 2.1e-2 m and the ring was taken as open, "Lattice must be a closed ring."; the second's by 1.65e-4
// and 1.40e-4 rad and 1.9e-3 m. The rebuilt bends had laid the orbit in their plane where it rises across it,
// 2e-5 m of height at each bend and 5e-3 m round the first ring.)
TEST_F(PtcOffAxisTest, RingsRebuiltAboutOrbitsThroughSolenoidsCloseOnTheOrbit) {
    for (const char* file : {"track_solenoid1_saved.seq", "track_solenoid2_saved.seq"}) {
        SCOPED_TRACE(file);
        ASSERT_NO_FATAL_FAILURE(OpenRing([file] { ReadMadxFileIntoTables(file); }));
        std::vector<double> centralX;
        for (int k = 1; k <= UnitCount + 1; ++k) centralX.push_back(SurveyX[2 * k - 1]);
        // The second orbit is asked for while the first is set.
        for (double dp : {3e-3, -2e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp));
            int paths = 0;
            for (int i = 1; i <= UnitCount; ++i) paths += UnitType[i] == "SOLEN" && AxisPathUsable(i) ? 1 : 0;
            ASSERT_GT(paths, 0) << "solenoids crossed off their axes";
            EXPECT_TRUE(ClosedRing);
            for (auto [what, error, limit] :
                 {std::tuple{"horizontal angle", ClosingErrorAngleH, 1e-7},
                  std::tuple{"vertical angle", ClosingErrorAngleV, 1e-7}, std::tuple{"X", ClosingErrorX, 1e-6},
                  std::tuple{"Y", ClosingErrorY, 1e-6}, std::tuple{"Z", ClosingErrorZ, 1e-6}})
                EXPECT_LT(std::fabs(error), limit) << what << " closing error";
        }
        // The rebuilt survey and the orbit by the central ring's positions, the orbit's inserted units of no length
        // left out.
        std::vector<std::array<double, 5>> rebuilt;
        for (int k = 1; k <= UnitCount + 1; ++k)
            if (k > UnitCount || OrbitUnitTag(k).empty())
                rebuilt.push_back({SurveyX[2 * k - 1], SurveyY[2 * k - 1], SurveyZ[2 * k - 1], OrbitX[2 * k - 1],
                                   OrbitZ[2 * k - 1]});
        ASSERT_NO_FATAL_FAILURE(Reset(*Ring_Window));
        ASSERT_EQ(rebuilt.size(), static_cast<std::size_t>(UnitCount + 1));
        double off = 0, largest = 0;
        for (int k = 1; k <= UnitCount + 1; ++k) {
            const std::array<double, 5>& r = rebuilt[k - 1];
            ASSERT_NEAR(SurveyX[2 * k - 1], centralX[k - 1], 1e-12) << "the central survey again at " << k;
            OrbitX[2 * k - 1] = r[3], OrbitZ[2 * k - 1] = r[4];
            double X, Y, Z, a, e, d1, d2, d3;
            OrbitPoint(X, Y, Z, a, e, d1, d2, d3, k, 0);
            off = std::max(off, std::sqrt((X - r[0]) * (X - r[0]) + (Y - r[1]) * (Y - r[1]) + (Z - r[2]) * (Z - r[2])));
            largest = std::max(largest, std::hypot(r[3], r[4]));
        }
        EXPECT_GT(largest, 5e-3) << "the orbit's offsets";
        // The rebuilt survey's start keeps its x axis horizontal, the orbit's frame turned from the central one does
        // not: the rebuilt ring is turned by some 1e-8 rad about its start, 2e-8 m and 4.4e-7 m at the far side of
        // the rings are seen.
        EXPECT_LT(off, 1e-6) << "the rebuilt survey's points on the orbit";
    }
}


// Rings whose off-axis orbit leaves the bends' plane (the rings of the tests above: vertical doglegs, and skew
// multipoles with a thick skew quadrupole family), rebuilt about it: the survey follows the orbit through the magnets
// it crosses off their plane and the rebuilt ring closes. (The rebuilt bends had laid the orbit in their plane: the
// doglegs' ring missed its start by 4.3e-6 rad and 5.6e-5 m, the strongly coupled ring by 1.5e-3 m, which took it as
// open.)
TEST_F(PtcOffAxisTest, RingsRebuiltAboutOrbitsOffTheirBendsPlaneClose) {
    struct Ring {
        const char* file;
        double angle, position;  // the closing errors [rad], [m]: 8.5e-11 rad, 1.3e-9 m and 1.3e-10 rad, 3.3e-6 m seen
    };
    for (const Ring& ring :
         {Ring{"vertical_doglegs.seq", 1e-8, 1e-7}, Ring{"skew_multipoles_strong.seq", 1e-8, 1e-5}}) {
        SCOPED_TRACE(ring.file);
        ASSERT_NO_FATAL_FAILURE(OpenRing([&ring] { ReadMadxFileIntoTables(ring.file); }));
        for (double dp : {3e-3, -3e-3}) {
            SCOPED_TRACE("dp/p " + std::to_string(dp));
            ASSERT_NO_FATAL_FAILURE(MakeOffAxis(*Ring_Window, dp));
            EXPECT_TRUE(ClosedRing);
            EXPECT_LT(std::hypot(ClosingErrorAngleH, ClosingErrorAngleV), ring.angle) << "closing angle";
            EXPECT_LT(std::hypot(ClosingErrorX, ClosingErrorY, ClosingErrorZ), ring.position) << "closing distance";
        }
    }
}

}  // namespace
}  // namespace latticor::testing
