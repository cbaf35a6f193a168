// "Other derived data" and "Relativistic data" of the ring window open the beam-data dialogs through their
// launchers: the averages of the analysed ring, and a calculator that cannot change the beam there.
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/Wnd_Ring.h"
#include "analysis/InptRng1.h"
#include "beamui/AidRelat.h"
#include "beamui/BeamDataDialogs.h"
#include "beamui/ConfirmI.h"
#include "beamui/OtherDat.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "frame/Wnd_Main.h"

namespace latticor::testing {
namespace {

// Analyses the example ring from the main menu, then opens the two beam-data dialogs from the ring
// window, checking the ring length in one and that the calculator in the other leaves the beam
// alone. RegisterBeamDataDialogs comes before Start, as the fixture itself registers just the
// frame and analysis windows. Handlers are queued in the order in which the dialogs open.
TEST_F(AnalysisTest, RingWindowOpensTheBeamDataDialogs) {
    RegisterBeamDataDialogs();
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    ASSERT_EQ(WorkingWindow.view(), "ring");
    ASSERT_TRUE(Ring_Window->Item("OtherData")->Enabled());
    ASSERT_TRUE(Ring_Window->Item("RelatData")->Enabled());

    std::string length;
    session_->AnswerModal<TOtherDataDlg>([&](TOtherDataDlg& d) {
        Click(*d.ComputeBtn);
        length = d.ResultTexts[14]->Caption();
        Click(*d.QuitBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("OtherData")));
    // Runs from the entry of unit 1 to the entry of unit UnitCount + 1, which is the exit of the
    // last unit.
    EXPECT_EQ(length, StrFixed(PathLengthBetween(1, UnitCount + 1), 12, 6)) << "the whole ring";
    EXPECT_EQ(DisplayCode.view(), "SO");

    const double energy = KinEnergy[1], rigidity = MagRigidity;
    // Starts as true so that a handler that did not run would fail the check below.
    bool okEnabled = true;
    session_->AnswerModal<TRelativisticDlg>([&](TRelativisticDlg& d) {
        okEnabled = d.OKBtn->Enabled();
        TypeText(*d.Edit1, "7");
        Click(*d.Button3);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("RelatData")));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(KinEnergy[1], energy);
    EXPECT_EQ(MagRigidity, rigidity);
    // Two dialogs from the ring calculation and one from each menu item; a further dialog would
    // fail here.
    EXPECT_EQ(session_->ModalCaptions().size(), 4u);
}

}  // namespace
}  // namespace latticor::testing
