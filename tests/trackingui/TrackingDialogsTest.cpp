// The dialogs of distribution tracking through the test API: the environment (kicks deleted or purged), the
// number of turns, the beam, segment and points dialogs, direct space charge with its subdivision, ramping
// with its notebook block, and multi-turn injection; screenshots of each.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TrackingWindowFixture.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "core/ParticleFiles.h"
#include "core/Reset.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Notebook.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/DirectSpaceCharge.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/Dlg_Pnts.h"
#include "trackingui/Dlg_Ramp.h"
#include "trackingui/Dlg_Segm.h"
#include "trackingui/Dlg_SpC3.h"
#include "trackingui/Dlg__MTI.h"

namespace latticor::testing {

// Presses the touch that reads particles or maps, with its dialogs answered in advance. The
// answers must be queued before the press, because the dialogs open and close inside it. The old
// messages are cleared first, so that a caller can count exactly those of this one reading.
void TrackingWindowTest::ReadPointsFile(TDistribTranWnd& w, const std::string& file, bool map) {
    session_->ClearMessages();
    session_->AnswerModal<TPoints_Dlg>([map](TPoints_Dlg& d) {
        Click(map ? *d.RadioButton3 : *d.RadioButton2);
        // The map choice needs a momentum deviation before OK is taken, so zero is typed; the
        // particle choice goes on without one.
        if (map) TypeText(*d.Edit1, "0");
        Click(*d.OKBtn);
    });
    session_->AnswerFileDialog(file);
    // The callers read files that are refused, and this answers the message box of the refusal.
    session_->AnswerMessageBox(IDOK);
    Press(w, TouchL(2));
}

namespace {

// Runs the environment dialog once for each row of the table, with two kicks put in memory afresh,
// and checks the result, the kicks, the switches and the question against the row. A last opening,
// as from the line window, looks at the scattering boxes.
TEST_F(TrackingWindowTest, EnvironmentDeletesOrPurgesKicks) {
    WorkingWindow = "ring";
    UnitCount = 3;
    // Kicks go only once the user agrees to the question naming them, whose Enter default keeps them: No leaves
    // the dialog open on its choice.
    struct Case {
        // Picks the radio button: true clicks RadioButton2, which tracks with the kicks, and false
        // clicks RadioButton1, which deletes them.
        bool Track;
        // The kind that owns the memory in this case. Tracking goes on with dipole kicks but not
        // with quadrupole kicks, so the rows that track ask a question for the second kind and
        // none for the first.
        bool QuadKicks;
        int Answer;  // to the question; 0 when none is asked
        // Whether both entries must read zero afterwards; if not, they must still hold the values
        // written below.
        bool Purged;
        // The first line of the question, or null where none may be asked; the expected number of
        // messages follows from it too.
        const char* Question;
    } cases[] = {{false, false, IDYES, true, "Tracking as chosen deletes what memory holds: 2 dipole kicks."},
                 {false, false, IDNO, false, "Tracking as chosen deletes what memory holds: 2 dipole kicks."},
                 {true, true, IDYES, true, "Tracking as chosen deletes what memory holds: 2 quadrupole kicks."},
                 {true, true, IDNO, false, "Tracking as chosen deletes what memory holds: 2 quadrupole kicks."},
                 {true, false, 0, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Track ? (c.QuadKicks ? "track with quadrupole kicks" : "track") : "delete") +
                     (c.Answer == IDNO ? ", kept" : ""));
        session_->ClearMessages();
        // The memory is handed over and filled again in each round, since a case answered with Yes
        // leaves it empty.
        GiveKickMemoryTo(c.QuadKicks ? TKickKind::Quad : TKickKind::Dipole);
        KickMemory[3] = 0.002;
        // With 3 units this is entry 7, one past the two entries of each unit (1 to 6). A purge
        // that ended at 2 * UnitCount would leave it behind, and the check for zero below would
        // fail.
        KickMemory[2 * (UnitCount + 1) - 1] = 0.001;  // the exit half of the last unit's error kicks
        // An answer is queued just for the cases that ask, so the queue holds nothing left over
        // for the next case.
        if (c.Answer) session_->AnswerMessageBox(c.Answer);
        bool open = false;
        session_->AnswerModal<TTrckEnvironDlg>([&](TTrckEnvironDlg& d) {
            Click(c.Track ? *d.RadioButton2 : *d.RadioButton1);
            Click(*d.OKBtn);
            // OK that is answered with No gives no modal result. The dialog would then wait for
            // more input, so Cancel has to end it, which is why the result expected below is
            // mrCancel.
            open = d.ModalResult() == mrNone;
            if (open) Click(*d.CancelBtn);
        });
        bool dip = true, mom = true, mis = true, loss = true, scat = true;
        int result = 0;
        ExecTrckEnvironDlg(nullptr, dip, mom, result, loss, scat, mis);
        EXPECT_EQ(result, c.Answer == IDNO ? mrCancel : mrOk);
        EXPECT_EQ(open, c.Answer == IDNO);
        EXPECT_EQ(KickMemory[3], c.Purged ? 0.0 : 0.002);
        EXPECT_EQ(KickMemory[2 * (UnitCount + 1) - 1], c.Purged ? 0.0 : 0.001);
        EXPECT_TRUE(dip) << "the next opening proposes tracking with the kicks";
        EXPECT_TRUE(mom && mis && loss && scat) << "unchanged switches stay";
        EXPECT_FALSE(c.Purged && KickMemoryHolds(TKickKind::Quad));
        EXPECT_EQ(KickMemoryHolds(TKickKind::Quad), c.QuadKicks && !c.Purged);
        ASSERT_EQ(session_->Messages().size(), c.Question ? 1u : 0u);
        // The case without a question has no message, so there is no first element to look at.
        if (!c.Question) continue;
        EXPECT_EQ(session_->Messages()[0].Caption, "DELETE?");
        EXPECT_EQ(session_->Messages()[0].Text, std::string(c.Question) + "\r\nDelete them? No keeps them.");
        EXPECT_EQ(session_->Messages()[0].Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) << "Enter keeps";
    }
    // The line window's scattering boxes carry the two switches, inverted.
    WorkingWindow = "line";
    // The box starts unchecked because scat goes in as true, and the click that checks it brings
    // scat back as false. The other switch, loss, is not touched and has to stay true.
    session_->AnswerModal<TTrckEnvironDlg>([&](TTrckEnvironDlg& d) {
        EXPECT_TRUE(d.GroupBox4->Visible());
        EXPECT_FALSE(d.CheckBox1->Checked());
        Click(*d.CheckBox1);
        SaveWindowPng(d, Screenshot("tracking_environment"));
        Click(*d.OKBtn);
    });
    bool dip = true, mom = true, mis = true, loss = true, scat = true;
    int result = 0;
    ExecTrckEnvironDlg(nullptr, dip, mom, result, loss, scat, mis);
    EXPECT_FALSE(scat);
    EXPECT_TRUE(loss);
}

// Enter on the environment dialog, whose last choice was to delete the misalignments and momentum kicks, asks
// before the misalignments that a file's placements brought and the kicks typed go; Enter on the question keeps
// them, and the dialog stays open on its choice.
TEST_F(TrackingWindowTest, EnterAloneNeverDeletesMisalignmentsOrKicks) {
    // Four kinds of data are set up: misalignments on two units, one momentum kick and one dipole
    // kick. The first two kinds are marked for deletion by the switches passed below, and the
    // dipole kicks are to be tracked with.
    WorkingWindow = "ring";
    UnitCount = 4;
    MisalignX[2] = 1e-3;
    MisalignTilt[3] = 2e-4;
    MomentumKickMemory[4] = 1e-3;
    GiveKickMemoryTo(TKickKind::Dipole);
    KickMemory[1] = 1e-4;
    session_->AnswerMessageBox(IDNO);  // the Enter default
    bool open = false;
    session_->AnswerModal<TTrckEnvironDlg>([&](TTrckEnvironDlg& d) {
        EXPECT_TRUE(d.RadioButton7->Checked()) << "the last choice: delete any misalignments";
        // Enter presses the default button and so raises the question, which the queued No answers
        // before the call returns. The dialog is then still open, and Escape is needed to leave
        // it.
        PressKey(d, VK_RETURN);
        open = d.ModalResult() == mrNone;
        PressKey(d, VK_ESCAPE);
    });
    // A false switch stands for the last choice to delete: mom and mis start false and dip true.
    // That is why the question counts 1 momentum kick and 2 misalignments but does not mention the
    // dipole kick.
    bool dip = true, mom = false, mis = false, loss = true, scat = true;
    int result = 0;
    ExecTrckEnvironDlg(nullptr, dip, mom, result, loss, scat, mis);
    EXPECT_TRUE(open);
    EXPECT_EQ(result, mrCancel);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text, "Tracking as chosen deletes what memory holds: 1 momentum kick and 2 "
                                            "misalignments.\r\nDelete them? No keeps them.");
    EXPECT_NE(session_->Messages()[0].Flags & MB_DEFBUTTON2, 0u) << "Enter keeps them";
    EXPECT_EQ(MisalignX[2], 1e-3);
    EXPECT_EQ(MisalignTilt[3], 2e-4);
    EXPECT_EQ(MomentumKickMemory[4], 1e-3);
    EXPECT_EQ(KickMemory[1], 1e-4) << "the kicks tracked with stay";
}

