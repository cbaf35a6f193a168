// Runs of the distribution window against the user's touches while they go: Stop through the queue, Beams
// ignored meanwhile, Back and the close box mid-run restoring a subdivided lattice; losses booked at their
// position and shown in the losses table; the particle file written and refused without beam.
#include <cmath>
#include <fstream>
#include <sstream>

#include "TrackingWindowFixture.h"
#include "core/NumberText.h"
#include "core/ParticleFiles.h"
#include "frame/Dlg_GoTo.h"
#include "tracking/DirectSpaceCharge.h"
#include "trackingui/Dlg_SpC3.h"

namespace latticor::testing {
namespace {

// Subdivides the lattice through "Sp.ch." to a figure of merit below target and accepts.
void SubdivideAndAccept(Session& s, double target, int beamlets, double current) {
    // Captures by value: the handler runs when the dialog opens, after this function has returned
    // and its parameters are gone.
    s.AnswerModal<TDirectSpCh_Dlg>([=](TDirectSpCh_Dlg& d) {
        TypeText(*d.Edit4, StrFixed(target, 1, 3));
        Click(*d.DivideBtn);
        TypeText(*d.Edit2, StrFixed(current, 1, 7));
        TypeText(*d.Edit3, std::to_string(beamlets));
        Click(*d.OKBtn);
    });
}

TEST_F(TrackingWindowTest, StopEndsTheRunAfterTheCurrentStep) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 7, 1);
    int seenBusy = 0;
    std::string captionWhileRunning;
    // Queued before the run begins and carried out from within it. The state is stored in locals
    // because it has changed again by the time Press returns.
    QueueUserAction([&] {
        seenBusy = w->Busy;
        captionWhileRunning = w->TouchCaption[2 * TouchU(6)];
        Click(*w->Touch[TouchU(2)]);  // Beams: nothing while running (no dialog opens)
    });
    // Run and Stop are the same touch; pressed while the window is busy, it ends the run.
    QueueUserAction([&] { Click(*w->Touch[TouchU(6)]); }, 3);
    Press(*w, TouchU(6));
    EXPECT_TRUE(seenBusy);
    EXPECT_EQ(captionWhileRunning, "Stop");
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->TouchCaption[2 * TouchU(6)], "Run");
    EXPECT_EQ(w->StoredParticles, 100) << "Beams did nothing during the run";
    // Bounds instead of an exact number, since the step at which the queued touch is served is not
    // fixed here.
    EXPECT_GE(w->ElementsTracked, 1);
    EXPECT_LT(w->ElementsTracked, 20) << "the run ended soon after the queued Stop";
    // The run began at element 1, so the position is one past the elements tracked as long as the
    // first turn is not complete.
    EXPECT_EQ(w->CurrentElement, w->ElementsTracked + 1);
}

TEST_F(TrackingWindowTest, BackAndCloseBoxMidRunRestoreTheLattice) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Back F9");
        if (closeBox) {
            // The fixture is set up once per test, so the second case needs a fresh session made
            // by hand.
            TearDown();
            SetUp();
        }
        TDistribTranWnd* w = OpenFromRing();
        ASSERT_NE(w, nullptr);
        // Count and file name are noted before the subdivision, as they are what leaving the
        // window must bring back.
        const int n = UnitCount;
        const std::string file = w->SavedLatticeFileName;
        // Only registers the answers; the dialog opens with the touch on the next line.
        SubdivideAndAccept(*session_, 0.25, 1, 0.001);
        Press(*w, TouchL(7));
        ASSERT_TRUE(TrackingSpaceChargeOn);
        ASSERT_GT(UnitCount, n);
        AddBeam(*w, 7, 1);
        QueueUserAction([&] {
            if (closeBox) CloseBox(*w);
            else Click(*w->Touch[TouchU(16)]);
        }, 2);
        Press(*w, TouchU(6));
        // The window is hidden and its object still exists, so its fields can be read after
        // leaving.
        EXPECT_FALSE(w->Visible());
        EXPECT_FALSE(w->Busy);
        EXPECT_EQ(UnitCount, n);
        EXPECT_EQ(Settings.LatticePath, file);
        EXPECT_FALSE(TrackingSpaceChargeOn);
        EXPECT_TRUE(StatusFlags[TwissValid]);
        EXPECT_EQ(w->StoredParticles, 0);
    }
}

