// The envelope command of the ring and line windows: the track question, the envelope dialog's checks and the
// envelopes it leaves in the tables.
#include <cmath>
#include <filesystem>

#include "AnalysisFixture.h"
#include "analysis/InptEnvl.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphWindows.h"
#include "graphs/PltEnve1.h"

namespace latticor::testing {
namespace {

// Drives the envelope command through the user's own steps: a reference lattice is loaded, the
// ring or line window opened through its input dialog, the Envelope item clicked, and the global
// tables compared with what the dialog was given. Answers to dialogs and message boxes are queued
// on session_ before the click that raises them, so that order has to be kept. The tests also
// write globals such as StatusFlags and LinearTrajectory directly, to put the program in the state
// a case needs.
class EnvelopeRoadTest : public AnalysisTest {
protected:
    // The graph windows are registered here because the ring test opens one of them from the menu.
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterGraphWindows();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
    }
    // The answer that accepts the input dialog unchanged has to be queued before the menu click
    // that opens it. A failed ASSERT ends only this helper, not the test that called it.
    void OpenRing() {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
    void OpenLine() {
        // A transfer line has no periodic solution to start from, so the entry beta functions are
        // set at position 1 before its dialog is accepted.
        BetaX[1] = 10;
        BetaZ[1] = 5;
        session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        ASSERT_NE(Line_Window, nullptr);
    }
    // Fills the two emittances, the momentum spread and the two numbers of sigmas. Edit7, the mean
    // dp/p, is left to the caller because the dialog does not show it in every case.
    static void Enter(TEnvelopeDlg& d, const char* ex, const char* ez, const char* e3, const char* sx,
                      const char* sz) {
        TypeText(*d.Edit1, ex);
        TypeText(*d.Edit2, ez);
        TypeText(*d.Edit3, e3);
        TypeText(*d.Edit4, sx);
        TypeText(*d.Edit5, sz);
    }
};

TEST_F(EnvelopeRoadTest, RingDialogRefusesBadFieldsThenComputesTheEnvelopes) {
    OpenRing();
    ASSERT_FALSE(BunchedBeam) << "the reference ring has no RF";
    TMenuItem& item = *Ring_Window->Item("Envelope");
    EXPECT_EQ(item.Caption(), "&Envelopes...");
    ASSERT_TRUE(item.Enabled());
    // Disabled until envelopes exist; the same item is checked again after the computation.
    EXPECT_FALSE(Ring_Window->Item("EnvelTable")->Enabled());
    // This body runs inside the ClickMenu(item) call further down, not here, so the checks after
    // that click see its effects.
    session_->AnswerModal<TEnvelopeDlg>([&](TEnvelopeDlg& d) {
        EXPECT_EQ(d.Caption(), "INPUT  FOR  ENVELOPES...");
        EXPECT_EQ(d.Label10->Caption(), "BEAM IS UNBUNCHED :");
        EXPECT_EQ(d.Label3->Caption(), "Full relative mom. spread of coasting beam");
        EXPECT_FALSE(d.Edit6->Visible());
        EXPECT_TRUE(d.Edit7->Visible());
        // Each bad field keeps the dialog open with the focus on it, and nothing is computed.
        // The mean dp/p is refused beyond +-0.04 as in every dialog that takes a beam's or a particle's.
        const struct {
            // Each row spoils one field and keeps the others valid, so the refusal can come from
            // that field alone. The code labels failures and selects the text check for 602; the
            // member pointer names the edit that must get the focus.
            const char *ex, *ez, *e3, *sx, *sz, *dpp;
            int code, boxes;
            TEdit* TEnvelopeDlg::*field;
        } bad[] = {{"x+", "1", "0.001", "2", "2", "0", 1004, 1, &TEnvelopeDlg::Edit1},  // the evaluator's reason in it
                   {"1", "0", "0.001", "2", "2", "0", 1005, 1, &TEnvelopeDlg::Edit2},
                   {"1", "1", "0.001", "-2", "2", "0", 1005, 1, &TEnvelopeDlg::Edit4},
                   {"1", "1", "-0.001", "2", "2", "0", 1006, 1, &TEnvelopeDlg::Edit3},
                   {"1", "1", "0.001", "2", "2", "1e300", 602, 1, &TEnvelopeDlg::Edit7},
                   {"1", "1", "0.001", "2", "2", "-0.0401", 602, 1, &TEnvelopeDlg::Edit7}};
        for (const auto& c : bad) {
            // Cleared for each row, so that back() below cannot be a message left by the row
            // before.
            session_->ClearMessages();
            Enter(d, c.ex, c.ez, c.e3, c.sx, c.sz);
            TypeText(*d.Edit7, c.dpp);
            // The refusal box is raised within the OK click, so its answer must already be
            // waiting; the check for no pending answers then proves that the box did appear.
            for (int k = 0; k < c.boxes; ++k) session_->AnswerMessageBox(IDOK);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), 0) << c.code;
            EXPECT_EQ(d.ActiveControl(), d.*(c.field)) << c.code;
            ASSERT_FALSE(session_->MessageCaptions().empty());
            EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE RE-EDIT") << c.code;
            if (c.code == 602) {
                EXPECT_EQ(session_->MessageTexts().back(), "The momentum deviation cannot exceed +/-0.04");
            }
            EXPECT_FALSE(StatusFlags[EnvelopesValid]);
            EXPECT_EQ(session_->PendingMessageAnswers(), 0) << c.code;
        }
        // A momentum spread of 0 is allowed for a coasting beam; here a real one.
        Enter(d, "2.5", "1.5", "0.002", "2", "3");
        // Replaces the last row's -0.0401, which would have the dialog refused once more.
        TypeText(*d.Edit7, "0");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(item));
    EXPECT_TRUE(StatusFlags[EnvelopesValid]);
    EXPECT_EQ(TableId, 10);
    EXPECT_TRUE(Ring_Window->Item("EnvelTable")->Enabled());
    EXPECT_EQ(SigmasX, 2);
    EXPECT_EQ(SigmasZ, 3);
    EXPECT_DOUBLE_EQ(EmittanceX[1], 2.5);
    EXPECT_DOUBLE_EQ(MomentumSpread[1], 0.002);
    // Per position: betatron half-width n sqrt(1e-6 eps beta), dispersive half-width |D| dp/2.
    bool dispersive = false;
    // Each position holds a pair: the betatron part at 2i-1 and the dispersive part at 2i, so
    // position 4 uses 7 and 8. With two sigmas, emittance 2.5 and a beta of 10, the first is 2 *
    // sqrt(2.5e-5) = 0.01; with a dispersion of 2 and a spread of 0.002, the second is 0.002.
    for (int i = 1; i <= UnitCount + 1; i += 3) {
        EXPECT_NEAR(ResultPairsX[2 * i - 1], 2 * std::sqrt(1e-6 * EmittanceX[i] * BetaX[i]), 1e-12) << i;
        EXPECT_NEAR(ResultPairsZ[2 * i - 1], 3 * std::sqrt(1e-6 * EmittanceZ[i] * BetaZ[i]), 1e-12) << i;
        EXPECT_NEAR(ResultPairsX[2 * i], std::fabs(DispX[i]) * 0.5 * MomentumSpread[i], 1e-12) << i;
        // Without one nonzero value the dispersive comparison could pass as zero against zero.
        dispersive = dispersive || ResultPairsX[2 * i] > 0;
    }
    EXPECT_TRUE(dispersive) << "the ring's bends give dispersion";
    EXPECT_DOUBLE_EQ(EmittanceX[5], 2.5) << "the emittance carried along";

