// The gap read-out of the septum separatrix beam.
#include "trackingui/Dlg_Ext2.h"

#include <string>

#include "analysis/DialogText.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"
#include "trackingui/Dlg_Extr.h"

namespace latticor {

namespace {

// Shows the near and far sides of the separatrix segment in a small read-out form and copies the
// rows as text. One index, 1 to 7, ties each label to its static text, both on the form and in the
// text block. ExecMSGap_Dlg fills rows 3 to 6 before showing the form; the rest keep the
// placeholder. Slot 0 is null and must not be used as a label.
const char* const Labels[8] = {nullptr,
                               "End of separatrix (on-resonance) [m] =",
                               "End of separatrix (off-resonance) [m] =",
                               "Near side of segment (on-resonance) [m] =",
                               "Near side of segment (off-resonance) [m] =",
                               "Far side of segment (on-resonance) [m] =",
                               "Far side of segment (off-resonance ) [m] =",
                               "Gap for marnetic septum wall [m] ="};
const std::string Placeholder = "----------";

}  // namespace

TMSGap_Dlg::TMSGap_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MSGap_Dlg", "SEPARATRIX  OUTPUT  FOR  3RD ORDER  EXTRACTION", 580, 300);
    auto g = b.Inside(b.GroupBox("GroupBox1", "PARAMETERS DETERMINING GAP FOR MS :", {10, 8, 560, 240}));
    for (int k = 1; k <= 7; ++k) {
        // Rows are 30 apart and the gap row is set off by 8 more: row 6 lies at 174, row 7 at 212.
        MakeReadoutRow(g, Labels[k], 24 + 30 * (k - 1) + (k == 7 ? 8 : 0), StaticText[k]);
        StaticText[k]->SetName("StaticText" + std::to_string(k));
        StaticText[k]->SetCaption(Placeholder);
    }
    // Being both default and cancel button, it closes the form on Enter and on Escape, with mrOk
    // either way.
    OKBtn = b.Button("OKBtn", "OK", {10, 260, 95, 28}, mrOk).Default().Cancel();
    ClipboardBtn = b.Button("ClipboardBtn", "Copy data to clipboard", {198, 260, 180, 28})
                       .OnClick(this, &TMSGap_Dlg::OnClick_CopyToClipBoard);
    NotebookBtn = b.Button("NotebookBtn", "Copy data to notebook", {390, 260, 180, 28})
                      .OnClick(this, &TMSGap_Dlg::OnClick_CopyToNotebook);
    PlaceSeparatrixOutput(b);
}

TStringList TMSGap_Dlg::TextBlock() const {
    TStringList block;
    block.Add(TimeOfDayText());
    block.Add("PARAMETERS FOR DETERMINING GAP FOR WALL OF MS");
    // The lines are built from the captions, so rows without a value are copied with their dashes.
    for (int k = 1; k <= 6; ++k) block.Add(ReadoutLine(Labels[k], StaticText[k]));
    block.Add("\r\n");
    block.Add(ReadoutLine(Labels[7], StaticText[7]));
    block.Add("\r\n");
    return block;
}

void TMSGap_Dlg::OnClick_CopyToClipBoard(TObject*) { CopyBlockToClipboard(TextBlock()); }

void TMSGap_Dlg::OnClick_CopyToNotebook(TObject*) { CopyBlockToNotebook(TextBlock()); }

void ExecMSGap_Dlg(TComponent* owner, double nearOn, double nearOff, double farOn, double farOff) {
    auto d = MakeForm<TMSGap_Dlg>(owner);
    const double x[4] = {nearOn, nearOff, farOn, farOff};
    // The order of x must match labels 3 to 6: k = 1 puts nearOff into StaticText[4].
    for (int k = 0; k < 4; ++k) ShowNumber(d->StaticText[3 + k], x[k], StrFixedFit(x[k], 10, 6));
    d->ShowModal();
}

}  // namespace latticor
