// The orbit commands of the ring and line windows as a user meets them: the closed orbit through the kick
// window and back, the betatron modulation, bumps and steering with their input dialog, the line's new input and
// the recovery of the lattice, the recovery-copy rule while an orbit is set.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/MatchEntry.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "errors/CalcLat7.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/NotebookBlocks.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Drives the orbit, statistics and survey commands through their windows and reads the outcome
// from the program's global tables, flags and codes. A test typically opens a ring or a line,
// queues the answers to the dialogs and message boxes to come, and then clicks the menu item,
// since the dialogs run inside the click. A command that goes by way of the kick window is taken
// up again on return, with DisplayCode naming it. In the orbit and kick tables position i has the
// entries 2 * i - 1 and 2 * i, up to the lattice exit at UnitCount + 1.
class OrbitCommandsTest : public OrbitWindowTest {};

// The first-order closed orbit of thin dipole kicks at the entrances, from the Twiss table.
double ClosedOrbitFormula(int i) {
    // The sine vanishes at a whole tune, where a ring has no closed orbit, so the formula needs a
    // tune away from an integer. Adding 1 to q changes the sign of this sine and of the cosines
    // below alike, which leaves the orbit unchanged.
    const double q = TuneX, s = 2 * std::sin(std::numbers::pi * q);
    double x = 0;
    for (int j = 1; j <= UnitCount; ++j) {
        const double theta = KickMemory[2 * j - 1];
        if (theta == 0) continue;
        // The phases are in radians. At the kick's own position the cosine is cos(pi * q): with q
        // = 0.25, beta 8 m and a kick of 2e-4 the orbit there is 2e-4 * 8 * 0.7071 / 1.4142 = 0.8
        // mm.
        x += theta * std::sqrt(BetaX[i] * BetaX[j]) * std::cos(std::fabs(MuX[i] - MuX[j]) - std::numbers::pi * q);
    }
    return x / s;
}

// The kick table is shared by the kinds of kick, and an editor must not show one kind's values as
// another's. Entering the dipole editor therefore clears quadrupole kicks, but keeps dipole kicks.
// KickMemory[5] is the first entry of unit 3.
TEST_F(OrbitCommandsTest, DipoleEditorClearsAnotherKindAndComesBack) {
    OpenRing();
    HoldKicksAs(TKickKind::Quad);
    KickMemory[5] = 0.7;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "kick");
    ASSERT_NE(Kick_Window, nullptr);
    EXPECT_EQ(Kick_Window->KindTable(), 6);
    EXPECT_EQ(KickMemory[5], 0.0) << "the memory held quadrupole kicks";
    // Written straight into memory, in place of an entry made in the kick window.
    KickMemory[5] = 1e-4;
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "ring");
    EXPECT_EQ(TableId, 3);
    // Entered again while dipole kicks are set: they are kept.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    EXPECT_EQ(KickMemory[5], 1e-4);
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
}

// The example ring turned so that its first unit, QF, is the last: the exit half of QF's error kicks then lies
// at the lattice exit N + 1.
void TurnFirstUnitToTheEnd() {
    // Row 1 has to be saved before the block moves down over it, and row n keeps a stale copy
    // until the saved row is put there. With four rows A B C D the steps give B C D D and then B C
    // D A.
    const int n = UnitCount;
    TSavedRow first;
    first.Take(1);
    MoveRowBlock(2, n, -1, true);
    first.Put(n);
}

// A 1 % systematic excitation error of every quadrupole entered in the quadrupole kick editor of the ring window.
void EnterQuadrupoleExcitationError(Session& s) {
    // Needs the ring window open and leaves it open again, with memory holding quadrupole kicks.
    // An ASSERT here returns from this helper only and not from the calling test, so the callers
    // check the kick memory themselves afterwards.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("QuadKck")));
    ProcessEvents();
    ASSERT_NE(Kick_Window, nullptr);
    ASSERT_EQ(Kick_Window->KindTable(), 9);
    // Queued before the click on Systematic, which opens this dialog and does not return until it
    // is closed.
    s.AnswerModal<TKickErrorDlg>([](TKickErrorDlg& d) {
        TypeText(*d.Field("For ALL units with a quadrupole component. Express error as fraction of excitation ="),
                 "0.01");
        Click(*d.AddBtn);
    });
    ASSERT_TRUE(ClickMenu(*Kick_Window->Systematic));
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "ring");
}

// Looks at both entries of each position and goes one position past the last unit, because the
// exit half of that unit's error is kept there. For 10 units that is 22 entries. The comparison is
// exact, so that even a tiny leftover kick counts.
bool KickMemoryEmpty() {
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k)
        if (KickMemory[k] != 0) return false;
    return true;
}

// The closed orbit with the kicks in memory, which hold no dipole kick: zero round the ring.
void ExpectZeroClosedOrbitOfExistingKicks(Session& s) {
    // The second radio button takes the kicks as they are, without a visit to the kick window. If
    // memory still holds kicks of another kind, the command asks before it deletes them, and the
    // caller has to queue that answer first.
    s.AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ProcessEvents();
    ASSERT_TRUE(StatusFlags[ClosedOrbitValid]);
    // Without a kick the orbit is zero exactly and not just within rounding, so the comparison has
    // no tolerance. The loop includes the lattice exit.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        EXPECT_EQ(OrbitX[2 * i - 1], 0.0) << i;
        EXPECT_EQ(OrbitZ[2 * i - 1], 0.0) << i;
    }
}

// A clearing loop that stopped at the last unit would leave the entry at N + 1 behind. The memory
// would then count as dipole kicks, and this leftover of a quadrupole error would bend the closed
// orbit. Turning the ring puts a quadrupole last, so that this entry is in use.
TEST_F(OrbitCommandsTest, AnotherKindsEditorClearsTheExitKickOfTheLastUnit) {
    OpenRing(TurnFirstUnitToTheEnd);
    const int n = UnitCount;
    ASSERT_EQ(UnitName[n].view(), "QF");
    EnterQuadrupoleExcitationError(*session_);
    ASSERT_NE(KickMemory[2 * (n + 1) - 1], 0.0) << "the exit half of QF's error";
    // The dipole kick editor, nothing entered, back.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "ring");
    ExpectZeroClosedOrbitOfExistingKicks(*session_);
}

// The first radio button asks for new kicks, so the command stops half-way and opens the dipole
// kick window. Leaving that window must finish the command: the ring window computes the orbit
// from the edited kicks without asking again, and ResumePending is down once that is done.
TEST_F(OrbitCommandsTest, ClosedOrbitGoesToTheKickWindowAndResumesOnReturn) {
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("CO")->Enabled());
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton1->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "kick");
    ASSERT_NE(Kick_Window, nullptr);
    EXPECT_EQ(Kick_Window->KindTable(), 6);
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_EQ(DisplayCode.view(), "CO");

    // Two kicks of unequal size and opposite sign, at units 3 and 11, so that the formula has to
    // add contributions from different phases.
    KickMemory[2 * 3 - 1] = 2e-4;
    KickMemory[2 * 11 - 1] = -1e-4;
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "ring");
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_FALSE(Ring_Window->ResumePending);
    EXPECT_EQ(TableId, 7) << "the closed orbit was computed without the dialog";
    EXPECT_TRUE(StatusFlags[ClosedOrbitValid]);
    for (int i = 1; i <= UnitCount; ++i) EXPECT_NEAR(OrbitX[2 * i - 1], ClosedOrbitFormula(i), 1e-12) << i;
    // The formula reads the same kick memory as the command. Had the kicks been lost on return,
    // both orbits would be zero and agree, so the orbit must also be shown to be there.
    EXPECT_GT(std::fabs(OrbitX[1]), 1e-6);
    EXPECT_EQ(DisplayCode.view(), "CO") << "the code stays for the next return from the editor";

    // The correction item points to the plot window once an orbit is held, else to the ways of making one.
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO_correct")));
    // Lowering the flag is enough to make the item take the other branch; the orbit tables still
    // hold their values.
    StatusFlags[ClosedOrbitValid] = false;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO_correct")));
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages()[0].Caption, "INFORMATION");
    // rfind with start 0 can match only at the beginning of the text, so this checks how the
    // message begins and leaves the rest of its wording free.
    EXPECT_EQ(session_->Messages()[0].Text.rfind("To correct the closed orbit held in memory:", 0), 0u);
    EXPECT_EQ(session_->Messages()[1].Text.rfind("There is no closed orbit in memory to correct.", 0), 0u);
}