// Tries three entries in one opening of the dialog: a text that is no number, a negative number,
// and zero, which is accepted. The first two leave the modal result at 0, so the dialog stays open
// for the next entry.
TEST_F(TrackingWindowTest, NumberOfTurnsRefusesBadInputAndZeroRunsNothing) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // With a beam in store there is something to track, so the count of zero elements at the end
    // comes from the zero turns and not from an empty store.
    AddBeam(*w, 1, 1);
    // One answer for each of the two refusals; the zero raises no message.
    session_->AnswerMessageBoxes({1, 1});
    session_->AnswerModal<TNumOfTurn_Dlg>([](TNumOfTurn_Dlg& d) {
        TypeText(*d.Edit1, "12a");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit1, "-1");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit1, "0");
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(6));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"Cannot decipher integer number.\r\nField: Enter number of turns to be tracked "
                                        "from the present position",
                                        "Parameter cannot be negative."}));
    EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
    EXPECT_EQ(w->ElementsTracked, 0);
}

// Opens the beam dialog three times on the same beam b, so that what one opening stores is what
// the next one starts from: first the limits and the slow-extraction kind, then the separatrix
// beam, then the state after it.
TEST_F(TrackingWindowTest, BeamDialogChecksAndKeepsItsValues) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    w->Beam.EmittanceX = 3.5;
    w->Beam.EmittanceZ = 0.25;
    // The separatrix choice is expected to be enabled below, and the second opening clicks it.
    SeparatrixBeamValid = true;
    // The dialog works on this copy, taken after the two emittances were set, so they appear in
    // its boxes with four decimals.
    TBeamDefinition b = w->Beam;
    session_->AnswerMessageBoxes({1, 1});
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        EXPECT_EQ(Trim(d.Edit[12]->Text()), "3.5000");
        EXPECT_EQ(Trim(d.Edit[13]->Text()), "0.2500");
        EXPECT_TRUE(d.Septrix->Enabled());
        SaveWindowPng(d, Screenshot("beam_dialog"));
        // Just above the limit of 0.04. The value 0.04 itself is typed next and comes back in
        // b.DpP, so the limit is inclusive.
        TypeText(*d.Edit[14], "0.0401");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit[14], "0.04");
        // The momentum is valid by now, so the refusal that follows is due to the count of 0
        // beamlets; the smallest count taken is 1.
        TypeText(*d.Edit[15], "0");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit[15], "2");
        // This kind hides the horizontal emittance box. The 3.5 must therefore survive from b and
        // not be overwritten by what a hidden box holds.
        Click(*d.RadioButton11);
        EXPECT_FALSE(d.Edit[12]->Visible());
        // One box gives both truncations: 2.5 is expected for x and for z.
        TypeText(*d.Edit[11], "2.5");
        Click(*d.OKBtn);
    });
    int result = 0;
    ExecBeam_Dlg(w, 1, false, b, result);
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>{"The momentum deviation cannot exceed +/-0.04",
                                                                  "Integer must be unity or greater."}));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(b.Kind, 11);
    EXPECT_EQ(b.EmittanceX, 3.5) << "the slow-extraction kind keeps the horizontal emittance";
    EXPECT_EQ(b.EmittanceZ, 0.25);
    EXPECT_EQ(b.TruncationX, 2.5);
    EXPECT_EQ(b.TruncationZ, 2.5);
    EXPECT_EQ(b.DpP, 0.04);
    EXPECT_EQ(b.Beamlets, 2);
    // The septum separatrix beam is remembered as kind 12; the next opening checks the first radio.
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        Click(*d.Septrix);
        Click(*d.OKBtn);
    });
    ExecBeam_Dlg(w, 1, false, b, result);
    EXPECT_EQ(b.Kind, 12);
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        EXPECT_TRUE(d.RadioButton1->Checked());
        Click(*d.CancelBtn);
    });
    ExecBeam_Dlg(w, 1, false, b, result);
    EXPECT_EQ(result, 2);
}

