// Kicks and misalignments that no file holds, on the roads that give up the lattice: the main window's Open,
// recent files, New, X-purge, imports, Quit and close box ask before they go and keep them on Enter; what the
// kick and misalignment windows saved or opened goes without a question; the kick window asks its own save
// question for kicks typed after a save.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/WindowRegistry.h"
#include "datasheet/CellTexts.h"
#include "errorsui/Wnd_Algn.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "ErrorWindowsFixture.h"
#include "MemoryCellInput.h"

namespace latticor::testing {
namespace {

constexpr const char* NoFileHoldsThem =
    "No file holds them: the kick and misalignment windows save them to files of their own.";

std::string Question(const std::string& lead, const std::string& list) {
    return lead + " deletes what memory holds: " + list + ".\r\n" + NoFileHoldsThem + "\r\nDelete them? No keeps them.";
}

class UnfiledErrorsTest : public KickWindowFixture {
protected:
    // The import items are live with launchers of their own, which a kept memory never reaches.
    void SetUp() override {
        for (const char* name : {"ExecLoadMADXDlg", "ExecTrace3DDlg"})
            RegisterLauncher(name, [name](TComponent*) {
                ADD_FAILURE() << name << " opened although the memory was kept";
                return 2;
            });
        KickWindowFixture::SetUp();
    }
    // The lattice saved as ring.lat: its own question does not come.
    void SaveLattice() {
        session_->AnswerFileDialog(Path("ring.lat"), 1);
        ASSERT_TRUE(ClickMenu(*Main_Window->SaveAsFile));
        ASSERT_EQ(DisplayCode, "S");
    }
    // Types text into the horizontal-kick cell of unit TopRow + 2 through the cell input of window w.
    static void TypeKick(TKick_Window& w, const char* text) {
        ASSERT_TRUE(TypeIntoCell(w, *Session::Current(), 5, text)) << "the horizontal kick column is on the screen";
    }
    // Back to the main window by the window's "Back to prior Window".
    static void Back(TMenuItem* prior) {
        ASSERT_TRUE(ClickMenu(*prior));
        ProcessEvents();
        ASSERT_EQ(WorkingWindow, "main");
    }
};

// Each road asks once, naming every memory that holds what no file holds; No (the Enter default) keeps the
// kicks, the misalignments and the lattice, and the command is not carried out. Yes goes on.
TEST_F(UnfiledErrorsTest, EveryRoadThatGivesUpTheLatticeAsksBeforeKicksNoFileHoldsGo) {
    SaveLattice();
    TKick_Window& k = Open(&TMain_Window::DipKick);
    TypeKick(k, "0.0025");
    const int kicked = TopRow + 2;
    ASSERT_EQ(KickMemory[2 * kicked - 1], 0.0025);
    Back(k.Prior);
    MomentumKickMemory[2] = 1e-3;
    MisalignX[4] = 2e-4;
    MisalignTilt[5] = 1e-3;
    const std::string held = "1 dipole kick, 1 momentum kick and 2 misalignments";
    TMain_Window& m = *Main_Window;
    ASSERT_TRUE(m.ROF[0]->Visible());
    struct Road {
        const char* Lead;
        std::function<void()> Take;
    };
    const Road roads[] = {
        {"Opening another lattice", [&] { ASSERT_TRUE(ClickMenu(*m.OpenFile)); }},
        {"Opening another lattice", [&] { ASSERT_TRUE(ClickMenu(*m.ROF[0])); }},
        {"Opening another lattice", [&] { ASSERT_TRUE(ClickMenu(*m.OpenMADX)); }},
        {"Opening another lattice", [&] { ASSERT_TRUE(ClickMenu(*m.OpenTrace)); }},
        {"Beginning a new lattice", [&] { ASSERT_TRUE(ClickMenu(*m.NewFile)); }},
        {"Purging the memory", [&] { ASSERT_TRUE(ClickMenu(*m.XpurgeMem)); }},
        {"Quitting Latticor", [&] { ASSERT_TRUE(ClickMenu(*m.Quit_QUARN)); }},
        {"Quitting Latticor", [&] { CloseBox(m); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.Lead);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDNO);
        road.Take();
        ProcessEvents();
        EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], Question(road.Lead, held));
        EXPECT_EQ(KickMemory[2 * kicked - 1], 0.0025);
        EXPECT_EQ(MomentumKickMemory[2], 1e-3);
        EXPECT_EQ(MisalignX[4], 2e-4);
        EXPECT_EQ(UnitCount, 5);
        EXPECT_EQ(WorkingWindow, "main");
        EXPECT_TRUE(m.Visible());
    }
    // The question keeps them on Enter, as the dialog's default.
    session_->ClearMessages();
    session_->AnswerMessageBoxByKey(VK_RETURN);
    ASSERT_TRUE(ClickMenu(*m.OpenFile));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
    EXPECT_EQ(MisalignTilt[5], 1e-3);