// Quadrupole kicks meet the closed orbit by three ways: the command with existing kicks, the
// return from the quadrupole editor, and the dipole editor. The first asks and deletes them, the
// second leaves them and computes no orbit, and the third clears them without asking. The message
// count stays at 1 from the first way to the end.
TEST_F(OrbitCommandsTest, ClosedOrbitNeverTakesQuadrupoleKicksForDipoleKicks) {
    OpenRing();
    EnterQuadrupoleExcitationError(*session_);
    ASSERT_FALSE(KickMemoryEmpty());
    // The closed orbit with the existing kicks: they are of another kind and purged.
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(IDYES);  // they may go
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ProcessEvents();
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "DELETE?");
    ASSERT_TRUE(StatusFlags[ClosedOrbitValid]);
    EXPECT_TRUE(KickMemoryEmpty());
    // With this code in force, a return from the dipole editor would resume the closed orbit. It
    // has to be set here, or the return from the quadrupole editor below would prove nothing.
    ASSERT_EQ(DisplayCode.view(), "CO");

    // The quadrupole editor again: coming back does not resume the closed orbit on the quadrupole kicks.
    EnterQuadrupoleExcitationError(*session_);
    EXPECT_FALSE(StatusFlags[ClosedOrbitValid]) << "no closed orbit from quadrupole kicks";
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Quad));
    EXPECT_FALSE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_FALSE(KickMemoryEmpty()) << "the quadrupole errors stay";
    EXPECT_EQ(session_->Messages().size(), 1u);

    // The dipole editor shows no dipole kicks.
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DipoleKck")));
    ProcessEvents();
    ASSERT_NE(Kick_Window, nullptr);
    EXPECT_EQ(Kick_Window->KindTable(), 6);
    EXPECT_TRUE(KickMemoryEmpty());
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ExpectZeroClosedOrbitOfExistingKicks(*session_);
    EXPECT_EQ(session_->Messages().size(), 1u) << "nothing more to purge";
}

// The kind has to travel with the values. If it were lost on the way through the main window, the
// quadrupole errors would be taken for dipole kicks, and the closed orbit would be computed from
// them without a question.
TEST_F(OrbitCommandsTest, QuadrupoleErrorsKeepTheirKindBackInTheMainWindowAndAreNeverDipoleKicks) {
    // Quadrupole errors, back to the main window, the ring analysis again, the closed orbit with the existing
    // kicks: they are still quadrupole errors, so the closed orbit purges them and finds no orbit.
    OpenRing();
    EnterQuadrupoleExcitationError(*session_);
    ASSERT_FALSE(KickMemoryEmpty());
    // A copy of the whole table, taken before the window changes, since KickMemory itself is what
    // may change.
    const PosPairTable errors = KickMemory;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(KickMemoryKind(), TKickKind::Quad) << "the main window keeps the kind with its values";
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) EXPECT_EQ(KickMemory[k], errors[k]) << k;
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_EQ(KickMemoryKind(), TKickKind::Quad);
    // Queued ahead of the helper, which answers the kick dialog only and not the question about
    // deleting the errors.
    session_->AnswerMessageBox(IDYES);
    ExpectZeroClosedOrbitOfExistingKicks(*session_);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "DELETE?");
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_TRUE(KickMemoryEmpty());
}

// The ring is opened as usual and then marked as not closed, so the refusal must come from the
// flag when the command runs. It comes before the kick dialog, for which no answer is queued.
TEST_F(OrbitCommandsTest, ClosedOrbitOfAMatchedSectionIsRefused) {
    OpenRing();
    ClosedRing = false;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO")));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    EXPECT_EQ(session_->Messages()[0].Text, "Lattice must be a closed ring.");
    EXPECT_FALSE(StatusFlags[ClosedOrbitValid]);
}

// Here quadrupole kicks are the right kind, so the command takes the existing ones without asking
// to delete them. The single kick sits at the entrance of unit 2.
TEST_F(OrbitCommandsTest, BetatronModulationShowsItsTable) {
    OpenRing();
    for (int i = 1; i <= 2 * UnitCount; ++i) KickMemory[i] = 0;
    HoldKicksAs(TKickKind::Quad);
    KickMemory[2 * 2 - 1] = 1e-3;
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("BetaMod")));
    EXPECT_EQ(TableId, 8);
    EXPECT_EQ(DisplayCode.view(), "CB");
    EXPECT_TRUE(StatusFlags[BetaModulationValid]);
    // The modulation is returned in the orbit tables, so OrbitX[1] is a change of beta here and
    // not a position. This is why the orbit and the modulation have valid flags of their own.
    EXPECT_NE(OrbitX[1], 0.0) << "a quadrupole kick changes beta";
}

// Enters a 3-magnet bump in the dialog.
void AnswerBump3(Session& s, int k1, int k2, int k3, int ref, double amplitude, bool add) {
    // The lambda outlives this call, as it runs at the caller's next menu click, so it holds its
    // arguments by value. Capturing them by reference would leave it reading variables that are
    // gone.
    s.AnswerModal<TBumpInput>([=](TBumpInput& d) {
        d.KickEdit[0]->SetText(std::to_string(k1));
        d.KickEdit[1]->SetText(std::to_string(k2));
        d.KickEdit[2]->SetText(std::to_string(k3));
        d.RefEdit->SetText(std::to_string(ref));
        // Six decimals are typed: 0.001 becomes 0.001000, and anything below 1e-6 m would turn
        // into zero.
        d.AmpEdit->SetText(std::to_string(amplitude));
        (add ? d.AddRadio : d.DeleteRadio)->SetChecked(true);
        d.HorizontalRadio->SetChecked(true);
        Click(*d.OKBtn);
    });
}

// The second bump is entered twice, first added and then with deletion, so that its own kicks can
// be subtracted from the sum. Its kicks 7 and 11 fall on those of the first bump, where the values
// must be summed and not replaced.
TEST_F(OrbitCommandsTest, ThreeMagnetBumpOnTheFodoRingIsLocalAndAdds) {
    OpenRing();
    const int n = UnitCount;
    ASSERT_GE(n, 14);
    AnswerBump3(*session_, 3, 7, 11, 5, 0.002, false);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("B3mag")));
    EXPECT_EQ(TableId, 7);
    EXPECT_EQ(DisplayCode.view(), "3M");
    EXPECT_TRUE(StatusFlags[ClosedOrbitValid]);
    EXPECT_NEAR(OrbitX[2 * 5 - 1], 0.002, 1e-12);
    // The kicks act at unit entrances and change the slope only, so position 3 is still on the
    // axis. From 12 on the orbit has to be back on it, which is what makes the bump local.
    for (int i = 1; i <= n; ++i)
        if (i <= 3 || i > 11) {
            EXPECT_NEAR(OrbitX[2 * i - 1], 0.0, 1e-12) << i;
        }
    EXPECT_EQ(Bump3Input.Kick2, 7) << "the record keeps the entry";
    Screenshot(*Ring_Window, "ring_window_table7_bump.png");

    // Added to the kicks in memory: the second bump's kicks are summed in and the orbits superpose; a kick at the
    // lattice exit N + 1 (the exit half of the last unit's error kicks) stays.
    KickMemory[2 * (n + 1) - 1] = 3e-5;
    // Only the entries of units 1 to n are copied, from KickMemory[1] on. Unit i is thus found at
    // 2 * i - 2 in the copy and at 2 * i - 1 in the table.
    std::vector<double> kicks(&KickMemory[1], &KickMemory[1] + 2 * n);
    AnswerBump3(*session_, 7, 11, 15, 9, 0.001, true);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("B3mag")));
    EXPECT_EQ(KickMemory[2 * (n + 1) - 1], 3e-5);
    std::vector<double> total(&KickMemory[1], &KickMemory[1] + 2 * n);
    // A bump that deletes the kicks in memory asks first.
    session_->AnswerMessageBox(IDYES);
    AnswerBump3(*session_, 7, 11, 15, 9, 0.001, false);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("B3mag")));
    EXPECT_EQ(session_->MessageCaptions().back(), "DELETE?");
    for (int i = 1; i <= n; ++i) {
        // Total was taken while both bumps were in memory, kicks while the first was, and
        // KickMemory now has the second alone.
        EXPECT_NEAR(total[2 * i - 2], kicks[2 * i - 2] + KickMemory[2 * i - 1], 1e-15) << i;
    }
    EXPECT_NE(total[2 * 3 - 2], 0.0) << "the first bump's kick stays";
    EXPECT_NE(total[2 * 15 - 2], 0.0) << "the second bump's kick is added";
}