// Enters four corners in a crossed order and expects them back sorted: the first coordinate
// rising, and for equal ones the second falling. So (0.005, -5e-5), typed first, comes back last,
// and (-0.005, 5e-5), typed second, comes back first.
TEST_F(TrackingWindowTest, SegmentCornersComeBackCanonical) {
    TSegmentCorners c{};
    double z = 0.001, zp = 0;
    session_->AnswerModal<TSegment_Dlg>([](TSegment_Dlg& d) {
        const char* v[8] = {"0.005", "-5e-5", "-0.005", "5e-5", "0.005", "5e-5", "-0.005", "-5e-5"};
        // The boxes are numbered from 1, and each corner takes two of them: v[0] and v[1] go to
        // boxes 1 and 2.
        for (int k = 0; k < 8; ++k) TypeText(*d.Edit[k + 1], v[k]);
        SaveWindowPng(d, Screenshot("segment_dialog"));
        Click(*d.OKBtn);
    });
    int result = 0;
    ExecSegment_Dlg(nullptr, false, false, c, z, zp, result);
    const TSegmentCorners expect{{{-0.005, 5e-5}, {-0.005, -5e-5}, {0.005, 5e-5}, {0.005, -5e-5}}};
    EXPECT_EQ(c, expect);
    EXPECT_EQ(z, 0.001);
    // The default corners survive an unchanged OK.
    session_->AnswerModal<TSegment_Dlg>([](TSegment_Dlg& d) { Click(*d.OKBtn); });
    // The corners go in already sorted, so this also shows that sorting them again changes
    // nothing.
    ExecSegment_Dlg(nullptr, true, false, c, z, zp, result);
    EXPECT_EQ(c, expect);
}

// Takes the map choice through three tries in one opening: no momentum typed, one far outside the
// limit of 0.04, and a valid one. The two refusals must come in that order, and the choice and the
// momentum are those of the last try.
TEST_F(TrackingWindowTest, PointsDialogNeedsAValidMapMomentum) {
    session_->AnswerMessageBoxes({1, 1});
    session_->AnswerModal<TPoints_Dlg>([](TPoints_Dlg& d) {
        Click(*d.RadioButton3);
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit1, "-1.5");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit1, "0.002");
        Click(*d.OKBtn);
    });
    int choice = 0;
    double dpp = 0;
    ExecPoints_Dlg(nullptr, choice, dpp);
    EXPECT_EQ(session_->MessageTexts()[0], "Enter momentum deviation to be used with map.");
    EXPECT_EQ(session_->MessageTexts()[1], "The momentum deviation cannot exceed +/-0.04");
    EXPECT_EQ(choice, PointsMapFile);
    EXPECT_EQ(dpp, 0.002);
}

