// Text blocks of the analysis dialogs.
#include "analysis/DialogText.h"

#include <algorithm>

#include "core/NumberText.h"
#include "frame/Notebook.h"
#include "platform/MessageBox.h"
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

bool FindNotebookBlock(TEdit& stampEdit, int needed, int& j, const char* shortText) {
    const std::string stamp = Trim(stampEdit.Text());
    stampEdit.SetText(stamp);
    auto refuse = [](const char* text) {
        MessageBox(text, "CANNOT LOAD INPUT", MB_OK | MB_ICONINFORMATION);
        return false;
    };
    if (stamp.empty() || stamp == "Paste time stamp") return refuse("Please paste/enter a time stamp from the Notebook");
    if (std::count(stamp.begin(), stamp.end(), ':') != 2 || stamp.size() >= 12)
        return refuse("Time stamp does not have recognised format");
    if (!NotebookWnd) return refuse("Time stamp not found in Notebook");
    const TStrings& lines = NotebookWnd->RichEdit1->Lines();
    const int count = lines.Count();
    j = -1;
    for (int k = 0; k < count && j < 0; ++k)
        if (lines[k].find(stamp) != std::string::npos) j = k;
    if (j < 0 || j == count - 1) return refuse("Time stamp not found in Notebook");
    if (j + needed >= count) return refuse(shortText);
    return true;
}

}  // namespace latticor