// Adding makes sense only between kicks of one kind. With quadrupole kicks in memory the add
// choice becomes a replacement, after a question. A value left at unit 2 or at the exit would be a
// kick outside the bump and spoil the zero orbit checked there.
TEST_F(OrbitCommandsTest, BumpIsAddedToDipoleKicksOnly) {
    OpenRing();
    const int n = UnitCount;
    HoldKicksAs(TKickKind::Quad);
    KickMemory[2 * 2 - 1] = 1e-3;
    KickMemory[2 * (n + 1) - 1] = 2e-3;
    AnswerBump3(*session_, 3, 7, 11, 5, 0.002, true);
    session_->AnswerMessageBox(IDYES);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("B3mag")));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "DELETE?");
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_EQ(KickMemory[2 * 2 - 1], 0.0) << "the quadrupole kicks are not added to";
    EXPECT_EQ(KickMemory[2 * (n + 1) - 1], 0.0);
    EXPECT_NEAR(OrbitX[2 * 5 - 1], 0.002, 1e-12);
    for (int i = 1; i <= n; ++i)
        if (i <= 3 || i > 11) {
            EXPECT_NEAR(OrbitX[2 * i - 1], 0.0, 1e-12) << i;  // the bump's own rounding
        }
}

// Five kicks with their two reference points need seven units, and 6 is the largest number that
// must fail. That no bump dialog appeared is read from the last modal caption, which is still the
// one from opening the ring.
TEST_F(OrbitCommandsTest, TooFewUnitsRefuseTheBump) {
    OpenRing();
    const int saved = UnitCount;
    UnitCount = 6;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("B5mag")));
    UnitCount = saved;
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "Too few elements in lattice. Minimum of 7 required.");
    EXPECT_EQ(session_->ModalCaptions().back(), "STATUS  AND  INPUT  FOR  RING  CALCULATIONS") << "no dialog";
}

// The bump dialog alone, in a lattice of 100 units.
struct TBumpCase {
    // The entries are kept as text because they are typed into the fields as they stand,
    // unreadable ones such as x and 1e among them. Every field is filled for each kind, including
    // those that a bump of that kind has no use for.
    const char* What;
    int Kind;
    bool Ring;
    std::array<const char*, 5> Kicks;
    const char *Ref, *Amp, *Slope, *Ref2, *Amp2;
    const char* Message;  // empty: accepted
};

// Each refused case is matched with the exact message, so it matters which check stops it. With
// five kicks 5, 8, 12, 15, 20 the second reference has to lie between 12 and 15: 16 is refused and
// 13 accepted. For steering the reference has to be behind the last kick, so 7 is refused with
// kicks at 5 and 8.
TEST_F(OrbitCommandsTest, BumpDialogChecksFieldsAndBeamOrder) {
    const TBumpCase cases[] = {
        {"across the ring's end", 3, true, {"99", "2", "4", "", ""}, "1", "0.001", "0", "1", "0", ""},
        {"the same in a line", 3, false, {"99", "2", "4", "", ""}, "1", "0.001", "0", "1", "0",
         "1st and 2nd kicks are not in beam order or they are coincident."},
        {"coincident kicks", 3, false, {"5", "8", "8", "", ""}, "6", "0.001", "0", "1", "0",
         "2nd and 3rd kicks are not in beam order or they are coincident."},
        {"reference on a kick", 3, false, {"5", "8", "12", "", ""}, "12", "0.001", "0", "1", "0",
         "Bump height reference point is outside bump."},
        {"position 0", 3, false, {"0", "8", "12", "", ""}, "9", "0.001", "0", "1", "0",
         "Index out of range of lattice."},
        {"position N+1", 3, false, {"5", "8", "101", "", ""}, "9", "0.001", "0", "1", "0",
         "Index out of range of lattice."},
        {"not an integer", 3, false, {"5", "x", "12", "", ""}, "9", "0.001", "0", "1", "0",
         "Cannot decipher parameter value.\r\nField: 2nd kick at entry to element number"},
        {"bad amplitude", 3, false, {"5", "8", "12", "", ""}, "9", "1e", "0", "1", "0",
         "Cannot decipher parameter value.\r\nField: Amplitude of bump [m]"},
        {"4: reference outside 2nd-3rd", 4, false, {"5", "8", "12", "15", ""}, "6", "0.001", "0", "1", "0",
         "Bump height reference point must be between the 2nd and 3rd kicks."},
        {"5: second reference", 5, false, {"5", "8", "12", "15", "20"}, "9", "0.001", "0", "16", "0",
         "Second bump height reference point must be between 3rd and 4th kicks."},
        {"5: accepted", 5, false, {"5", "8", "12", "15", "20"}, "9", "0.001", "0", "13", "0", ""},
        {"steering: reference upstream", 2, false, {"5", "8", "", "", ""}, "7", "0.001", "0", "1", "0",
         "Reference point must be downstream of last kick."},
    };
    UnitCount = 100;
    for (const TBumpCase& c : cases) {
        SCOPED_TRACE(c.What);
        ClosedRing = c.Ring;
        WorkingWindow = "ring";
        auto d = MakeForm<TBumpInput>(nullptr, c.Kind);
        d->Show();
        for (int k = 0; k < 5; ++k) d->KickEdit[k]->SetText(c.Kicks[k]);
        d->RefEdit->SetText(c.Ref);
        d->AmpEdit->SetText(c.Amp);
        d->SlopeEdit->SetText(c.Slope);
        d->Ref2Edit->SetText(c.Ref2);
        d->Amp2Edit->SetText(c.Amp2);
        // A new session for each case starts without messages, so the count below is that of this
        // click alone.
        Session s;
        if (*c.Message) s.AnswerMessageBox(IDOK);
        // The result is set to 0 before the click, so that a refusal can be told from an accepted
        // entry by the value afterwards.
        d->SetModalResult(0);
        Click(*d->OKBtn);
        if (*c.Message) {
            ASSERT_EQ(s.Messages().size(), 1u);
            EXPECT_EQ(s.Messages()[0].Text, c.Message);
            EXPECT_EQ(d->ModalResult(), 0);
        } else {
            EXPECT_TRUE(s.Messages().empty());
            EXPECT_EQ(d->ModalResult(), mrOk);
            // Kick[1] is the second kick. Across the end of 100 units it must stay 2 and not come
            // back as 102, which a count along the beam from 99 would give.
            EXPECT_EQ(d->Values.Kick[1], std::atoi(c.Kicks[1])) << "positions come back as entered";
        }
        d->Close();
    }
}

