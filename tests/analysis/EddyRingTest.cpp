// The ring window's eddy-current option as a user drives it on the example FODO ring: the units it inserts,
// the tune shifts of a rising and a falling ramp, the kick warning, the stored lattice that "off" goes back to,
// the mirrored orbit of mirrored bends and the way back to the lattice without the units.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "aidsui/AidWindows.h"
#include "aidsui/Aux_Eddy.h"
#include "aidsui/EddyRamp.h"
#include "analysis/EddyOption.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beam/EddyUnits.h"
#include "beam/OrbitBumps.h"
#include "beamui/ConfirmI.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/TempStore.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor::testing {
namespace {

class EddyRingTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterAidWindows();
        ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat")));
    }
    // A chamber-only set for the magnets named name: 1.5 mm walls, pole width 0.1 m, chamber time constants
    // of a few milliseconds.
    static void AddSet(const std::string& name, const std::string& type) {
        const int k = FreeEddySet();
        ASSERT_GE(k, 1);
        TEddySet s = ClearedEddySet();
        s.Name = name;
        s.TypeKey = type;
        s.PoleWidth = 0.1;
        s.ChamberIncluded = true;
        for (int m = 1; m <= 9; ++m) s.ChamberTau[m] = 0.004 / (m * m);
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i].view() == name) {
                if (s.UnitIndex == 0) s.UnitIndex = i;
                if (HalfGap[i] == 0) HalfGap[i] = 0.04;
            }
        AuxEddySets[k] = s;
    }
    void OpenRing() {
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_TRUE(StatusFlags[TwissValid]);
    }
    // Switches eddy currents on with the ramp entered in the dialog (momenta, duration, time).
    void On(const char* start, const char* final, const char* duration = "0.5", const char* time = "0.02") {
        session_->AnswerModal<TEddyRamp_Dlg>([=](TEddyRamp_Dlg& d) {
            TypeText(*d.Edit1, start);
            TypeText(*d.Edit2, final);
            TypeText(*d.Edit3, duration);
            TypeText(*d.Edit4, time);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyON")));
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> v;
        for (int i = 1; i <= UnitCount; ++i) v.emplace_back(UnitName[i].view());
        return v;
    }
    static double KnLOf(const std::string& name) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i].view() == name) return MultipoleKnL[i];
        return NAN;
    }
    static int CountNamed(const std::string& tail) {
        int c = 0;
        for (int i = 1; i <= UnitCount; ++i)
            if (std::string(UnitName[i].view()).find(tail) != std::string::npos) ++c;
        return c;
    }
};

TEST_F(EddyRingTest, RisingRampInsertsTheUnitsLowersBothTunesAndOffRestoresTheLattice) {
    AddSet("QF", "QUADR");
    AddSet("QD", "QUADR");
    OpenRing();
    EXPECT_TRUE(Ring_Window->Item("EddyON")->Enabled());
    EXPECT_TRUE(Ring_Window->Item("EddyOFF")->Enabled());
    const int n0 = UnitCount;
    const std::vector<std::string> names0 = Names();
    int quads = 0;
    for (int i = 1; i <= n0; ++i) quads += UnitType[i] == "QUADR";
    const double qx0 = TuneX, qz0 = TuneZ;

    On("0.1", "0.5");
    EXPECT_TRUE(EddyCurrentsActive);
    EXPECT_EQ(UnitCount, n0 + 4 * quads);
    EXPECT_FALSE(Ring_Window->Item("SaveFile")->Enabled()) << "Save is off as soon as the units are in";
    // Around each QF: ecOC, ecQU, QF, ecQU, ecOC of set 1.
    int qf = 0;
    for (int i = 1; i <= UnitCount && !qf; ++i)
        if (UnitName[i].view() == "QF") qf = i;
    ASSERT_GT(qf, 2);
    EXPECT_EQ(UnitName[qf - 2].view(), "~~~1ecOC");
    EXPECT_EQ(UnitName[qf - 1].view(), "~~~1ecQU");
    EXPECT_EQ(UnitName[qf + 1].view(), "~~~1ecQU");
    EXPECT_EQ(UnitName[qf + 2].view(), "~~~1ecOC");
    EXPECT_EQ(UnitType[qf - 1].view(), "MPOLE");
    EXPECT_EQ(MultipoleOrder[qf - 1], 2);
    EXPECT_EQ(MultipoleOrder[qf - 2], 4);

    // The errors oppose each quadrupole's own rise: they weaken both, so both tunes fall.
    const double quQF = KnLOf("~~~1ecQU"), quQD = KnLOf("~~~2ecQU");
    EXPECT_NE(quQF, 0);
    EXPECT_LT(quQF * quQD, 0) << "opposite gradients for the focusing and the defocusing quadrupole";
    EXPECT_LT(TuneX, qx0);
    EXPECT_LT(TuneZ, qz0);
    EXPECT_EQ(AuxEddySets[1].RampDuration, 0.5) << "the ring's duration is written into the set";
    EXPECT_GT(AuxEddySets[1].RampEndField, AuxEddySets[1].RampStartField);

    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole)) << "the eddy currents' kicks are dipole kicks";
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyOFF")));
    EXPECT_FALSE(EddyCurrentsActive);
    EXPECT_EQ(KickMemoryKind(), TKickKind::None) << "their kicks went, and their kind with them";
    for (double k : KickMemory) EXPECT_EQ(k, 0.0);
    EXPECT_EQ(Names(), names0);
    EXPECT_NEAR(TuneX, qx0, 1e-12);
    EXPECT_NEAR(TuneZ, qz0, 1e-12);
    EXPECT_TRUE(Ring_Window->Item("SaveFile")->Enabled()) << "the menus follow the switch at once";
}

