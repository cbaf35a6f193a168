// Further commands of the distribution window: the full store refused with 618, the line window's road (no
// ring commands, no backtracking, the end of the line), and the septum separatrix beam of a hand-filled
// separatrix record with its gap read-out.
#include "../tracking/HandMadeSeparatrix.h"
#include "TrackingWindowFixture.h"
#include "analysis/InptLine.h"
#include "analysis/Wnd_Line.h"
#include "beamui/ConfirmI.h"
#include "core/NumberText.h"
#include "frame/Dlg_GoTo.h"
#include "frame/Wnd_Main.h"
#include "trackingui/Dlg_Ext2.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Dlg_Pnts.h"
#include "tracking/SeptumDiagram.h"

namespace latticor::testing {
namespace {

TEST_F(TrackingWindowTest, FullStoreRefusesBeamsAndPointsWith618) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    struct Case {
        int Stored;
        int Touch;
        int Beamlets;  // 0: refused before any dialog
        const char* Caption;
    } cases[] = {{9950, TouchU(2), 0, "CANNOT CONTINUE"},
                 {9000, TouchU(2), 20, "CANNOT CONTINUE"},
                 {10000, TouchL(2), 0, "ABORTING"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        session_->ClearMessages();
        w->StoredParticles = w->LiveParticles = c.Stored;
        if (c.Beamlets)
            session_->AnswerModal<TBeam_Dlg>([&](TBeam_Dlg& d) {
                TypeText(*d.Edit[15], std::to_string(c.Beamlets));
                Click(*d.OKBtn);
            });
        session_->AnswerMessageBox(1);
        Press(*w, c.Touch);
        EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Memory full, cannot store more particles."});
        EXPECT_EQ(session_->Messages()[0].Caption, c.Caption);
        EXPECT_EQ(w->StoredParticles, c.Stored) << "nothing added";
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
    }
}

TEST_F(TrackingWindowTest, LineWindowHasNoRingCommandsAndStopsAtItsEnd) {
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    TMenuItem* item = Line_Window->Item("TrackDistrTrans");
    EXPECT_EQ(item->Caption(), "Tracking distributions (transverse with momentum spread)...");
    session_->AnswerModal<TTrckEnvironDlg>([](TTrckEnvironDlg& d) {
        EXPECT_TRUE(d.GroupBox4->Visible());
        Click(*d.CheckBox2);  // randomised straggling off -> on
        Click(*d.OKBtn);
    });
    Settings.TrackOptions[5] = false;
    ASSERT_TRUE(ClickMenu(*item));
    TDistribTranWnd* w = DistribTranWnd;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Settings.TrackOptions[5]) << "the line window stores the scattering switches";
    for (int t : {TouchL(6), TouchU(7), TouchL(8)}) EXPECT_EQ(w->TouchCaption[2 * t], "") << t;
    Press(*w, TouchL(8));  // nothing in a line
    AddBeam(*w, 7, 1);
    session_->AnswerModal<TLineDialog>([&](TLineDialog& d) {
        TypeText(*d.Edit1, "5");
        Click(*d.OKButton);
    });
    Press(*w, TouchL(5));
    EXPECT_EQ(w->CurrentElement, 5);
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TLineDialog>([&](TLineDialog& d) {
        TypeText(*d.Edit1, "2");
        Click(*d.OKButton);
    });
    Press(*w, TouchL(5));
    EXPECT_EQ(session_->MessageTexts().back(), "Cannot backtrack. Please re-edit.");
    // A run stops at the exit of the line; a further step is refused there.
    Press(*w, TouchU(6));
    EXPECT_EQ(w->CurrentElement, UnitCount + 1);
    EXPECT_FALSE(w->Busy);
    session_->AnswerMessageBox(1);
    Press(*w, TouchU(5));
    EXPECT_EQ(session_->MessageTexts().back(), "Beam is stopped at end of line.");
    EXPECT_EQ(session_->Messages().back().Caption, "NO  SCTION");
}

TEST_F(TrackingWindowTest, SeptumSeparatrixBeamFromAHandFilledRecord) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // Two on-resonance and two off-resonance triples of points near the axis, the segment corners behind.
    SeparatrixBeam = TSeparatrixBeam{2, 2, 0, 0, 3, 5, 0.0, 0.001, 0.0002};
    for (int p = 1; p <= 20; ++p) {
        ResultPairsX[2 * p - 1] = 0.001 * p, ResultPairsX[2 * p] = 1e-5 * p;
        ResultPairsLong[2 * p - 1] = -0.001 * p, ResultPairsLong[2 * p] = -1e-5 * p;
    }
    SeparatrixBeamValid = true;
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        Click(*d.Septrix);
        EXPECT_FALSE(d.TwissGroup->Visible());
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(2));
    EXPECT_EQ(w->StoredParticles, 2 + 2 + 2 * 0 + 4);
    EXPECT_TRUE(w->Tracker.SeparatrixBeamLoaded);
    EXPECT_EQ(w->CurrentElement, 5) << "tracked from the map position to the element after the septum";
    EXPECT_FALSE(w->RealSpaceView);
    EXPECT_TRUE(w->ShowWall) << "the wall test is on again";
    // The gap read-out shows x of the four corners.
    const int s = w->StoredParticles;
    const double nearOn = ParticleX[2 * (s - 3) - 1];
    session_->AnswerModal<TMSGap_Dlg>([&](TMSGap_Dlg& d) {
        EXPECT_EQ(d.StaticText[3]->Caption(), StrFixed(nearOn, 10, 6));
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(9));
    // Without the separatrix beam the gap only gives its message.
    Press(*w, TouchU(4));
    session_->AnswerMessageBox(1);
    Press(*w, TouchL(9));
    EXPECT_EQ(session_->MessageTexts().back(), "This command is only active for septum separatrix data.");
}

