// Single-particle tracking through the ring and line windows' items and the dialog "DATA  INPUT  FOR
// SINGLE-PARTICLE  TRACKING": trajectories against the products of the element matrices, the turns kept in a
// ring, off-momentum runs that leave the matrices as they were, the checks of the fields, Cancel, a run that
// cannot save the nominal strengths, and the notebook block.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>

#include "TrackingWindowFixture.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/SettingRanges.h"
#include "core/SettingsFile.h"
#include "core/TempStore.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "beam/UnitSteps.h"
#include "tracking/SingleParticle.h"
#include "trackingui/DlgTrack.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/PltDist1.h"

namespace latticor::testing {
namespace {

using Vec = std::array<double, 6>;  // x, x', z, z', l, dp/p

// Element i's matrix applied to v.
Vec Apply(int i, const Vec& v) {
    const PosTable* r[36] = {&R11, &R12, &R13, &R14, &R15, &R16, &R21, &R22, &R23, &R24, &R25, &R26,
                             &R31, &R32, &R33, &R34, &R35, &R36, &R41, &R42, &R43, &R44, &R45, &R46,
                             &R51, &R52, &R53, &R54, &R55, &R56, &R61, &R62, &R63, &R64, &R65, &R66};
    Vec out{};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 6; ++col) out[row] += (*r[6 * row + col])[i] * v[col];
    return out;
}

// Element i's step applied to v as the single-particle run takes it on the nominal strengths: its magnet by its
// passage for the particle's own momentum.
Vec Pass(int i, const Vec& v) {
    TTrackSwitches s;
    s.OffMomentum = s.OwnMomentum = true;
    TUnitStep step;
    step.Load(i, s);
    Vec out = v;
    double* c[6] = {&out[0], &out[1], &out[2], &out[3], &out[4], &out[5]};
    step.Move(c, 6, 1);
    return out;
}

Vec Pair(int k) {
    return {OrbitX[2 * k - 1], OrbitX[2 * k], OrbitZ[2 * k - 1], OrbitZ[2 * k], OrbitLong[2 * k - 1], OrbitLong[2 * k]};
}

// Every element matrix entry of positions 1..N.
std::vector<double> AllMatrices() {
    const PosTable* r[36] = {&R11, &R12, &R13, &R14, &R15, &R16, &R21, &R22, &R23, &R24, &R25, &R26,
                             &R31, &R32, &R33, &R34, &R35, &R36, &R41, &R42, &R43, &R44, &R45, &R46,
                             &R51, &R52, &R53, &R54, &R55, &R56, &R61, &R62, &R63, &R64, &R65, &R66};
    std::vector<double> all;
    for (int i = 1; i <= UnitCount; ++i)
        for (const PosTable* t : r) all.push_back((*t)[i]);
    return all;
}

class SingleParticleTest : public TrackingWindowTest {
protected:
    bool OpenRing() {
        if (!Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat")) return false;
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        return ClickMenu(*Main_Window->RingCalc) && Ring_Window;
    }
    bool OpenLine() {
        if (!Start(std::string(LATTICOR_EXAMPLES) + "/bend-line.lat")) return false;
        session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        return ClickMenu(*Main_Window->LineCalc) && Line_Window;
    }
    // The dialog through the window's item, answered by fill.
    void Track(TMenuItem& item, const std::function<void(TTrack_Dlg&)>& fill) {
        session_->AnswerModal<TTrack_Dlg>([fill](TTrack_Dlg& d) { fill(d); });
        ASSERT_TRUE(ClickMenu(item));
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
    }
    static void Start(TTrack_Dlg& d, int element, const Vec& v) {
        TypeText(*d.Edit1, std::to_string(element));
        TEdit* e[6] = {d.Edit2, d.Edit3, d.Edit4, d.Edit5, d.Edit6, d.Edit7};
        for (int k = 0; k < 6; ++k) TypeText(*e[k], Text(v[k]));
    }
    using TrackingWindowTest::Start;
};

// Tolerance: six products of matrix entries of order one on coordinates of 1e-3.
constexpr double Tol = 1e-14;

// Distribution tracking passes its particles through the orbit tables; Back gives the ring window its
// single-particle track back whole: every pair, the exit and the longitudinal ones among them, and with them the
// summary's momentum deviation, which stayed the last beamlet's (0.002) for a track made at 0.003. A track whose
// kicks the tracking environment deleted is no longer on view when the window comes back.
TEST_F(SingleParticleTest, TheTrackOfBeforeAndItsSummaryComeBackAfterDistributionTracking) {
    ASSERT_TRUE(OpenRing());
    for (const bool keepMemories : {true, false}) {
        SCOPED_TRACE(keepMemories ? "memories kept" : "momentum kicks deleted");
        Track(*Ring_Window->Item("TrackSingle"), [](TTrack_Dlg& d) {
            Start(d, 1, {1e-3, 0, 0, 0, 0, 0.003});
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(StatusFlags[TrajectoryValid]);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TrackTable")));
        ASSERT_EQ(TableId, 5);
        const int s = StartPosition;
        ASSERT_EQ(OrbitLong[2 * s], 0.003);
        const PosPairTable x = OrbitX, z = OrbitZ, l = OrbitLong;
        session_->AnswerModal<TTrckEnvironDlg>([keepMemories](TTrckEnvironDlg& d) {
            Click(*d.RadioButton2);
            Click(keepMemories ? *d.RadioButton5 : *d.RadioButton4);
            Click(*d.RadioButton8);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TrackDistrTrans")));
        ProcessEvents();
        TDistribTranWnd* w = DistribTranWnd;
        ASSERT_NE(w, nullptr);
        AddBeam(*w, 7, 2, 1.0, 1.0, 0.002);
        for (int k = 0; k < 5; ++k) Press(*w, TouchU(5));
        ASSERT_NE(OrbitLong[2 * s], 0.003) << "the beamlets went through the tables";
        Press(*w, TouchU(16));
        EXPECT_TRUE(std::equal(x.begin(), x.end(), OrbitX.begin()));
        EXPECT_TRUE(std::equal(z.begin(), z.end(), OrbitZ.begin()));
        EXPECT_TRUE(std::equal(l.begin(), l.end(), OrbitLong.begin()));
        EXPECT_EQ(StatusFlags[TrajectoryValid], keepMemories);
        EXPECT_EQ(TableId, keepMemories ? 5 : 1);
        if (!keepMemories) break;
        // The summary box under the track table.
        TopRow = UnitCount;
        TCanvas& data = Ring_Window->PaintData2->Canvas();
        data.ClearTextLog();
        Ring_Window->RefreshDisplay(false);
        EXPECT_TRUE(data.HasText("Relative mom. deviation, dp/p"));
        EXPECT_TRUE(data.HasText(StrFixed(0.003, 17, 6)));
        EXPECT_FALSE(data.HasText(StrFixed(0.002, 17, 6)));
    }
}

TEST_F(SingleParticleTest, LineTrajectoryIsTheUnitsStepsOneAfterTheOther) {
    ASSERT_TRUE(OpenLine());
    TMenuItem& item = *Line_Window->Item("TrackSingle");
    EXPECT_EQ(item.Caption(), "Tracking single particles...");
    ASSERT_TRUE(item.Enabled());
    EXPECT_FALSE(Line_Window->Item("TrackTable")->Enabled());
    const int n = UnitCount;
    ASSERT_GT(n, 3);
    const Vec v{0.001, -0.0002, -0.0005, 0.0001, 0, 0};
    for (int start : {1, 3, n}) {
        SCOPED_TRACE(start);
        for (int k = 1; k <= n + 1; ++k) OrbitX[2 * k - 1] = OrbitZ[2 * k - 1] = 7;
        Track(item, [&](TTrack_Dlg& d) {
            EXPECT_EQ(d.Caption(), "DATA  INPUT  FOR  SINGLE-PARTICLE  TRACKING");
            EXPECT_FALSE(d.GroupBox4->Visible()) << "a line tracks one pass";
            if (start == 3) SaveWindowPng(d, Screenshot("single_particle_line"));
            Start(d, start, v);
            Click(*d.OKBtn);
        });
        Vec w = v;
        for (int k = 1; k < start; ++k) EXPECT_EQ(Pair(k), (Vec{})) << "pairs before the start are zero";
        for (int i = start; i <= n; ++i) {
            w = Pass(i, w);
            const Vec got = Pair(i + 1);
            for (int c = 0; c < 6; ++c) ASSERT_NEAR(got[c], w[c], Tol) << "position " << i + 1 << " coordinate " << c;
        }
        EXPECT_EQ(OrbitX[2 * MaxPositions - 1], start);
    }
    EXPECT_TRUE(StatusFlags[TrajectoryValid]);
    EXPECT_FALSE(LinearTrajectory);
    EXPECT_EQ(PrevDisplayCode.view(), "CH") << "the run's code, then the tracking table's";
    EXPECT_EQ(TableId, 5);
    EXPECT_TRUE(Line_Window->Item("TrackTable")->Enabled());
    EXPECT_EQ(Settings.TrackStartX, 0.001) << "the accepted start is kept for the next opening";
    EXPECT_EQ(StartPosition, n);
}

// A ring started at element 1 with first stored turn 3 keeps M^2 v, M^3 v, ... at the turn starts; with first
// turn 1 the block starts at the start element; the largest number of turns that fits is accepted, one more
// refused.
TEST_F(SingleParticleTest, RingKeepsTheChosenTurns) {
    ASSERT_TRUE(OpenRing());
    TMenuItem& item = *Ring_Window->Item("TrackSingle");
    EXPECT_EQ(item.Caption(), "&Tracking single particles...");
    ASSERT_TRUE(item.Enabled());
    const int n = UnitCount;
    const int most = (5003 - 2) / n;
    const Vec v{0.002, 0.0001, 0.001, -0.0001, 0, 0};
    auto oneTurn = [&](Vec w) {
        for (int i = 1; i <= n; ++i) w = Pass(i, w);
        return w;
    };
    std::string memoryNote;
    // With scatterers and RF on, every group shows (the RF is switched off again before the run).
    ScatterersPresent = ScatterersOn = RFPresent = RFOn = true;
    Track(item, [&](TTrack_Dlg& d) {
        EXPECT_TRUE(d.GroupBox3->Visible() && d.GroupBox4->Visible() && d.GroupBox8->Visible());
        EXPECT_EQ(d.GroupBox4->Caption(), "5.  MULTI-TURN:");
        EXPECT_EQ(d.GroupBox8->Caption(), "6.  OPTIONS FOR LONGITUDINAL TRACKING");
        memoryNote = d.StaticText1->Caption();
        EXPECT_EQ(d.Edit8->Text(), "     1");
        EXPECT_EQ(d.Edit9->Text(), "   1");
        SaveWindowPng(d, Screenshot("single_particle_ring"));
        Click(*d.Button2);
        const TStringList& block = d.DialogText();
        ASSERT_EQ(block.Count(), 17);
        EXPECT_EQ(block[14], "Enter no. of first turn to be stored     1");
        EXPECT_EQ(block[15], "Enter no. of turns to be stored   1");
        ScatterersPresent = ScatterersOn = RFPresent = RFOn = false;
        Start(d, 1, v);
        TypeText(*d.Edit8, "3");
        TypeText(*d.Edit9, std::to_string(most + 1));
        session_->AnswerMessageBox(IDOK);
        Click(*d.OKBtn);
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], "Number of turns to be stored is too large.\r\nMemory can store up to " +
                                                   std::to_string(most) + " turns.");
        EXPECT_EQ(session_->MessageCaptions()[0], "PLEASE RE-EDIT");
        TypeText(*d.Edit9, std::to_string(most));
        Click(*d.OKBtn);
    });
    EXPECT_EQ(memoryNote, "Latttice is a closed ring.    Memory can store  " + std::to_string(most) + " turns");
    EXPECT_EQ(MaxStoredTurns, most);
    Vec w = oneTurn(oneTurn(v));
    // Tolerance grows with the turns: each turn's product rounds afresh.
    for (int t = 0; t < most; ++t) {
        const Vec got = Pair(t * n + 1);
        for (int c = 0; c < 4; ++c) ASSERT_NEAR(got[c], w[c], 1e-12) << "stored turn " << t + 1 << " coordinate " << c;
        w = oneTurn(w);
    }
    EXPECT_EQ(FirstStoredTurn, 3);
    EXPECT_EQ(StoredTurns, most);
    // First turn 1 from element 5: the stored block starts at the start element, the positions before are zero.
    Track(item, [&](TTrack_Dlg& d) {
        EXPECT_EQ(d.Edit8->Text(), "     3") << "a held trajectory keeps the turns";
        Start(d, 5, v);
        TypeText(*d.Edit8, "1");
        TypeText(*d.Edit9, "2");
        Click(*d.OKBtn);
    });
    for (int k = 1; k < 5; ++k) EXPECT_EQ(Pair(k), (Vec{}));
    w = v;
    for (int i = 5; i <= n; ++i) w = Pass(i, w);
    w = oneTurn(w);
    const Vec end = Pair(2 * n + 1);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(end[c], w[c], 1e-12);
}

// Off momentum the run tracks on rescaled matrices and puts the nominal ones back; Cancel changes nothing; the
// field checks keep the dialog open with their messages.
TEST_F(SingleParticleTest, OffMomentumRunRestoresTheMatricesAndCancelChangesNothing) {
    ASSERT_TRUE(OpenRing());
    TMenuItem& item = *Ring_Window->Item("TrackSingle");
    const std::vector<double> before = AllMatrices();
    const Vec v{0.001, 0, 0, 0, 0, 0.002};
    Track(item, [&](TTrack_Dlg& d) {
        Start(d, 1, v);
        Click(*d.OKBtn);
    });
    EXPECT_EQ(AllMatrices(), before);
    Vec w = v;
    for (int i = 1; i <= UnitCount; ++i) w = Apply(i, w);
    EXPECT_GT(std::fabs(Pair(UnitCount + 1)[0] - w[0]), 1e-9) << "the off-momentum run uses other matrices";
    EXPECT_FALSE(std::filesystem::exists(TempFileName(109))) << "the nominal copies are dropped";

    // Cancel: the kicks stay although the dialog said to track without them, and the trajectory is untouched.
    KickMemory[3] = 0.001;
    StatusFlags[TrajectoryValid] = false;
    const Vec held = Pair(UnitCount + 1);
    Track(item, [&](TTrack_Dlg& d) {
        Start(d, 1, {0.003, 0, 0, 0, 0, 0});
        Click(*d.RadioButton1);
        Click(*d.CancelBtn);
    });
    EXPECT_EQ(KickMemory[3], 0.001);
    EXPECT_EQ(Pair(UnitCount + 1), held);
    EXPECT_FALSE(StatusFlags[TrajectoryValid]);

    // Bad fields, each refused with its message and focus, nothing tracked.
    const std::string beyond = std::to_string(UnitCount + 1);
    const struct {
        TEdit* TTrack_Dlg::*Field;
        std::string Text;
        int Boxes;
        const char* Message;
    } cases[] = {{&TTrack_Dlg::Edit1, "2.5", 1,
                  "Cannot decipher integer number.\r\nField: Start tracking at entry to element no."},
                 {&TTrack_Dlg::Edit3, "1e-3*", 1,
                  "Cannot decipher parameter value.\r\nSyntax error.\r\nField: Horizontal slope, dx/ds"},
                 {&TTrack_Dlg::Edit1, "0", 1, "Index out of range of lattice."},
                 {&TTrack_Dlg::Edit1, beyond, 1, "Index out of range of lattice."},
                 {&TTrack_Dlg::Edit8, "x", 1, "Cannot decipher integer number.\r\nField: Enter no. of first turn to be stored"},
                 {&TTrack_Dlg::Edit8, "0", 1, "Parameter cannot be negative or zero."},
                 {&TTrack_Dlg::Edit9, "-2", 1, "Parameter cannot be negative or zero."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        session_->ClearMessages();
        Track(item, [&](TTrack_Dlg& d) {
            Start(d, 1, {0.003, 0, 0, 0, 0, 0});
            TypeText(*(d.*c.Field), c.Text);
            for (int k = 0; k < c.Boxes; ++k) session_->AnswerMessageBox(IDOK);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), mrNone);
            EXPECT_EQ(d.ActiveControl(), d.*c.Field);
            EXPECT_EQ(session_->PendingMessageAnswers(), 0);
            Click(*d.CancelBtn);
        });
        ASSERT_FALSE(session_->MessageTexts().empty());
        EXPECT_EQ(session_->MessageTexts().back(), c.Message);
        EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE RE-EDIT");
        EXPECT_EQ(KickMemory[3], 0.001);
        EXPECT_EQ(Pair(UnitCount + 1), held);
    }
}

// A nominal strength copy that cannot be written: the store reports it, the dialog closes as cancelled, nothing is
// purged or tracked and the trajectory is not marked valid.
TEST_F(SingleParticleTest, FailedSaveClosesAsCancelledAndPurgesNothing) {
    ASSERT_TRUE(OpenRing());
    std::filesystem::create_directories(TempFileName(109));  // a directory where the copy must go
    KickMemory[3] = 0.001;
    MisalignX[2] = 0.0005;
    StatusFlags[TrajectoryValid] = false;
    const Vec held = Pair(UnitCount + 1);
    // The deletion agreed to, the run that cannot start still deletes nothing.
    session_->AnswerMessageBoxes({IDYES, IDOK});
    Track(*Ring_Window->Item("TrackSingle"), [&](TTrack_Dlg& d) {
        Start(d, 1, {0.001, 0, 0, 0, 0, 0.001});
        Click(*d.RadioButton1);
        Click(*d.RadioButton7);
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), mrCancel);
    });
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"DELETE?", "ABORTING"}));
    EXPECT_EQ(KickMemory[3], 0.001);
    EXPECT_EQ(MisalignX[2], 0.0005);
    EXPECT_EQ(Pair(UnitCount + 1), held);
    EXPECT_FALSE(StatusFlags[TrajectoryValid]);
    EXPECT_NE(DisplayCode.view(), "CH");
    EXPECT_NE(PrevDisplayCode.view(), "CH");
    std::filesystem::remove_all(TempFileName(109));
}

