// The main window's aids: the conventional magnet estimate from the Aids menu (table 23, the refusal without gap
// data, the ion confirmation first) and the relativistic data calculator (a new beam must be confirmed again;
// its block reaches the notebook window).
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "beam/Kinematics.h"
#include "beamui/AidRelat.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NotebookService.h"
#include "core/NumberText.h"
#include "frame/FrameWindows.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

// Vacuum permeability in SI units. The estimate's own constant differs from it by about 4.5e-10
// relative, which is why the tests below allow 1e-9.
const double mu0 = 4 * std::numbers::pi * 1e-7;

// Builds a five-unit lattice directly in the global tables, then opens the main window on it. The
// beam comes first because the unit strengths are fields divided by its rigidity, and the notebook
// window exists before the appender that writes to it is installed.
class MainAidsTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        WorkingWindow = "main";
        ParticleIndex = 1;
        IonName = "proton";
        ChargeState = 1;
        ChargeSign = 1;
        NeutronCount = 0;
        RestMass = ProtonMass;
        KinEnergy[1] = 1.0;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        // Taken after the kinematics call and before the first Add, since each strength below
        // divides by it; still 0, it would make them infinite.
        brho_ = MagRigidity;
        // Dipole 0.8 T, quadrupoles at +-1.5 T pole tip, a sextupole, a drift; half gaps 0.04 m.
        Add("B", "SBEND", 2.0).BendAngleX = 0.8 * 2.0 / brho_;
        // A pole-tip field of 1.5 T at the half gap of 0.04 m is a gradient of 37.5 T/m; the
        // negative sign marks the focusing quadrupole.
        Add("QF", "QUADR", 0.5).QuadK = -1.5 / g_ / brho_;
        Add("QD", "QUADR", 0.5).QuadK = 1.5 / g_ / brho_;
        Add("S", "SEXTU", 0.2).SextK = 400.0 / brho_;
        Add("D", "DRIFT", 1.0);
        // Runs one past the last unit, to entry 6 here, so the beam is also given at the lattice
        // exit.
        for (int i = 1; i <= UnitCount + 1; ++i) {
            KinEnergy[i] = KinEnergy[1];
            Momentum[i] = Momentum[1];
        }
        StatusFlags[LatticePresent] = true;
        LatticeChecked = true;
        BeamIonConfirmed = true;
        notebook_ = MakeForm<TNotebookWnd>(nullptr);
        NotebookWnd = notebook_.get();
        InstallNotebookAppender();
        OpenMainWindow();
        window_->ShowLatticeTable();
    }
    void TearDown() override {
        // The appender goes before the notebook window it serves, and both windows go before the
        // base class ends the session.
        SetNotebookAppender({});
        window_.reset();
        Main_Window = nullptr;
        NotebookWnd = nullptr;
        notebook_.reset();
        MainWindowTest::TearDown();
    }
    // References into the global tables, so assigning to a member of the returned value sets that
    // unit's own entry.
    struct TUnitRef {
        int i;
        double& BendAngleX;
        double& QuadK;
        double& SextK;
    };
    // Appends a unit at the next index, counting from 1, and returns its strengths for the caller
    // to set. Every unit gets the same half gap, even the drift.
    TUnitRef Add(const std::string& name, const std::string& type, double L) {
        const int i = ++UnitCount;
        // Row 0 supplies whatever is not set here, so the copy must precede the assignments.
        CopyUnitRow(i, 0);
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = L;
        HalfGap[i] = g_;
        return {i, BendAngleX[i], QuadK[i], SextK[i]};
    }
    TMain_Window& W() { return *window_; }

    const double g_ = 0.04;
    double brho_ = 0;
    std::unique_ptr<TNotebookWnd> notebook_;
};

