// The RF cavity and RFQ period aid dialogs: picking a unit, computing, the graphs, bitmap, clipboard and data
// file, offscreen through the layer's test API.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "aids/RFGraph.h"
#include "aidsui/AidRFCav.h"
#include "aidsui/AidRFQpd.h"
#include "core/AuxSets.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/Layout.h"
#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Drives the RF cavity and RFQ period dialogs as a user would and checks their fields, messages
// and output files. Each test fills the global lattice table, queues a handler with AnswerModal
// and calls ExecCavityPerf or ExecRFQPerf; the handler runs while that call has the dialog open,
// and ends by clicking Quit. Answers to message, file and print dialogs have to be queued before
// the click that raises them. What the dialog leaves behind, such as files and the lattice table,
// is checked after the Exec call.
class RFAidDialogTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        ParticleIndex = 1;
        MassNumber = 1;
        ChargeState = 1;
        RestMass = ProtonMass;
        IonName = "proton";
        BeamIonConfirmed = true;
    }
    void TearDown() override { session_.reset(); }
    // Appends one unit and returns its index in the table. Units count from 1, because the counter
    // is raised first, and row 0 is the template copied in, so a field the test does not set holds
    // row 0's value and not a leftover.
    int Append(const std::string& name, const std::string& type, double length) {
        const int i = ++UnitCount;
        CopyUnitRow(i, 0);
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = length;
        return i;
    }
    static std::string Png(const std::string& name) { return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png"; }
    // The process id in the name keeps test processes running at the same time from writing to one
    // another's files.
    static std::string Temp(const std::string& name) {
        return (fs::temp_directory_path() / ("latticor_rfaid_" + std::to_string(::getpid()) + "_" + name)).string();
    }
    std::unique_ptr<testing::Session> session_;
};

class CavityDialogTest : public RFAidDialogTest {
protected:
    void SetUp() override {
        RFAidDialogTest::SetUp();
        // The drift makes the cavity unit 2 while it is entry 0 of the dialog's list, so a mix-up
        // of list index and unit number shows in the tests.
        Append("D", "DRIFT", 1.0);
        cavity_ = Append("CAV1", "RFCAV", 0.2);
        NormalisedDef[cavity_] = false;
        RFFrequency[cavity_] = 200.0;
        RFVoltage[cavity_] = 500.0;
        SyncPhase[cavity_] = 0.3;
        Momentum[cavity_] = 0.3;
        Settings.DefaultCavityHarmonics.Fill(0.0);
        Settings.DefaultCavityHarmonics[1] = 1.0;
        MarkElementGroups();
    }
    int cavity_ = 0;
};

TEST_F(CavityDialogTest, PickComputeAndShowTheGraphsAndResults) {
    session_->AnswerModal<TCavityPerf>([this](TCavityPerf& d) {
        ASSERT_EQ(d.ListBox1->Items().Count(), 1);
        // The unit number is right-aligned in five places, then come three underscores and at most
        // 22 characters of the name.
        EXPECT_EQ(d.ListBox1->Items()[0], "    2___" + std::string(UnitName[cavity_].view()).substr(0, 22));
        EXPECT_EQ(d.Edit1->Text(), "~ ~");
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.GraphButton(TRFGraphKind::Energy));
        EXPECT_EQ(session_->MessageCaptions().back(), "NO GRAPH TO SHOW");
        testing::ClickListItem(*d.ListBox1, 0);
        EXPECT_EQ(d.Edit5->Text(), "12") << "no cavity set: 12 steps";
        EXPECT_EQ(d.Edit2->Text(), "    0.300000");
        testing::TypeText(*d.Edit5, "60");
        testing::Click(*d.ComputeBtn);
        ASSERT_TRUE(d.ResultsShown);
        // 60 steps have 61 end points, and the heading row makes 62.
        EXPECT_EQ(d.StringGrid1->RowCount(), 62);
        // Positions count from the middle of the cavity: a length of 0.2 starts at -0.2 / 2 =
        // -0.1.
        EXPECT_EQ(d.StringGrid1->Cell(1, 1), "   -0.100000");
        EXPECT_EQ(d.StaticText8->Caption(), "K.E. per nucleon of synchronous ion");
        EXPECT_EQ(d.StaticText9->Caption(), "[MeV/n]");
        EXPECT_NE(d.StaticText5->Caption(), "~ ~");
        EXPECT_EQ(d.StaticText3->Caption().rfind("Entry K.E. =", 0), 0u);
        testing::SaveWindowPng(d, Png("aid_rf_cavity"));
        // With 60 steps the screen grid has 48 divisions.
        EXPECT_EQ(RFScreenDivisions(d.Curves.Steps), 48);
        EXPECT_EQ(RFPrintDivisions(d.Curves.Steps), 60);
        testing::Click(*d.GraphButton(TRFGraphKind::Kxz));
        EXPECT_FALSE(d.CurveAsLine);
        EXPECT_EQ(d.StaticText9->Caption(), "[m-1]");
        testing::Click(*d.GraphButton(TRFGraphKind::Beta));
        EXPECT_FALSE(d.StaticText9->Visible()) << "beta has no unit label";
        testing::SaveWindowPng(d, Png("aid_rf_cavity_beta"));

        // The results belong to the old voltage, so typing a new one has to drop them before they
        // can be taken for the new input's.
        testing::TypeText(*d.Edit3, "400");
        EXPECT_FALSE(d.ResultsShown) << "an edit clears the results";
        EXPECT_EQ(d.StaticText8->Caption(), "No graph to show");
        testing::Click(*d.QuitBtn);
    });
    EXPECT_EQ(ExecCavityPerf(nullptr), mrOk);
    EXPECT_EQ(UnitCount, 2);
    EXPECT_EQ(RFVoltage[cavity_], 500.0) << "the lattice is not written";
}

