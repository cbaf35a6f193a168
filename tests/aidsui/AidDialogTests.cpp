// The design-aid dialogs and the cost chart, offscreen through the layer's test API.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "aidsui/AidCostM.h"
#include "aidsui/AidMMEmm.h"
#include "aidsui/AidWindows.h"
#include "aidsui/Aid_Coil.h"
#include "aidsui/Aid_Vacu.h"
#include "aidsui/Highland.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "core/WindowRegistry.h"
#include "platform/Dialogs.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Drives the aid dialogs as a user would: it types into fields, clicks buttons, and reads
// captions, focus and message texts. A test hands AnswerModal a callback for a dialog class and
// then calls the Exec function, which opens the dialog and runs the callback; the callback must
// close the dialog through a button. A message box needs its answer queued before the click that
// raises it. Copying to and reloading from the notebook go through the global NotebookLines, which
// SetUp empties so that a test finds its own block at index 0.
class AidDialogTest : public testing::LatticorTest {
protected:
    // The order matters: the session comes before the screen calls, and the screen size is set
    // before ScaleToScreen derives the layout from it. The pixel positions expected in the cost
    // chart test hold for this 1024 by 1024 screen.
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        NotebookLines.clear();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    }
    void TearDown() override { session_.reset(); }
    static std::string Png(const std::string& name) { return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png"; }
    std::unique_ptr<testing::Session> session_;
};

// Types the texts into the fields from the first one on. Fewer than eight leave the remaining
// fields as they were; more than eight would run past the array.
void Fill(const std::array<TEdit*, 8>& edits, std::initializer_list<const char*> texts) {
    int k = 0;
    for (const char* t : texts) testing::TypeText(*edits[k++], t);
}

TEST_F(AidDialogTest, VacuumAidComputesTheCaseCopiesAndReloadsByStamp) {
    session_->AnswerModal<TVacuumDsgnDlg>([](TVacuumDsgnDlg& d) {
        // This placeholder marks an output without a valid result; later checks use it to see that
        // outputs were blanked or never filled.
        EXPECT_EQ(d.Outputs[0]->Caption(), "~ ~");
        EXPECT_EQ(d.Edit9->Text(), "Paste time stamp");
        // Wall gas per metre is 1000 x 1E-9 = 1E-6, so the pressure at the pump is 1E-6 x 10/100 =
        // 1.00E-7. Midway, Q L^2/(8c) = 1E-4/(8 x 124.7) = 1.00E-7 is added, giving 2.00E-7; the
        // average adds Q L^2/(12c) = 0.67E-7.
        Fill(d.Inputs, {"10", "100", "0.05", "0.05", "1000", "1E-9", "300", "28"});
        testing::Click(*d.ComputeBtn);
        EXPECT_EQ(d.Outputs[0]->Caption(), " 2.00E-0007");
        EXPECT_EQ(d.Outputs[1]->Caption(), " 1.67E-0007");
        EXPECT_EQ(d.Outputs[2]->Caption(), " 1.00E-0007");
        EXPECT_EQ(d.Outputs[3]->Caption(), "     12.47");
        EXPECT_EQ(d.Outputs[4]->Caption(), "    124.70");
        testing::SaveWindowPng(d, Png("aid_vacuum"));

        testing::Click(*d.Button1);
        const std::string clip = Clipboard()->AsText();
        EXPECT_NE(clip.find("VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format\r\n"), std::string::npos);
        EXPECT_NE(clip.find("Pump separation [m] =10\r\n"), std::string::npos);
        EXPECT_NE(clip.find("Specific surface area 'seen' by vacuum [cm^2/m] =1000\r\n"), std::string::npos);
        // Inputs are copied as typed, 1E-9 here, while outputs keep the padded form of their
        // captions.
        EXPECT_NE(clip.find("Specific out-gassing rate [Torr l/s/cm^2] =1E-9\r\n"), std::string::npos);
        EXPECT_NE(clip.find("Molecular weight of residual gas =28\r\n"), std::string::npos);
        EXPECT_NE(clip.find("Conductance of pipe (over separation lgth) [l/s] =     12.47\r\n"), std::string::npos);

        testing::Click(*d.Button3);
        // Must stop the callback on failure, since the next lines index into the notebook.
        ASSERT_GE(NotebookLines.size(), 17u);
        const std::string stamp = NotebookLines[0];
        EXPECT_EQ(stamp.size(), 8u);
        EXPECT_EQ(stamp[2], ':');
        // Emptied so that the values found after the reload can come from the notebook alone.
        for (TEdit* e : d.Inputs) e->SetText("");
        testing::TypeText(*d.Edit9, "  " + stamp + " ");
        testing::Click(*d.Button2);
        EXPECT_EQ(d.Edit9->Text(), stamp) << "the stamp is trimmed";
        EXPECT_EQ(d.Inputs[0]->Text(), "10");
        EXPECT_EQ(d.Inputs[5]->Text(), "1E-9");
        EXPECT_EQ(d.Inputs[7]->Text(), "28");
        // A reload brings back inputs, not results: the outputs computed earlier are blanked until
        // the next Compute.
        EXPECT_EQ(d.Outputs[0]->Caption(), "~ ~");
        testing::Click(*d.FinishBtn);
    });
    // Leaving through FinishBtn still returns mrCancel.
    EXPECT_EQ(ExecVacuumDsgnDlg(nullptr), mrCancel);
    EXPECT_TRUE(session_->MessageTexts().empty());
}

