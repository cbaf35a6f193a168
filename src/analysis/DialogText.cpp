// Text blocks of the analysis dialogs.
#include "analysis/DialogText.h"

#include <vector>

#include "core/NumberText.h"
#include "core/StampedBlocks.h"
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

bool FindNotebookBlock(TEdit& stampEdit, std::string_view title, int needed, int& j, const char* shortText) {
    std::string stamp = stampEdit.Text();
    std::size_t line = 0;
    const int status = FindStampedBlock(NotebookWnd ? NotebookWnd->RichEdit1->Lines().ToVector()
                                                    : std::vector<std::string>(),
                                        stamp, line, title);
    stampEdit.SetText(stamp);
    auto refuse = [](const char* text) {
        MessageBox(text, "CANNOT LOAD INPUT", MB_OK | MB_ICONINFORMATION);
        return false;
    };
    if (status != ReloadDone) return refuse(ReloadMessage(status));
    j = static_cast<int>(line);
    if (j + needed >= NotebookWnd->RichEdit1->Lines().Count()) return refuse(shortText);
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
