// The notebook window.
#include "frame/Notebook.h"

#include "frame/DataPrnt.h"
#include "platform/Printer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeFile.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"
#include "platform/FileAccess.h"
#include "platform/FormBuilder.h"
#include "platform/HelpWindow.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {
// A notebook file the notebook does not take (AddNotebookLine), which the notebook's own saves keep to.
std::string TooLargeText(const std::string& name) {
    return "File too large for the notebook: \"" + name + "\" would take more than " +
           std::to_string(MaxNotebookBytes >> 20) + " MB of memory (five bytes a character and some 500 a line).";
}

std::string DirectoryOf(const std::string& fileName) {
    const std::string dir = std::filesystem::path(fileName).parent_path().string();
    return dir.empty() ? Settings.CurrentDir : dir;
}
}  // namespace

TNotebookWnd::TNotebookWnd(TComponent* owner) : TForm(owner) {
    // The bounds come from the screen size when the notebook is created (OnCreate_Notebook).
    TFormBuilder b(*this, "NotebookWnd", "NOTEBOOK  -  ASCII  EDITOR", 950, 300);
    b.Border(bsSingle).Position(poDesigned).StayOnTop().Colour(clSilver).Font("Times New Roman", -13, fsBold);
    SetBorderIcons(biSystemMenu);
    RichEdit1 = b.RichEdit("RichEdit1", {4, 0, 925, 220})
                    .FontName("Courier New")
                    .FontHeight(-11)
                    .FontStyle({})
                    .ScrollBars(ssVertical)
                    .WordWrap(false);
    Label1 = b.Label("When a lattice is saved, the notebook is automatically included in the lattice file.", 38, 228);
    Label1->SetName("Label1");

    MainMenu1 = new TMainMenu(this);
    auto bind = [this](void (TNotebookWnd::*h)(TObject*)) { return [this, h](TObject* s) { (this->*h)(s); }; };
    FileMenu = MainMenu1->AddMenu("File");
    OpenFile = TMainMenu::AddItem(FileMenu, "Open", bind(&TNotebookWnd::OpenFile_Click), ShortCut('O', ssCtrl));
    SaveFile = TMainMenu::AddItem(FileMenu, "Save", bind(&TNotebookWnd::SaveFile_Click), ShortCut('S', ssCtrl));
    SaveAsFile = TMainMenu::AddItem(FileMenu, "SaveAs", bind(&TNotebookWnd::SaveAsFile_Click), ShortCut('A', ssCtrl));
    EditMenu = MainMenu1->AddMenu("Edit");
    CopyToClipBrd = TMainMenu::AddItem(EditMenu, "Copy", bind(&TNotebookWnd::CopyToClipBrd_Click), ShortCut('C', ssCtrl));
    CutToClipBrd = TMainMenu::AddItem(EditMenu, "Cut", bind(&TNotebookWnd::CutToClipBrd_Click), ShortCut('X', ssCtrl));
    PasteFromClipBrdItem =
        TMainMenu::AddItem(EditMenu, "Paste", bind(&TNotebookWnd::PasteFromClipBrd), ShortCut('V', ssCtrl));
    ClearAll = TMainMenu::AddItem(EditMenu, "Clear all", bind(&TNotebookWnd::ClearAll_Click));
    SearchMenu = MainMenu1->AddMenu("Search");
    FindItem = TMainMenu::AddItem(SearchMenu, "Find...", bind(&TNotebookWnd::Find_Click));
    PrintMenu = MainMenu1->AddMenu("Print");
    PrintFile = TMainMenu::AddItem(PrintMenu, "Print", [this](TObject*) { PrintTextLines(this, NotebookLines, ""); },
                                   ShortCut('P', ssCtrl));
    PrinterSetup = TMainMenu::AddItem(PrintMenu, "Printer setup...", [this](TObject*) {
        TPrinterSetupDialog setup(this);
        setup.Execute();
    });
    HelpMenu = MainMenu1->AddMenu("Help");
    Contents = TMainMenu::AddItem(HelpMenu, "Contents", [](TObject*) { ShowHelpContents(); }, ShortCut(VK_F1, {}));
    SetMenu(MainMenu1);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Filter = "ASCII text files|*.txt|All files|*.*";
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->Filter = "ASCII text file|*.txt";
    SaveDialog1->DefaultExt = "txt";
    FindDialog1 = new TFindDialog(this);
    FindDialog1->OnFind = bind(&TNotebookWnd::OnFindNext_Click);

    RichEdit1->OnChange = [this](TObject*) {
        if (!syncing_) TakeChangedLines();
    };
    OnCreate = bind(&TNotebookWnd::OnCreate_Notebook);
    OnActivate = bind(&TNotebookWnd::On_Activate_Show);
    OnShow = bind(&TNotebookWnd::On_Activate_Show);
}