TEST_F(AidDialogTest, VacuumAidRefusesUnreadableAndNonPositiveInputs) {
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    // The first three texts cannot be read as numbers; 3e lacks its exponent digits. The last two
    // are readable but not positive, and get a different message. Field indices count from 0, and
    // the field at index 3 is reported under the common text for pipe sizes.
    const Case cases[] = {{0, "", "Cannot decipher pump separation [m]"},
                          {3, "x", "Cannot decipher pipe sizes [m]"},
                          {6, "3e", "Cannot decipher the absolute temperature [K]"},
                          {4, "0", "Parameter cannot be negative or zero."},
                          {1, "-5", "Parameter cannot be negative or zero."}};
    for (const Case& c : cases) {
        session_->ClearMessages();
        session_->AnswerModal<TVacuumDsgnDlg>([&](TVacuumDsgnDlg& d) {
            Fill(d.Inputs, {"10", "100", "0.05", "0.05", "1000", "1E-9", "300", "28"});
            d.Inputs[c.field]->SetText(c.text);
            // Queued before the click, because the box opens and waits for its answer while the
            // click is being handled.
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.ComputeBtn);
            EXPECT_EQ(d.Outputs[0]->Caption(), "~ ~") << c.text;
            // The focus lands on the field at fault, ready for correction.
            EXPECT_TRUE(d.Inputs[c.field]->Focused()) << c.message;
            testing::Click(*d.FinishBtn);
        });
        ExecVacuumDsgnDlg(nullptr);
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
    }
}

// A number in the notebook longer than its field reloads in a form that fits the field, never as its first
// characters (12345678901 in a 10-character field was 1234567890).
TEST_F(AidDialogTest, AReloadedNumberLongerThanItsFieldIsFittedNotCut) {
    // Values are taken by their position under the heading: the label x on most lines does not
    // stop the reload. The first value has 11 characters and the last 14, both too long for a
    // field of 10.
    NotebookLines = {"12:05:07", "VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format",
                     "Pump separation [m] =12345678901", "Pump speed [l/s] =100", "x =0.05", "x =0.05",
                     "x =1000", "x =1E-9", "x =300", "x =0.000012345678", ""};
    session_->AnswerModal<TVacuumDsgnDlg>([&](TVacuumDsgnDlg& d) {
        testing::TypeText(*d.Edit9, "12:05:07");
        testing::Click(*d.Button2);
        for (int k : {0, 7}) {
            const std::string text = d.Inputs[k]->Text();
            EXPECT_LE(static_cast<int>(text.size()), d.Inputs[k]->MaxLength()) << text;
            double v = 0;
            int errorPos = 0;
            // An error position of 0 means the whole text was read as a number. The assertion
            // leaves the callback on failure, so v is not compared without a valid reading.
            ASSERT_TRUE(ValDouble(text, v, errorPos) && errorPos == 0) << text;
            ExpectClose(v, k == 0 ? 12345678901.0 : 0.000012345678, 5e-4, 0, "ten characters keep four digits");
        }
        EXPECT_EQ(d.Inputs[1]->Text(), "100");
        testing::Click(*d.FinishBtn);
    });
    ExecVacuumDsgnDlg(nullptr);
    EXPECT_TRUE(session_->MessageTexts().empty());
}

