// Orbit bumps and steering with their input dialog: local three-magnet bumps, the dialog's checks, the bump
// blocks of the notebook, and two-magnet steering to a wanted position and slope.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Inpt_Bmp.h"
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

// Enters a 3-magnet bump in the dialog.
void AnswerBump3(Session& s, int k1, int k2, int k3, int ref, double amplitude, bool add) {
    // The answer runs when the dialog opens, at a later click and after this helper has returned,
    // so its values are captured by copy. A caller queues it before ClickMenu, because the dialog
    // runs inside the click.
    s.AnswerModal<TBumpInput>([=](TBumpInput& d) {
        d.KickEdit[0]->SetText(std::to_string(k1));
        d.KickEdit[1]->SetText(std::to_string(k2));
        d.KickEdit[2]->SetText(std::to_string(k3));
        d.RefEdit->SetText(std::to_string(ref));
        // std::to_string writes six decimals: 0.002 is typed as 0.002000, and an amplitude finer
        // than 1e-6 m would be lost on its way into the field.
        d.AmpEdit->SetText(std::to_string(amplitude));
        (add ? d.AddRadio : d.DeleteRadio)->SetChecked(true);
        d.HorizontalRadio->SetChecked(true);
        Click(*d.OKBtn);
    });
}

// Three bumps follow one another: one alone, a second added to it, and the second once more with
// deletion. The last leaves the second bump's kicks by themselves in memory, which gives the share
// to check the sum with. Position i has its horizontal entry at 2 * i - 1, so the height at
// reference point 5 is read from OrbitX[9].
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
    // A thin kick at the entrance of a unit changes the slope there and not yet the position, so
    // the orbit is still zero at kick 3 itself. Behind the third kick, at 11, the bump must be
    // closed again. Positions 4 to 11 are left out.
    for (int i = 1; i <= n; ++i)
        if (i <= 3 || i > 11) {
            EXPECT_NEAR(OrbitX[2 * i - 1], 0.0, 1e-12) << i;
        }
    EXPECT_EQ(Bump3Input.Kick2, 7) << "the record keeps the entry";
    Screenshot(*Ring_Window, "ring_window_table7_bump.png");

    // Added to the kicks in memory: the second bump's kicks are summed in and the orbits superpose; a kick at the
    // lattice exit N + 1 (the exit half of the last unit's error kicks) stays.
    KickMemory[2 * (n + 1) - 1] = 3e-5;
    // The copy starts at KickMemory[1] and has 2 * n entries, so its zero-based entry 2 * i - 2 is
    // KickMemory[2 * i - 1]: the kick of unit 3 is entry 4 here and KickMemory[5] in the table.
    // The exit position lies outside the copy and is checked by itself.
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
    // Memory now holds the second bump alone, so the earlier total must be the first bump's kicks
    // plus these, unit by unit. Both bumps kick at 7 and 11, while 3 belongs to the first and 15
    // to the second.
    for (int i = 1; i <= n; ++i) {
        EXPECT_NEAR(total[2 * i - 2], kicks[2 * i - 2] + KickMemory[2 * i - 1], 1e-15) << i;
    }
    EXPECT_NE(total[2 * 3 - 2], 0.0) << "the first bump's kick stays";
    EXPECT_NE(total[2 * 15 - 2], 0.0) << "the second bump's kick is added";
}

// The entry says add, but memory holds quadrupole kicks, which cannot be summed with the dipole
// kicks of a bump. The command therefore asks, clears the table and enters the bump alone. The
// value at the exit N + 1 goes too, whereas a dipole kick there stays when a bump is added.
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

// UnitCount is lowered by hand to one below the minimum for five magnets. The last modal caption
// is still that of the input dialog from opening the ring, which shows that the refusal comes
// before a bump dialog is opened.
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
    const char* What;
    int Kind;
    bool Ring;
    std::array<const char*, 5> Kicks;
    const char *Ref, *Amp, *Slope, *Ref2, *Amp2;
    const char* Message;  // empty: accepted
};

// The dialog is made without a ring window, so the test sets UnitCount, ClosedRing and
// WorkingWindow itself. Positions 0 and 101 fall outside the 100 units. A reference point on a
// kick does not count as inside: 12 is refused when the third kick is at 12. In a ring the kicks
// 99, 2, 4 are in beam order with the reference at 1, while a line refuses them.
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
        Session s;
        if (*c.Message) s.AnswerMessageBox(IDOK);
        // Cleared before the click, so that 0 afterwards means that OK did not accept the entry.
        d->SetModalResult(0);
        Click(*d->OKBtn);
        if (*c.Message) {
            ASSERT_EQ(s.Messages().size(), 1u);
            EXPECT_EQ(s.Messages()[0].Text, c.Message);
            EXPECT_EQ(d->ModalResult(), 0);
        } else {
            EXPECT_TRUE(s.Messages().empty());
            EXPECT_EQ(d->ModalResult(), mrOk);
            // For the bump across the ring's end the second kick must come back as 2, not as 102
            // counted on past the 100 units.
            EXPECT_EQ(d->Values.Kick[1], std::atoi(c.Kicks[1])) << "positions come back as entered";
        }
        d->Close();
    }
}

// The first line of a copied block is its stamp, and the stamp typed into another dialog picks the
// block to load. The second line names the kind of bump, by which a dialog of another kind refuses
// the block and keeps its fields.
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
    // The block has a valid stamp and heading but ends after its first kick. A loader that filled
    // the fields line by line would leave 44 in the first one, so the 9 typed below must survive.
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

// Two kicks give two free angles, just enough for the two conditions at position 12: its height in
// OrbitZ[23] and its slope in OrbitZ[24]. Unlike a closed bump, the trajectory need not return to
// zero behind the last kick.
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

}  // namespace
}  // namespace latticor::testing
