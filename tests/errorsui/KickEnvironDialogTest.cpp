// The kick environment dialog offscreen: results by choice and mode, the purge of kicks of a wrong kind, the
// note texts by calculation, and the launcher.
#include "errorsui/Dlg_Kick.h"

#include <filesystem>
#include <memory>
#include <string>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "errorsui/ErrorsWindows.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

// Fixture for running the dialog modally: a queued handler plays the user while ExecKickEnvironDlg
// runs, and the tests then read the result, the message log and the global kick memory. The
// lattice is no more than a unit count here.
class KickEnvironDialogTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        // Three units give four kick positions (1..N + 1) with two values each, so slots 1 to 8 of
        // KickMemory are in use. This is why the questions speak of 4 kicks although FillKicks
        // writes 8 values.
        UnitCount = 3;
    }
    void TearDown() override { session_.reset(); }
    // Kicks at every position 1..N + 1, of the kind given.
    static void FillKicks(TKickKind kind) {
        // The memory is given its kind before the values go in. Each slot gets a non-zero value
        // (0.001 up to 0.008 for three units), so KicksCleared notices a slot that a purge missed.
        GiveKickMemoryTo(kind);
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) KickMemory[k] = 1e-3 * k;
    }
    static bool KicksCleared() {
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k)
            if (KickMemory[k] != 0) return false;
        return true;
    }
    // Runs the dialog and checks the button choice (1, 2 or 3; 0 presses Cancel).
    int Run(const std::string& caption, int mode, int choice) {
        // The handler is queued first because ExecKickEnvironDlg does not return until the dialog
        // closes; the clicks and checks happen inside that call.
        session_->AnswerModal<TKickEnvironDlg>([choice](TKickEnvironDlg& d) {
            EXPECT_TRUE(d.RadioButton1->Checked()) << "the first choice is preset";
            if (choice == 0) return testing::Click(*d.CancelBtn);
            TRadioButton* b[] = {nullptr, d.RadioButton1, d.RadioButton2, d.RadioButton3};
            testing::Click(*b[choice], 8, 11);  // on the indicator
            testing::Click(*d.OKBtn);
            // After a No the dialog is still open without a modal result, and nothing else here
            // would end it. A refused purge therefore comes back as 2, the Cancel result.
            if (d.ModalResult() == mrNone) testing::Click(*d.CancelBtn);  // kept open by a No
        });
        int result = 0;
        ExecKickEnvironDlg(nullptr, caption, mode, result);
        return result;
    }
    std::unique_ptr<testing::Session> session_;
};