    // Yes opens the lattice file, which brings no kicks and no misalignments.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDYES);
    session_->AnswerFileDialog(Path("ring.lat"));
    ASSERT_TRUE(ClickMenu(*m.OpenFile));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
    EXPECT_EQ(KickMemory[2 * kicked - 1], 0.0);
    EXPECT_EQ(MomentumKickMemory[2], 0.0);
    EXPECT_EQ(MisalignX[4], 0.0);
    EXPECT_EQ(UnitCount, 5);
    session_->ClearMessages();
    ASSERT_TRUE(ClickMenu(*m.Quit_QUARN));
    EXPECT_TRUE(session_->Messages().empty()) << "nothing held, nothing asked";
    EXPECT_EQ(WorkingWindow, "quit");
}

// Kicks and misalignments as the files the windows wrote or read hold them go without a question; a value
// typed since brings the question back for that memory alone.
TEST_F(UnfiledErrorsTest, WhatTheirFilesHoldGoesWithoutAQuestion) {
    SaveLattice();
    TKick_Window& k = Open(&TMain_Window::DipKick);
    TypeKick(k, "0.0025");
    const std::string kicks = Path("ring.kck");
    session_->AnswerFileDialog(kicks);
    ASSERT_TRUE(ClickMenu(*k.SaveAsFile));
    Back(k.Prior);
    ASSERT_TRUE(ClickMenu(*Main_Window->MisAlign));
    ProcessEvents();
    ASSERT_NE(Algn_Window, nullptr);
    TAlgn_Window& a = *Algn_Window;
    MisalignZ[3] = 5e-4;
    session_->AnswerFileDialog(Path("ring.mis"));
    ASSERT_TRUE(ClickMenu(*a.SaveAsFile));
    Back(a.Prior);

    // An open whose file dialog is cancelled keeps the lattice: what it asks first is all there is to see.
    session_->ClearMessages();
    session_->CancelFileDialog();
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    EXPECT_TRUE(session_->Messages().empty()) << "both are in their files";

    // A misalignment changed since its file was written.
    MisalignZ[3] = 6e-4;
    session_->ClearMessages();
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(ClickMenu(*Main_Window->XpurgeMem));
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{Question("Purging the memory", "1 misalignment")});
    MisalignZ[3] = 5e-4;

    // The kicks opened from their file, after the lattice was opened again.
    session_->ClearMessages();
    session_->AnswerFileDialog(Path("ring.lat"));
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    EXPECT_TRUE(session_->Messages().empty());
    ASSERT_EQ(HeldKicks(), 0);
    TKick_Window& again = Open(&TMain_Window::DipKick);
    session_->AnswerMessageBox(IDNO);  // the window's own question, asked by the code of the lattice just opened
    session_->AnswerFileDialog(kicks);
    ASSERT_TRUE(ClickMenu(*again.OpenFile));
    ASSERT_EQ(DisplayCode, "O");
    Back(again.Prior);
    session_->ClearMessages();
    session_->CancelFileDialog();
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenFile));
    EXPECT_TRUE(session_->Messages().empty()) << "the kicks are their file's";
}

// In the kick window, a kick typed after a save brings the window's own save question back on X-purge and Quit;
// quitting then asks about the other memories alone.
TEST_F(UnfiledErrorsTest, AKickTypedAfterASaveBringsTheKickWindowsQuestionBack) {
    SaveLattice();
    TKick_Window& k = Open(&TMain_Window::DipKick);
    TypeKick(k, "0.0025");
    session_->AnswerFileDialog(Path("ring.kck"));
    ASSERT_TRUE(ClickMenu(*k.SaveAsFile));
    ASSERT_EQ(DisplayCode, "S");
    TypeKick(k, "0.005");
    ASSERT_EQ(DisplayCode, "S") << "a typed value leaves the code as it was";
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*k.Xpurge));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(KickMemory[2 * (TopRow + 2) - 1], 0.005);

    MisalignX[2] = 1e-4;
    session_->ClearMessages();
    session_->AnswerMessageBoxes({IDNO, IDNO});
    ASSERT_TRUE(ClickMenu(*k.QuitQN));
    ProcessEvents();
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"SAVE KICKS FIRST?", "DELETE?"}));
    EXPECT_EQ(session_->MessageTexts()[1], Question("Quitting Latticor", "1 misalignment"));
    EXPECT_EQ(WorkingWindow, "kick") << "the misalignment kept";
}

}  // namespace
}  // namespace latticor::testing