// The block copied to the notebook reloads the seven fields and the two kick choices; the three refusals of a
// stamp leave the fields as they were.
TEST_F(SingleParticleTest, NotebookBlockReloads) {
    ASSERT_TRUE(OpenLine());
    Track(*Line_Window->Item("TrackSingle"), [&](TTrack_Dlg& d) {
        Start(d, 2, {0.0015, -0.0001, 0.0007, 0.00005, 0.01, 0.0005});
        Click(*d.RadioButton2);
        Click(*d.RadioButton4);
        Click(*d.Button3);
        const TStringList& block = d.DialogText();
        ASSERT_EQ(block.Count(), 13);
        EXPECT_EQ(block[1], "DATA INPUT FOR SINGLE-PARTICLE TRACKING- can be reloaded, do not re-format");
        EXPECT_EQ(block[2], "Start tracking at entry to element no.    =2");
        EXPECT_EQ(block[9], "Track with dipole kicks");
        EXPECT_EQ(block[10], "Track without momentum kicks");
        EXPECT_EQ(block[11], "Track without misalignments");
        EXPECT_EQ(block[12], "\r\n");
        const std::string stamp = block[0];
        // Refusals: no stamp, stamps of the wrong form (one colon, 13 characters).
        session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
        for (const char* s : {"Paste time stamp", "12:00", "23:59:58 PM X"}) {
            TypeText(*d.Edit10, s);
            Click(*d.Button1);
        }
        EXPECT_EQ(session_->MessageTexts(),
                  (std::vector<std::string>{"Please paste/enter a time stamp from the Notebook",
                                            "Time stamp does not have recognised format",
                                            "Time stamp does not have recognised format"}));
        EXPECT_EQ(d.Edit2->Text(), "0.0015");
        session_->ClearMessages();
        TEdit* e[7] = {d.Edit1, d.Edit2, d.Edit3, d.Edit4, d.Edit5, d.Edit6, d.Edit7};
        for (TEdit* f : e) TypeText(*f, "9");
        Click(*d.RadioButton1);
        Click(*d.RadioButton5);
        TypeText(*d.Edit10, "  " + stamp + " ");
        Click(*d.Button1);
        EXPECT_TRUE(session_->MessageTexts().empty());
        EXPECT_EQ(d.Edit10->Text(), stamp);
        EXPECT_EQ(d.Edit1->Text(), "2");
        EXPECT_EQ(d.Edit2->Text(), "0.0015");
        EXPECT_EQ(d.Edit6->Text(), "0.01");
        EXPECT_TRUE(d.RadioButton2->Checked());
        EXPECT_TRUE(d.RadioButton4->Checked());
        // A stamp that is on no line of the notebook.
        session_->AnswerMessageBox(IDOK);
        TypeText(*d.Edit10, "00:00:01");
        Click(*d.Button1);
        EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>{"Time stamp not found in Notebook"}));
        EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"CANNOT LOAD INPUT"}));
        Click(*d.CancelBtn);
    });
}