void TNotebookWnd::OnCreate_Notebook(TObject*) {
    SetBounds(ScreenUnit20 + ScreenUnit25, 2 * ScreenUnit200 + ScreenUnit10 + ScreenUnit2, ScreenUnit1000 - ScreenUnit50,
              ScreenUnit200 + ScreenUnit100 + ScreenUnit25);
    RichEdit1->SetBounds(ScreenUnit4, 0, ScreenUnit800 + ScreenUnit100 + ScreenUnit25, ScreenUnit200 + ScreenUnit20);
    Label1->SetTop(ScreenUnit200 + ScreenUnit20 + 2 * ScreenUnit4);
    Label1->SetLeft(ScreenUnit40 - ScreenUnit2);
    CurrentFileName = Settings.CurrentDir + "/*.txt";
    SyncFromLines();
}

// The notebook text takes the lines the editor's change replaced, not all of them again: a key in a long notebook
// costs its line, not its text. A change that cannot be told by its lines, or a text of at most one line, is taken
// whole.
void TNotebookWnd::TakeChangedLines() {
    TStrings& lines = RichEdit1->Lines();
    const TLinesChange c = RichEdit1->LastLinesChange();
    const auto size = static_cast<long long>(NotebookLines.size()), count = static_cast<long long>(lines.Count());
    if (c.Whole || size <= 1 || count <= 1 || c.First + c.Removed > size || size - c.Removed + c.Added != count) {
        NotebookLines = lines.ToVector();
        return;
    }
    const auto at = NotebookLines.begin() + c.First;
    const int kept = std::min(c.Removed, c.Added);
    for (int k = 0; k < kept; ++k) NotebookLines[static_cast<std::size_t>(c.First + k)] = lines[c.First + k];
    if (c.Removed > kept) NotebookLines.erase(at + kept, at + c.Removed);
    std::vector<std::string> added;
    for (int k = kept; k < c.Added; ++k) added.push_back(lines[c.First + k]);
    NotebookLines.insert(NotebookLines.begin() + c.First + kept, std::make_move_iterator(added.begin()),
                         std::make_move_iterator(added.end()));
}

void TNotebookWnd::SyncFromLines() {
    if (RichEdit1->HoldsLines(NotebookLines)) return;
    syncing_ = true;
    RichEdit1->SetLines(NotebookLines);
    syncing_ = false;
}

void TNotebookWnd::AppendLines(const TStrings& lines) {
    SyncFromLines();
    RichEdit1->Lines().AddStrings(lines);
    NotebookLines = RichEdit1->Lines().ToVector();
    if (Visible()) RichEdit1->SetSelStart(RichEdit1->GetTextLen());
}

void TNotebookWnd::On_Activate_Show(TObject*) {
    SyncFromLines();
    if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
    RichEdit1->SetSelStart(RichEdit1->GetTextLen());
    RichEdit1->SetSelLength(0);
}

