// The bump dialog's "Delete existing kicks" over kicks held in memory.
#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "platform/MessageBox.h"

namespace latticor::testing {
namespace {

class BumpQuestionTest : public OrbitWindowTest {};

// A bump that deletes the existing kicks asks before the kicks typed go; Enter on the question keeps them and the
// dialog open.
TEST_F(BumpQuestionTest, ABumpDeletesTheKicksTypedOnlyAfterAQuestion) {
    OpenRing();
    HoldKicksAs(TKickKind::Dipole);
    KickMemory[2 * 2 - 1] = 1e-4;
    KickMemory[2 * 9] = -2e-4;
    session_->AnswerMessageBox(IDNO);  // the Enter default
    bool open = false;
    session_->AnswerModal<TBumpInput>([&](TBumpInput& d) {
        d.KickEdit[0]->SetText("3");
        d.KickEdit[1]->SetText("7");
        d.KickEdit[2]->SetText("11");
        d.RefEdit->SetText("5");
        d.AmpEdit->SetText("0.002");
        d.DeleteRadio->SetChecked(true);
        d.HorizontalRadio->SetChecked(true);
        Click(*d.OKBtn);
        open = d.ModalResult() == mrNone;
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("B3mag")));
    EXPECT_TRUE(open);
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Text,
              "A new bump deletes what memory holds: 2 dipole kicks.\r\nDelete them? No keeps them.");
    EXPECT_NE(session_->Messages()[0].Flags & MB_DEFBUTTON2, 0u);
    EXPECT_EQ(KickMemory[2 * 2 - 1], 1e-4);
    EXPECT_EQ(KickMemory[2 * 9], -2e-4);
    EXPECT_NE(DisplayCode.view(), "3M") << "no bump made";
}

}  // namespace
}  // namespace latticor::testing
