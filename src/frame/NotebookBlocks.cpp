// Text blocks on the clipboard and in the notebook.
#include "frame/NotebookBlocks.h"

#include <cmath>

#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "frame/Notebook.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"

namespace latticor {

// Carries blocks of lines from the dialogs out to the clipboard or the notebook, and reads stamped
// blocks back into edit fields. Writing and reading both go through the notebook window when it
// exists and through NotebookLines otherwise, so an appended block can be found again either way.
// Both loaders search the lines NotebookText gives.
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
        // NotebookLines can be replaced without the editor knowing, so the editor takes it over
        // before its lines are read.
        NotebookWnd->SyncFromLines();
        return NotebookWnd->RichEdit1->Lines().ToVector();
    }
    return NotebookLines;
}

bool LoadNotebookBlock(TEdit& stampEdit, std::string_view title, std::size_t last, std::vector<std::string>& block,
                       const char* shortText, const char* caption) {
    std::string stamp = stampEdit.Text();
    const int status = FindStampedBlockLines(NotebookText(), stamp, title, last, block);
    // The stamp goes back into the field before the status is tested, so the field changes on
    // failure too.
    stampEdit.SetText(stamp);
    if (status == ReloadDone) return true;
    MessageBox(status == ReloadBlockShort && shortText ? shortText : ReloadMessage(status), caption,
               MB_OK | MB_ICONINFORMATION);
    return false;
}

bool LoadNotebookValues(TEdit& stampEdit, std::string_view title, int count, std::vector<std::string>& values) {
    std::string stamp = stampEdit.Text();
    const int status = ReloadFromStamp(NotebookText(), stamp, title, count, values);
    stampEdit.SetText(stamp);
    if (status == ReloadDone) return true;
    MessageBox(ReloadMessage(status), "CANNOT LOAD INPUT", MB_OK | MB_ICONINFORMATION);
    return false;
}

void SetLoadedText(TEdit& field, const std::string& value) {
    const int limit = field.MaxLength();
    int errorPos = 0;
    double v = 0;
    // With a limit of 6, the nine characters of 1.2345678 go through FitNumber; text that fits or
    // is no finite number is set unchanged, and a limit of 0 means no fitting.
    if (limit > 0 && static_cast<int>(value.size()) > limit && ValDouble(Trim(value), v, errorPos) &&
        errorPos == 0 && std::isfinite(v))
        field.ShowValue(v, Trim(FitNumber(v, value, limit)));  // the block's number whole behind the text that fits
    else
        field.SetText(value);
}

}  // namespace latticor