TEST_F(AidDialogTest, ReloadRefusesBadStampsAndShortBlocksWithoutFillingFields) {
    // The block holds two of its eight input lines before the next stamp. The stamp 11:00:00
    // stands last, with no vacuum heading under it.
    NotebookLines = {"first line", "12:05:07", "VACUUM SYSTEM DESIGN: INPUT- can be reloaded, do not re-format",
                     "Pump separation [m] =10", "Pump speed [l/s] =100", "11:00:00"};
    struct Case {
        const char* stamp;
        const char* message;
    };
    // 11:00:00 does occur in the notebook but is reported as not found, so a stamp counts only
    // with this aid's heading below it. Text after a stamp is refused, unlike the surrounding
    // blanks that the reload trims.
    const Case cases[] = {{"Paste time stamp", "Please paste/enter a time stamp from the Notebook"},
                          {"12:05", "Time stamp does not have recognised format"},
                          {"12:05:07 block", "Time stamp does not have recognised format"},
                          {"11:00:00", "Time stamp not found in Notebook"},
                          {"12:05:07", "The block under this time stamp in the Notebook is incomplete"}};
    for (const Case& c : cases) {
        session_->ClearMessages();
        session_->AnswerModal<TVacuumDsgnDlg>([&](TVacuumDsgnDlg& d) {
            // A marker value. The incomplete block does contain a 10 for this field, so a reload
            // that filled fields while reading would replace the 7 before noticing the missing
            // lines.
            testing::TypeText(*d.Inputs[0], "7");
            testing::TypeText(*d.Edit9, c.stamp);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.Button2);
            EXPECT_EQ(d.Inputs[0]->Text(), "7") << c.stamp;
            testing::Click(*d.FinishBtn);
        });
        ExecVacuumDsgnDlg(nullptr);
        ASSERT_EQ(session_->Messages().size(), 1u) << c.stamp;
        EXPECT_EQ(session_->Messages()[0].Text, c.message);
        EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT LOAD INPUT");
    }
}

