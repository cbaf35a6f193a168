// The references list.
#include "frame/RefQuarn.h"

#include "frame/Notebook.h"
#include "platform/Dialogs.h"
#include "platform/FormBuilder.h"

namespace latticor {

namespace {
// Lists literature references and copies the selected rows, under a heading, to the clipboard or
// the notebook. The rows come from this table when the form is created, one list item per string,
// so a reference on two lines is two items to select. Both copy buttons first have
// ReferenceStrings rebuild block_ from the current selection, then pass it on. The finish button
// frees the block and ends the modal loop.
const char* const References[] = {
    "E.D. Courant and H.S. Snyder, Theory of the alternating-gradient synchrotron,",
    "Annals of Physics 3 (1958) 1-48.",
    "",
    "K.L. Brown, A first- and second-order matrix theory for the design of beam transport",
    "systems and charged particle spectrometers, SLAC-75 (1982).",
    "",
    "D.A. Edwards and L.C. Teng, Parametrization of linear coupled motion in periodic systems,",
    "IEEE Trans. Nucl. Sci. NS-20 (1973) 885.",
    "",
    "P.J. Bryant, A simple theory for weak betatron coupling, CERN 94-01 (1994) 207.",
    "",
    "H. Wiedemann, Particle Accelerator Physics, Springer (2015).",
    "",
    "S.Y. Lee, Accelerator Physics, World Scientific (2019).",
    "",
    "M. Sands, The physics of electron storage rings, SLAC-121 (1970).",
    "",
    "F.J. Sacherer, RMS envelope equations with space charge, IEEE Trans. Nucl. Sci. NS-18 (1971) 1105.",
    "",
    "Particle Data Group, Passage of particles through matter, Review of Particle Physics.",
    "",
    "ICRU Report 49, Stopping powers and ranges for protons and alpha particles (1993).",
    "",
    "L. Deniau et al., The MAD-X program, User's reference manual, CERN.",
    "",
    "K.R. Crandall and D.P. Rusthoi, TRACE 3-D documentation, LA-UR-97-886 (1997).",
    "",
};
}  // namespace

TReferenceQN::TReferenceQN(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ReferenceQN", "REFERENCES  USED  FOR  LATTICOR", 640, 420);
    ListBox1 = b.ListBox("ListBox1", {8, 8, 624, 360}).MultiSelect();
    CopyClipButton = b.Button("CopyClipButton", "Copy selection to clipboard", {8, 380, 200, 28})
                         .OnClick(this, &TReferenceQN::OnClick_CopyToClipBoard);
    CopyNoteButton = b.Button("CopyNoteButton", "Copy selection to notebook", {216, 380, 200, 28})
                         .OnClick(this, &TReferenceQN::OnClick_CopyToNotebook);
    // Being both default and cancel button, it answers Enter and Escape alike, so either key also
    // runs the handler that frees block_.
    FinishedButton =
        b.Button("FinishedButton", "Finished", {532, 380, 100, 28}).Default().Cancel().OnClick(this, &TReferenceQN::OnClickOK_RefQN);
    // The qualifier is needed because this class's own OnCreate method hides the form's event of
    // the same name.
    TForm::OnCreate = [this](TObject* s) { OnCreate(s); };
}

void TReferenceQN::OnCreate(TObject*) {
    // Emptying the list first keeps the rows from doubling if the event runs again.
    ListBox1->Items().Clear();
    for (const char* line : References) ListBox1->Items().Add(line);
}

void TReferenceQN::ReferenceStrings() {
    // The block is made at the first copy and reused by later ones; clearing it keeps an earlier
    // selection out of the new text.
    if (!block_) block_ = std::make_unique<TStringList>();
    block_->Clear();
    block_->Add("Selected References");
    // Selecting the first two rows gives four lines: the heading, the two rows and a closing blank
    // that sets the block off from what follows. With nothing selected, the heading and the blank
    // remain.
    for (int i = 0; i < ListBox1->Items().Count(); ++i)
        if (ListBox1->Selected(i)) block_->Add(ListBox1->Items()[i]);
    block_->Add("");
}

void TReferenceQN::OnClick_CopyToClipBoard(TObject*) {
    ReferenceStrings();
    Clipboard()->Open();
    Clipboard()->Clear();
    Clipboard()->SetAsText(block_->Text());
    Clipboard()->Close();
}

void TReferenceQN::OnClick_CopyToNotebook(TObject*) {
    ReferenceStrings();
    // Without a notebook window the block goes nowhere; NotebookLines is not touched here.
    if (NotebookWnd) NotebookWnd->AppendLines(*block_);
}

void TReferenceQN::OnClickOK_RefQN(TObject*) {
    block_.reset();
    SetModalResult(mrOk);
}

void ExecReferenceQN(TComponent* owner) {
    auto dialog = MakeForm<TReferenceQN>(owner);
    dialog->ShowModal();
}

}  // namespace latticor
