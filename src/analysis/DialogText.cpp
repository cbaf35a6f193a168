// Text blocks of the analysis dialogs.
#include "analysis/DialogText.h"

#include "frame/Notebook.h"
#include "platform/Dialogs.h"

namespace latticor {

void CopyBlockToClipboard(const TStringList& lines) {
    std::string text;
    for (int k = 0; k < lines.Count(); ++k) {
        if (k > 0) text += "\r\n";
        text += lines[k];
    }
    Clipboard()->SetAsText(text);
}

void CopyBlockToNotebook(const TStringList& lines) {
    if (NotebookWnd) NotebookWnd->AppendLines(lines);
}

}  // namespace latticor
