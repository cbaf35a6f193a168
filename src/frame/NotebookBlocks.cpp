// Text blocks on the clipboard and in the notebook.
#include "frame/NotebookBlocks.h"

#include "core/LatticeFile.h"
#include "frame/Notebook.h"
#include "platform/Dialogs.h"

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

}  // namespace latticor