TEST_F(EddyRingTest, FallingRampRaisesBothTunes) {
    AddSet("QF", "QUADR");
    AddSet("QD", "QUADR");
    OpenRing();
    const double qx0 = TuneX, qz0 = TuneZ;
    On("0.5", "0.1");
    EXPECT_GT(TuneX, qx0);
    EXPECT_GT(TuneZ, qz0);
}

TEST_F(EddyRingTest, HeldKicksAreReplacedOnlyAfterTheWarningIsAccepted) {
    AddSet("QF", "QUADR");
    OpenRing();
    const int n0 = UnitCount;
    KickMemory[2 * 5 - 1] = 1e-4;
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyON")));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"WARNING"});
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{"The kicks in memory are set aside while the eddy currents are on: their "
                                       "dipole errors take the place of the kicks. \"Eddy currents OFF\" gives the "
                                       "kicks back."});
    EXPECT_EQ(UnitCount, n0);
    EXPECT_EQ(KickMemory[2 * 5 - 1], 1e-4);
    EXPECT_FALSE(EddyCurrentsActive);

    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    On("0.1", "0.5");
    EXPECT_TRUE(EddyCurrentsActive);
    EXPECT_EQ(KickMemory[2 * 5 - 1], 0) << "a quadrupole set gives no dipole kicks";
}

// The user's own kicks, of whichever kind, are set aside while the eddy-current kicks hold the memory and come
// back, values and kind, when eddy currents go off, by the menu or by the way back to the main window; a run
// switched on again over a running one keeps them too.
TEST_F(EddyRingTest, TheUsersKicksComeBackWhenEddyCurrentsGoOff) {
    struct Case {
        const char* Name;
        TKickKind Kind;
        bool Reapply, ByBack;
    };
    const Case cases[] = {
        {"dipole kicks, OFF", TKickKind::Dipole, false, false},
        {"quadrupole kicks, ON twice then OFF", TKickKind::Quad, true, false},
        {"skew kicks, Back to the main window", TKickKind::Skew, false, true},
    };
    AddSet("B", "SBEND");
    OpenRing();
    const int n0 = UnitCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        GiveKickMemoryTo(TKickKind::None);
        KickMemory[2 * 3 - 1] = 2e-4;
        KickMemory[2 * 7] = -3e-4;
        KickMemory[2 * (n0 + 1)] = 1e-5;  // the exit's kick
        HoldKicksAs(c.Kind);
        const PosPairTable mine = KickMemory;
        session_->AnswerMessageBox(IDOK);
        On("0.1", "0.5");
        ASSERT_TRUE(EddyCurrentsActive);
        EXPECT_EQ(KickMemoryKind(), TKickKind::Dipole);
        if (c.Reapply) {
            session_->AnswerMessageBox(IDOK);  // "already ON"
            On("0.1", "0.5");
            ASSERT_TRUE(EddyCurrentsActive);
        }
        if (c.ByBack) {
            ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
            ProcessEvents();
            ASSERT_EQ(WorkingWindow.view(), "main");
        } else {
            ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyOFF")));
        }
        EXPECT_FALSE(EddyCurrentsActive);
        EXPECT_EQ(UnitCount, n0);
        EXPECT_EQ(KickMemoryKind(), c.Kind);
        EXPECT_TRUE(std::equal(KickMemory.begin(), KickMemory.end(), mine.begin()));
        session_->ClearMessages();
        if (c.ByBack) break;  // the last case: the ring window is gone
    }
}

TEST_F(EddyRingTest, RefusalsOfTheCommand) {
    OpenRing();
    const int n0 = UnitCount;
    // No set at all.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyON")));
    ASSERT_EQ(session_->MessageCaptions().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "NO ACTION");
    // Space charge on.
    session_->ClearMessages();
    AddSet("QF", "QUADR");
    IncoherentSpaceChargeOn = true;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyON")));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"PLEASE SWITCH SPACE CHARGE OFF "});
    IncoherentSpaceChargeOn = false;
    // The ramp dialog cancelled.
    session_->AnswerModal<TEddyRamp_Dlg>([](TEddyRamp_Dlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyON")));
    EXPECT_EQ(UnitCount, n0);
    EXPECT_FALSE(EddyCurrentsActive);
}

TEST_F(EddyRingTest, LatticeCopyKeptWhileEddyCurrentsAreOnIsTheOneWithoutUnits) {
    // A tune fit that strengthens QF by 1 % and is accepted, as the fit dialog hands it back.
    RegisterLauncher("ExecTuneFitDlg", [](TComponent*) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i].view() == "QF") QuadK[i] *= 1.01;
        return 1;
    });
    AddSet("QF", "QUADR");
    OpenRing();
    const std::vector<std::string> names0 = Names();
    On("0.1", "0.5");
    // A fit with space charge on makes the present lattice the one to recover: the copy without the eddy units
    // stays what "off" goes back to.
    IncoherentSpaceChargeOn = true;
    ASSERT_TRUE(Ring_Window->Item("FitTune")->Enabled());
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitTune")));
    int status = 0;
    KeepRecoveryLattice(status);
    EXPECT_EQ(status, StatusCentralLatticeKept);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyOFF")));
    EXPECT_EQ(CountNamed("ec"), 0);
    EXPECT_EQ(Names(), names0);
    EXPECT_FALSE(IncoherentSpaceChargeOn);
}