TEST_F(AidDialogTest, CoilAidComputesTheCopperCaseAndReloadsTheMaterial) {
    session_->AnswerModal<TCoilDsgnDlg>([](TCoilDsgnDlg& d) {
        EXPECT_TRUE(d.ComputeBtn->Default()) << "Enter in a field computes";
        EXPECT_TRUE(d.FinishBtn->Cancel());
        // The conductor is 10 x 10 mm with a 5 mm hole and corners rounded to 1 mm: 100 - 19.635 -
        // 0.858 = 79.507 mm^2 of metal. The last entry is the current, 300 A.
        Fill(d.Inputs, {"10", "10", "5", "1", "50", "5", "25", "300"});
        testing::Click(*d.ComputeBtn);
        EXPECT_EQ(d.Outputs[0]->Caption(), "   1.73523");
        // Flow in l/min from the speed above and the hole area: 1.73523 m/s x 19.635 mm^2 = 34.07
        // cm^3/s, or 2.044 l/min.
        EXPECT_EQ(d.Outputs[1]->Caption(), "   2.04427");
        EXPECT_EQ(d.Outputs[2]->Caption(), "TURBULENT");
        EXPECT_EQ(d.Outputs[3]->Caption(), "   6.93147");
        EXPECT_EQ(d.Outputs[4]->Caption(), "   987.165");
        // Resistance and power belong together: 300^2 x 0.010968 = 987.1, the caption above within
        // the rounding of the resistance.
        EXPECT_EQ(d.Outputs[5]->Caption(), "  0.010968");
        // Current density, 300 A/79.507 mm^2 = 3.773 A/mm^2.
        EXPECT_EQ(d.Outputs[6]->Caption(), "   3.77327");
        EXPECT_EQ(d.Outputs[7]->Caption(), "  35.51164");
        EXPECT_EQ(d.Outputs[8]->Caption(), "     0.072");
        testing::SaveWindowPng(d, Png("aid_coil"));

        testing::Click(*d.RadioButton2);
        EXPECT_EQ(d.Outputs[0]->Caption(), "~ ~") << "a new material blanks the outputs";
        testing::Click(*d.Button3);
        const std::string stamp = NotebookLines[0];
        // Index 10 follows the stamp, the heading and the eight inputs. The block can be written
        // even though the outputs are blank at this point.
        EXPECT_EQ(NotebookLines[10], "Conductor material: Aluminium");
        // Material and current are both moved away from the stored ones, so the reload has to
        // restore each of them.
        testing::Click(*d.RadioButton1);
        testing::TypeText(*d.Inputs[7], "1");
        testing::TypeText(*d.Edit9, stamp);
        // In this dialog Button1 reloads; in the vacuum dialog Button1 copies to the clipboard and
        // Button2 reloads.
        testing::Click(*d.Button1);
        EXPECT_TRUE(d.RadioButton2->Checked());
        EXPECT_EQ(d.Material.Name, "Aluminium") << "the reload sets the material's constants";
        EXPECT_EQ(d.Inputs[7]->Text(), "300");
        testing::Click(*d.FinishBtn);
    });
    ExecCoilDsgnDlg(nullptr);
}

TEST_F(AidDialogTest, CoilAidRefusesInOrderWithFocus) {
    struct Case {
        int field;
        const char* text;
        int focus;
        const char* message;
    };
    // The rounding limit is half the shorter side, 10/2 = 5, so 5.1 fails. Water at exactly 100 is
    // refused too. A 12 mm hole has an area of 113 mm^2, more than the 100 mm^2 of the conductor,
    // which leaves no copper.
    const Case cases[] = {{4, "", 4, "Cannot decipher length of water circuit [m]"},
                          {1, "0", 1, "Height/width/length/hole diameter must be > 0."},
                          {3, "5.1", 3, "Conductor rounding radius cannot be larger than half the shorter side"},
                          {6, "100", 6, "Input water must be in the range 0 to 100 deg C."},
                          {2, "12", 2, "Copper cross-section must be >0.  Either reduce water hole or increase "
                                       "cross-section."}};
    for (const Case& c : cases) {
        session_->ClearMessages();
        session_->AnswerModal<TCoilDsgnDlg>([&](TCoilDsgnDlg& d) {
            Fill(d.Inputs, {"10", "10", "5", "1", "50", "5", "25", "300"});
            d.Inputs[c.field]->SetText(c.text);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.ComputeBtn);
            EXPECT_TRUE(d.Inputs[c.focus]->Focused()) << c.message;
            EXPECT_EQ(d.Outputs[0]->Caption(), "~ ~");
            testing::Click(*d.FinishBtn);
        });
        ExecCoilDsgnDlg(nullptr);
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        EXPECT_EQ(session_->MessageCaptions()[0], "FAULT");
    }
}

