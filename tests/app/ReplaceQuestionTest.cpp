// Every writer of a file the user names, with the whole program: naming a file that exists brings the one
// question before it is replaced, No keeps the file and opens the file dialog again on that name, and a cancel
// there writes nothing.
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "ProgramWalk.h"
#include "aidsui/AidRFCav.h"
#include "analysis/AnalysisWindow.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "errorsui/Wnd_Algn.h"
#include "errorsui/Wnd_Kick.h"
#include "exchangeui/WritData.h"
#include "exchangeui/WritMAD8.h"
#include "exchangeui/WritTr3D.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphDialogs.h"
#include "graphs/PltTwis1.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// One writer: the working window it is run from, the file's extension and how the user runs it up to its file
// dialog (answering the writer's own dialogs, and leaving them once the file dialog was cancelled).
struct TWriter {
    const char* name;
    const char* window;
    const char* extension;
    std::function<void(TForm& window, Session& s)> run;
};

void PrintTo(const TWriter& w, std::ostream* out) { *out << w.name; }

// The graph window's Write touch (key W) with the image option chosen.
void WriteImage(TForm& window, Session& s, int option) {
    auto* plot = NewForm<TTwissTranWnd>(&window);
    plot->Show();
    ProcessEvents();
    s.AnswerModal<TWriteGrphDlg>([option](TWriteGrphDlg& d) {
        d.RadioGroup1->SetItemIndex(option);
        Click(*d.OKBtn);
    });
    PressKey(*plot, 'W');
    plot->Close();
    ProcessEvents();
}

// The RF cavity aid's Write (the data as text) or Bitmap button, once it has computed a curve.
void WriteFromCavityAid(TForm& window, Session& s, bool bitmap) {
    s.AnswerModal<TCavityPerf>([bitmap](TCavityPerf& d) {
        ClickListItem(*d.ListBox1, 0);
        TypeText(*d.Edit5, "60");
        Click(*d.ComputeBtn);
        Click(bitmap ? *d.BitmapBtn : *d.WriteBtn);
        Click(*d.QuitBtn);
    });
    ExecCavityPerf(&window);
}

const TWriter Writers[] = {
    {"LatticeSaveAs", "main", "lat",
     [](TForm&, Session&) { ASSERT_TRUE(ClickMenu(*Main_Window->SaveAsFile)); }},
    {"NotebookSaveAs", "main", "txt",
     [](TForm&, Session&) {
         NotebookWnd->Show();
         ASSERT_TRUE(ClickMenu(*NotebookWnd->SaveAsFile));
         NotebookWnd->Hide();
     }},
    // The kick and misalignment windows report a cancelled Save As as a failure.
    {"KickFile", "kick", "kck",
     [](TForm& w, Session& s) {
         s.AnswerMessageBox(IDOK);
         ASSERT_TRUE(ClickMenu(*dynamic_cast<TKick_Window&>(w).SaveAsFile));
     }},
    {"MisalignmentFile", "algn", "mis",
     [](TForm& w, Session& s) {
         s.AnswerMessageBox(IDOK);
         ASSERT_TRUE(ClickMenu(*dynamic_cast<TAlgn_Window&>(w).SaveAsFile));
     }},
    {"EpsImage", "ring", "eps", [](TForm& w, Session& s) { WriteImage(w, s, 1); }},
    {"BitmapImage", "ring", "bmp", [](TForm& w, Session& s) { WriteImage(w, s, 2); }},
    {"ExportFile", "ring", "txt",
     [](TForm& w, Session& s) {
         s.AnswerModal<TWriteData_Dlg>([](TWriteData_Dlg& d) {
             Click(*d.CheckBox[2]);
             Click(*d.OKBtn);
         });
         int r = 0;
         ExecWriteData_Dlg(&w, r);
     }},
    {"MadxFile", "ring", "txt",
     [](TForm& w, Session& s) {
         s.AnswerModal<TMADXDlg>([](TMADXDlg& d) {
             PressKey(d, VK_RETURN);  // the lines
             PressKey(d, VK_RETURN);  // the save
             PressKey(d, VK_ESCAPE);
         });
         int r = 0;
         ExecMADXDlg(&w, r);
     }},
    {"Trace3DFile", "line", "t3d",
     [](TForm&, Session& s) {
         s.AnswerModal<TTrace3D_Dlg>([](TTrace3D_Dlg& d) {
             PressKey(d, VK_RETURN);
             PressKey(d, VK_RETURN);
             PressKey(d, VK_ESCAPE);
         });
         ASSERT_TRUE(ClickMenu(*Line_Window->Item("WriteTrace")));
     }},
    {"RFAidText", "main", "txt", [](TForm& w, Session& s) { WriteFromCavityAid(w, s, false); }},
    {"RFAidBitmap", "main", "bmp", [](TForm& w, Session& s) { WriteFromCavityAid(w, s, true); }},
};

class ReplaceQuestionTest : public ProgramWalkTest, public ::testing::WithParamInterface<TWriter> {};

TEST_P(ReplaceQuestionTest, AFileThatExistsIsReplacedOnlyWhenTheUserAgrees) {
    const TWriter& writer = GetParam();
    Prepare(writer.window);
    if (HasFatalFailure()) return;
    const fs::path file = dir_ / (std::string("old.") + writer.extension);
    const std::string old = "an older file\r\n";
    std::ofstream(file, std::ios::binary) << old;
    std::string title, proposed;
    int dialogs = 0;
    session_->AnswerFileDialog([&](TFileDialog& d) {
        ++dialogs;
        title = d.Title;
        d.FileName = file.string();
        return true;
    });
    session_->AnswerFileDialog([&](TFileDialog& d) {
        ++dialogs;
        proposed = d.FileName;
        return false;
    });
    session_->AnswerMessageBox(IDNO);
    writer.run(*Current(), *session_);
    if (HasFatalFailure()) return;
    EXPECT_EQ(dialogs, 2) << "No opens the file dialog again";
    EXPECT_EQ(proposed, file.string()) << "on the name the user chose";
    ASSERT_FALSE(session_->Messages().empty());
    const MessageRecord& question = session_->Messages().front();
    EXPECT_EQ(question.Text, "The file \"" + file.string() + "\" exists already.\nReplace it?");
    EXPECT_EQ(question.Caption, title.empty() ? "REPLACE FILE" : title);
    EXPECT_EQ(question.Result, IDNO);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old) << "the file was kept";
    EXPECT_EQ(session_->PendingMessageAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryWriterOfANamedFile, ReplaceQuestionTest, ::testing::ValuesIn(Writers),
                         [](const ::testing::TestParamInfo<TWriter>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace latticor::testing