// Kicks of another kind than the calculation takes go only once the user agrees to the question naming them; No
// (the Enter default) keeps them and the dialog open, and Cancel then leaves it.
TEST_F(KickEnvironDialogTest, ResultsAndThePurgeOfKicksOfAWrongKind) {
    struct Case {
        const char* caption;
        int mode;
        TKickKind kind;
        int choice, result;
        int answer;  // to the question before the kicks are deleted; 0 when none is asked
    };
    // Where the kicks already suit the calculation, no question is expected. For the closed orbit
    // with quadrupole kicks and choice 2, Yes purges and gives 6, while No gives 2 by way of
    // Cancel. The last row cancels at once: a wrong kind alone raises no question, pressing OK
    // does.
    const Case cases[] = {
        {"CLOSED ORBIT", 2, TKickKind::Dipole, 1, 4, 0},
        {"CLOSED ORBIT", 2, TKickKind::Dipole, 2, 6, 0},
        {"CLOSED ORBIT", 2, TKickKind::Quad, 2, 6, IDYES},
        {"CLOSED ORBIT", 2, TKickKind::Quad, 2, 2, IDNO},
        {"CLOSED ORBIT", 2, TKickKind::Skew, 1, 4, IDYES},
        {"BETATRON MODULATION", 2, TKickKind::Quad, 2, 6, 0},
        {"BETATRON MODULATION", 2, TKickKind::Dipole, 2, 6, IDYES},
        {"BETATRON MODULATION", 2, TKickKind::Skew, 1, 4, IDYES},
        {"BETATRON MODULATION", 2, TKickKind::Skew, 1, 2, IDNO},
        {"BETATRON COUPLING", 3, TKickKind::Skew, 2, 6, 0},
        {"BETATRON COUPLING", 3, TKickKind::Quad, 2, 6, IDYES},
        {"BETATRON COUPLING", 3, TKickKind::Dipole, 1, 4, IDYES},
        {"ADD KICKS BEFORE FITTING COUPLING", 3, TKickKind::Skew, 2, 6, 0},
        {"ADD KICKS BEFORE FITTING COUPLING", 3, TKickKind::Dipole, 2, 6, IDYES},  // the fit takes them as skew kicks
        {"CLOSED ORBIT", 2, TKickKind::Quad, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " choice " + std::to_string(c.choice) + " answer " +
                     std::to_string(c.answer));
        // Refilled in each round, because a Yes in an earlier row left the memory empty and of
        // another kind. The message log is cleared as well, so that the captions compared below
        // belong to this row alone.
        FillKicks(c.kind);
        session_->ClearMessages();
        // Queued ahead of Run, since the question comes up while the dialog's handler is pressing
        // OK.
        if (c.answer) session_->AnswerMessageBox(c.answer);
        EXPECT_EQ(Run(c.caption, c.mode, c.choice), c.result);
        const bool purged = c.answer == IDYES;
        EXPECT_EQ(KicksCleared(), purged);
        EXPECT_EQ(session_->MessageCaptions(),
                  c.answer ? std::vector<std::string>{"DELETE?"} : std::vector<std::string>{});
        const std::string asked = c.caption;
        const TKickKind askedKind = asked == "CLOSED ORBIT"          ? TKickKind::Dipole
                                    : asked == "BETATRON MODULATION" ? TKickKind::Quad
                                                                     : TKickKind::Skew;
        const auto name = [](TKickKind k) {
            return std::string(k == TKickKind::Dipole ? "dipole" : k == TKickKind::Quad ? "quadrupole" : "skew quadrupole");
        };
        if (c.answer) {
            EXPECT_NE(session_->MessageTexts()[0].find("takes " + name(askedKind) + " kicks only, deletes what memory "
                                                       "holds: 4 " + name(c.kind) + " kicks."),
                      std::string::npos)
                << session_->MessageTexts()[0];
            EXPECT_EQ(session_->Messages()[0].Flags & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2)) << "Enter keeps them";
        }
        // A purged memory passes to the asking command's kind, empty; else the kind keeps it.
        EXPECT_EQ(KickMemoryKind(), purged ? askedKind : c.kind);
    }
}

// "Calculate without kicks" deletes the kicks only once the user agrees; Enter on the question keeps them.
TEST_F(KickEnvironDialogTest, WithoutKicksClearsEveryPositionAndModeTwoDisablesIt) {
    FillKicks(TKickKind::Dipole);
    session_->AnswerMessageBox(IDNO);
    EXPECT_EQ(Run("BETATRON COUPLING", 3, 3), mrCancel);
    EXPECT_FALSE(KicksCleared()) << "No keeps them";
    ASSERT_EQ(session_->Messages().size(), 1u);
    // Dipole kicks are also of the wrong kind for the coupling, yet the third choice asks a single
    // question with its own text, not the one about kinds.
    EXPECT_EQ(session_->Messages()[0].Text, "The coupling calculation without kicks deletes what memory holds: 4 "
                                            "dipole kicks.\r\nDelete them? No keeps them.");
    EXPECT_EQ(session_->Messages()[0].Flags & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2));
    session_->ClearMessages();
    session_->AnswerMessageBox(IDYES);
    EXPECT_EQ(Run("BETATRON COUPLING", 3, 3), KickEnvironWithoutKicks);
    EXPECT_TRUE(KicksCleared()) << "the lattice exit too";
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"}) << "no purge message";

    session_->ClearMessages();
    EXPECT_EQ(Run("BETATRON COUPLING", 3, 3), KickEnvironWithoutKicks);
    EXPECT_TRUE(session_->Messages().empty()) << "an empty memory: nothing to ask";
    UnitCount = 0;
    EXPECT_EQ(Run("BETATRON COUPLING", 3, 3), KickEnvironWithoutKicks);

    // The count has to be back at 3 before FillKicks, which would otherwise fill only the two
    // slots of position 1. Quadrupole kicks suit the modulation, so OK below asks nothing.
    UnitCount = 3;
    FillKicks(TKickKind::Quad);
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        EXPECT_FALSE(d.RadioButton3->Enabled());
        EXPECT_TRUE(d.RadioButton2->Enabled());
        // The click on the disabled button leaves the preset first choice in force, so OK returns
        // KickEnvironEdit and the kicks stay.
        testing::Click(*d.RadioButton3, 8, 11);
        EXPECT_FALSE(d.RadioButton3->Checked()) << "a disabled choice cannot be picked";
        testing::Click(*d.OKBtn);
    });
    int result = 0;
    ExecKickEnvironDlg(nullptr, "BETATRON MODULATION", 2, result);
    EXPECT_EQ(result, KickEnvironEdit);
    EXPECT_FALSE(KicksCleared());
}