TEST_F(AidDialogTest, MismatchAidWithTheScatteringAngleAid) {
    KinEnergy[1] = 1.0;
    session_->AnswerModal<TEmBlowUpDlg>([this](TEmBlowUpDlg& d) {
        EXPECT_EQ(d.StaticText1->Caption(), "***");
        testing::TypeText(*d.Edit1, "10");
        testing::TypeText(*d.Edit2, "1");
        testing::TypeText(*d.Edit3, "1");
        testing::TypeText(*d.Edit4, "20");
        testing::TypeText(*d.Edit5, "0");
        testing::TypeText(*d.Edit6, "0.001");
        testing::TypeText(*d.Edit7, "-0.0001");
        // Queued from inside the outer callback, because the scattering dialog opens on top of
        // this one when Button1 is clicked below.
        session_->AnswerModal<THighland_Dlg>([](THighland_Dlg& h) {
            EXPECT_EQ(h.Edit2->Text(), "**Click box on left**");
            h.RadioGroup1->SetItemIndex(0);
            // The handler is called directly after the selection; it replaces the prompt in the
            // density field with the value of the chosen item.
            h.OnClick_RG1(h.RadioGroup1);
            EXPECT_EQ(h.Edit2->Text(), "11.343");
            testing::TypeText(*h.Edit4, "1");
            testing::TypeText(*h.Edit5, "1");
            testing::TypeText(*h.Edit6, "1");
            testing::TypeText(*h.Edit7, "1");
            testing::Click(*h.Calc_Btn);
        });
        testing::Click(*d.Button1);
        EXPECT_EQ(d.Edit8->Text(), "  0.00151581");
        testing::Click(*d.CalcMisM1);
        // Old beta 10 and alpha 1 give gamma 0.2; new beta 20 and alpha 0 give gamma 0.05. The
        // growth is (10 x 0.05 + 20 x 0.2 - 0)/2 = 2.25 on an emittance of 1.
        EXPECT_EQ(d.StaticText1->Caption(), "  2.25000000");
        // For offsets of 1 mm and -0.1 mrad the invariant is 0.2 - 0.2 + 0.1 = 0.1, and half of it
        // is added to 1. Without the cross term -0.2 the result would be 1.15.
        EXPECT_EQ(d.StaticText2->Caption(), "  1.05000000") << "with the cross term of the invariant";
        EXPECT_EQ(d.StaticText3->Caption(), " 12.48836503")
            << "eps + beta theta^2/2, theta in mrad as the scattering aid gave it, not its eight decimals";
        // The same digits typed by hand take the place of the unrounded angle kept from the
        // scattering aid: 1 + 10 x 1.51581^2/2 = 12.4884. The results differ from the fifth
        // decimal on, which shows which angle was used.
        testing::TypeText(*d.Edit8, "0.001515810");
        testing::Click(*d.CalcMisM1);
        EXPECT_EQ(d.StaticText3->Caption(), " 12.48839978") << "the angle as typed";
        testing::SaveWindowPng(d, Png("aid_mismatch"));
        // Changing an offset makes the offset result stale, so it is blanked at once, without
        // waiting for the next calculation.
        testing::TypeText(*d.Edit6, "0.002");
        EXPECT_EQ(d.StaticText2->Caption(), "***");
        EXPECT_EQ(d.StaticText1->Caption(), "  2.25000000") << "only its own kind is blanked";
        testing::Click(*d.CancelBtn);
    });
    EXPECT_EQ(ExecEmBlowUpDlg(nullptr), mrCancel);
}

TEST_F(AidDialogTest, ScatteringAidRefusesThePromptTextsAndKeepsTheAngleOnCancel) {
    session_->AnswerModal<THighland_Dlg>([this](THighland_Dlg& h) {
        session_->AnswerMessageBox(IDOK);
        testing::Click(*h.Calc_Btn);
        // After a refused entry the dialog must not close, or the caller would go on without a
        // usable angle.
        EXPECT_EQ(h.ModalResult(), mrNone) << "the dialog stays open";
        EXPECT_TRUE(h.Edit2->Focused());
        testing::SaveWindowPng(h, Png("aid_scattering"));
        testing::Click(*h.CancelBtn);
    });
    int result = 0;
    // The angle is passed in and out; 0.5 is a marker that must survive the cancel.
    double angle = 0.5;
    ExecHighland_Dlg(nullptr, result, angle);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(angle, 0.5);
    ASSERT_EQ(session_->MessageTexts().size(), 1u);
    EXPECT_EQ(session_->MessageTexts()[0], "Cannot decipher parameter value.\r\nField: Density of scatterer [g/cm^3]");
}