TEST_F(MainAidsTest, MagnetEstimateFillsTableTwentyThree) {
    ASSERT_TRUE(W().MagnetAid->Enabled());
    ASSERT_TRUE(testing::ClickMenu(*W().MagnetAid));
    EXPECT_TRUE(session_->Messages().empty());
    EXPECT_EQ(TableId, 23);
    EXPECT_TRUE(StatusFlags[MagnetEstimatesValid]);
    EXPECT_FALSE(RunTime.view().empty());
    // Expected values for unit i, stored as pairs: strength and pole-tip field at 2i-1 and 2i of
    // ResultPairsX, yoke length and ampere-turns at the same places of ResultPairsZ. Unit 3
    // therefore uses entries 5 and 6.
    struct Case {
        int i;
        double strength, tip, yoke, ni;
        const char* what;
    };
    // G is 37.5 T/m and sat is 1 + 0.3 * 0.027 = 1.0081, which raises the quadrupoles'
    // ampere-turns from about 23873 to 24067.
    const double G = 1.5 / g_, sat = 1 + 0.3 * std::pow(0.3, 3);
    const Case cases[] = {
        {1, 0.8, 0.8, 2.0 - 1.3 * g_, 0.8 * g_ / mu0, "dipole: B g / mu0"},
        {2, -G, 1.5, 0.5 - 0.5 * g_, G * g_ * g_ / (2 * mu0) * sat, "focusing quadrupole: G g^2 / (2 mu0), saturated"},
        {3, G, 1.5, 0.5 - 0.5 * g_, G * g_ * g_ / (2 * mu0) * sat, "defocusing quadrupole: the same |NI| and yoke"},
        {4, 400.0, 400.0 * g_ * g_ / 2, 0.2 - 0.5 * g_, 400.0 * g_ * g_ * g_ / (6 * mu0), "sextupole: G2 g^3 / (6 mu0)"},
        {5, 0, 0, 0, 0, "drift"},
    };
    for (const Case& c : cases) {
        const std::string why = std::string(c.what) + ": mu0 of the estimate is 4 pi 1e-7 to 4.5e-10";
        // The strength keeps its sign while the tip field is a magnitude. The absolute tolerance
        // serves the drift, whose expected values are zero.
        ExpectClose(ResultPairsX[2 * c.i - 1], c.strength, 1e-9, 1e-12, why);
        ExpectClose(ResultPairsX[2 * c.i], c.tip, 1e-9, 1e-12, why);
        ExpectClose(ResultPairsZ[2 * c.i - 1], c.yoke, 1e-9, 1e-12, why);
        ExpectClose(ResultPairsZ[2 * c.i], c.ni, 1e-9, 1e-9, why);
    }
    EXPECT_EQ(ResultPairsZ[4], ResultPairsZ[6]) << "focusing and defocusing: one |NI|";
    EXPECT_EQ(ResultPairsZ[3], ResultPairsZ[5]) << "and one yoke length";

    // What the sheet shows: the title and the pole-tip field of the focusing quadrupole.
    for (TPaintBox* p : {W().PaintHeader2, W().PaintTitle1, W().PaintTitle2, W().PaintData2}) p->Canvas().ClearTextLog();
    // Redrawn after the logs are cleared, so the texts found below come from this table.
    W().RefreshDisplay(false);
    bool title = false, tip = false;
    for (TPaintBox* p : {W().PaintHeader2, W().PaintTitle1, W().PaintTitle2})
        for (const TTextLogEntry& e : p->Canvas().TextLog())
            title = title || e.Text.find("ESTIMATED CONVENTIONAL MAGNET PARAMETERS") != std::string::npos;
    for (const TTextLogEntry& e : W().PaintData2->Canvas().TextLog()) tip = tip || Trim(e.Text) == "1.5000";
    EXPECT_TRUE(title);
    EXPECT_TRUE(tip);
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    testing::SaveWindowPng(W(), std::string(LATTICOR_SCREENSHOT_DIR) + "/magnet_estimate_table23.png");
}

TEST_F(MainAidsTest, FamiliesWithoutGapsAreRefused) {
    // Only the dipole keeps its gap, so the refusal must name the other two families and not the
    // bends.
    HalfGap[2] = HalfGap[3] = 0;
    HalfGap[4] = 0;
    // A marker that must survive, showing that the refusal comes before any result is written.
    ResultPairsX[1] = 77;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().MagnetAid));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"NO ACTION"});
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No gap data for: and quadrupole(s)and sextupole(s)"});
    EXPECT_EQ(TableId, 1);
    EXPECT_EQ(ResultPairsX[1], 77.0);
    EXPECT_FALSE(StatusFlags[MagnetEstimatesValid]);
}

TEST_F(MainAidsTest, ACompressedLatticeIsRefusedFirst) {
    LatticeCompressed = true;
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().MagnetAid));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"LATTICE DATA IS GOOD BUT IS COMPRESSED"});
    EXPECT_EQ(TableId, 1);
    EXPECT_FALSE(StatusFlags[MagnetEstimatesValid]);
}

TEST_F(MainAidsTest, AnUnconfirmedIonIsConfirmedFirst) {
    BeamIonConfirmed = false;
    // The answer is queued before the click because the dialog runs modally inside the menu
    // command; the same click then goes on to table 23.
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); });
    ASSERT_TRUE(testing::ClickMenu(*W().MagnetAid));
    EXPECT_EQ(session_->ModalCaptions(), std::vector<std::string>{"CONFIRM BEAM ION"});
    EXPECT_TRUE(BeamIonConfirmed);
    EXPECT_EQ(TableId, 23);
}

TEST_F(MainAidsTest, RelativisticCalculatorSetsANewBeamToBeConfirmed) {
    // Set by hand, as is the magnet table below, so that the accepted beam has a flag to clear and
    // a table to leave.
    StatusFlags[1] = true;
    W().ShowMagnetTable();
    ASSERT_TRUE(W().RelatData->Enabled());
    // Cancelled: nothing changes.
    session_->AnswerModal<TRelativisticDlg>([](TRelativisticDlg& d) {
        testing::TypeText(*d.Edit1, "3");
        testing::Click(*d.Button3);
        testing::Click(*d.CancelBtn);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().RelatData));
    EXPECT_EQ(KinEnergy[1], 1.0);
    EXPECT_TRUE(BeamIonConfirmed);
    EXPECT_TRUE(StatusFlags[1]);
    EXPECT_EQ(TableId, 23);

    // Gives the notebook and its window the same first line, so the check below can tell appending
    // from replacing.
    NotebookLines = {"before"};
    notebook_->SyncFromLines();
    session_->AnswerModal<TRelativisticDlg>([](TRelativisticDlg& d) {
        testing::TypeText(*d.Edit1, "2");
        testing::Click(*d.Button3);
        testing::Click(*d.Button4);
        testing::Click(*d.OKBtn);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().RelatData));
    EXPECT_EQ(KinEnergy[1], 2.0);
    EXPECT_FALSE(BeamIonConfirmed) << "a new beam is confirmed again";
    EXPECT_FALSE(StatusFlags[1]) << "the element matrices belong to the old beam";
    EXPECT_EQ(TableId, 1);
    const std::vector<std::string> lines = notebook_->RichEdit1->Lines().ToVector();
    // Stops the test here if the block is missing, before the lines are read by index.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "before");
    EXPECT_EQ(lines[1], "RELATIVISTIC DATA");
    EXPECT_EQ(NotebookLines, lines) << "the notebook text follows its window";
}

}  // namespace
}  // namespace latticor
