// The shared input, output and text-block handling of the coil and vacuum design aids.
#include "aidsui/BlockAidForm.h"

#include "aidsui/AidBlocks.h"
#include "platform/MessageBox.h"

namespace latticor {

// Handles the fields of a design aid for its derived forms, which supply the output clearing and
// the text block through virtual methods.
TBlockAidForm::TBlockAidForm(TComponent* owner) : TForm(owner) {}

void TBlockAidForm::ResetFields() {
    for (TEdit* e : Inputs) e->SetText("");
    Edit9->SetText("Paste time stamp");
    ClearOutputs();
}

void TBlockAidForm::OnExit_Edit(TObject* sender) {
    auto* edit = dynamic_cast<TEdit*>(sender);
    if (!edit || !edit->Modified()) return;
    // Resetting the flag keeps a later exit without changes from blanking freshly computed
    // outputs.
    edit->SetModified(false);
    ClearOutputs();
}

bool TBlockAidForm::ReadInputs(std::array<double, 8>& values, const char* const (&messages)[8]) {
    for (int k = 0; k < 8; ++k) {
        // On failure, the values before the unreadable one have already been overwritten.
        if (ReadPlainNumber(*Inputs[k], values[k])) continue;
        MessageBox(messages[k], "FAULT", MB_OK | MB_ICONERROR);
        FocusAndSelect(Inputs[k]);
        return false;
    }
    return true;
}

void TBlockAidForm::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(Block);
}

void TBlockAidForm::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(Block);
}

}  // namespace latticor