// Covers four paths of the notebook: a block reloaded into a new dialog of its kind, one offered
// to a dialog of another kind, a steering block, and a block that ends too soon. The stamp in the
// first line is what the loading dialog finds its block by.
TEST_F(OrbitCommandsTest, BumpBlocksRoundTripThroughTheNotebookAndRefuseTheWrongKind) {
    OpenRing();
    auto four = MakeForm<TBumpInput>(nullptr, 4);
    four->Values = LoadBumpRecord(4);
    four->Show();
    four->KickEdit[3]->SetText("    17");
    four->SlopeEdit->SetText("  0.000300");
    four->OnClick_CopyToNotebook(nullptr);
    const std::string stamp = four->NotebookBlock->Strings(0);
    EXPECT_EQ(four->NotebookBlock->Strings(1), "4-BUMP INPUT DATA: - can be reloaded, do not re-format");

    auto back = MakeForm<TBumpInput>(nullptr, 4);
    back->Show();
    back->StampEdit->SetText(stamp);
    back->OnClick_LoadFromNotebook(nullptr);
    // This dialog was never given the record or the typed 17, so the value can only have come from
    // the block. The padding with spaces is gone after loading, and the reference is therefore
    // compared as a number.
    EXPECT_EQ(back->KickEdit[3]->Text(), "17");
    EXPECT_EQ(back->SlopeEdit->Text(), "0.000300");
    EXPECT_EQ(std::stoi(back->RefEdit->Text()), std::stoi(four->RefEdit->Text()));

    auto three = MakeForm<TBumpInput>(nullptr, 3);
    three->Show();
    const std::string before = three->KickEdit[0]->Text();
    three->StampEdit->SetText(stamp);
    session_->AnswerMessageBox(IDOK);
    three->OnClick_LoadFromNotebook(nullptr);
    ASSERT_FALSE(session_->Messages().empty());
    EXPECT_EQ(session_->Messages().back().Text, "No Action. Data is for wrong bump type");
    EXPECT_EQ(three->KickEdit[0]->Text(), before);

    // A steering block copied and reloaded gives its values back.
    auto steer = MakeForm<TBumpInput>(nullptr, 2);
    steer->Show();
    steer->OnClick_CopyToNotebook(nullptr);
    const std::string steerStamp = steer->NotebookBlock->Strings(0);
    steer->KickEdit[0]->SetText("     9");
    steer->StampEdit->SetText(steerStamp);
    steer->OnClick_LoadFromNotebook(nullptr);
    EXPECT_EQ(std::stoi(steer->KickEdit[0]->Text()), SteerInput.Kick1) << "the steering block reloads";

    // A block cut short by the end of the notebook loads nothing.
    TStringList cut;
    // Stamp, heading and first kick are in order, but the second kick and what follows are absent.
    // The block has to be read to its end before a field is changed: the 44 must not appear in
    // place of the 9.
    cut.Add("23:59:58");
    cut.Add("2-MAGNET INPUT DATA: - can be reloaded, do not re-format");
    cut.Add("Delete existing kicks");
    cut.Add("Horizontal");
    cut.Add("1st kick at entry to element number = 44");
    CopyBlockToNotebook(cut);
    steer->KickEdit[0]->SetText("9");
    steer->StampEdit->SetText("23:59:58");
    session_->AnswerMessageBox(IDOK);
    steer->OnClick_LoadFromNotebook(nullptr);
    EXPECT_EQ(session_->Messages().back().Caption, "CANNOT LOAD INPUT");
    EXPECT_EQ(steer->KickEdit[0]->Text(), "9");
    Screenshot(*four, "bump_dialog_4.png");
}

// The recovery copy is meant to hold the lattice on the central orbit. While an off-axis orbit is
// set the working tables describe another lattice, so the copy goes to a second store, the copy
// count stays, and the status says so. With the orbit off, the same call reports an ordinary save.
TEST_F(OrbitCommandsTest, RecoveryCopyStaysApartWhileAnOrbitIsSet) {
    OpenRing();
    ASSERT_EQ(LatticeCopyCount, 1);
    const double k1 = QuadK[1];
    QuadK[1] = k1 * 1.1;
    OffAxisOrbitOn = true;
    int status = 0;
    KeepRecoveryLattice(status);
    EXPECT_EQ(status, StatusCentralLatticeKept);
    EXPECT_EQ(LatticeCopyCount, 1);
    int count = 0;
    LoadTempTables(status, 190, RecoveryLatticeFile, count, 1);
    // Loading replaces the working tables, so QuadK[1] now shows what the store held. The changed
    // strength is gone from memory at this point, and the next load can bring it back only from
    // the other store.
    EXPECT_EQ(QuadK[1], k1) << "store 191 still holds the central lattice";
    LoadTempTables(status, 190, OrbitStateRecoveryFile, count, 2);
    EXPECT_EQ(QuadK[1], k1 * 1.1) << "the copy went to a store of its own";
    OffAxisOrbitOn = false;
    KeepRecoveryLattice(status);
    EXPECT_EQ(status, StatusStoreOk);
}

// The coupling fit, both decouplings and the matching entry would make a new central lattice: while an orbit is
// set they are refused, and while eddy currents are on the lattice they change goes beside store 191, which
// keeps the lattice that switching the orbit or the eddy currents off returns to.
TEST_F(OrbitCommandsTest, LatticeChangingCommandsLeaveStore191WhileAnOrbitOrEddyCurrentsAreInForce) {
    // The commands run twice: first with an orbit set, when each must stop at a message before its
    // launcher is called, and then with eddy currents on, when the decouplings may change the
    // lattice but must leave store 191 alone.
    OpenRing();
    const double k1 = QuadK[1];
    int launched = 0;
    for (const char* name : {"ExecDecoupMatrixDlg", "ExecDecoupMatrixQDlg", "ExecFitCoupQxzDlg"})
        RegisterLauncher(name, [&launched](TComponent*) {
            // The launchers only count their calls and change one strength, which is enough to see
            // whether a changed lattice reached store 191.
            ++launched;
            QuadK[1] *= 1.1;  // a decoupled lattice (the coupling question is answered with Cancel below)
            SetLauncherSecondResult(1);
            return std::string_view(WorkingWindow.view()) == "ring" ? 1 : 2;
        });
    // Reads the strength in store 191 without disturbing the test. The only way to look into a
    // store is to load it over the working tables, so these are first saved to store 799 and
    // loaded back afterwards; the check makes sure that they did come back.
    auto store191Quad = [] {
        const double now = QuadK[1];
        int status = 0, count = 0;
        SaveTempTables(status, 190, 799, UnitCount);
        LoadTempTables(status, 190, RecoveryLatticeFile, count, 1);
        const double stored = QuadK[1];
        LoadTempTables(status, 190, 799, count, 2);
        EXPECT_NEAR(QuadK[1], now, 1e-9 * std::fabs(now));
        return stored;
    };
    struct Command {
        const char* Name;
        std::function<void()> Run;
    };
    const std::vector<Command> commands = {
        {"coupling fit", [] { Ring_Window->FitCoupling_Click(nullptr); }},
        {"decoupling", [] { Ring_Window->DecoupMat_Click(nullptr); }},
        {"decoupling with tunes", [] { Ring_Window->DecoupMatTune_Click(nullptr); }}};
    for (const Command& c : commands) {
        // The messages add up over a session, so they are cleared for each command to let the
        // count of one hold.
        session_->ClearMessages();
        OffAxisOrbitOn = true;
        session_->AnswerMessageBox(IDOK);
        c.Run();
        OffAxisOrbitOn = false;
        ASSERT_EQ(session_->Messages().size(), 1u) << c.Name;
        EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION") << c.Name;
        EXPECT_EQ(launched, 0) << c.Name;
    }
    for (const Command& c : commands) {
        // A decoupling ends with the one-turn matrix.
        if (std::string_view(c.Name) != "coupling fit")
            session_->AnswerModal<TTrMat>([](TTrMat& d) { Click(*d.OKBtn); });
        else  // a ring without skew kicks asks for them first
            session_->AnswerModal([](TForm& f) { f.SetModalResult(mrCancel); });
        // The flag is raised for the command only and lowered again before the stores are saved
        // and loaded for the check.
        EddyCurrentsActive = true;
        c.Run();
        EddyCurrentsActive = false;
        EXPECT_EQ(store191Quad(), k1) << c.Name << ": store 191 still holds the lattice without eddy currents";
    }
    // The two decouplings; the coupling fit was cancelled at its question and did not reach its
    // launcher. QuadK[1] has therefore grown by 1.1 * 1.1 = 1.21, while store 191 kept the first
    // value.
    EXPECT_EQ(launched, 2);
    EXPECT_NE(QuadK[1], k1);
}

