// "Fit ellip" and "Stats" of the distribution window: the overlay dialog's checks and what it stores, the
// refusals, and the shares of a seeded Gaussian beam inside matched ellipses against 1 - exp(-N^2/2); a
// screenshot of the phase space with the three kinds of ellipses.
#include <cmath>
#include <string>

#include "TrackingWindowFixture.h"
#include "platform/Dialogs.h"
#include "trackingui/Fit_Elli.h"

namespace latticor::testing {
namespace {

// Drives the overlay dialog and the statistics through scripted answers: each modal handler and
// message-box reply is queued before the Press that opens its dialog, and the checks inside a
// handler run during that Press. The first test goes through refusals, rejected input, OK, Cancel
// and a step in that order, each stage relying on the overlay state the previous one left in the
// window. The second takes one seeded beam through three ellipse sizes, compares the displayed
// shares with theory, then turns on all three kinds of ellipses together.
TEST_F(TrackingWindowTest, FitEllipseChecksItsFieldsAndStoresOnlyOnOk) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    // No beam: both commands refused with 604, no dialog.
    session_->AnswerMessageBoxes({1, 1});
    Press(*w, TouchU(10));
    Press(*w, TouchL(10));
    ASSERT_EQ(session_->Messages().size(), 2u);
    for (const auto& m : session_->Messages()) EXPECT_EQ(m.Caption, "NO  ACTION");
    AddBeam(*w, 10, 10, 1.5, 0.7, 0.0, 3.0);
    // A beam but no overlay: Stats says what to do first.
    session_->ClearMessages();
    session_->AnswerMessageBox(1);
    Press(*w, TouchL(10));
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{
                  "To perform statistics, first fit one or more ellipses to particle distribution -see upper button."});
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");

    // Nonzero values, so that the comparison with the copy at the end would notice a centre that
    // was zeroed as well as one overwritten by the 0.5 typed below.
    w->Ellipses.CustomCentre = {0.001, 2e-4, -0.001, -2e-4};
    const TEllipseOverlays before = w->Ellipses;
    session_->ClearMessages();
    // One reply for each rejected OK in the handler: the zero, the unreadable text and the
    // negative emittance.
    session_->AnswerMessageBoxes({1, 1, 1});
    int result = -1;
    session_->AnswerModal<TFitEllipseDlg>([&](TFitEllipseDlg& d) {
        EXPECT_EQ(d.Caption(), "FITTING  ELLIPSES");
        EXPECT_EQ(d.Edit[1]->Text(), "   3.000") << "the beam's truncation";
        struct Bad {
            TEdit* field;
            const char* text;
            TEdit* focus;
        } bad[] = {{d.Edit[2], "0", d.Edit[2]}, {d.Edit[1], "x2", d.Edit[1]}};
        // The first pass leaves "0" in Edit[2], so in the second pass both fields are bad; the
        // focus and the message must then name Edit[1], whose unreadable text is reported first.
        for (const Bad& b : bad) {
            TypeText(*b.field, b.text);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_EQ(d.ActiveControl(), b.focus);
        }
        TypeText(*d.Edit[1], "2");
        TypeText(*d.Edit[2], "3");
        // Turns the matched ellipses on, so the -1 typed next into their vertical emittance is
        // refused.
        Click(*d.CheckBox2);
        TypeText(*d.Edit[4], "-1");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(d.ActiveControl(), d.Edit[4]);
        TypeText(*d.Edit[4], "0.9");
        TypeText(*d.Edit[11], "0.5");  // custom box unchecked: not taken
        Click(*d.OKBtn);
        result = d.ModalResult();
    });
    Press(*w, TouchU(10));
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(session_->MessageTexts(), (std::vector<std::string>{"Parameter cannot be negative or zero.",
                                                                  "Cannot decipher parameter value.\r\nField: "
                                                                  "Horizontal # of sigma",
                                                                  "Parameter cannot be negative or zero."}));
    const TEllipseOverlays& s = w->Ellipses;
    EXPECT_EQ(s.EllipseSigmasX, 2.0);
    EXPECT_EQ(s.EllipseSigmasZ, 3.0);
    EXPECT_TRUE(s.MatchedEllipsesShown);
    EXPECT_FALSE(s.FittedEllipsesShown || s.CustomEllipsesShown);
    EXPECT_EQ(s.MatchedEmittanceZ, 0.9);
    EXPECT_EQ(s.MatchedEmittanceX, EmittanceX[w->CurrentElement]) << "reset to the lattice's, not edited";
    EXPECT_EQ(s.CustomCentre, before.CustomCentre);

    // Cancel after edits changes nothing.
    const TEllipseOverlays kept = w->Ellipses;
    session_->AnswerModal<TFitEllipseDlg>([&](TFitEllipseDlg& d) {
        Click(*d.CheckBox3);
        TypeText(*d.Edit[1], "7");
        Click(*d.CancelBtn);
    });
    Press(*w, TouchU(10));
    EXPECT_EQ(w->Ellipses.EllipseSigmasX, kept.EllipseSigmasX);
    EXPECT_FALSE(w->Ellipses.CustomEllipsesShown);
    // A step turns the overlays off.
    Press(*w, TouchU(5));
    // The matched ellipses were still on after the OK and the cancelled dialog, so the step is
    // what clears them.
    EXPECT_FALSE(w->Ellipses.AnyShown());
}

