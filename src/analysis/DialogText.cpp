// Text blocks of the analysis dialogs.
#include "analysis/DialogText.h"

#include <algorithm>

#include "core/NumberText.h"
#include "frame/Notebook.h"
#include "platform/MessageBox.h"
#include "platform/Dialogs.h"
#include "platform/FormBuilder.h"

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

void AddClosingErrorRows(TFormBuilder& g, const std::array<TLabel**, 5>& labels,
                         const std::array<TStaticText**, 5>& texts) {
    const char* offsets[5] = {"Offset in X-coordinate     [m] =", "Offset in Y-coordinate     [m] =",
                              "Offset in Z-coordinate     [m] =", "Offset in horizontal angle    [rad] =",
                              "Offset in elevation angle     [rad] ="};
    for (int k = 0; k < 5; ++k) {
        *labels[k] = g.Label("Label" + std::to_string(k + 1), offsets[k], {12, 22 + 28 * k, 230, 18});
        *texts[k] =
            g.StaticText("StaticText" + std::to_string(k + 1), "", {246, 20 + 28 * k, 90, 20}).Border(sbsSunken);
    }
}

}  // namespace latticor
