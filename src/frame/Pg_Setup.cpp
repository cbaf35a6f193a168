// The page set-up dialog.
#include "frame/Pg_Setup.h"

#include <cmath>

#include "core/DrawingDefaults.h"
#include "core/NumberText.h"
#include "shell/InputCheck.h"
#include "platform/FormBuilder.h"
#include "platform/Printer.h"

namespace latticor {

// Shows the page margins, paper orientation and colour choice in a modal dialog and takes them
// over on OK. The constructor fills the margin boxes from the globals and leaves the check boxes
// to LinkPrintChoices, which sets and couples them. OK_Click hands the boxes to ApplyPrintChoices
// and closes the dialog only if that succeeds, so a bad margin leaves it open. Both helpers work
// on the controls passed to them, so another dialog can offer the same choices.
TPageSetUpDlg::TPageSetUpDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "PageSetUpDlg", "PAGE  SETUP", 313, 321);
    b.Colour(clSilver).Font("Times New Roman", -13, fsBold);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "1. Paper orientation and margins", {8, 8, 297, 196}));
    CB1 = g1.CheckBox("CB1", "Portrait", {12, 20, 110, 22});
    CB2 = g1.CheckBox("CB2", "Landscape", {140, 20, 120, 22});
    g1.Label("Margins refer to the selected orientation.", 12, 44);
    const char* labels[4] = {"Lefhand margin [cm] = ", "Righthand margin [cm] = ", "Top margin [cm] = ",
                             "Bottom margin [cm] = "};
    TEdit** edits[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
    // The globals hold whole millimetres and the boxes show centimetres, so 25 appears as 2.5; the
    // order here must match that of labels and edits.
    const int margins[4] = {PageMarginLeft, PageMarginRight, PageMarginTop, PageMarginBottom};
    for (int i = 0; i < 4; ++i) {
        g1.Label("Label" + std::to_string(i + 1), labels[i], {12, 70 + 28 * i, 180, 22});
        *edits[i] = g1.Edit("Edit" + std::to_string(i + 1), {200, 68 + 28 * i, 80, 24}, FloatToStr(margins[i] * 0.1));
    }
    g1.Label("Printing will be scaled to fit within margins.", 12, 176);
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "2. Printout will be designed for:", {8, 210, 297, 66}));
    CB3 = g2.CheckBox("CB3", "Colour or Grey scales", {12, 18, 200, 22});
    CB4 = g2.CheckBox("CB4", "Black and white", {12, 40, 200, 22});
    OKBtn = b.Button("OKBtn", "OK", {120, 286, 85, 28}).Default().OnClick(this, &TPageSetUpDlg::OK_Click);
    CancelBtn = b.Button("CancelBtn", "Cancel", {215, 286, 85, 28}, mrCancel).Cancel();
    LinkPrintChoices(CB1, CB2, CB3, CB4);
}

void TPageSetUpDlg::OK_Click(TObject*) {
    if (ApplyPrintChoices(*this, {Edit1, Edit2, Edit3, Edit4}, CB1, CB3)) SetModalResult(mrOk);
}

void LinkPrintChoices(TCheckBox* portrait, TCheckBox* landscape, TCheckBox* colour, TCheckBox* mono) {
    const bool across = Printer()->Orientation() == poLandscape;
    portrait->SetChecked(!across);
    landscape->SetChecked(across);
    colour->SetChecked(!MonochromeOutput);
    mono->SetChecked(MonochromeOutput);
    // Each handler gives the partner the opposite state, so unticking a box ticks the other and
    // one of each pair stays set. The pointers are captured by value, so the boxes must live as
    // long as the handlers.
    portrait->OnClick = [=](TObject*) { landscape->SetChecked(!portrait->Checked()); };
    landscape->OnClick = [=](TObject*) { portrait->SetChecked(!landscape->Checked()); };
    colour->OnClick = [=](TObject*) { mono->SetChecked(!colour->Checked()); };
    mono->OnClick = [=](TObject*) { colour->SetChecked(!mono->Checked()); };
}

bool ApplyPrintChoices(TForm& dialog, TEdit* const (&margins)[4], TCheckBox* portrait, TCheckBox* colour) {
    TInputCheck in(dialog);
    double cm[4];
    for (int i = 0; i < 4; ++i) cm[i] = in.Real(margins[i]).NotNegative();
    // All four margins are checked before the first global is written, so a failure leaves no
    // half-changed set.
    if (!in.Passed()) return false;
    int* pageMargins[4] = {&PageMarginLeft, &PageMarginRight, &PageMarginTop, &PageMarginBottom};
    // Back to whole millimetres, rounded and not truncated: 1.26 cm gives 12.6 and is stored as
    // 13.
    for (int i = 0; i < 4; ++i) *pageMargins[i] = static_cast<int>(std::nearbyint(cm[i] * 10));
    // One box of each pair is enough to read, because the linked handlers keep the other opposite.
    MonochromeOutput = !colour->Checked();
    Printer()->SetOrientation(portrait->Checked() ? poPortrait : poLandscape);
    return true;
}

int ExecPageSetUpDlg(TComponent* owner) { return MakeForm<TPageSetUpDlg>(owner)->ShowModal(); }

}  // namespace latticor