// The refusal is tried with the other orbit flag here, DistortedOrbitOn, and in the line window.
// The working window must still be the line's, which shows that the matching was not entered.
TEST_F(OrbitCommandsTest, MatchingIsRefusedWhileAnOrbitIsSet) {
    OpenLine();
    DistortedOrbitOn = true;
    session_->AnswerMessageBox(IDOK);
    NMatch_Click(*Line_Window);
    DistortedOrbitOn = false;
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    EXPECT_EQ(WorkingWindow.view(), "line");
}

// An edit made now would go into a lattice rebuilt for the orbit, so the menu item may not switch
// the editing on and has to say why.
TEST_F(OrbitCommandsTest, DirectEditingStaysOffWhileAnOrbitIsSet) {
    OpenRing();
    DistortedOrbitOn = true;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("DEdit")));
    EXPECT_FALSE(DirectEditing);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    DistortedOrbitOn = false;
}

// The readings go straight into the orbit tables, and the kicks in memory have to go, as they do
// not belong to the measured orbit. The command is run to three kinds of end: refused at the
// question, agreed to, and left by Cancel or the close box. Only the second may change the tables,
// the kicks or the flags.
TEST_F(OrbitCommandsTest, MeasuredOrbitImportClearsTheKicksAndSetsTheMonitorOrbit) {
    OpenRing();
    // One horizontal monitor in place of the second drift.
    UnitType[2] = "HPU";
    ASSERT_TRUE(Ring_Window->Item("MeasCO")->Enabled());
    const fs::path file = dir_ / "one.mco";
    { std::ofstream(file) << "0.003\n"; }
    HoldKicksAs(TKickKind::Quad);
    KickMemory[7] = 1e-3;
    // A mark at position 9, where there is no monitor. It must survive the refused import and be
    // cleared by the accepted one, whose only reading belongs to position 2.
    OrbitX[2 * 9 - 1] = 0.5;
    session_->AnswerModal<TMCO_Dlg>([&](TMCO_Dlg& d) {
        session_->AnswerFileDialog(file.string());
        Click(*d.LoadBtn);
        Click(*d.ContinueBtn);
    });
    // Kept on Enter, the kick goes once the user agrees.
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MeasCO")));
    EXPECT_EQ(KickMemory[7], 1e-3);
    EXPECT_EQ(OrbitX[2 * 9 - 1], 0.5) << "the orbit tables as they were";
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "A measured closed orbit, whose correctors start from an empty memory, "
                                            "deletes what memory holds: 1 quadrupole kick.\r\nDelete them? No keeps "
                                            "them.");
    session_->AnswerModal<TMCO_Dlg>([&](TMCO_Dlg& d) {
        session_->AnswerFileDialog(file.string());
        Click(*d.LoadBtn);
        Click(*d.ContinueBtn);
    });
    session_->AnswerMessageBox(IDYES);
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MeasCO")));
    EXPECT_EQ(OrbitX[2 * 2 - 1], 0.003);
    EXPECT_EQ(OrbitX[2 * 9 - 1], 0.0) << "the orbit tables were cleared first";
    EXPECT_EQ(KickMemory[7], 0.0);
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole)) << "the memory waits for the correctors' dipole kicks";
    EXPECT_TRUE(StatusFlags[MonitorOrbitValid]);
    EXPECT_TRUE(LinearTrajectory);
    EXPECT_EQ(DisplayCode.view(), "IC");
    EXPECT_TRUE(Ring_Window->Item("COTable")->Enabled());

    // Left without an orbit, after a load too, by Cancel or the close box: the orbit tables hold what they held
    // before the command, the closed orbit that its flag still names valid, and the flags are as they were.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        StatusFlags[MonitorOrbitValid] = false;
        StatusFlags[ClosedOrbitValid] = true;
        std::vector<double> orbit;
        // Both tables are filled to the lattice exit, with values that grow along the ring and
        // have opposite signs in the two planes. A restore that misses the end, is shifted by an
        // entry or mixes up the planes would show.
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) {
            OrbitX[k] = 1e-3 * k;
            OrbitZ[k] = -2e-3 * k;
            orbit.insert(orbit.end(), {OrbitX[k], OrbitZ[k]});
        }
        session_->AnswerModal<TMCO_Dlg>([&](TMCO_Dlg& d) {
            session_->AnswerFileDialog(file.string());
            Click(*d.LoadBtn);
            EXPECT_EQ(OrbitX[2 * 2 - 1], 0.003) << "the readings are in the tables";
            if (closeBox) CloseBox(d);
            else Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MeasCO")));
        // No answer left over means that the dialog did open and the load inside it was run.
        // Without this the unchanged tables could also come from a command that did nothing.
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        std::vector<double> back;
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) back.insert(back.end(), {OrbitX[k], OrbitZ[k]});
        EXPECT_EQ(back, orbit);
        EXPECT_FALSE(StatusFlags[MonitorOrbitValid]);
        EXPECT_TRUE(StatusFlags[ClosedOrbitValid]);
    }
}

// The present lattice is first written to store 190, which the command loads back. The strength
// returns exactly, as it was stored and not computed, while the tune is worked out anew from the
// reloaded lattice and may differ by rounding.
TEST_F(OrbitCommandsTest, RecoverOriginalLatticeReloadsStore190) {
    OpenRing();
    const double k1 = QuadK[1], qx = TuneX;
    int status = 1;
    SaveTempTables(status, 190, 190, UnitCount);
    QuadK[1] = k1 * 1.05;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("RingRecovery")));
    EXPECT_EQ(QuadK[1], k1);
    EXPECT_NEAR(TuneX, qx, 1e-12);
    EXPECT_TRUE(StatusFlags[TwissValid]);
}