TEST_F(TrackingWindowTest, SeptumBeamOfASearchPutsTheCornersWhereTheDiagramShowsThem) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    FillHandMadeSeparatrices();
    const TSeparatrixSearch r = HandMadeSeptumResults(0.012);
    // Sptrx II: the septum at the map unit itself, so that the beam stays where the diagram is drawn.
    const auto diagram = SeptumDiagram(r.OnResSeptumTriple, r.OffResSeptumTriple, r.OnResArm, r.OffResArm);
    StoreSeparatrixBeam(r, 3, 3, 0.002);
    session_->AnswerModal<TBeam_Dlg>([](TBeam_Dlg& d) {
        EXPECT_TRUE(d.Septrix->Enabled());
        Click(*d.Septrix);
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(2));
    ASSERT_EQ(w->StoredParticles, 14);
    ASSERT_EQ(w->LiveParticles, 14) << "the segment passes the wall";
    const int s = w->StoredParticles;
    const std::vector<std::array<double, 2>>& segment = diagram.back();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ParticleX[2 * (s - 3 + k) - 1], segment[k][0]) << "corner " << k;
        // half the kick of 2 mrad at the beam's creation, half after the (here empty) stretch to the unit after it
        ExpectClose(ParticleX[2 * (s - 3 + k)], segment[k][1] + 0.002, 1e-14, 1e-18, "the whole septum kick");
    }
    w->UpperHMax = 0.04, w->UpperVMax = 0.004;
    w->RepaintPlot();
    ProcessEvents();
    SaveWindowPng(*w, Screenshot("septum_separatrix_beam"));
    // Gap: near on, near off, far on, far off = diagram corners 1, 4, 2, 3.
    session_->AnswerModal<TMSGap_Dlg>([&](TMSGap_Dlg& d) {
        EXPECT_EQ(d.StaticText[3]->Caption(), StrFixed(segment[0][0], 10, 6));
        EXPECT_EQ(d.StaticText[4]->Caption(), StrFixed(segment[3][0], 10, 6));
        EXPECT_EQ(d.StaticText[5]->Caption(), StrFixed(segment[1][0], 10, 6));
        EXPECT_EQ(d.StaticText[6]->Caption(), StrFixed(segment[2][0], 10, 6));
        EXPECT_EQ(Trim(d.StaticText[3]->Caption()), "0.013000");
        Click(*d.OKBtn);
    });
    Press(*w, TouchL(9));
}

}  // namespace
}  // namespace latticor::testing