// Follows the space-charge touch through a whole cycle: refused beamlet counts, a subdivision
// accepted with OK, switching off, and a subdivision given up with Cancel. The unit count n of the
// uncut ring is the measure for both ways back.
TEST_F(TrackingWindowTest, SpaceChargeDialogCalibratesAndSubdivides) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const int n = UnitCount;
    // Element 3 is the first bend; its alias comes back on its first slice.
    w->CurrentElement = 3;
    UnitAlias[3] = "first bend";
    int sliceIndex = 0;
    session_->AnswerMessageBoxes({1, 1});
    session_->AnswerModal<TDirectSpCh_Dlg>([&](TDirectSpCh_Dlg& d) {
        // Together with the 101 below and the 100 accepted at the end, this fixes the range of
        // beamlets: 0 and 101 are refused, and 100 is still allowed.
        TypeText(*d.Edit3, "0");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit3, "101");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit4, "0.25");
        Click(*d.DivideBtn);
        EXPECT_LT(FigureOfMerit(), 0.25);
        EXPECT_GT(UnitCount, n);
        // The index has to be read after the division. Units ahead of the bend may be cut as well,
        // which moves its first slice to a higher index than 3.
        sliceIndex = d.Element;
        EXPECT_EQ(std::stoi(Trim(d.StaticText6->Caption())), UnitCount);
        SaveWindowPng(d, Screenshot("space_charge_dialog"));
        TypeText(*d.Edit2, "2.0");
        TypeText(*d.Edit3, "100");
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(7));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"No. of beamlets is out of range.", "No. of beamlets is out of range."}));
    EXPECT_EQ(session_->Messages()[0].Caption, "FAULT");
    EXPECT_TRUE(TrackingSpaceChargeOn);
    EXPECT_EQ(w->TouchCaption[2 * TouchL(7)], "NoSpCh");
    EXPECT_EQ(w->CurrentElement, sliceIndex);
    EXPECT_EQ(UnitType[sliceIndex].view(), "SBEND");
    EXPECT_EQ(UnitAlias[sliceIndex].view(), "first bend");
    // If the index has moved, the unit before it must carry another alias; an equal alias there
    // would mean that the dialog came back on a later slice of the same bend.
    EXPECT_TRUE(sliceIndex == 3 || !(UnitAlias[sliceIndex - 1] == UnitAlias[sliceIndex])) << "the first slice";
    // The current is shared among the particles of the beamlets, 100 in each: 2.0 over 100 * 100 =
    // 10000 particles gives 2e-4 for one.
    EXPECT_DOUBLE_EQ(w->Tracker.MacroParticleCurrent, 2.0 / 10000);
    // A second press switches space charge off by a Reset, which restores the lattice.
    Press(*w, TouchL(7));
    EXPECT_FALSE(TrackingSpaceChargeOn);
    EXPECT_EQ(UnitCount, n);
    // Cancel after a subdivision restores the lattice too.
    session_->AnswerModal<TDirectSpCh_Dlg>([&](TDirectSpCh_Dlg& d) {
        TypeText(*d.Edit4, "0.25");
        Click(*d.DivideBtn);
        EXPECT_GT(UnitCount, n);
        Click(*d.CancelBtn);
    });
    Press(*w, TouchL(7));
    EXPECT_EQ(UnitCount, n);
    EXPECT_FALSE(TrackingSpaceChargeOn);
}

// The direct space charge's current of a number of electrons is that of their charge, positive as every current
// the dialog takes.
TEST_F(TrackingWindowTest, SpaceChargeCurrentOfElectronsIsPositive) {
    // Converts a number of electrons into a current with the dialog's button and compares it with
    // N beta c e / L. Both charge variables are set negative, so a sign carried into the formula
    // would show as a negative current.
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    ChargeState = -1;
    ChargeSign = -1;
    double current = 0, expected = 0;
    session_->AnswerModal<TDirectSpCh_Dlg>([&](TDirectSpCh_Dlg& d) {
        TypeText(*d.Edit1, "1E10");
        Click(*d.IBeamBtn);
        current = std::stod(d.Edit2->Text());
        // The entry one past the last unit serves as the length of the whole ring. It is read
        // while the dialog is open, on the same lattice that the button has used.
        expected = 1e10 * RelBeta * 299792458.0 * 1.602176634e-19 / UnitLength[UnitCount + 1];
        // The text has been read by now, so Cancel can close the dialog without switching space
        // charge on.
        Click(*d.CancelBtn);
    });
    Press(*w, TouchL(7));
    // the box shows 7 decimals
    ExpectClose(current, expected, 0, 5e-8, "1e10 electrons round the ring");
    EXPECT_GT(current, 0);
}