// Entered values may belong to a position inside the line, and the command has to carry them back
// through the units before it. The test types in what the line itself has at element 10, so the
// values at the entrance must come out as they were at the start.
TEST_F(OrbitCommandsTest, ChangeInputGivenAtElement10IsCarriedBackToTheEntrance) {
    OpenLine();
    const double bx1 = BetaX[1], ax1 = AlphaX[1], bz1 = BetaZ[1], dx1 = DispX[1];
    const double bx10 = BetaX[10], ax10 = AlphaX[10], bz10 = BetaZ[10], az10 = AlphaZ[10];
    const double dx10 = DispX[10], dpx10 = DispPrimeX[10], dz10 = DispZ[10], dpz10 = DispPrimeZ[10];
    BetaX[1] = 1;  // the new input must not depend on what position 1 held
    session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
        d.Edit18->SetText("10");
        // The first value is a filler, so that the index runs from 1 like that of the edit fields.
        const double v[9] = {0, bx10, ax10, bz10, az10, dx10, dpx10, dz10, dpz10};
        char t[64];
        for (int k = 1; k <= 8; ++k) {
            // Fifteen significant digits lose about 1e-15 of a value, far less than the 1e-9
            // allowed below. The six decimals of std::to_string would not do for this comparison.
            std::snprintf(t, sizeof t, "%.15g", v[k]);
            d.TwissEdit[k]->SetText(t);
        }
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("LineChange")));
    EXPECT_EQ(StartPosition, 10);
    EXPECT_NEAR(BetaX[1], bx1, 1e-9);
    EXPECT_NEAR(AlphaX[1], ax1, 1e-9);
    EXPECT_NEAR(BetaZ[1], bz1, 1e-9);
    EXPECT_NEAR(DispX[1], dx1, 1e-9);
    EXPECT_EQ(TableId, 3);
    EXPECT_EQ(DisplayCode.view(), "L");
    EXPECT_TRUE(StatusFlags[SigmaValid]);
    EXPECT_EQ(LatticeCopyCount, 1);
    // The exit's phase is the phase advance of the whole line, as the entrance starts at zero.
    EXPECT_EQ(OffAxisOrbits[1].PhaseX, MuX[UnitCount + 1]);

    // Cancelled: the matrix table only, the Twiss flag as it was.
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("LineChange")));
    EXPECT_EQ(TableId, 2);
    EXPECT_TRUE(StatusFlags[TwissValid]);
}

// The kicks at 3 and 7 are the two unknowns for two wanted values at position 12, the height in
// OrbitZ[23] and the slope in OrbitZ[24]. The horizontal plane is not asked for, and the record
// must keep the plane chosen in the dialog.
TEST_F(OrbitCommandsTest, TwoMagnetSteeringReachesTheWantedPositionAndSlope) {
    OpenLine();
    session_->AnswerModal<TBumpInput>([](TBumpInput& d) {
        EXPECT_EQ(d.Caption(), "2-MAGNET STEERING");
        d.KickEdit[0]->SetText("3");
        d.KickEdit[1]->SetText("7");
        d.RefEdit->SetText("12");
        d.AmpEdit->SetText("0.0015");
        d.SlopeEdit->SetText("-0.0002");
        d.VerticalRadio->SetChecked(true);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("B2mag")));
    EXPECT_EQ(TableId, 5);
    EXPECT_EQ(DisplayCode.view(), "2M");
    EXPECT_TRUE(StatusFlags[TrajectoryValid]);
    EXPECT_NEAR(OrbitZ[2 * 12 - 1], 0.0015, 1e-12);
    EXPECT_NEAR(OrbitZ[2 * 12], -0.0002, 1e-12);
    EXPECT_NEAR(OrbitZ[2 * 3 - 1], 0.0, 1e-15) << "nothing before the first kick";
    EXPECT_EQ(SteerInput.Plane, 'V');
}

// A statistics library as the ring and line windows see it through the registry: the dialog's result, a run
// that makes a given number of machines, and the window that records what it was given.
struct TFakeStatistics {
    // The results and counts are read and written through this object at the time of each call, so
    // a test can change DialogResult or Machines between two clicks. The registered functions keep
    // its address, so it has to stay in place while they can be called. DialogResult 1 starts a
    // run, 2 is a cancel and 4 goes to the kick editor.
    int DialogResult = 1, Machines = 0, Shown = 0, Observation = -1;
    int Runs = 0;
    void Register(const char* code) {
        RegisterLauncher("ExecStatisticsDlg", [this](TComponent*) { return DialogResult; });
        RegisterStatisticsRun(code, [this](TComponent*, TProgressBar* bar, int& observation) {
            ++Runs;
            EXPECT_NE(bar, nullptr);
            // An arbitrary position, there to show whether the window command passes it on or puts
            // its own in its place.
            observation = 17;
            StatSetCount = Machines;
        });
        RegisterStatisticsWindow(
            [this](TComponent* owner, int observation, char) {
                EXPECT_EQ(owner, Line_Window);
                ++Shown;
                Observation = observation;
            },
            [] { return StatSetCount; });
    }
};

TEST_F(OrbitCommandsTest, StatisticsFrameShowsTheWindowOnlyForMachinesMade) {
    TFakeStatistics fake;
    RegisterErrorsWindows();
    errorsRegistered_ = true;
    // Registered after RegisterErrorsWindows, so that nothing registered there can take the place
    // of these functions. The real kick window is still needed for the last part of the test.
    fake.Register("ES");
    RegisterStatisticsRun("TS", {});
    OpenLine();
    ASSERT_TRUE(Line_Window->Item("BetaModStats")->Enabled());
    EXPECT_FALSE(Line_Window->Item("TrackStats")->Enabled()) << "no run registered for it";

    // A run may end without a single machine, for instance when it is stopped. Then there is
    // nothing to plot, so neither the window nor the valid flag may appear, though the run itself
    // is counted.
    fake.Machines = 0;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    EXPECT_EQ(fake.Runs, 1);
    EXPECT_EQ(fake.Shown, 0);
    EXPECT_FALSE(StatusFlags[BetaModulationValid]);
    EXPECT_EQ(DisplayCode.view(), "ES");

    fake.Machines = 12;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    EXPECT_EQ(fake.Shown, 1);
    // The run reported 17, so a window given that number would show up here; -1 would mean that it
    // was never called.
    EXPECT_EQ(fake.Observation, 0) << "the line's betatron statistics give no observation position";
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Quad));
    EXPECT_TRUE(StatusFlags[BetaModulationValid]);
    EXPECT_FALSE(Line_Window->ProgressPanel->Visible());

    fake.DialogResult = 2;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    EXPECT_EQ(fake.Runs, 2) << "cancelled: no run";

    // Result 4: the quadrupole-kick editor; on its return the resume shows the machines made meanwhile.
    fake.DialogResult = 4;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "kick");
    EXPECT_EQ(Kick_Window->KindTable(), 9);
    // Leaving the editor calls the run a third time, with 12 machines set, and then shows the
    // window a second time. The counts together tell a proper resume from a second run made by the
    // line window.
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    EXPECT_EQ(WorkingWindow.view(), "line");
    EXPECT_EQ(fake.Shown, 2);
    EXPECT_EQ(fake.Runs, 3) << "the kick window made the machines by the same run; the resume runs nothing";
}

// The statistics dialog asked to use the kicks already stored, for the given number of machines, globally.
void AnswerStatisticsDialog(Session& session, int machines) {
    session.AnswerModal<TStatisticsDlg>([machines](TStatisticsDlg& d) {
        d.RadioButton2->SetChecked(true);
        TypeText(*d.Edit1, std::to_string(machines));
        Click(*d.OKBtn);
    });
}

// What the statistics plot was handed, read while it is shown, then closed.
struct TShownPlot {
    // The counters and the -1 values tell a plot that was not shown from one shown with no
    // machines. The queued answer writes into this object, so it has to live until the click that
    // opens the plot has returned.
    int Count = 0, Sets = -1, Rejected = -1;
    std::string Kind, Caption;
    void Answer(Session& session, const std::string& screenshot = {}) {
        // The file name is copied into the answer, because the argument may be a temporary that is
        // gone when the plot opens. What the test wants to know is read before the window is
        // closed, and closing it lets the menu click return.
        session.AnswerModal<TStatsWnd>([this, screenshot](TStatsWnd& w) {
            ++Count;
            Kind = w.Kind;
            Caption = w.Caption();
            Sets = StatSetCount;
            Rejected = w.RejectedCount;
            if (!screenshot.empty()) {
                fs::create_directories(LATTICOR_SCREENSHOT_DIR);
                ProcessEvents();
                SaveWindowPng(w, std::string(LATTICOR_SCREENSHOT_DIR) + "/" + screenshot);
            }
            w.Close();
        });
    }
};