TEST_F(CavityDialogTest, RefusalsAndTheTransitTimeTest) {
    struct Case {
        // A pointer to member lets the table name a field before a dialog exists; it is applied to
        // the new dialog opened for the case.
        TEdit* TCavityPerf::*field;
        const char* text;
        const char* message;
    };
    // Some values sit just past a limit: 3.2 against Pi = 3.14159, and 181 against 180. The last
    // one is positive and so gets past the check that refuses 0 in the same field, but fails on
    // the transit time.
    const Case cases[] = {{&TCavityPerf::Edit1, "0", "Parameter cannot be negative or zero."},
                          {&TCavityPerf::Edit2, "3.2", "Angle/phase should be in range -Pi to +Pi."},
                          {&TCavityPerf::Edit4, "0", "Parameter cannot be negative or zero."},
                          {&TCavityPerf::Edit5, "181", "The maximum number of steps allowed = 180"},
                          {&TCavityPerf::Edit5, "0", "Parameter cannot be negative."},
                          {&TCavityPerf::Edit5, "2.5", "Cannot decipher parameter value.\r\nField: No. of integr. steps"},
                          {&TCavityPerf::Edit4, "1e6", "Not useful as transit time exceeds the RF period.\r\nNo results "
                                                      "displayed."}};
    for (const Case& c : cases) {
        // Without this a message of the previous case could satisfy the checks below.
        session_->ClearMessages();
        session_->AnswerModal<TCavityPerf>([&](TCavityPerf& d) {
            testing::ClickListItem(*d.ListBox1, 0);
            testing::TypeText(*(d.*c.field), c.text);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.ComputeBtn);
            EXPECT_FALSE(d.ResultsShown) << c.text;
            testing::Click(*d.QuitBtn);
        });
        ExecCavityPerf(nullptr);
        // Stops before back() is called on an empty list, which would be undefined.
        ASSERT_FALSE(session_->MessageTexts().empty()) << c.text;
        EXPECT_EQ(session_->MessageTexts().back(), c.message);
    }
}

TEST_F(CavityDialogTest, ZeroVoltageComputesWithoutTransitFactorAndFlatCurvesScale) {
    session_->AnswerModal<TCavityPerf>([](TCavityPerf& d) {
        testing::ClickListItem(*d.ListBox1, 0);
        testing::TypeText(*d.Edit3, "0");
        testing::Click(*d.ComputeBtn);
        ASSERT_TRUE(d.ResultsShown);
        EXPECT_EQ(d.StaticText5->Caption(), "~ ~");
        // At zero voltage the field curve is 0 throughout, so its own minimum and maximum coincide
        // and a scale made from them would have no height. Limits on both sides of 0 show that the
        // range was widened.
        testing::Click(*d.GraphButton(TRFGraphKind::Field));
        EXPECT_TRUE(std::isfinite(d.GraphMax));
        EXPECT_LT(d.GraphMin, 0.0);
        EXPECT_GT(d.GraphMax, 0.0) << "a flat curve is scaled about its value";
        testing::Click(*d.QuitBtn);
    });
    ExecCavityPerf(nullptr);
}