// Compares the kick of one tracked step with theory. A round, uniform beam without slopes is read
// from a file and put at the start of a drift, and space charge is switched on. After one step,
// the slope gained per unit of offset is fitted and set against the linear field inside a uniform
// current.
TEST_F(TrackingWindowTest, FileBeamInADiscGetsTheSpaceChargeKickOfAUniformCurrent) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // The store counts 100 particles to a beamlet, so 20 beamlets make the 2000 particles written
    // to the file, and each carries 5.0 / 2000 = 2.5e-3 of the current.
    const int beamlets = 20, count = 100 * beamlets;
    const double a = 0.004, current = 5.0;
    // Particles uniform in a disc, zero slopes, on a deterministic sunflower pattern.
    const std::string file = (dir_ / "disc.pnt").string();
    {
        std::ofstream out(file, std::ios::binary);
        for (int k = 0; k < count; ++k) {
            // The square root gives each particle the same share of the area, so the density is
            // uniform. The radii run from 0.004 * sqrt(0.5 / 2000) = 6.3e-5 to just under 0.004.
            // The fixed angle between neighbours, the golden angle in radians, keeps them from
            // lining up in spokes.
            const double r = a * std::sqrt((k + 0.5) / count), phi = k * 2.399963229728653;
            out << Real23(r * std::cos(phi)) << "," << Real23(0) << "," << Real23(r * std::sin(phi)) << ","
                << Real23(0) << "," << Real23(0) << ",65535,\r\n";
        }
    }
    // The step must cross a drift: it has no focusing of its own, so with zero slopes at the start
    // the slopes after it come from space charge alone.
    ASSERT_EQ(UnitType[2].view(), "DRIFT");
    session_->AnswerModal<TLineDialog>([](TLineDialog& d) {
        TypeText(*d.Edit1, "2");
        Click(*d.OKButton);
    });
    Press(*w, TouchL(5));
    ASSERT_EQ(w->CurrentElement, 2);
    session_->AnswerModal<TPoints_Dlg>([](TPoints_Dlg& d) {
        Click(*d.RadioButton2);
        Click(*d.OKBtn);
    });
    session_->AnswerFileDialog(file);
    Press(*w, TouchL(2));
    ASSERT_EQ(w->StoredParticles, count);
    session_->AnswerModal<TDirectSpCh_Dlg>([&](TDirectSpCh_Dlg& d) {
        TypeText(*d.Edit2, StrFixed(current, 1, 3));
        // The count has to match the file: the current per particle follows from the number of
        // beamlets, and another number here would scale the kick.
        TypeText(*d.Edit3, std::to_string(beamlets));
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(7));
    ASSERT_TRUE(TrackingSpaceChargeOn);
    // The positions are copied before the step, as the kick is compared with the place where each
    // particle started. Index 0 stays unused, since particles count from 1, with the position at 2
    // * i - 1 and the slope at 2 * i.
    std::vector<double> x0(count + 1), z0(count + 1);
    for (int i = 1; i <= count; ++i) x0[i] = ParticleX[2 * i - 1], z0[i] = ParticleZ[2 * i - 1];
    Press(*w, TouchU(5));
    const double L = UnitLength[2], pi = std::acos(-1.0);
    const double expect = 4e-7 * pi * current * L / (2 * pi * (RelGamma * RelGamma - 1) * MagRigidity * a * a);
    double sxy = 0, sxx = 0;
    for (int i = 1; i <= count; ++i) {
        // Inside 0.8 of the radius lie about 0.64 of the particles, some 1280 of 2000. The offset
        // in both planes decides, although the horizontal slope alone is fitted.
        if (std::hypot(x0[i], z0[i]) > 0.8 * a) continue;  // the disc edge carries the discreteness most
        // The two sums give the least-squares line through the origin, with sxy / sxx as its
        // gradient, so particles near the axis, whose kicks are small, weigh little.
        sxy += x0[i] * ParticleX[2 * i];
        sxx += x0[i] * x0[i];
    }
    // 2000 point charges on a regular pattern: the interior field is linear to a few percent.
    ExpectClose(sxy / sxx, expect, 0.05, 0, "dx' = mu0 I L x / (2 pi (gamma^2 - 1) B rho a^2)");
}

// A particle or map file its user may not read is refused with the system's reason and the file, not as a number
// it could not decipher; nothing is added.
TEST_F(TrackingWindowTest, AnUnreadablePointsFileSaysPermissionDenied) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const std::string file = (dir_ / "locked.pnt").string();
    // The file is written before its mode is cleared and before the user changes, as neither would
    // allow it afterwards. Its content is a valid line, so the refusal can come from the
    // permission alone.
    std::ofstream(file) << "0 0 0 0 0 255\r\n";
    ::chmod(file.c_str(), 0);
    // The file checks of a user without the system's rights: root reads every file otherwise.
    const auto user = static_cast<uid_t>(::setfsuid(65534));
    // A probe of whether the change of user has taken the right to read away. If the file still
    // opens, the message cannot be provoked here, so the former user is put back and the test is
    // skipped.
    if (const int fd = ::open(file.c_str(), O_RDONLY); fd >= 0) {
        ::close(fd);
        ::setfsuid(user);
        GTEST_SKIP() << "the file checks cannot be made as another user here";
    }
    // Both choices of the points dialog go through the same checks, because a map file and a
    // particle file must be refused alike.
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map ? "map file" : "particle file");
        const int stored = w->StoredParticles;
        ReadPointsFile(*w, file, map);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "STOP");
        EXPECT_EQ(session_->Messages()[0].Text, "Permission denied.\r\nFile: " + file);
        EXPECT_EQ(w->StoredParticles, stored);
    }
    ::setfsuid(user);
}

// A particle or map file far larger than any of its kind is refused before it is read (the file is sparse: read,
// it would pass as that many separators), with the file and the limit; nothing is added.
TEST_F(TrackingWindowTest, APointsFileAboveItsLimitIsRefusedWithTheLimit) {
    // The file begins with a valid particle and is then stretched to one byte above the limit. A
    // reader that started before looking at the size could add that particle, which the unchanged
    // counts of stored and live particles would show.
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const std::string file = (dir_ / "huge.pnt").string();
    std::ofstream(file) << "0.001 0 0 0 0 255\r\n";
    // Stretching fills the file with zero bytes without writing them one by one, so the test needs
    // neither the time nor, on a file system with sparse files, the space of a full one.
    std::filesystem::resize_file(file, MaxParticleFileBytes + 1);
    for (const bool map : {false, true}) {
        SCOPED_TRACE(map ? "map file" : "particle file");
        const int stored = w->StoredParticles, live = w->LiveParticles;
        ReadPointsFile(*w, file, map);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "STOP");
        EXPECT_EQ(session_->Messages()[0].Text, "The file holds more than 64 MB, far more than any file of its kind: "
                                                "it has not been read.\r\nFile: " + file);
        EXPECT_EQ(w->StoredParticles, stored);
        EXPECT_EQ(w->LiveParticles, live);
    }
}