    // The transverse envelope plot opens from the Graphs menu; the longitudinal one needs a bunched beam.
    EXPECT_FALSE(Ring_Window->Item("EnvelLongGrph")->Enabled());
    // Cleared first, so that a non-null pointer afterwards comes from this click.
    EnvelopeTranWnd = nullptr;
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("EnvelTranGrph")));
    ASSERT_NE(EnvelopeTranWnd, nullptr);
    EXPECT_EQ(EnvelopeTranWnd->Caption(), "TRANSVERSE  BEAM  ENVELOPES");
    EXPECT_EQ(EnvelopeTranWnd->GraphCount, 1);
}

TEST_F(EnvelopeRoadTest, CancelComputesNothing) {
    OpenRing();
    const double before = EmittanceX[1];
    session_->AnswerModal<TEnvelopeDlg>([](TEnvelopeDlg& d) {
        TypeText(*d.Edit1, "7");
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Envelope")));
    EXPECT_FALSE(StatusFlags[EnvelopesValid]);
    EXPECT_EQ(EmittanceX[1], before);
    EXPECT_NE(DisplayCode.view(), "CE");
}

TEST_F(EnvelopeRoadTest, LineTrackQuestionAnsweredBothWays) {
    OpenLine();
    TMenuItem& item = *Line_Window->Item("Envelope");
    EXPECT_EQ(item.Caption(), "Envelopes...");
    ASSERT_TRUE(item.Enabled());
    for (const int answer : {IDYES, IDNO}) {
        // The state is seeded anew in each pass, so that the second answer is not judged by what
        // the first one left.
        StatusFlags[TrajectoryValid] = true;
        LinearTrajectory = false;
        EnvelopeMomentumOffset[1] = 0.25;
        session_->ClearMessages();
        session_->AnswerMessageBox(answer);
        session_->AnswerModal<TEnvelopeDlg>([&](TEnvelopeDlg& d) {
            EXPECT_EQ(d.Edit7->Visible(), answer == IDNO) << "the mean offset only without the track";
            if (answer == IDNO) TypeText(*d.Edit7, "0.001");
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(item));
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0],
                  "There is a track, closed orbit, bump or steering track in memory.\r\nDo you wish to add the "
                  "envelope to this track?");
        EXPECT_EQ(session_->MessageCaptions()[0], "OPTION");
        EXPECT_EQ(EnvelopeOnTrack, answer == IDYES);
        EXPECT_EQ(LinearTrajectory, answer == IDNO);
        // The seed 0.25 lies beyond the 0.04 the dialog accepts, so finding it after Yes shows
        // that the offset was left alone. After No it is replaced by the 0.001 typed into Edit7.
        EXPECT_DOUBLE_EQ(EnvelopeMomentumOffset[1], answer == IDYES ? 0.25 : 0.001);
        EXPECT_TRUE(StatusFlags[EnvelopesValid]);
    }
    // Without a track or orbit no question is asked and the envelope is linear.
    StatusFlags[TrajectoryValid] = false;
    StatusFlags[ClosedOrbitValid] = false;
    // Set to the opposite of the expected result, so that the command itself has to turn it on.
    LinearTrajectory = false;
    session_->ClearMessages();
    session_->AnswerModal<TEnvelopeDlg>([](TEnvelopeDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(item));
    EXPECT_TRUE(session_->MessageTexts().empty());
    EXPECT_TRUE(LinearTrajectory);
    EXPECT_FALSE(EnvelopeOnTrack);
}

TEST_F(EnvelopeRoadTest, BunchedRingAsksNoTrackQuestion) {
    OpenRing();
    // Switched on after the ring window is open, so only the envelope command meets a bunched
    // beam. The valid closed orbit and EnvelopeOnTrack are set to show that neither brings up the
    // question nor survives the command.
    BunchedBeam = true;
    StatusFlags[ClosedOrbitValid] = true;
    EnvelopeOnTrack = true;
    session_->ClearMessages();
    session_->AnswerModal<TEnvelopeDlg>([](TEnvelopeDlg& d) {
        EXPECT_EQ(d.Label10->Caption(), "BEAM IS BUNCHED :");
        EXPECT_TRUE(d.Edit6->Visible());
        EXPECT_FALSE(d.Edit7->Visible());
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Envelope")));
    EXPECT_TRUE(session_->MessageTexts().empty());
    // Both flags are settled even though the dialog was cancelled, so they do not depend on its
    // OK.
    EXPECT_FALSE(EnvelopeOnTrack);
    EXPECT_TRUE(LinearTrajectory);
}

}  // namespace
}  // namespace latticor::testing
