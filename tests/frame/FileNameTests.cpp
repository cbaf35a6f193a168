// The names a lattice file gives, and the save questions of a lattice that holds nothing to save.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/WindowRegistry.h"
#include "frame/Notebook.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

class FileNameTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        dir_ = fs::temp_directory_path() / ("latticor-names-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        RecentFiles.Clear();
    }
    void TearDown() override {
        ClearWindowRegistry();
        MainWindowTest::TearDown();
        RecentFiles.Clear();
        fs::remove_all(dir_);
    }
    TMain_Window& W() { return *window_; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    void OpenThroughDialog(const std::string& file) {
        session_->AnswerFileDialog(file);
        ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    }
    fs::path dir_;
};

// A name whose dot is part of it ("0.35", "-0.5") is saved with the extension that the Open dialog's filter
// shows, and the lattice takes the whole name, in the header and in the file; a recent file is that file.
TEST_F(FileNameTest, SaveAsNamesWithADotGetTheExtensionAndKeepTheWholeName) {
    OpenMainWindow();
    OpenThroughDialog(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat");
    struct Case {
        const char* Typed;
        int Filter;
        const char* Written;
        const char* Name;
    } cases[] = {{"0.35", 1, "0.35.lat", "0.35"},
                 {"-0.5", 1, "-0.5.lat", "-0.5"},
                 {"ring.v2", 1, "ring.v2", "ring.v2"},   // an extension of its own is the user's
                 {"0.35.LAT", 1, "0.35.LAT", "0.35"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        session_->AnswerFileDialog(Path(c.Typed), c.Filter);
        ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
        EXPECT_TRUE(fs::exists(Path(c.Written)));
        EXPECT_EQ(Settings.LatticePath, Path(c.Written));
        EXPECT_EQ(LatticeName.view(), c.Name) << "the header's name";
        std::ifstream in(Path(c.Written), std::ios::binary);
        std::string date, name;
        std::getline(in, date);
        std::getline(in, name);
        EXPECT_EQ(TrimRight(name), c.Name) << "the file's own name line";
    }
    // Opened again, a file named with a dot keeps its whole name.
    OpenThroughDialog(Path("0.35.lat"));
    EXPECT_EQ(LatticeName.view(), "0.35");
    ASSERT_GE(RecentFiles.Count(), 1);
    EXPECT_EQ(RecentFiles[0], Path("0.35.lat"));
}

// A fresh lattice from New, left with nothing typed (the editor hands back no unit), has nothing a save keeps:
// New, Open and Purge ask no save question; typed units bring it back.
TEST_F(FileNameTest, NoSaveQuestionForTheEmptyLatticeOfNew) {
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    OpenMainWindow();
    const auto newLattice = [&] {
        session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) { testing::Click(*d.OKButton); });
        ASSERT_TRUE(testing::ClickMenu(*W().NewFile));
        // Back from the editor with nothing typed.
        UnitCount = 0;
        StatusFlags[LatticePresent] = false;
        WorkingWindow = "main";
    };
    newLattice();
    session_->ClearMessages();
    newLattice();
    EXPECT_TRUE(session_->Messages().empty()) << "New after New";
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_TRUE(session_->Messages().empty()) << "Open and Purge";

    OpenThroughDialog(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat");
    QuadK[1] *= 1.5;
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().NewFile));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"}) << "a changed lattice is asked for";
}

// The notebook saved under a name with a dot, or none, is a text file that its Open dialog shows.
TEST_F(FileNameTest, TheNotebookIsSavedAsATextFile) {
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    NotebookLines = {"a page of notes"};
    notebook->SyncFromLines();
    for (auto [typed, written] : {std::pair{"notes", "notes.txt"}, std::pair{"run1.5", "run1.5.txt"},
                                  std::pair{"old.txt", "old.txt"}}) {
        SCOPED_TRACE(typed);
        session_->AnswerFileDialog(Path(typed));
        ASSERT_TRUE(testing::ClickMenu(*notebook->SaveAsFile));
        EXPECT_TRUE(fs::exists(Path(written)));
    }
}

}  // namespace
}  // namespace latticor
