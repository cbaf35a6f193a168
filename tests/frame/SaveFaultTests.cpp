// The writers of the particle, map, separatrix, EPS, bitmap and notebook files and of the settings file, on a
// disk that fills up at any point of the save: cut before the first byte, after one byte, halfway and one byte
// short of the whole file, each save fails, the file it would have replaced is still the old one byte for byte
// and no partial file is left beside it; where a window calls the writer, the user is told in a message box.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "ProgramFixture.h"
#include "core/Globals.h"
#include "eps/EpsFile.h"
#include "exchange/WritData.h"
#include "platform/Canvas.h"
#include "platform/Strings.h"
#include "tracking/MapTurn.h"
#include "tracking/ParticleFileWriter.h"

namespace latticor::testing {
namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// 0 when the save succeeded; a writer that reports its failure by an exception gives -1.
int Outcome(const std::function<int()>& save) {
    try {
        return save();
    } catch (const std::exception&) {
        return -1;
    }
}

std::size_t FilesIn(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// The cuts of a save of size bytes.
std::vector<std::size_t> Cuts(std::size_t size) { return {0, 1, size / 2, size - 1}; }

class SaveFaultTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        dir_ = fs::temp_directory_path() / ("latticor-savefault2-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(SaveFaultTest, ACutSaveKeepsTheOldFileAndReportsTheFailure) {
    for (int p = 1; p <= 4; ++p) {
        ParticleX[2 * p - 1] = 1e-3 * p;
        ParticleZ[2 * p] = -2e-4 * p;
        ParticleInfo[p] = {1e-3, 4};
    }
    ExtraRowsFirst = 2;
    BetaX[2] = 4;
    BetaZ[2] = 9;
    for (int k = 1; k <= 6; ++k) MapPoints[k] = {1e-3 * k, 1e-4, 0, 0, 2};
    for (int k = 1; k <= 20; ++k) {
        ResultPairsX[2 * k - 1] = 0.01 * k;
        ResultPairsLong[2 * k] = 1e-3;
    }
    struct Case {
        const char* What;
        std::function<int(const std::string&)> Save;
    };
    const Case cases[] = {
        {"particle", [](const std::string& f) { return WriteParticleFile(f, 4); }},
        {"map", [](const std::string& f) { return WriteMapFile(f, 6); }},
        {"separatrix", [](const std::string& f) { return WriteSeparatrixFile(f, ','); }},
        {"EPS",
         [](const std::string& f) {
             TEpsFile eps;
             eps.Line("%!PS-Adobe-3.0 EPSF-3.0");
             eps.MoveTo(10, 10);
             eps.LineToStroke(200, 300);
             eps.Line("%%EOF");
             return eps.WriteTo(f);
         }},
        {"bitmap",
         [](const std::string& f) {
             TBitmap b(40, 30);
             b.SaveToFile(f);
             return 0;
         }},
        {"notebook",
         [](const std::string& f) {
             TStringList lines;
             lines.Add("a first note");
             lines.Add("BX(3)=12.5");
             lines.SaveToFile(f);
             return 0;
         }},
    };
    const std::string old = "the file as it was before the save\n";
    const fs::path path = dir_ / "saved";
    for (const Case& c : cases) {
        fs::remove(path);
        ASSERT_EQ(Outcome([&] { return c.Save(path.string()); }), 0) << c.What;
        const std::size_t size = ReadAll(path).size();
        ASSERT_GT(size, 2u) << c.What;
        for (std::size_t limit : Cuts(size)) {
            WriteAll(path, old);
            int status = 0;
            {
                FileSizeLimit cut(limit);
                status = Outcome([&] { return c.Save(path.string()); });
            }
            EXPECT_NE(status, 0) << c.What << " cut at " << limit << " of " << size << " bytes";
            EXPECT_EQ(ReadAll(path), old) << c.What << " cut at " << limit;
            EXPECT_EQ(FilesIn(dir_), 1u) << c.What << " cut at " << limit << ": no partial file is left";
        }
        EXPECT_EQ(Outcome([&] { return c.Save(path.string()); }), 0) << c.What;
        EXPECT_EQ(ReadAll(path).size(), size) << c.What;
    }
}

// Through the windows: the Customize items of the main form and the notebook's Save and Save As, each cut at
// every point of its save. The error box tells the user; the settings file and the notebook file are the old
// ones; nothing claims success (no restart note); a later save without a limit writes the file.
class WindowSaveFaultTest : public ProgramTest {};

TEST_F(WindowSaveFaultTest, ACutSaveFromAWindowIsReportedAndKeepsTheOldFile) {
    ASSERT_TRUE(Start());
    const fs::path ini = dir_ / "Latticor" / "Latticor.ini";
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Main_Form->AcceptBeam));
    const std::string before = ReadAll(ini);
    ASSERT_FALSE(before.empty());