void TNotebookWnd::OpenFile_Click(TObject*) {
    OpenDialog1->InitialDir = DirectoryOf(CurrentFileName);
    OpenDialog1->FileName = "*.txt";
    if (!OpenDialog1->Execute()) return;
    const std::string name = OpenDialog1->FileName;
    // The limit holds on the read itself: a file that grows after its size was seen is refused as well. The
    // lines are measured before the editor takes them.
    std::string text;
    if (const int e = ReadRegularFile(name, text, MaxNotebookBytes); e != 0) {
        MessageBox(e == StatusFileTooLarge ? TooLargeText(name) : FileFailureText("Cannot read file", name, e), "ERROR",
                   MB_OK | MB_ICONERROR);
        return;
    }
    if (text.starts_with(Utf8ByteOrderMark)) text.erase(0, Utf8ByteOrderMark.size());
    // Measured line by line as the lines are taken, so that a file the notebook does not take is split no further
    // than its limit, and no other copy of the text is made; a line longer than a line of the notebook holds comes
    // as several.
    std::size_t bytes = 0;
    std::string_view line;
    std::vector<std::string> read;
    for (std::size_t at = 0; NextTextLine(text, at, line);) {
        if (!AddNotebookLine(read, line, bytes)) {
            MessageBox(TooLargeText(name), "ERROR", MB_OK | MB_ICONERROR);
            return;
        }
    }
    std::string().swap(text);
    // The whole text in one change: the editor's change handler copies the lines once, not once a line.
    NotebookLines = std::move(read);
    SyncFromLines();
    CurrentFileName = name;
}

bool TNotebookWnd::SaveLinesTo(const std::string& fileName) {
    // What the notebook's Open would refuse is not written.
    if (!NotebookFits(RichEdit1->Lines().ToVector())) {
        MessageBox(ErrorCodeText(StatusNotebookTooLarge) + "\r\nFile: " + fileName, "ERROR", MB_OK | MB_ICONERROR);
        return false;
    }
    RichEdit1->SaveToFile(fileName);
    return true;
}

void TNotebookWnd::SaveFile_Click(TObject* sender) {
    if (CurrentFileName.find("*.txt") != std::string::npos) {
        SaveAsFile_Click(sender);
        return;
    }
    SaveLinesTo(CurrentFileName);
}

void TNotebookWnd::SaveAsFile_Click(TObject*) {
    SaveDialog1->InitialDir = DirectoryOf(CurrentFileName);
    SaveDialog1->FileName = "*.txt";
    if (!SaveDialog1->Execute()) return;
    if (SaveLinesTo(SaveDialog1->FileName)) CurrentFileName = SaveDialog1->FileName;
}

void TNotebookWnd::CopyToClipBrd_Click(TObject*) { RichEdit1->CopyToClipboard(); }
void TNotebookWnd::CutToClipBrd_Click(TObject*) { RichEdit1->CutToClipboard(); }
void TNotebookWnd::PasteFromClipBrd(TObject*) { RichEdit1->PasteFromClipboard(); }

void TNotebookWnd::ClearAll_Click(TObject*) {
    RichEdit1->Clear();
    NotebookLines.clear();
}

void TNotebookWnd::Find_Click(TObject*) { FindDialog1->Execute(); }

void TNotebookWnd::OnFindNext_Click(TObject*) {
    const int start = RichEdit1->SelLength() != 0 ? RichEdit1->SelStart() + RichEdit1->SelLength() : 0;
    const int length = RichEdit1->GetTextLen() - start;
    unsigned options = 0;
    if (FindDialog1->Options & frMatchCase) options |= stMatchCase;
    if (FindDialog1->Options & frWholeWord) options |= stWholeWord;
    const int found = RichEdit1->FindText(FindDialog1->FindText, start, length, options);
    if (found < 0) return;
    RichEdit1->SetFocus();
    RichEdit1->SetSelStart(found);
    RichEdit1->SetSelLength(int(FindDialog1->FindText.size()));
}

void TNotebookWnd::OnClick_HideBtn(TObject*) { Hide(); }

}  // namespace latticor
