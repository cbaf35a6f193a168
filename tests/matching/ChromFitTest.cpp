// The chromaticity fit from the ring window: one Compute reaches the targets (the chromaticity is linear in the
// sextupole strengths), for negative targets too; Reset restores the strengths; a degenerate choice.
#include <cmath>
#include <filesystem>

#include "analysis/AnalysisFixture.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "frame/Wnd_Main.h"
#include "matching/FitCommon.h"
#include "matching/Fit_Sext.h"
#include "matching/MatchingDialogs.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// Drives the chromaticity fit dialog through the ring window's menu and checks its effect on the
// global chromaticities and sextupole strengths. The fixture loads a FODO lattice and opens the
// ring window, which both tests need before they can click the fit's menu item. Each test queues a
// handler for the modal dialog, then clicks the menu; the handler works the controls, and the
// globals are checked again after the dialog has closed.
class ChromFitTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        RegisterMatchingDialogs();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
        // Queued ahead of the click on RingCalc, because the input dialog opens inside that click
        // and has to find its answer waiting.
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
    static int Entry(TSextFitDlg& d, const std::string& name) {
        for (int k = 0; k < d.ListBox1->Items().Count(); ++k)
            if (d.ListBox1->Items()[k].ends_with("___" + name)) return k;
        // The index 0 returned after this lets the test run on with the first list item, but the
        // failure is already recorded.
        ADD_FAILURE() << name << " not in the inventory";
        return 0;
    }
};

TEST_F(ChromFitTest, OneComputeReachesTheTargetsOfEitherSign) {
    // A copy, since each Compute overwrites the global ChromX.
    const double natX = ChromX;
    ASSERT_LT(natX, 0);
    const struct {
        double x, z;
    } targets[] = {{1.0, 2.0}, {-0.5, -3.0}};
    for (const auto& t : targets) {
        session_->AnswerModal<TSextFitDlg>([&](TSextFitDlg& d) {
            EXPECT_EQ(d.Caption(), "2-PARAMETER FIT FOR CHROMATICITIES");
            EXPECT_EQ(d.Label1->Caption(), "Horizontal, dQx/dp/p =");
            ClickListItem(*d.ListBox1, Entry(d, "QF"));
            ClickListItem(*d.ListBox1, Entry(d, "QD"));
            EXPECT_EQ(d.Edit5->Text(), FitNumberText(0.01)) << "no sextupole yet: the least step";
            // std::to_string writes six decimals, so -0.5 is typed as -0.500000. A target with
            // more digits would be rounded by up to 5e-7, half of the tolerance below.
            TypeText(*d.Edit1, std::to_string(t.x));
            TypeText(*d.Edit2, std::to_string(t.z));
            Click(*d.Button1);
            // Linear in the strengths: one step reaches the target up to rounding.
            EXPECT_LE(std::fabs(ChromX - t.x), 1e-6) << t.x;
            EXPECT_LE(std::fabs(ChromZ - t.z), 1e-6) << t.z;
            EXPECT_EQ(d.Label18->Caption(), FitNumberText(t.x - ChromX)) << "desired minus obtained";
            SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/chromaticity_fit.png");
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitChrom")));
        EXPECT_EQ(DisplayCode.view(), "FC");
        // Recomputed from the lattice table.
        RingChromaticity2();
        EXPECT_LE(std::fabs(ChromX - t.x), 1e-6);
        EXPECT_LE(std::fabs(ChromZ - t.z), 1e-6);
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == "QF") {
                // Unit 1 serves as the reference strength, so the lattice has to begin with a QF
                // for this to compare the family with itself.
                EXPECT_EQ(SextK[i], SextK[1]) << i;
            }
    }
    EXPECT_NE(natX, ChromX);
}

TEST_F(ChromFitTest, ResetRestoresTheSextupolesAndADegenerateChoiceMovesTheFirstOnly) {
    const double natX = ChromX, natZ = ChromZ;
    session_->AnswerModal<TSextFitDlg>([&](TSextFitDlg& d) {
        // Only one family is picked, so two targets face a single free strength.
        ClickListItem(*d.ListBox1, Entry(d, "QF"));
        TypeText(*d.Edit4, "1");
        TypeText(*d.Edit1, "1");
        TypeText(*d.Edit2, "1");
        session_->AnswerMessageBox(IDOK);
        Click(*d.Button1);
        EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"DEGENERATE"}));
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == "QD") {
                EXPECT_EQ(SextK[i], 0) << i;
            }
        // Checked before Cancel: the zeros expected after closing prove a restore only if a
        // strength had really changed.
        EXPECT_NE(SextK[1], 0);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("FitChrom")));
    for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(SextK[i], 0) << i;
    EXPECT_DOUBLE_EQ(ChromX, natX);
    EXPECT_DOUBLE_EQ(ChromZ, natZ);
}

}  // namespace
}  // namespace latticor::testing