TEST_F(KickEnvironDialogTest, NotesFollowTheCalculation) {
    struct Case {
        const char* caption;
        const char* code;
        const char* first;
        const char* third;
    };
    // Display code and caption change together, and both are settled before the dialog opens. All
    // rows run in mode 3, so the third choice is enabled even for the closed orbit and the
    // modulation, which the other tests run in mode 2.
    const Case cases[] = {
        {"CLOSED ORBIT", "CO", "- Beam envelopes can be added after tracking.",
         "- To include non-linearities use the 'Distorted orbit' routine."},
        {"BETATRON MODULATION", "CB", "There is no dedicated graph for betatron modulation or",
         "copied to the clipboard or notebook."},
        {"BETATRON COUPLING", "JR", "Kicks are of the skew quadrupole type.", ".."},
        {"ADD KICKS BEFORE FITTING COUPLING", "FJ", "Kicks are of the skew quadrupole type.", ".."},
    };
    for (const Case& c : cases) {
        SetDisplayCode(c.code);
        session_->AnswerModal<TKickEnvironDlg>([&](TKickEnvironDlg& d) {
            EXPECT_EQ(d.Caption(), c.caption);
            EXPECT_EQ(d.Label1->Caption(), c.first);
            EXPECT_EQ(d.Label3->Caption(), c.third);
            EXPECT_TRUE(d.RadioButton3->Enabled()) << "mode 3";
            if (std::string(c.code) == "FJ")
                testing::SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/kick_environment_dialog.png");
            testing::Click(*d.CancelBtn);
        });
        int result = 0;
        ExecKickEnvironDlg(nullptr, c.caption, 3, result);
        EXPECT_EQ(result, mrCancel);
    }
}

TEST_F(KickEnvironDialogTest, TheLauncherPassesCaptionAndMode) {
    // The launcher looks dialogs up by name in the window registry, so registration must come
    // first. TearDown does not undo it, which is why the test clears the registry at its end.
    RegisterErrorsWindows();
    session_->AnswerModal<TKickEnvironDlg>([](TKickEnvironDlg& d) {
        EXPECT_EQ(d.Caption(), "CLOSED ORBIT");
        EXPECT_EQ(d.KickEnvironMode, 2);
        testing::Click(*d.RadioButton2, 8, 11);
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(RunCaptionLauncher("ExecKickEnvironDlg", nullptr, "CLOSED ORBIT", 2), KickEnvironWithKicks);
    // An unknown name gives -1, which cannot be mistaken for the 2, 4 or 6 that the table of
    // results above expects from the dialog.
    EXPECT_EQ(RunCaptionLauncher("NoSuchDialog", nullptr, "CLOSED ORBIT", 2), -1);
    ClearWindowRegistry();
}

}  // namespace
}  // namespace latticor
