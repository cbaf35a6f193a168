// Text blocks of the analysis dialogs.
#include "analysis/DialogText.h"

#include <vector>

#include "core/NumberText.h"
#include "frame/NotebookBlocks.h"
#include "platform/MessageBox.h"
#include "platform/Dialogs.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Turns text lines into clipboard or notebook content and builds the five closing-error rows of a
// ring dialog. The clipboard text has CR LF between lines but none after the last, so an empty
// list sets an empty text.
void CopyBlockToClipboard(const TStringList& lines) {
    std::string text;
    for (int k = 0; k < lines.Count(); ++k) {
        if (k > 0) text += "\r\n";
        text += lines[k];
    }
    Clipboard()->SetAsText(text);
}

// The cast selects the TStrings overload; without it this function would call itself without end.
void CopyBlockToNotebook(const TStringList& lines) { CopyBlockToNotebook(static_cast<const TStrings&>(lines)); }

void AddClosingErrorRows(TFormBuilder& g, const std::array<TLabel**, 5>& labels,
                         const std::array<TStaticText**, 5>& texts) {
    const char* offsets[5] = {"Offset in X-coordinate     [m] =", "Offset in Y-coordinate     [m] =",
                              "Offset in Z-coordinate     [m] =", "Offset in horizontal angle    [rad] =",
                              "Offset in elevation angle     [rad] ="};
    // Names count from 1 and rows are 28 apart: k = 2 gives Label3 at top 78 and StaticText3 at
    // top 76.
    for (int k = 0; k < 5; ++k) {
        *labels[k] = g.Label("Label" + std::to_string(k + 1), offsets[k], {12, 22 + 28 * k, 230, 18});
        *texts[k] =
            g.StaticText("StaticText" + std::to_string(k + 1), "", {246, 20 + 28 * k, 90, 20}).Border(sbsSunken);
    }
}

}  // namespace latticor