TEST_F(AidDialogTest, CostChartOnA1024PixelLayoutRestoresTheSharedPens) {
    // Unusual widths and styles are set beforehand, so that a pen the chart changes and does not
    // put back is noticed after the window closes.
    ScreenPenGrid = {0x808080, 3, PenDot};
    ScreenPenLine1 = {0x0000FF, 2, PenSolid};
    session_->AnswerModal<TMgntCostWnd>([](TMgntCostWnd& w) {
        testing::ProcessEvents();
        const TCostLayoutUnits u = CurrentCostLayoutUnits();
        const TMagnetCostChart chart = MagnetCostChart(u);
        EXPECT_EQ(chart.D, 169);
        EXPECT_EQ(chart.L, 26);
        EXPECT_EQ(chart.X0, 250);
        EXPECT_EQ(chart.Y0, 436);
        // ProcessEvents may already have painted the chart. Clearing both logs makes the texts and
        // the polygon count below belong to the one OnPaint call.
        w.PaintBox1->Canvas().ClearTextLog();
        w.PaintBox1->Canvas().ClearDrawLog();
        w.OnPaint(w.PaintBox1);
        EXPECT_TRUE(w.PaintBox1->Canvas().HasText("Total weight of order [ton]"));
        // The band is one polygon of the 41 vertices.
        int polygons = 0;
        for (const TDrawLogEntry& e : w.PaintBox1->Canvas().DrawLog()) {
            if (e.Kind != dkPolygon) continue;
            ++polygons;
            // The count is asserted first because the loop below indexes 41 points.
            ASSERT_EQ(e.Points.size(), 41u);
            for (std::size_t k = 0; k < 41; ++k) EXPECT_EQ(e.Points[k].X, chart.Band[k].X);
            // Screen Y grows downwards, so the top of the chart is Y0 minus its height H.
            EXPECT_EQ(e.Points.front().Y, chart.Y0 - chart.H) << "the upper edge starts at 80 CHF/kg at 1 ton";
        }
        EXPECT_EQ(polygons, 1);
        EXPECT_TRUE(w.PaintBox1->Canvas().HasText("Copper:   90 CHF/kg  for bedstead coils."));
        // The band is drawn in red: inside it at 10 tons between 30 and 38 CHF/kg, outside above.
        const TChartPoint in = MagnetCostPoint(chart, 10, 34), out = MagnetCostPoint(chart, 10, 60);
        EXPECT_EQ(w.PaintBox1->Canvas().Pixel(in.X, in.Y), RedBrush.Color());
        EXPECT_NE(w.PaintBox1->Canvas().Pixel(out.X + 3, out.Y), RedBrush.Color());
        testing::SaveWindowPng(w, Png("aid_cost_chart"));
        testing::Click(*w.CancelBtn);
    });
    EXPECT_EQ(ExecMgntCostWnd(nullptr), mrCancel);
    // Checked after the window has closed, since drawing may change the shared pens for as long as
    // it restores them.
    EXPECT_EQ(ScreenPenGrid.Width, 3);
    EXPECT_EQ(ScreenPenGrid.Style, PenDot);
    EXPECT_EQ(ScreenPenLine1.Color, 0x0000FFu);
    EXPECT_EQ(ScreenPenLine1.Width, 2);
}

TEST_F(AidDialogTest, LaunchersAreRegisteredByTheirNames) {
    // Registration has to come first, as the lookup below goes by name; a missing launcher is
    // reported with the name that failed.
    RegisterAidWindows();
    for (const char* name : {"ExecMgntCostWnd", "ExecCoilDsgnDlg", "ExecVacuumDsgnDlg", "ExecEmBlowUpDlg", "ExecCavityPerf",
                             "ExecRFQPerf", "ExecSRI_Dlg"})
        EXPECT_TRUE(LauncherRegistered(name)) << name;
}

}  // namespace
}  // namespace latticor