// Back to the main window with space charge switched on over the eddy-current lattice: space charge goes off
// first, on the lattice it was switched on for, so no subdivision is offered back; then the units go.
TEST_F(EddyRingTest, BackToMainSwitchesSpaceChargeOffBeforeTheEddyCurrents) {
    AddSet("QF", "QUADR");
    OpenRing();
    const std::vector<std::string> names0 = Names();
    On("0.1", "0.5");
    ASSERT_TRUE(EddyCurrentsActive);
    IncoherentSpaceChargeOn = true;
    Ring_Window->SpaceChargeUnitCount = UnitCount;
    int offers = 0;
    RegisterCaptionLauncher("ExecRevSubDiv_Dlg", [&offers](TComponent*, std::string_view, int) {
        ++offers;
        return 2;
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    EXPECT_EQ(offers, 0) << "no subdivision to undo";
    EXPECT_FALSE(EddyCurrentsActive);
    EXPECT_FALSE(IncoherentSpaceChargeOn);
    EXPECT_EQ(Names(), names0);
    EXPECT_EQ(WorkingWindow.view(), "main");
}

TEST_F(EddyRingTest, SetFollowsItsMagnetByNameAndOrphanSetsAreDropped) {
    AddSet("QF", "QUADR");
    AddSet("NOSUCH", "QUADR");
    AddSet("QD", "QUADR");
    AuxEddySets[1].UnitIndex = 2;  // a drift: the set is found again by its name
    EXPECT_EQ(AnchorEddySetsByName(), 2);
    EXPECT_EQ(AuxEddySets[1].Name.view(), "QF");
    EXPECT_EQ(UnitName[AuxEddySets[1].UnitIndex].view(), "QF");
    EXPECT_EQ(AuxEddySets[2].Name.view(), "QD") << "the set that moved up is not skipped";
    EXPECT_EQ(UnitName[AuxEddySets[2].UnitIndex].view(), "QD");
    EXPECT_EQ(FreeEddySet(), 3);
}

TEST_F(EddyRingTest, MirroredBendsMirrorTheClosedOrbitOfTheEddyKicks) {
    AddSet("B", "SBEND");
    OpenRing();
    On("0.1", "0.5");
    std::vector<double> x1, k1;
    int status = 0;
    const int n = UnitCount;
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, 1);
    for (int i = 1; i <= n; ++i) {
        x1.push_back(OrbitX[2 * i - 1]);
        k1.push_back(KickMemory[2 * i - 1]);
    }
    double biggest = 0;
    for (double x : x1) biggest = std::max(biggest, std::abs(x));
    EXPECT_GT(biggest, 1e-7) << "the dipole errors move the orbit";
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyOFF")));

    for (int i = 1; i <= UnitCount; ++i) BendAngleX[i] = -BendAngleX[i];
    On("0.1", "0.5");
    ASSERT_EQ(UnitCount, n);
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, 1);
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(KickMemory[2 * i - 1], -k1[i - 1], 1e-15) << i;
        EXPECT_NEAR(OrbitX[2 * i - 1], -x1[i - 1], 1e-9 * biggest + 1e-15) << i;
    }
}

TEST_F(EddyRingTest, MainWindowOpensTheSelectionAndTheRingItsSummary) {
    ASSERT_TRUE(Main_Window->EddyCalc->Enabled());
    session_->AnswerModal<TEddyCurrentDlg>([](TEddyCurrentDlg& d) {
        EXPECT_EQ(d.ListBox1->Items().Count(), 1);
        testing::DoubleClickListItem(*d.ListBox3, 0);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->EddyCalc));
    EXPECT_EQ(AuxEddySets[1].Name.view(), "QF");
    AuxEddySets[1].ChamberIncluded = true;
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("EddyTable")->Enabled());
    session_->AnswerModal<TECSummary_Dlg>([](TECSummary_Dlg& d) {
        ASSERT_EQ(d.ListBox1->Items().Count(), 1);
        EXPECT_EQ(d.ListBox1->Items()[0], "QF_pipe_no yoke");
        Click(*d.CloseBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EddyTable")));
    EXPECT_EQ(session_->ModalCaptions().back(), "EDDY  CURRENT  SUMMARY");
}

}  // namespace
}  // namespace latticor::testing