TEST_F(TrackingWindowTest, LossesAtARightWallAreBookedAndTabled) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const int p = 3;
    // The even entry is the right-hand wall, here 2 mm at position 3; a wide horizontal beam then
    // reaches past it.
    WallsX[2 * p] = 0.002;
    AddBeam(*w, 7, 20, 20.0, 1e-6);
    // Two steps lead from element 1 to the entry of element 3, where the wall has not yet taken
    // anyone.
    Press(*w, TouchU(5));
    Press(*w, TouchU(5));
    ASSERT_EQ(w->CurrentElement, p);
    int beyond = 0;
    // Counted before the step: the wall is held against the coordinates at the entry of element 3,
    // so exactly these particles must be lost.
    for (int i = 1; i <= w->StoredParticles; ++i) beyond += ParticleX[2 * i - 1] > 0.002;
    ASSERT_GT(beyond, 0);
    Press(*w, TouchU(5));
    EXPECT_EQ(w->StoredParticles - w->LiveParticles, beyond);
    EXPECT_EQ(ResultPairsX[2 * p], beyond);
    TableId = 17;
    EXPECT_EQ(std::stoi(CellValueText(p, 8)), beyond) << "the right-wall column of the losses table";
    // Without the wall, amplitude losses book nothing.
    Press(*w, TouchU(12));
    EXPECT_EQ(w->TouchCaption[2 * TouchU(12)], "Wall");
    TrackingAperture = 0.001;
    // Both sides of position 4 are added, so a loss booked on either one would show.
    const double before = ResultPairsX[2 * (p + 1)] + ResultPairsX[2 * (p + 1) - 1];
    const int live = w->LiveParticles;
    Press(*w, TouchU(5));
    EXPECT_LT(w->LiveParticles, live);
    EXPECT_EQ(ResultPairsX[2 * (p + 1)] + ResultPairsX[2 * (p + 1) - 1], before);
    // Reset clears the tallies and the store.
    Press(*w, TouchU(4));
    EXPECT_EQ(ResultPairsX[2 * p], 0);
    EXPECT_EQ(w->StoredParticles, 0);
    EXPECT_EQ(w->CurrentElement, 1);
}

TEST_F(TrackingWindowTest, StepAtTheExitOfTheRingStartsTheNextTurn) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 1, 1);
    session_->AnswerModal<TLineDialog>([&](TLineDialog& d) {
        // Goes to the entry of the last element, which leaves one step to the exit of the ring.
        TypeText(*d.Edit1, std::to_string(UnitCount));
        Click(*d.OKButton);
    });
    Press(*w, TouchL(5));
    EXPECT_EQ(w->CurrentElement, UnitCount);
    Press(*w, TouchU(5));
    EXPECT_EQ(w->CurrentElement, 1) << "past N a ring starts its next turn";
    // N - 1 elements by the jump and one by the step; the count goes on although the position has
    // returned to 1.
    EXPECT_EQ(w->ElementsTracked, UnitCount);
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TLineDialog>([&](TLineDialog& d) {
        TypeText(*d.Edit1, "1");
        Click(*d.OKButton);
    });
    Press(*w, TouchL(5));
    EXPECT_EQ(session_->MessageTexts().back(), "Beam is already at this position.");
}

TEST_F(TrackingWindowTest, SavePointsWritesTheStoreAndRefusesWithoutBeam) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // The answer must be waiting before the touch, as the message box opens inside Press.
    session_->AnswerMessageBox(1);
    Press(*w, TouchL(3));
    EXPECT_EQ(session_->Messages().back().Caption, "NO  ACTION");
    AddBeam(*w, 7, 1);
    ParticleInfo[5].Colour = static_cast<int>(ScreenColourBackground);
    --w->LiveParticles;
    const std::string file = (dir_ / "beam.pnt").string();
    session_->AnswerFileDialog([&](TFileDialog& d) {
        EXPECT_EQ(d.Title, "WRITE PARTICLE COORDINATES (PNT  FILE)");
        d.FileName = file;
        return true;
    });
    Press(*w, TouchL(3));
    EXPECT_EQ(Settings.ParticlePath, file);
    // Binary mode keeps the line ends as written. The lost particle has a line too, which makes
    // 101 lines for 99 live particles.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 100) << "the count, then a line per particle";
    int count = 0, live = 0, status = -1;
    ReadParticleFile(file, count, live, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(live, 99);

    // Saved again over it after one more particle was lost: No to the question keeps the file, and the dialog
    // opened again is cancelled.
    ParticleInfo[6].Colour = static_cast<int>(ScreenColourBackground);
    --w->LiveParticles;
    // Answers in the order they are used: the same file is chosen, overwriting is declined, and
    // the dialog that opens again is cancelled.
    session_->AnswerFileDialog(file);
    session_->CancelFileDialog();
    session_->AnswerMessageBox(IDNO);
    Press(*w, TouchL(3));
    EXPECT_EQ(session_->Messages().back().Caption, "WRITE PARTICLE COORDINATES (PNT  FILE)");
    // Cleared so that the values of the first reading cannot pass for the second. An overwritten
    // file would give 98 live particles.
    count = live = 0;
    ReadParticleFile(file, count, live, status);
    EXPECT_EQ(live, 99) << "the file was kept";
}

}  // namespace
}  // namespace latticor::testing