// Runs the real statistics twice with one fixed seed. The first run shows that the machines are
// made, plotted and within reach of the kicks; the second must give the same records exactly,
// although it starts with the kicks that the first left in memory.
TEST_F(OrbitCommandsTest, RingClosedOrbitStatisticsRunRealMachinesIntoTheStatisticalPlots) {
    OpenRing();
    // Random dipole kicks of rms a at every QF, truncated at the cut.
    const double a = 1e-4;
    Settings.RandomDipoleErrors = TRandomDipoleErrors{};
    Settings.RandomDipoleErrors.SeriesName1 = "QF";
    Settings.RandomDipoleErrors.SeriesKickX1 = a;
    Settings.RandomDipoleErrors.SeriesKickZ1 = a;
    HoldKicksAs(TKickKind::Dipole);
    ASSERT_TRUE(Ring_Window->Item("CO_stats")->Enabled());
    SetFixedClockSeed(2718);

    const int n = 12;
    std::vector<std::array<double, 4>> first;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        session_->ClearMessages();
        AnswerStatisticsDialog(*session_, n);
        // The second run's machines replace the kicks the first one left: asked first.
        if (run == 1) session_->AnswerMessageBox(IDYES);
        TShownPlot plot;
        plot.Answer(*session_, run == 0 ? "statistics-ring-closed-orbits.png" : "");
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("CO_stats")));
        ProcessEvents();
        EXPECT_EQ(session_->MessageCaptions(), run == 0 ? std::vector<std::string>{} : std::vector<std::string>{"DELETE?"});
        EXPECT_EQ(plot.Count, 1);
        EXPECT_EQ(plot.Kind, "CS");
        EXPECT_EQ(plot.Caption, "STATISTICAL PLOTS");
        EXPECT_EQ(plot.Sets, n);
        EXPECT_EQ(plot.Rejected, 0);
        EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
        EXPECT_EQ(DisplayCode.view(), "CO") << "the plot hands the closed-orbit code back";

        // Each machine's horizontal span within twice the largest orbit the truncated kicks can make.
        const double q = TuneX;
        // The bound takes each kick at the cut, each cosine of the closed orbit formula as 1 and
        // the largest beta at the observer. For example, with a cut of 3, beta 10 m at both places
        // and a tune of 0.25, one QF adds 3 * 1e-4 * 10 / 1.414 = 2.1 mm.
        double bound = 0, betaMax = 0;
        for (int i = 1; i <= UnitCount; ++i) betaMax = std::max(betaMax, BetaX[i]);
        for (int j = 1; j <= UnitCount; ++j)
            if (UnitName[j] == "QF") bound += Settings.RandomDipoleErrors.Cut * a * std::sqrt(betaMax * BetaX[j]);
        bound /= 2 * std::fabs(std::sin(std::numbers::pi * q));
        std::vector<std::array<double, 4>> records;
        for (int m = 1; m <= n; ++m) {
            const TStatRecord& r = OrbitStatSets[m];
            records.push_back({r[1], r[2], r[3], r[4]});
            EXPECT_GT(r[1], 0) << m;
            // The span runs from the lowest to the highest point of the orbit, and each may be as
            // far as the bound from the axis, hence the factor 2.
            EXPECT_LT(r[1], 2 * bound) << m;
        }
        EXPECT_NE(records.front(), records.back()) << "every machine draws kicks of its own";
        if (run == 0) first = records;
        else EXPECT_EQ(records, first) << "the fixed seed repeats the machines";
    }
    // The seed is global, so it is released again for whatever draws random numbers next.
    ClearFixedClockSeed();
}

// The counterpart for the line, with quadrupole errors in place of dipole kicks. No name is set,
// only an excitation error for the quadrupoles, and the records are kept in a table of their own,
// BetaModStatSets.
TEST_F(OrbitCommandsTest, LineBetaModulationStatisticsRunRealMachinesIntoTheStatisticalPlots) {
    OpenLine();
    Settings.RandomQuadErrors = TRandomQuadErrors{};
    Settings.RandomQuadErrors.Excitation = 0.01;
    HoldKicksAs(TKickKind::Quad);
    ASSERT_TRUE(Line_Window->Item("BetaModStats")->Enabled());
    SetFixedClockSeed(31415);

    const int n = 10;
    AnswerStatisticsDialog(*session_, n);
    TShownPlot plot;
    plot.Answer(*session_);
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("BetaModStats")));
    ProcessEvents();
    EXPECT_EQ(plot.Count, 1);
    EXPECT_EQ(plot.Kind, "ES");
    EXPECT_EQ(plot.Sets, n);
    EXPECT_TRUE(StatusFlags[BetaModulationValid]);
    for (int m = 1; m <= n; ++m) {
        // Largest |d beta / beta| of 1 % gradient errors: above zero, well below one.
        EXPECT_GT(BetaModStatSets[m][1], 0) << m;
        EXPECT_LT(BetaModStatSets[m][1], 0.5) << m;
    }

    ClearFixedClockSeed();
}

// Follows one command through two windows. The dialog's choices have to outlast the visit to the
// kick editor, so they wait in globals: the plane in StatsPlane, the number of correctors in
// EndPosition, and the lists in CorrectorPos and MonitorCount. On return the run uses them, hands
// the plane to the plot and sets the globals back.
TEST_F(OrbitCommandsTest, CorrectedOrbitStatisticsOfferTheCorrectorsAndResumeWithTheirPlane) {
    OpenRing();
    // Four drifts serve as combined correctors; no monitor type is present, so the quadrupoles are monitors.
    std::vector<int> hvcor;
    // The positions are collected in beam order, the order in which the command is expected to
    // list the correctors.
    for (int i = 1; i <= UnitCount && hvcor.size() < 4; ++i)
        if (UnitType[i] == "DRIFT") {
            UnitType[i] = "HVCOR";
            hvcor.push_back(i);
        }
    ASSERT_EQ(hvcor.size(), 4u);
    int quadrupoles = 0;
    for (int i = 1; i <= UnitCount; ++i) quadrupoles += UnitType[i] == "QUADR";
    ASSERT_TRUE(Ring_Window->Item("COCO_Stats")->Enabled());

    // Prepare the kicks first, vertical plane, three correctors: the set-up goes to the dipole-kick editor.
    session_->AnswerModal<TCor_Stat_Dlg>([&](TCor_Stat_Dlg& d) {
        EXPECT_TRUE(d.RadioButton13->Checked()) << "the correctors by type";
        EXPECT_TRUE(d.RadioButton10->Checked()) << "the monitors on the quadrupoles";
        d.RadioButton1->SetChecked(true);
        Click(*d.RadioButton6, 8, 11);  // on its button
        EXPECT_TRUE(d.RadioButton6->Checked());
        Screenshot(d, "statistics-corrected-orbits-dialog.png");
        EXPECT_EQ(d.Lists.Plane, 'V');
        TypeText(*d.Edit1, "8");
        TypeText(*d.Edit3, "3");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("COCO_Stats")));
    ProcessEvents();
    ASSERT_EQ(WorkingWindow.view(), "kick");
    EXPECT_EQ(DisplayCode.view(), "CC");
    EXPECT_EQ(StatsPlane, 'V');
    // For as long as the command waits, EndPosition holds the three correctors to be used and not
    // a position in the lattice. All four are still in the list, as the choice of three is left to
    // the correction of each machine.
    EXPECT_EQ(EndPosition, 3);
    ASSERT_EQ(CorrectorCount, 4);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(CorrectorPos[k], hvcor[k - 1]) << k;
    EXPECT_EQ(MonitorCount, quadrupoles);

    // The user's random corrector errors in the editor, then back: the run corrects each machine.
    const double a = 1e-4;
    Settings.RandomDipoleErrors = TRandomDipoleErrors{};
    // The random errors go to the units with the first corrector's name. They are entered only
    // now, as if typed in the open kick window, and the return from it starts the run.
    Settings.RandomDipoleErrors.SeriesName1 = UnitName[hvcor[0]];
    Settings.RandomDipoleErrors.SeriesKickX1 = a;
    Settings.RandomDipoleErrors.SeriesKickZ1 = a;
    HoldKicksAs(TKickKind::Dipole);
    SetFixedClockSeed(99);
    char plotPlane = ' ';
    int sets = 0;
    session_->AnswerModal<TStatsWnd>([&](TStatsWnd& w) {
        plotPlane = w.PlaneChar;
        sets = StatSetCount;
        EXPECT_EQ(w.Kind, "CC");
        w.Close();
    });
    ASSERT_TRUE(ClickMenu(*Kick_Window->Prior));
    ProcessEvents();
    ClearFixedClockSeed();
    EXPECT_EQ(WorkingWindow.view(), "ring");
    EXPECT_GT(sets, 0);
    EXPECT_EQ(plotPlane, 'V');
    // A comma means that no plane is waiting. If V stayed here, a later plot could take it for its
    // own.
    EXPECT_EQ(StatsPlane, ',') << "the plane is handed to the plot once";
    EXPECT_EQ(EndPosition, UnitCount);
    EXPECT_EQ(StartPosition, 1);
}