TEST_F(TrackingWindowTest, StatsOfAGaussianBeamInMatchedEllipses) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const double ex = 1.2, ez = 0.6;
    // The cut at 8 sigma leaves out a share of only about exp(-32), so the untruncated Gaussian
    // formula below applies.
    AddBeam(*w, 10, 100, ex, ez, 0.0, 8.0);
    ASSERT_EQ(w->LiveParticles, 10000);
    for (double n : {1.0, 2.0, 2.236}) {
        SCOPED_TRACE(n);
        session_->AnswerModal<TFitEllipseDlg>([&](TFitEllipseDlg& d) {
            TypeText(*d.Edit[1], Text(n));
            TypeText(*d.Edit[2], Text(n));
            // The dialog opens with the stored choice, so from the second pass on the box is
            // already checked and another click would turn the matched ellipses off.
            if (!d.CheckBox2->Checked()) Click(*d.CheckBox2);
            // Typed on every pass, because the share 1 - exp(-n^2/2) holds only for ellipses with
            // the beam's own emittances, not the lattice's.
            TypeText(*d.Edit[3], Text(ex));
            TypeText(*d.Edit[4], Text(ez));
            Click(*d.OKBtn);
        });
        Press(*w, TouchU(10));
        const double p = 1 - std::exp(-n * n / 2);
        // Binomial standard errors in percent for 10000 particles; being inside both ellipses has
        // probability p * p as the planes are independent. For n = 1, p = 0.393 and se1 = 0.49, so
        // the 4 se1 tolerance is about 2 percentage points around 39.3.
        const double se1 = 100 * std::sqrt(p * (1 - p) / 10000), se2 = 100 * std::sqrt(p * p * (1 - p * p) / 10000);
        session_->AnswerModal<TShowStats_Dlg>([&](TShowStats_Dlg& d) {
            EXPECT_EQ(d.Caption(), "ELLIPSE  STATISTICS");
            EXPECT_EQ(d.Value[EllipseFitted][0]->Caption(), "****") << "fitted kind off";
            EXPECT_EQ(d.ValueLabel[EllipseMatched][8]->Caption(), "% in x-ellipse =");
            const auto& v = d.Value[EllipseMatched];
            EXPECT_NEAR(std::stod(v[8]->Caption()), 100 * p, 4 * se1);
            EXPECT_NEAR(std::stod(v[9]->Caption()), 100 * p, 4 * se1);
            EXPECT_NEAR(std::stod(v[10]->Caption()), 100 * p * p, 4 * se2);
            // Exact equality, so the caption must show at least three decimals for 2.236.
            EXPECT_EQ(std::stod(v[3]->Caption()), n);
            // Row 0 is the centroid shared by fitted and matched ellipses, filled although only
            // the matched kind is on; row 1 belongs to the custom kind, which is off.
            EXPECT_NE(d.Centroid[0][0]->Caption(), "****");
            EXPECT_EQ(d.Centroid[1][0]->Caption(), "****");
            Click(*d.Button2);
            const std::string clip = Clipboard()->AsText();
            EXPECT_NE(clip.find("ELLIPSE  STATISTICS\r\nMATCHED ELLIPSES :\r\nbeta-x [m] ="), std::string::npos) << clip;
            EXPECT_NE(clip.find("CENTROIDS OF FITTED AND MATCHED ELLIPSES :\r\nx-origin [m] ="), std::string::npos);
            // The shared centroid heading reads "FITTED AND MATCHED", so it does not match this
            // search.
            EXPECT_EQ(clip.find("FITTED ELLIPSES :"), std::string::npos);
            if (n == 1.0) SaveWindowPng(d, Screenshot("ellipse_statistics_dialog"));
            Click(*d.OKBtn);
        });
        Press(*w, TouchL(10));
        // Shows that the statistics dialog did open; otherwise the expectations in its handler
        // would be skipped silently.
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
    }
    // All three kinds over the phase space; the custom one shifted and upright.
    session_->AnswerModal<TFitEllipseDlg>([&](TFitEllipseDlg& d) {
        // CheckBox2 is left alone because the loop's last OK stored it as checked.
        Click(*d.CheckBox1);
        Click(*d.CheckBox3);
        TypeText(*d.Edit[3], Text(ex));
        TypeText(*d.Edit[4], Text(ez));
        TypeText(*d.Edit[5], "20");
        TypeText(*d.Edit[6], "5");
        TypeText(*d.Edit[7], "0");
        TypeText(*d.Edit[8], "0");
        // With the custom box checked this field is taken as the first centre coordinate, unlike
        // in the previous test.
        TypeText(*d.Edit[11], "0.002");
        SaveWindowPng(d, Screenshot("fit_ellipse_dialog"));
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(10));
    EXPECT_TRUE(w->Ellipses.FittedEllipsesShown && w->Ellipses.MatchedEllipsesShown &&
                w->Ellipses.CustomEllipsesShown);
    EXPECT_EQ(w->Ellipses.CustomCentre[0], 0.002);
    ProcessEvents();
    // The fitted ellipses of a matched beam nearly coincide with the matched ones.
    const auto& a = w->Ellipses.Axes;
    // An rms size from 10,000 Gaussian samples scatters by about 1/sqrt(20000), or 0.7 %, well
    // inside the 5 % allowed.
    ExpectClose(a[EllipseFitted][0].Major, a[EllipseMatched][0].Major, 0.05, 0, "sampling of 10,000 particles");
    ExpectClose(a[EllipseFitted][1].Minor, a[EllipseMatched][1].Minor, 0.05, 0, "sampling of 10,000 particles");
    w->UpperHMax = w->LowerHMax = 0.01;
    w->UpperVMax = w->LowerVMax = 0.002;
    w->RepaintPlot();
    ProcessEvents();
    SaveWindowPng(*w, Screenshot("distribution_phase_space_ellipses"));
}

}  // namespace
}  // namespace latticor::testing
