// The notebook: a plain-text editor that lives for the whole run, hidden until the user shows it. Its lines
// are the notebook text that the lattice file carries (NotebookLines).
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"

namespace latticor {

class TNotebookWnd : public TForm {
public:
    explicit TNotebookWnd(TComponent* owner);

    TRichEdit* RichEdit1;
    TLabel* Label1;
    TMainMenu* MainMenu1;
    TMenuItem *FileMenu, *OpenFile, *SaveFile, *SaveAsFile;
    TMenuItem *EditMenu, *CopyToClipBrd, *CutToClipBrd, *PasteFromClipBrdItem, *ClearAll;
    TMenuItem *SearchMenu, *FindItem;
    TMenuItem *PrintMenu, *PrintFile, *PrinterSetup;
    TMenuItem *HelpMenu, *Contents;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
    TFindDialog* FindDialog1;

    // The current file name: the data directory and "*.txt" until a file is opened or saved.
    std::string CurrentFileName;

    void OnCreate_Notebook(TObject* Sender);
    void On_Activate_Show(TObject* Sender);
    void OpenFile_Click(TObject* Sender);
    void SaveFile_Click(TObject* Sender);
    void SaveAsFile_Click(TObject* Sender);
    void CopyToClipBrd_Click(TObject* Sender);
    void CutToClipBrd_Click(TObject* Sender);
    void PasteFromClipBrd(TObject* Sender);
    void ClearAll_Click(TObject* Sender);
    void Find_Click(TObject* Sender);
    void OnFindNext_Click(TObject* Sender);
    void OnClick_HideBtn(TObject* Sender);

    // Shows NotebookLines in the text (after a lattice file was read or the notebook cleared).
    void SyncFromLines();
    // Appends lines at the end of the text; the caret follows when the text is visible.
    void AppendLines(const TStrings& lines);

private:
    // Writes the editor's lines to fileName; false, with the reason shown, for more than the notebook's Open takes.
    bool SaveLinesTo(const std::string& fileName);
    // Brings NotebookLines to the editor's lines after a change of them.
    void TakeChangedLines();
    bool syncing_ = false;
};

inline TNotebookWnd* NotebookWnd = nullptr;

}  // namespace latticor