    struct Item {
        const char* What;
        TMenuItem* Item;
    };
    const Item items[] = {{"beam", Main_Form->AcceptBeam},
                          {"Twiss", Main_Form->AcceptTwiss},
                          {"line widths", Main_Form->AcceptThick}};
    for (const Item& it : items) {
        // Each item writes at least what the file holds now.
        for (std::size_t limit : Cuts(before.size())) {
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            {
                FileSizeLimit cut(limit);
                ASSERT_TRUE(ClickMenu(*it.Item)) << it.What;
            }
            ASSERT_EQ(session_->Messages().size(), 1u) << it.What << " cut at " << limit;
            EXPECT_TRUE(session_->Messages()[0].Flags & MB_ICONERROR) << it.What;
            EXPECT_NE(session_->Messages()[0].Text.find("Cannot write"), std::string::npos)
                << it.What << ": " << session_->Messages()[0].Text;
            EXPECT_EQ(ReadAll(ini), before) << it.What << " cut at " << limit;
            EXPECT_EQ(FilesIn(ini.parent_path()), 1u) << it.What << ": no partial settings file";
        }
    }
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Main_Form->AcceptThick));
    EXPECT_EQ(session_->Messages().size(), 1u);
    EXPECT_NE(session_->MessageTexts().back().find("restarting"), std::string::npos) << "the save now succeeds";
    EXPECT_NE(ReadAll(ini).find("[Line thicknesses]"), std::string::npos);

    // The notebook: Save to the file it was read from, and Save As through the dialog.
    const fs::path note = dir_ / "notes.txt";
    const std::string oldNote = "an old note\r\n";
    NotebookWnd->Show();
    NotebookWnd->RichEdit1->Lines().Clear();
    NotebookWnd->RichEdit1->Lines().Add("a new note that would replace the old one");
    NotebookWnd->RichEdit1->Lines().Add("with a second line");
    NotebookWnd->CurrentFileName = note.string();
    WriteAll(note, "x");
    ASSERT_TRUE(ClickMenu(*NotebookWnd->SaveFile));
    const std::size_t size = ReadAll(note).size();
    ASSERT_GT(size, 2u);
    for (bool saveAs : {false, true}) {
        for (std::size_t limit : Cuts(size)) {
            WriteAll(note, oldNote);
            session_->ClearMessages();
            // Save As over the file asks first, and the user agrees.
            if (saveAs) session_->AnswerMessageBox(IDYES);
            session_->AnswerMessageBox(IDOK);
            if (saveAs) session_->AnswerFileDialog(note.string());
            {
                FileSizeLimit cut(limit);
                ASSERT_TRUE(ClickMenu(saveAs ? *NotebookWnd->SaveAsFile : *NotebookWnd->SaveFile));
            }
            ASSERT_EQ(session_->Messages().size(), saveAs ? 2u : 1u)
                << (saveAs ? "Save As" : "Save") << " cut at " << limit;
            EXPECT_NE(session_->Messages().back().Text.find("Cannot write"), std::string::npos);
            EXPECT_EQ(ReadAll(note), oldNote) << (saveAs ? "Save As" : "Save") << " cut at " << limit;
        }
    }
    EXPECT_EQ(session_->PendingMessageAnswers(), 0);
    Quit();
}

}  // namespace
}  // namespace latticor::testing
