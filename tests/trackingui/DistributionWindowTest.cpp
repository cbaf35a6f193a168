// The distribution tracking window on its road from the ring window: opening, the touches, beams, steps and
// runs (Run #, Stop through the queue, GoTo), Back and the close box restoring the lattice, losses, the
// particle file, and screenshots of both views.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

#include "TrackingWindowFixture.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "frame/Wnd_Main.h"
#include "core/LatticeHelpers.h"
#include "core/ParticleFiles.h"
#include "trackingui/Dlg_NofT.h"
#include "trackingui/DlgTrck2.h"

namespace latticor::testing {
namespace {

TEST_F(TrackingWindowTest, OpensFromTheRingWindowWithItsTouches) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    TMenuItem* item = Ring_Window->Item("TrackDistrTrans");
    EXPECT_EQ(item->Caption(), "Tracking distributions (transverse with momentum spread)...");
    EXPECT_TRUE(item->Enabled());
    // Cancel ends the command: no window.
    session_->AnswerModal<TTrckEnvironDlg>([](TTrckEnvironDlg& d) { Click(*d.CancelBtn); });
    DistribTranWnd = nullptr;
    ASSERT_TRUE(ClickMenu(*item));
    EXPECT_EQ(DistribTranWnd, nullptr);
    const std::string name = Settings.LatticePath;
    session_->AnswerModal<TTrckEnvironDlg>([](TTrckEnvironDlg& d) {
        EXPECT_FALSE(d.GroupBox4->Visible()) << "no scattering choices in the ring window";
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*item));
    TDistribTranWnd* w = DistribTranWnd;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(WindowTitle(*w), "TRANSVERSE  DISTRIBUTION  TRACKING");
    EXPECT_TRUE(StatusFlags[ParticleLossesValid]);
    EXPECT_EQ(DisplayCode.view(), "D1");
    EXPECT_EQ(Settings.LatticePath.substr(0, name.size() - 5), name.substr(0, name.size() - 5));
    EXPECT_EQ(Settings.LatticePath[name.size() - 5], '*');
    const std::pair<int, const char*> captions[] = {
        {TouchU(2), "Beams"},  {TouchL(2), "Points"},  {TouchL(3), "Save Pts"}, {TouchU(4), "Reset"},
        {TouchL(4), "SimOff"}, {TouchU(5), "Step"},    {TouchL(5), "GoTo"},     {TouchU(6), "Run"},
        {TouchL(6), "Run #"},  {TouchU(7), "MT-inj."}, {TouchL(7), "Sp.ch."},   {TouchL(8), "Ramp"},
        {TouchU(9), "Fit sig."}, {TouchL(9), "Gap"},  {TouchU(11), "Phase Sp."}, {TouchU(12), "NoWall"},
        {TouchL(12), "Losses"}, {TouchU(16), "Back F9"}};
    for (auto [t, c] : captions) EXPECT_EQ(w->TouchCaption[2 * t], c) << t;
    // Commands that need a beam say so.
    session_->AnswerMessageBoxes({1, 1});
    Press(*w, TouchU(5));
    Press(*w, TouchU(6));
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>{"No beam.", "No beam."}));
    // Back restores the file name and hides the window.
    Press(*w, TouchU(16));
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(Settings.LatticePath, name);
}

// The status line under the touches names the element that the read-out panel shows, during a run too.
TEST_F(TrackingWindowTest, StatusLineFollowsTheElementDuringARun) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 7, 1);
    std::vector<std::pair<std::string, std::string>> seen;  // the status line and the index read-out
    const auto look = [&] { seen.emplace_back(w->StatusLine->Caption(), w->RealReadouts.Index->Caption()); };
    for (int round : {3, 6, 9}) QueueUserAction(look, round);
    QueueUserAction([&] { Click(*w->Touch[TouchU(6)]); }, 10);
    Press(*w, TouchU(6));
    ASSERT_FALSE(w->Busy);
    look();
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& [status, index] : seen) {
        EXPECT_TRUE(status.ends_with("Element: " + index)) << status << " while the name box shows unit " << index;
        EXPECT_NE(status.find("100 stored, 100 live"), std::string::npos) << status;
    }
    EXPECT_NE(seen.front().second, seen.back().second) << "the run moved on";
}

TEST_P(TrackingScreenTest, EveryTouchCaptionFitsItsPanelInBothViews) {
    TDistribTranWnd* w = OpenAtScreen();
    ASSERT_NE(w, nullptr);
    for (int view = 0; view < 2; ++view) {
        SCOPED_TRACE(w->RealSpaceView ? "real space" : "phase space");
        for (int i = 0; i < TouchCount; ++i) {
            TPanel& p = *w->Touch[i];
            const int room = p.Width() - 2 * p.BevelWidth();
            for (const std::string& caption : {w->TouchCaption[2 * i], w->TouchCaption[2 * i + 1]})
                EXPECT_LE(TextWidth(p.Font(), caption), room) << "\"" << caption << "\" is clipped";
        }
        Press(*w, TouchU(11));
    }
}

