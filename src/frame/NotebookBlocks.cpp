// Text blocks on the clipboard and in the notebook.
#include "frame/NotebookBlocks.h"

#include "core/LatticeFile.h"
#include "core/StampedBlocks.h"
#include "frame/Notebook.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"

namespace latticor {

void CopyBlockToClipboard(const TStrings& block) {
    TClipboard* clip = Clipboard();
    clip->Open();
    clip->Clear();
    clip->SetAsText(block.Text());
    clip->Close();
}

void CopyBlockToNotebook(const TStrings& block) {
    if (NotebookWnd) {
        NotebookWnd->AppendLines(block);
        return;
    }
    for (int k = 0; k < block.Count(); ++k) NotebookLines.push_back(block[k]);
}

std::vector<std::string> NotebookText() {
    if (NotebookWnd) {
        NotebookWnd->SyncFromLines();
        return NotebookWnd->RichEdit1->Lines().ToVector();
    }
    return NotebookLines;
}

bool FindNotebookStamp(TEdit& stampEdit, std::string_view title, std::size_t needed, std::vector<std::string>& lines,
                       std::size_t& line) {
    lines = NotebookText();
    std::string stamp = stampEdit.Text();
    int status = FindStampedBlock(lines, stamp, line, title);
    stampEdit.SetText(stamp);
    if (status == ReloadDone && line + needed >= lines.size()) status = ReloadBlockShort;
    if (status == ReloadDone) return true;
    MessageBox(ReloadMessage(status), "CANNOT LOAD INPUT", MB_OK | MB_ICONINFORMATION);
    return false;
}

}  // namespace latticor