// The start of a track becomes the start of the tracking tables, which Customize keeps as the tracking defaults:
// a start the settings file cannot keep is refused with its range, and the ends that it keeps are taken and
// written.
TEST_F(SingleParticleTest, TheStartTakesOnlyWhatTheTrackingDefaultsKeep) {
    ASSERT_TRUE(OpenLine());
    TMenuItem& item = *Line_Window->Item("TrackSingle");
    const struct {
        int Field;  // 0..5: x, x', z, z', lead/lag, dp/p
        const char* Text;
        const TSettingRange* Range;
    } cases[] = {{0, "1.5", &TrackOffsetRange},  {1, "-2", &TrackAngleRange},     {2, "-1.01", &TrackOffsetRange},
                 {3, "1.2", &TrackAngleRange},   {4, "2000", &TrackLagRange},     {5, "1", &MomentumDeviationRange},
                 {5, "-0.9999999999999999", &MomentumDeviationRange}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " in field " + std::to_string(c.Field));
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        int shown = -1;
        Track(item, [&](TTrack_Dlg& d) {
            Start(d, 1, Vec{});
            TEdit* e[6] = {d.Edit2, d.Edit3, d.Edit4, d.Edit5, d.Edit6, d.Edit7};
            TypeText(*e[c.Field], c.Text);
            Click(*d.OKBtn);
            shown = d.ModalResult();
            Click(*d.CancelBtn);
        });
        EXPECT_EQ(shown, mrNone) << "the dialog stays open";
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], c.Range->Refusal());
    }
    session_->ClearMessages();
    Track(item, [&](TTrack_Dlg& d) {
        Start(d, 1, Vec{1, -1, -1, 1, 0, 0});
        Click(*d.OKBtn);
    });
    EXPECT_TRUE(session_->MessageTexts().empty());
    EXPECT_EQ(OrbitX[1], 1);
    EXPECT_EQ(WriteTrackingDefaults(), "");
}

}  // namespace
}  // namespace latticor::testing