// Every read-out label lies inside its panel and its text fits the label, in both views, with the widest values
// the panels show (a ramp of ten decimals, a full element name); so too after the user makes the window smaller.
TEST_P(TrackingScreenTest, ReadoutsStayInsideTheirPanels) {
    TDistribTranWnd* w = OpenAtScreen();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 1, 2);
    for (int view = 0; view < 4; ++view) {
        if (view == 2) {
            w->SetBounds(w->Left(), w->Top(), w->Width() * 2 / 3, w->Height() * 2 / 3);
            ProcessEvents();
        }
        SCOPED_TRACE(std::string(view < 2 ? "" : "smaller, ") + (w->RealSpaceView ? "real space" : "phase space"));
        for (const TDistribTranWnd::TReadouts* r : {&w->RealReadouts, &w->PhaseReadouts}) {
            r->FieldRamp->SetCaption("-0.0000000001");
            r->Name->SetCaption("QFOCUS123456");
        }
        for (TPanel* p : {w->PanelA, w->PanelB, w->PanelC, w->Panel1, w->Panel2, w->Panel3}) {
            if (!p->Visible()) continue;
            for (int k = 0; k < p->ControlCount(); ++k) {
                TControl& c = *p->Controls(k);
                const std::string at = "\"" + c.Caption() + "\" in its panel of " + std::to_string(p->Width()) + " x " +
                                       std::to_string(p->Height());
                EXPECT_LE(c.Left() + c.Width(), p->Width()) << at;
                EXPECT_LE(c.Top() + c.Height(), p->Height()) << at;
                EXPECT_LE(TextWidth(c.Font(), c.Caption()), c.Width()) << at;
            }
        }
        Press(*w, TouchU(11));
    }
}

// The footer's texts end inside the footer, which is narrower than the screen, and the status line ends before the
// space-charge legend begins.
TEST_P(TrackingScreenTest, LegendAndStatusLineStayInsideTheFooter) {
    TDistribTranWnd* w = OpenAtScreen();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 1, 2);
    for (bool spaceCharge : {false, true}) {
        TrackingSpaceChargeOn = spaceCharge;
        TCanvas& c = w->GraphFooter->Canvas();
        c.ClearTextLog();
        w->RepaintPlot();
        ProcessEvents();
        const auto& log = c.TextLog();
        const auto it = std::find_if(log.begin(), log.end(),
                                     [](const TTextLogEntry& e) { return e.Text.starts_with("Space charge"); });
        ASSERT_NE(it, log.end());
        const TRect legend = DrawnTextBox(*it);
        EXPECT_LE(legend.Right, w->GraphFooter->Width()) << it->Text;
        const TLabel& status = *w->StatusLine;
        EXPECT_LE(status.Left() + status.Width(), w->GraphFooter->Left() + legend.Left);
        EXPECT_LE(TextWidth(status.Font(), status.Caption()), status.Width()) << status.Caption();
    }
    TrackingSpaceChargeOn = false;
}

INSTANTIATE_TEST_SUITE_P(Screens, TrackingScreenTest,
                         ::testing::Values(std::pair{1024, 729}, std::pair{1600, 1000}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(TrackingWindowTest, MatchedBeamKeepsItsEmittanceOverAThousandTurns) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 1, 2.0, 1.0, 0.0, 3.0);
    ASSERT_EQ(w->StoredParticles, 100);
    double m[10], n[10];
    DistributionMoments(w->StoredParticles, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]);
    // The beam is matched to the lattice at position 1.
    ExpectClose(m[4], BetaX[1], 0.25, 0, "100 particles sample beta to about 15 %");
    Press(*w, TouchL(4));  // SimOff
    EXPECT_EQ(w->TouchCaption[2 * TouchL(4)], "SimOn");
    session_->AnswerModal<TNumOfTurn_Dlg>([](TNumOfTurn_Dlg& d) {
        EXPECT_EQ(d.Edit1->Text(), "1");
        TypeText(*d.Edit1, "1000");
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(6));
    EXPECT_EQ(w->ElementsTracked, 1000 * UnitCount);
    EXPECT_EQ(w->CurrentElement, 1);
    EXPECT_EQ(w->LiveParticles, 100);
    DistributionMoments(w->StoredParticles, n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]);
    // The transport keeps each rms emittance but for the sector bends' second-order terms, which the passages
    // carry and the linear matching does not: they move them by 6.5e-5 and 1.8e-3 of theirs over the turns.
    ExpectClose(n[8], m[8], 5e-3, 0, "horizontal rms emittance");
    ExpectClose(n[9], m[9], 5e-3, 0, "vertical rms emittance");
    EXPECT_EQ(w->TouchCaption[2 * TouchU(6)], "Run");
}

}  // namespace
}  // namespace latticor::testing