// Goes through the ramping dialog in one opening: three refusals, a copy to the notebook, a reload
// from it, and OK. Then it checks what was handed to the tracker and tracks two turns to see the
// kick follow its ramp.
TEST_F(TrackingWindowTest, RampingDialogChecksWritesKicksAndReloadsItsBlock) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(NotebookWnd, nullptr);
    session_->AnswerMessageBoxes({1, 1, 1});
    std::string stamp;
    session_->AnswerModal<TRamping_Dlg>([&](TRamping_Dlg& d) {
        // Just above the largest ramp rate; 0.01 is taken below and arrives in the tracker.
        TypeText(*d.Edit[17], "0.0101");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit[17], "0.01");
        TypeText(*d.Edit[1], "5");
        // Rows 1 and 4 now name the same unit. The refusal must put the focus back on the first of
        // the two.
        TypeText(*d.Edit[4], "5");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(d.ActiveControl(), d.Edit[1]);
        // The clash is removed first, so that the next refusal is due to the index beyond the last
        // unit and not to equal indices.
        TypeText(*d.Edit[4], "0");
        TypeText(*d.Edit[1], std::to_string(UnitCount + 1));
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        TypeText(*d.Edit[1], "7");
        // The two boxes of a row exclude each other: checking the second plane has to clear the
        // first.
        Click(*d.CheckBox[2]);
        EXPECT_FALSE(d.CheckBox[1]->Checked());
        TypeText(*d.Edit[5], "0.001");
        TypeText(*d.Edit[9], "0.0");
        TypeText(*d.Edit[13], "4");
        Click(*d.CheckBox[3]);  // row 2 without a plane: "-" in the block
        ASSERT_FALSE(d.CheckBox[3]->Checked() || d.CheckBox[4]->Checked());
        Click(*d.NotebookBtn);
        SaveWindowPng(d, Screenshot("ramping_dialog"));
        // Everything typed after the copy comes back from the notebook.
        const TStrings& lines = NotebookWnd->RichEdit1->Lines();
        // The stamp that names a block stands on the line above its heading. The loop runs to the
        // end of the notebook, so the last block found counts, which is the one just copied.
        for (int k = 0; k < lines.Count(); ++k)
            if (lines[k] == "RAMPING") stamp = lines[k - 1];
        // The row is changed after the copy, so the values checked after the load can have come
        // from the block alone. Row 2 gets a plane as well, which the load has to take away again.
        TypeText(*d.Edit[1], "3");
        Click(*d.CheckBox[1]);
        TypeText(*d.Edit[5], "0.5");
        Click(*d.CheckBox[4]);
        // The blanks around the stamp must not keep the block from being found, and the box shows
        // the stamp without them afterwards.
        TypeText(*d.Edit[19], "  " + stamp + " ");
        Click(*d.LoadBtn);
        EXPECT_EQ(d.Edit[19]->Text(), stamp);
        EXPECT_EQ(Trim(d.Edit[1]->Text()), "7");
        EXPECT_TRUE(d.CheckBox[2]->Checked());
        EXPECT_FALSE(d.CheckBox[1]->Checked());
        EXPECT_EQ(Trim(d.Edit[5]->Text()), "0.001");
        EXPECT_FALSE(d.CheckBox[3]->Checked() || d.CheckBox[4]->Checked()) << "row 2 had no plane: both unchecked";
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(8));
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>{"Momentum ramp rate is too large",
                                                                  "Two bumper indices are equal.",
                                                                  "Index out of range of lattice."}));
    EXPECT_FALSE(stamp.empty());
    // A kick of plane 2 at unit u is held at 2 * u, here entry 14. The start value is there as
    // soon as the dialog is accepted, before any element has been tracked.
    EXPECT_EQ(KickMemory[2 * 7], 0.001);
    EXPECT_EQ(w->Tracker.RampedKicks[0].Unit, 7);
    EXPECT_EQ(w->Tracker.RampedKicks[0].Plane, 2);
    EXPECT_EQ(w->Tracker.MomentumRampPerTurn, 0.01);
    EXPECT_EQ(w->ElementsTracked, 0);
    // After t turns the kick reads start + (end - start) t / T.
    AddBeam(*w, 7, 1);
    // The momentum ramp accepted above is switched off, so the two turns tracked next test the
    // kick ramp by itself.
    w->Tracker.MomentumRampPerTurn = 0;
    // Two whole turns and one step more, so that tracking has entered the turn with t = 2. From
    // 0.001 down to 0 in 4 turns, the kick is then 0.001 * (1 - 2 / 4) = 0.0005.
    for (int k = 0; k < 2 * UnitCount + 1; ++k) Press(*w, TouchU(5));
    ExpectClose(KickMemory[2 * 7], 0.001 * (1 - 2 / 4.0), 1e-12, 1e-18, "two of four ramp turns");
}