TEST_F(CavityDialogTest, BitmapClipboardAndDataFile) {
    const std::string bmp = Temp("graph.bmp"), txt = Temp("data.txt");
    session_->AnswerModal<TCavityPerf>([&](TCavityPerf& d) {
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.WriteBtn);
        EXPECT_EQ(session_->MessageCaptions().back(), "NO DATA TO STORE");
        testing::ClickListItem(*d.ListBox1, 0);
        testing::TypeText(*d.Edit5, "60");
        testing::Click(*d.ComputeBtn);
        // The handler plays the user: it sets the file name, and returning true accepts the
        // dialog.
        session_->AnswerFileDialog([&](TFileDialog& f) {
            EXPECT_EQ(f.FilterPatterns(1), "*.bmp");
            EXPECT_EQ(f.FilterPatterns(2), "*.*");
            f.FileName = bmp;
            return true;
        });
        testing::Click(*d.BitmapBtn);
        testing::Click(*d.ClipbrdBtn);
        EXPECT_TRUE(Clipboard()->HasBitmap());
        EXPECT_EQ(Clipboard()->BitmapSize().cx, 460);
        session_->AnswerFileDialog(txt);
        testing::Click(*d.WriteBtn);
        testing::Click(*d.QuitBtn);
    });
    ExecCavityPerf(nullptr);
    // 460 x 310 = 142600 bytes, one for each pixel of a picture that size, so a file with little
    // more than a header fails.
    EXPECT_GT(fs::file_size(bmp), 460u * 310u);
    std::ifstream in(txt, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    int lines = 0;
    // Stepping by 2 moves past the pair just counted. For 60 steps the 61 points and a heading
    // give 62.
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
    EXPECT_EQ(lines, 62) << "n + 2 lines";
    // The second line lies between the first two line ends. With those at 10 and 50 it starts at
    // 12 and is 50 - 10 - 2 = 38 characters long.
    const std::string second = text.substr(text.find("\r\n") + 2, text.find("\r\n", text.find("\r\n") + 2) - text.find("\r\n") - 2);
    EXPECT_EQ(std::count(second.begin(), second.end(), ','), 10) << "11 columns";
    EXPECT_EQ(Settings.TextPath, txt);
    fs::remove(bmp);
    fs::remove(txt);
}

TEST_F(CavityDialogTest, PrintsTheGraphToAPdfFile) {
    const std::string pdf = Temp("graph.pdf");
    session_->AnswerModal<TCavityPerf>([&](TCavityPerf& d) {
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.PrintBtn);
        EXPECT_EQ(session_->MessageCaptions().back(), "NO GRAPH TO PRINT");
        testing::ClickListItem(*d.ListBox1, 0);
        testing::TypeText(*d.Edit5, "60");
        testing::Click(*d.ComputeBtn);
        session_->AnswerPrintDialog(pdf);
        testing::Click(*d.PrintBtn);
        testing::Click(*d.QuitBtn);
    });
    ExecCavityPerf(nullptr);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 1000u);
    // The printer object outlives the test, so a later print could otherwise still go to this
    // removed file.
    Printer()->OutputFileName.clear();
    fs::remove(pdf);
}

// Uses the base fixture, which adds no cavity. The list then holds a notice in place of units, and
// both picking it and computing bring up a message, hence two queued answers.
TEST_F(RFAidDialogTest, CavityItemWithoutCavitiesSaysNoAction) {
    Append("D", "DRIFT", 1.0);
    session_->AnswerModal<TCavityPerf>([this](TCavityPerf& d) {
        EXPECT_EQ(d.ListBox1->Items()[0], "NO RF CAVITY IN LATTICE");
        session_->AnswerMessageBoxes({IDOK, IDOK});
        testing::ClickListItem(*d.ListBox1, 0);
        testing::Click(*d.ComputeBtn);
        testing::Click(*d.QuitBtn);
    });
    ExecCavityPerf(nullptr);
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"NO ACTION", "NO ACTION"}));
}

TEST_F(RFAidDialogTest, RfqPeriodComputesWithNineColumnFile) {
    AuxRFQData.Slices = 2;
    Append("D", "DRIFT", 0.5);
    for (int k = 0; k < 2; ++k) {
        const int i = Append("R1", "RFQC1", 0.02);
        NormalisedDef[i] = false;
        RFFrequency[i] = 202.5;
        RFVoltage[i] = 80.0;
        VaneModulation[i] = 1.4;
        HalfGap[i] = 0.004;
        Momentum[i] = 0.06;
    }
    MarkElementGroups();
    const std::string txt = Temp("rfq.txt");
    session_->AnswerModal<TRFQPerf>([&](TRFQPerf& d) {
        ASSERT_EQ(d.ListBox1->Items().Count(), 2);
        testing::ClickListItem(*d.ListBox1, 1);
        EXPECT_EQ(d.Edit2->Text(), "0.0");
        EXPECT_EQ(d.Edit5->Text(), "24");
        testing::Click(*d.ComputeBtn);
        ASSERT_TRUE(d.ResultsShown);
        EXPECT_EQ(d.StringGrid1->ColCount(), 12);
        // The 24 steps offered by default give 25 points and a heading row.
        EXPECT_EQ(d.StringGrid1->RowCount(), 26);
        EXPECT_NE(d.StaticText5->Caption(), "~ ~");
        testing::SaveWindowPng(d, Png("aid_rfq"));
        session_->AnswerFileDialog(txt);
        testing::Click(*d.WriteBtn);
        testing::Click(*d.QuitBtn);
    });
    ExecRFQPerf(nullptr);
    std::ifstream in(txt, std::ios::binary);
    std::string first, second;
    // The first line is the heading and is skipped. Lines keep their trailing CR here, which does
    // not matter to a count of commas.
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(std::count(second.begin(), second.end(), ','), 8) << "9 columns";
    fs::remove(txt);
}

}  // namespace
}  // namespace latticor