TEST_F(OrbitCommandsTest, GeometryDialogSnapsAnglesAndRefusesWhatIsOutOfRange) {
    struct TAngleCase {
        int Field;  // 4 horizontal, 5 roll, 6 elevation
        const char* Text;
        const char* Message;  // empty: accepted
        double Stored;
    };
    const double pi = std::numbers::pi;
    const TAngleCase cases[] = {
        {4, "6.283190", "", 2 * pi},
        {4, "6.2832", "Angle should be in range 0 to 2*Pi.", 0},
        {4, "-0.000001", "Angle should be in range 0 to 2*Pi.", 0},
        {5, "3.141600", "", pi},
        {5, "-3.141600", "", -pi},
        {5, "3.1417", "Angle/phase should be in range -Pi to +Pi.", 0},
        {6, "1.570800", "", pi / 2},
        {6, "1.5709", "Angle should be in range -Pi/2 to +Pi/2.", 0},
    };
    UnitCount = 4;
    StatusFlags[GeometryValid] = false;
    for (const TAngleCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto d = MakeForm<TGeomDlg>(nullptr);
        d->Show();
        TEdit* field = c.Field == 4 ? d->Edit4 : c.Field == 5 ? d->Edit5 : d->Edit6;
        field->SetText(c.Text);
        Session s;
        if (*c.Message) s.AnswerMessageBox(IDOK);
        Click(*d->OKBtn);
        if (*c.Message) {
            ASSERT_EQ(s.Messages().size(), 1u);
            EXPECT_EQ(s.Messages()[0].Text, c.Message);
            EXPECT_EQ(d->ModalResult(), 0);
            // After a refusal the dialog stays open with the cursor in the field at fault.
            EXPECT_EQ(d->ActiveControl(), field);
        } else {
            EXPECT_EQ(d->ModalResult(), mrOk);
            // The start belongs to position 1, whose second entries hold the angles: the
            // horizontal one in SurveyX, the roll in SurveyY and the elevation in SurveyZ. The
            // first entries hold the coordinates.
            const double stored = c.Field == 4 ? SurveyX[2] : c.Field == 5 ? SurveyY[2] : SurveyZ[2];
            EXPECT_EQ(stored, c.Stored);
        }
        d->Close();
    }
}

// A survey started away from the origin and turned by an angle must still end where it began, at
// the lattice exit N + 1. The survey is a command of the main window, so the ring window is left
// first.
TEST_F(OrbitCommandsTest, RingSurveyedFromAnEnteredStartClosesOnIt) {
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("Prior"));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_TRUE(Main_Window->GeomCalc->Enabled());
    session_->AnswerModal<TGeomDlg>([](TGeomDlg& d) {
        d.Edit1->SetText("12.5");
        d.Edit2->SetText("-3");
        d.Edit3->SetText("0.25");
        d.Edit4->SetText("0.7");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
    const int n = UnitCount;
    EXPECT_NEAR(SurveyX[2 * (n + 1) - 1], 12.5, 1e-9);
    EXPECT_NEAR(SurveyY[2 * (n + 1) - 1], -3, 1e-9);
    EXPECT_NEAR(SurveyZ[2 * (n + 1) - 1], 0.25, 1e-9);
    // Once round the ring the direction has turned by 2 pi, so the angle at the exit may be 0.7 or
    // differ from it by a whole turn. std::remainder brings the difference into -pi to pi, where
    // either counts as zero.
    EXPECT_NEAR(std::remainder(SurveyX[2 * (n + 1)] - 0.7, 2 * std::numbers::pi), 0, 1e-9);
    EXPECT_EQ(Settings.SurveyStartX, 12.5);
    EXPECT_EQ(Settings.SurveyStartAngleH, 0.7);
    EXPECT_EQ(TableId, 4) << "the geometry table";

    // The next opening offers the start just computed; its block reloads through the notebook.
    session_->AnswerModal<TGeomDlg>([](TGeomDlg& d) {
        EXPECT_EQ(std::stod(d.Edit1->Text()), 12.5);
        d.OnClick_CopyToNotebook(nullptr);
        const std::string stamp = d.TextBlock->Strings(0);
        // The field is overwritten first, so that the 12.5 read afterwards can only come from the
        // notebook block. The stamp in its first line goes into Edit7 to name that block.
        d.Edit1->SetText("0");
        d.Edit7->SetText(stamp);
        d.OnClick_LoadFromNotebook(nullptr);
        EXPECT_EQ(std::stod(d.Edit1->Text()), 12.5);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
}

// A ring that closes by symmetry: four equal sides, each a bend of 90 degrees over 2 m and a drift
// of 1.5 m, 8 units in all. What is left at the exit is the rounding of the survey alone, so the
// tolerance is 1e-12 here.
TEST_F(OrbitCommandsTest, FourBendRingSurveyedFromAnEnteredStartClosesOnIt) {
    ASSERT_TRUE(Start());
    TRefCase c;
    c.Mass = 0.93827208816;
    c.Energy = c.Mass + 1.0;
    for (int k = 0; k < 4; ++k) {
        c.Elements.push_back({"B", "SBEND", 2.0, std::numbers::pi / 2});
        c.Elements.push_back({"D", "DRIFT", 1.5});
    }
    LoadRefCase(c);
    ASSERT_TRUE(Main_Window->GeomCalc->Enabled());
    session_->AnswerModal<TGeomDlg>([](TGeomDlg& d) {
        d.Edit1->SetText("-4");
        d.Edit2->SetText("7.5");
        d.Edit3->SetText("1");
        d.Edit4->SetText("2.5");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
    const int n = UnitCount;
    ASSERT_EQ(n, 8);
    EXPECT_NEAR(SurveyX[2 * (n + 1) - 1], -4, 1e-12);
    EXPECT_NEAR(SurveyY[2 * (n + 1) - 1], 7.5, 1e-12);
    EXPECT_NEAR(SurveyZ[2 * (n + 1) - 1], 1, 1e-12);
    // Modulo a whole turn this would also hold for a direction that had not turned at all. The
    // check at position 5, the entrance of the third bend, adds that half of the turn has been
    // made there.
    EXPECT_NEAR(std::remainder(SurveyX[2 * (n + 1)] - 2.5, 2 * std::numbers::pi), 0, 1e-12);
    // Half-way round, after two bends and two drifts, the orbit points the other way.
    EXPECT_NEAR(std::remainder(SurveyX[2 * 5] - 2.5 - std::numbers::pi, 2 * std::numbers::pi), 0, 1e-12);
    EXPECT_TRUE(ClosedRing);
}

}  // namespace
}  // namespace latticor::testing