// Sets the same kick ramp on a memory held by each kind in turn, with one old kick at unit 3, and
// checks whether that kick stays, whether a question was asked and who owns the memory afterwards.
TEST_F(TrackingWindowTest, RampedKicksLeaveTheKickMemoryToDipoleKicks) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // The kind that held the memory, and whether the kick at unit 3 is kept: a value no kind holds is nobody's
    // kick; another kind's kick goes only once the user agrees, and No keeps it and the dialog open.
    struct Case {
        const char* What;
        TKickKind Kind;
        // Dipole kicks stay beside the ramp, because they are of the ramp's own kind. Otherwise
        // the old kick stays just where the user answers No.
        bool Kept;
        int Answer;  // to the question; 0 when none is asked
    };
    for (const Case& c : {Case{"no kind", TKickKind::None, false, 0}, Case{"dipole kicks", TKickKind::Dipole, true, 0},
                          Case{"quadrupole errors", TKickKind::Quad, false, IDYES},
                          Case{"skew errors", TKickKind::Skew, false, IDYES},
                          Case{"quadrupole errors kept", TKickKind::Quad, true, IDNO}}) {
        // Set again in each round, as a ramp that is accepted clears it; without this, the check
        // that it was cleared would prove nothing after the first round.
        StatusFlags[ClosedOrbitValid] = true;
        session_->ClearMessages();
        ClearKickMemory();
        KickMemory[2 * 3 - 1] = 2e-3;
        HoldKicksAs(c.Kind);
        if (c.Answer) session_->AnswerMessageBox(c.Answer);
        session_->AnswerModal<TRamping_Dlg>([](TRamping_Dlg& d) {
            TypeText(*d.Edit[1], "7");
            // The boxes are set and not clicked: a click toggles, so its outcome would depend on
            // the state in which the dialog opens.
            d.CheckBox[1]->SetChecked(false);
            d.CheckBox[2]->SetChecked(true);
            TypeText(*d.Edit[5], "0.001");
            Click(*d.OKBtn);
            // After a No the dialog is still open and has to be closed here; after an accepted
            // ramp it already has its result, and Cancel must not replace it.
            if (d.ModalResult() == mrNone) Click(*d.CancelBtn);
        });
        Press(*w, TouchL(8));
        EXPECT_EQ(session_->MessageCaptions(), c.Answer ? std::vector<std::string>{"DELETE?"} : std::vector<std::string>{})
            << c.What;
        EXPECT_EQ(KickMemory[2 * 3 - 1], c.Kept ? 2e-3 : 0.0) << c.What;
        if (c.Answer == IDNO) {
            EXPECT_EQ(session_->MessageTexts()[0], "A kick ramp, which takes dipole kicks only, deletes what memory "
                                                   "holds: 1 quadrupole kick.\r\nDelete them? No keeps them.");
            EXPECT_TRUE(KickMemoryHolds(TKickKind::Quad)) << "nothing changed";
            EXPECT_EQ(KickMemory[2 * 7], 0.0) << "no ramp set";
            EXPECT_TRUE(StatusFlags[ClosedOrbitValid]);
            // The checks below are for a ramp that was set, and a refused one leaves the memory
            // with its former owner.
            continue;
        }
        EXPECT_EQ(KickMemory[2 * 7], 0.001) << c.What;
        EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole)) << c.What << ": the memory holds dipole kicks";
        EXPECT_FALSE(KickMemoryHolds(TKickKind::Quad)) << c.What << ": no command may take them for quadrupole errors";
        EXPECT_FALSE(KickMemoryHolds(TKickKind::Skew)) << c.What << ": nor for skew errors";
        EXPECT_FALSE(StatusFlags[ClosedOrbitValid]) << c.What << ": the closed orbit was of other kicks";
    }
}

