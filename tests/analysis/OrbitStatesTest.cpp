// The orbit states of the ring and line windows as a user meets them: off-axis orbits made, stored, set again
// and reset, distorted orbits of a ring and of a line cut at its start element, their dialogs' bad entries, and
// the main window's synchronous-phase optimisation of an RF cavity.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgClose.h"
#include "analysis/Dlg_Coup.h"
#include "analysis/DlgClos2.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "analysis/DlgOffA2.h"
#include "analysis/DlgOffAx.h"
#include "analysis/DlgSynPh.h"
#include "beam/GradientBendRings.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/UnitInsertion.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TempStore.h"
#include "errorsui/Dlg_Kick.h"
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

class OrbitStatesTest : public OrbitWindowTest {
protected:
    // The example ring with the two dipole kicks of a shifted first quadrupole (1e-4 rad at its entrance and at
    // the unit after it), with exit kicks (5e-5, -5e-5) at N + 1 too if asked, on its distorted orbit.
    void DistortWithShiftedQuadrupoleKicks(bool exitKicks) {
        OpenRing();
        const int n = UnitCount;
        int q = 1;
        while (q <= n && !(UnitType[q] == "QUADR")) ++q;
        ASSERT_LT(q, n);
        for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
        KickMemory[2 * q - 1] = KickMemory[2 * (q + 1) - 1] = 1e-4;
        if (exitKicks) {
            KickMemory[2 * (n + 1) - 1] = 5e-5;
            KickMemory[2 * (n + 1)] = -5e-5;
        }
        HoldKicksAs(TKickKind::Dipole);
        session_->AnswerModal<TDistortedCO_Dlg>([](TDistortedCO_Dlg& d) { Click(*d.OKBtn); });
        session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) { Click(*d.Button3); });
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Distorted")));
        ASSERT_TRUE(DistortedOrbitOn);
    }
    // Answers the momentum dialog with dp and, in the ring, the closing dialog by its continue button; in the
    // line the Twiss input by OK. The closing message is answered.
    void AnswerOffAxis(double dp, bool ring) {
        session_->AnswerModal<TOffAxisMomDlg>([dp](TOffAxisMomDlg& d) {
            d.Edit1->SetText(StrSci(dp));
            Click(*d.OKBtn);
        });
        if (ring)
            session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
                EXPECT_EQ(d.Label5->Caption(), "Closure good");
                Click(*d.Button3);
            });
        else session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        session_->AnswerMessageBox(IDOK);
    }
    void MakeOffAxis(TAnalysisWindow& w, double dp, bool ring = true) {
        AnswerOffAxis(dp, ring);
        ASSERT_TRUE(ClickMenu(*w.Item("OffAxisOrbit")));
        ASSERT_EQ(session_->PendingModalAnswers(), 0);
        ASSERT_TRUE(OffAxisOrbitOn);
    }
    void Reset(TAnalysisWindow& w) {
        ASSERT_TRUE(ClickMenu(*w.Item("ResetCentral")));
        ASSERT_FALSE(OffAxisOrbitOn);
        ASSERT_FALSE(DistortedOrbitOn);
    }
};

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

class OrbitPathTest : public OrbitStatesTest, public ::testing::WithParamInterface<double> {
protected:
    void SetStored(int record) {
        session_->AnswerModal<TSelectOffAxisDlg>([record](TSelectOffAxisDlg& d) {
            d.RadioButton[record]->SetChecked(true);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SetOffAxis")));
        ASSERT_EQ(OffAxisCurrent, record);
    }
};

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
        {&CoupledAnalysis, "OFF-AXIS ORBITS ARE NOT OFFERED FOR COUPLED LATTICES", ""},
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
        {0, "abc", "Cannot decipher parameter value."},
        {0, "0.0411", "The momentum deviation cannot exceed +/-0.04"},
        {0, "0.041", ""},
        {0, "-0.041", ""},
        {1, "1e-3x", "Cannot decipher parameter value."},
        {1, "-0.0415", "The momentum deviation cannot exceed +/-0.04"},
        {1, "-0.041", ""},
        {2, "0.05", "The momentum deviation cannot exceed +/-0.04"},
        {3, "1.5", "Cannot decipher integer number."},
        {3, "0", "Index out of range of lattice."},
        {3, "21", "Index out of range of lattice."},
        {3, "20", ""},
        {4, "x", "Cannot decipher parameter value."},
        {7, "1e-3 2", "Cannot decipher parameter value."},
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
        {3, "1e-4q", "PLEASE RE-EDIT", "Cannot decipher parameter value."},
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
            EXPECT_EQ(session_->Messages().back().Text, b.Message);
            EXPECT_FALSE(d.Calculated);
            EXPECT_EQ(d.ActiveControl(), d.Edit1);
            EXPECT_EQ(session_->PendingMessageAnswers(), b.Text[0] == 'a' ? 0 : 1);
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

}  // namespace
}  // namespace latticor::testing
