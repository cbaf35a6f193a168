// The main window's File menu: its dialogs' start folder, the recent files it keeps and shows, Edit and New
// handing the lattice to the edit window, New's title, the menu from the keyboard and the transport item.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/OrbitAxis.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "platform/FileAccess.h"
#include "core/Startup.h"
#include "core/TextFileIO.h"
#include "core/WindowRegistry.h"
#include "frame/MainAnalysis.h"
#include "frame/Notebook.h"
#include "optics/ElementMatrices.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "FileCommandFixture.h"
#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::Examples;

using FileCommandTest = testing::FileCommandFixture;

TEST_F(FileCommandTest, FileDialogsStartInTheUsersLatticeFolderKeptInTheSettings) {
    testing::ScopedConfigHome config(dir_.string());
    int status = 0;
    ReadSettings(status);
    ASSERT_EQ(status, 0);
    SetProgramFolder("/proc/self/exe");
    ASSERT_EQ(Examples.rfind(ProgramFolder + "/", 0), 0u) << "the examples lie in the program's own folders";
    const std::string start = LatticeFolder;
    EXPECT_FALSE(start.empty());
    OpenMainWindow();
    std::string initial, proposed;
    auto note = [&](TFileDialog& d) {
        initial = d.InitialDir;
        proposed = d.FileName;
    };
    // An example opened from the program's folders leaves the user's folder as it was.
    session_->AnswerFileDialog([&](TFileDialog& d) {
        note(d);
        d.FileName = Examples + "/fodo-ring.lat";
        return true;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(initial, start);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    // Save As starts in the user's folder with the lattice's file name, not among the examples.
    const fs::path mine = dir_ / "lattices";
    fs::create_directories(mine);
    session_->AnswerFileDialog([&](TFileDialog& d) {
        note(d);
        d.FileName = (mine / "my-ring.lat").string();
        return true;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
    EXPECT_EQ(initial, start);
    EXPECT_EQ(proposed, (fs::path(start) / "fodo-ring.lat").string());
    EXPECT_EQ(LatticeFolder, mine.string());
    // The next open starts there, and so does the next run: the settings file keeps the folder.
    session_->AnswerFileDialog([&](TFileDialog& d) {
        note(d);
        return false;
    });
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(initial, mine.string());
    DeleteRunDirectory();
    SettingsIni.reset();
    LatticeFolder.clear();
    ReadSettings(status);
    EXPECT_EQ(LatticeFolder, mine.string());
    DeleteRunDirectory();
    SettingsIni.reset();
}

TEST_F(FileCommandTest, RecentFilesKeepSevenAndTheMenuShowsFive) {
    OpenMainWindow();
    std::vector<std::string> files;
    for (int k = 1; k <= 8; ++k) files.push_back(CopyOfExample("lattice" + std::to_string(k) + ".lat"));
    for (int k = 0; k < 7; ++k) OpenThroughDialog(files[k]);  // each left as it was read: nothing asked
    ASSERT_EQ(RecentFiles.Count(), 7);
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(W().ROF[k]->Visible());
        EXPECT_EQ(W().ROF[k]->Caption(), files[6 - k]) << "most recent first";
    }
    // Reopening the third entry moves it to the front without changing the count.
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(testing::ClickMenu(*W().ROF[2]));
    EXPECT_EQ(RecentFiles.Count(), 7);
    EXPECT_EQ(RecentFiles[0], files[4]);
    EXPECT_EQ(RecentFiles[1], files[6]);
    EXPECT_EQ(RecentFiles[2], files[5]);
    // An eighth distinct file pushes the oldest out.
    session_->AnswerMessageBox(IDNO);
    OpenThroughDialog(files[7]);
    EXPECT_EQ(RecentFiles.Count(), 7);
    EXPECT_EQ(RecentFiles[0], files[7]);
    EXPECT_EQ(RecentFiles.IndexOf(files[0]), -1);
    // A cancelled open dialog records nothing, and the lattice stays.
    session_->AnswerMessageBox(IDNO);
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(RecentFiles.Count(), 7);
    EXPECT_EQ(RecentFiles[0], files[7]);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
}

TEST_F(FileCommandTest, EditAndNewHandTheLatticeToTheEditWindow) {
    OpenMainWindow();
    EXPECT_FALSE(W().EditFile->Enabled()) << "no edit window in this build";
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    OpenThroughDialog(Examples + "/rf-ring.lat");
    EXPECT_TRUE(W().EditFile->Enabled());
    ASSERT_TRUE(RFPresent);
    // Three units of cavity "CAV" in mode 0 with a set of three slices: only the first keeps its phase.
    const int first = 2;
    for (int j = first; j < first + 3; ++j) {
        UnitName[j] = "CAVX";
        UnitType[j] = "RFCAV";
        SyncPhase[j] = 0.5;
        CavityMode[j] = 0;
    }
    AuxCavitySets[1].Name = "CAVX";
    AuxCavitySets[1].Slices = 3;
    // A cavity without a data set is one unit: the cavity two units after it keeps its phase.
    const int bare = first + 3, next = first + 5;
    for (int j : {bare, next}) {
        UnitName[j] = j == bare ? "BARE" : "NEXT";
        UnitType[j] = "RFCAV";
        SyncPhase[j] = 0.25;
        CavityMode[j] = 0;
    }
    const int N = UnitCount;
    ASSERT_GT(N, next);
    ASSERT_TRUE(testing::ClickMenu(*W().EditFile));
    EXPECT_EQ(WorkingWindow.view(), "edit");
    EXPECT_EQ(PrevWorkingWindow.view(), "main");
    EXPECT_EQ(UnitCount, 5002) << "every line open to editing";
    EXPECT_EQ(TableRows, 5002);
    EXPECT_EQ(DisplayCode.view(), "E");
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    EXPECT_FALSE(BeamIonConfirmed);
    EXPECT_EQ(SyncPhase[first], 0.5);
    EXPECT_EQ(SyncPhase[first + 1], 0.0);
    EXPECT_EQ(SyncPhase[first + 2], 0.0);
    EXPECT_EQ(SyncPhase[bare], 0.25);
    EXPECT_EQ(SyncPhase[next], 0.25);
}

TEST_F(FileCommandTest, NewAsksTheTitleAndStartsAnEmptyLattice) {
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    OpenMainWindow();
    NotebookLines = {"old note"};
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) {
        testing::TypeText(*d.Edit1, "My new ring");
        testing::Click(*d.OKButton);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().NewFile));
    EXPECT_EQ(UserTitle.view(), "My new ring");
    EXPECT_EQ(WorkingWindow.view(), "edit");
    EXPECT_EQ(UnitCount, 5002);
    EXPECT_EQ(FileFormat, 4.0);
    EXPECT_EQ(DisplayCode.view(), "N");
    EXPECT_TRUE(NotebookLines.empty());
}

TEST_F(FileCommandTest, TheFileMenuWorksFromTheKeyboard) {
    OpenMainWindow();
    testing::PressKey(W(), 'F', ssAlt);
    ASSERT_EQ(testing::OpenMenu(), W().FileM);
    // New and Edit are disabled without an edit window, Save and Save As without a lattice.
    EXPECT_EQ(testing::HighlightedMenuItem(), W().OpenFile);
    testing::PressKey(W(), VK_DOWN);
    EXPECT_EQ(testing::HighlightedMenuItem(), W().XpurgeMem);
    testing::PressKey(W(), VK_UP);
    ASSERT_EQ(testing::HighlightedMenuItem(), W().OpenFile);
    session_->AnswerFileDialog(Examples + "/fodo-ring.lat");
    testing::PressKey(W(), VK_RETURN);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    EXPECT_EQ(TableId, 1);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
    // Ctrl+O after a change: the save prompt first, then the dialog.
    QuadK[1] *= 1.5;
    session_->AnswerMessageBox(IDCANCEL);
    testing::PressKey(W(), 'O', ssCtrl);
    EXPECT_EQ(session_->MessageCaptions().back(), "SAVE FIRST?");
    EXPECT_TRUE(StatusFlags[LatticePresent]) << "Cancel keeps the lattice";
}

TEST_F(FileCommandTest, TransportItemSaysItIsNotAvailable) {
    OpenMainWindow();
    EXPECT_FALSE(W().OpenMADX->Enabled());
    EXPECT_FALSE(W().OpenTrace->Enabled());
    EXPECT_FALSE(W().DipKick->Enabled());
    EXPECT_FALSE(W().MisAlign->Enabled());
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(testing::ClickMenu(*W().OpenTranspt));
    EXPECT_EQ(session_->MessageTexts().back(), "Sorry, not yet available");
}

}  // namespace
}  // namespace latticor