// Injects one turn of 10 beamlets close to the septum, so that part of the beam hits the wall, and
// compares the losses booked there with a count made from the particles' positions. The four
// dialogs are answered in the order in which the injection opens them.
TEST_F(TrackingWindowTest, InjectionChecksTheStoreAndBooksSeptumLosses) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // 10000 particles fit, one beamlet more does not.
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TMTI_Dlg>([](TMTI_Dlg& d) {
        TypeText(*d.Edit5, "0");
        // Turns times beamlets times 100 must fit the store: 10 * 11 * 100 = 11000 is refused,
        // while 10 * 10 * 100 = 10000 would fill it exactly.
        TypeText(*d.Edit3, "10");
        TypeText(*d.Edit2, "11");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(d.ActiveControl(), d.Edit2);
        TypeText(*d.Edit2, "10");
        // A single turn is enough for the losses: 1 * 10 * 100 gives the 1000 particles expected
        // in store.
        TypeText(*d.Edit3, "1");
        TypeText(*d.Edit7, "0.0005");
        SaveWindowPng(d, Screenshot("injection_dialog"));
        Click(*d.OKBtn);
    });
    // The ramping dialog comes up as part of the injection and is accepted as it stands.
    session_->AnswerModal<TRamping_Dlg>([](TRamping_Dlg& d) { Click(*d.OKBtn); });
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        EXPECT_FALSE(d.Edit[15]->Visible()) << "the injection sets the count";
        TypeText(*d.Edit[12], "0.5");
        TypeText(*d.Edit[13], "0.5");
        Click(*d.RadioButton7);
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TBeamletPosn_Dlg>([](TBeamletPosn_Dlg& d) {
        EXPECT_TRUE(d.Edit[7]->Enabled());
        // The beam centre lies 0.3 mm beyond the far side of the wall, which ends at 0.1 + 0.0005.
        // With the emittance typed above, part of the beam reaches back into the wall and the rest
        // clears it.
        TypeText(*d.Edit[1], "0.1008");
        TypeText(*d.Edit[3], "0");
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(1);
    Press(*w, TouchU(7));
    EXPECT_EQ(session_->MessageTexts().front(), "Insufficient memory. Too many beamlets or too many turns.");
    EXPECT_EQ(session_->Messages().front().Caption, "PLEASE EDIT");
    ASSERT_EQ(w->StoredParticles, 1000);
    int septumLosses = 0;
    // The wall's far side is the dividing line: a particle below 0.1005 counts as lost on the
    // septum. The comparison adds 1 or 0 to the sum.
    for (int i = 1; i <= 1000; ++i) septumLosses += ParticleX[2 * i - 1] < 0.1 + 0.0005;
    // Without a loss the comparison that follows could hold as zero against zero and show nothing.
    ASSERT_GT(septumLosses, 0);
    EXPECT_EQ(ResultPairsX[2 * (6 - 1)], septumLosses) << "septum losses at SeptumIndex - 1";
    EXPECT_EQ(session_->MessageTexts().back(), "Tracking stopped prematurely.")
        << "the injected beam outside the next chamber is lost there";
}

// Asks for two turns of injection but has the first slice lost on its way round. The second slice
// must then stay out, the injection mode must end, and one message tells of the early stop.
TEST_F(TrackingWindowTest, InjectionTurnEndedEarlyInjectsNoFurtherSlice) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // Two turns; the first slice is lost on the chamber after the septum, so turn 1 ends early.
    session_->AnswerModal<TMTI_Dlg>([](TMTI_Dlg& d) {
        TypeText(*d.Edit5, "0");
        TypeText(*d.Edit3, "2");
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TRamping_Dlg>([](TRamping_Dlg& d) { Click(*d.OKBtn); });
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) { Click(*d.OKBtn); });
    session_->AnswerModal<TBeamletPosn_Dlg>([](TBeamletPosn_Dlg& d) {
        // Far enough beyond the wall for the slice to get past the septum and end on the chamber
        // behind it.
        TypeText(*d.Edit[1], "0.105");
        TypeText(*d.Edit[3], "0");
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(1);
    Press(*w, TouchU(7));
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Tracking stopped prematurely."});
    // One slice is 100 particles; a second one would have made it 200.
    EXPECT_EQ(w->StoredParticles, 100) << "the second turn's slice is not injected with the beam elsewhere";
    EXPECT_FALSE(w->InjectionMode);
}

// The septum is looked for in the plane where the injected beam lies outside the aperture, so
// exactly one plane must qualify. The two cases are those that leave no answer, outside in both
// and inside in both, each with its own message and no injection begun.
TEST_F(TrackingWindowTest, InjectionOutsideBothPlanesCannotTellTheSeptum) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    for (auto [x, z, text] : {std::tuple{"0.2", "0.2", "Injected beam is outside aperture horizontally and "
                                                      "vertically. Cannot determine septum position."},
                              std::tuple{"0.0", "0.0", "Injected beam is inside aperture horizontally and "
                                                      "vertically. Place beam beyond septum wall."}}) {
        session_->ClearMessages();
        session_->AnswerModal<TMTI_Dlg>([](TMTI_Dlg& d) { Click(*d.OKBtn); });
        session_->AnswerModal<TRamping_Dlg>([](TRamping_Dlg& d) { Click(*d.OKBtn); });
        session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) { Click(*d.OKBtn); });
        // The names of a structured binding are copied into captures of their own, since C++17
        // does not let a lambda capture them directly.
        session_->AnswerModal<TBeamletPosn_Dlg>([x = x, z = z](TBeamletPosn_Dlg& d) {
            TypeText(*d.Edit[1], x);
            TypeText(*d.Edit[3], z);
            Click(*d.OKBtn);
        });
        session_->AnswerMessageBox(1);
        Press(*w, TouchU(7));
        EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{text});
        EXPECT_FALSE(w->InjectionMode);
    }
}

// Tracks two beams over five elements and takes a picture of each display: real space, phase space
// and the normalised view. The display code is checked before the second and third picture, so
// each file shows the view that its name tells.
TEST_F(TrackingWindowTest, ScreenshotsOfBothViews) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 5, 4.0, 2.0, 0.0, 3.0);
    AddBeam(*w, 1, 2, 2.0, 1.0, 0.001);
    for (int k = 0; k < 5; ++k) Press(*w, TouchU(5));
    // Pending paint events are worked off before each picture, so that it shows the state after
    // the last press.
    ProcessEvents();
    SaveWindowPng(*w, Screenshot("distribution_real_space"));
    Press(*w, TouchU(11));
    EXPECT_EQ(DisplayCode.view(), "D2");
    // The caption names the view that the next press would bring, so it reads real space while
    // phase space is shown.
    EXPECT_EQ(w->TouchCaption[2 * TouchU(11)], "Real Sp.");
    ProcessEvents();
    SaveWindowPng(*w, Screenshot("distribution_phase_space"));
    Press(*w, TouchL(11));
    EXPECT_EQ(DisplayCode.view(), "D3");
    ProcessEvents();
    SaveWindowPng(*w, Screenshot("distribution_normalised"));
}

}  // namespace
}  // namespace latticor::testing
