// The separatrix read-out of the septum separatrix beam.
#include "trackingui/DlgMSGap.h"

#include "core/NumberText.h"
#include "platform/FormBuilder.h"

namespace latticor {

TMSGap_Dlg::TMSGap_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MSGap_Dlg", "SEPARATRIX  OUTPUT  FOR  3RD ORDER  EXTRACTION", 480, 190);
    const char* labels[4] = {"Near side of segment (on-resonance) [m] =", "Near side of segment (off-resonance) [m] =",
                             "Far side of segment (on-resonance) [m] =", "Far side of segment (off-resonance ) [m] ="};
    // Rows follow the argument order of ExecMSGap_Dlg: near on, near off, far on, far off. A
    // change to one order needs the same change to the other.
    TEdit** edits[4] = {&Edit1, &Edit2, &Edit3, &Edit4};
    for (int k = 0; k < 4; ++k) {
        b.Label(labels[k], 12, 16 + 32 * k);
        *edits[k] = b.Edit("Edit" + std::to_string(k + 1), {330, 12 + 32 * k, 130, 24}).ReadOnly();
    }
    // One button is both default and cancel, so Enter and Esc both close the dialog.
    OKBtn = b.Button("OKBtn", "OK", {370, 150, 90, 28}, mrOk).Default().Cancel();
}

// Only displays figures: the boxes are read-only, so the modal result is dropped and nothing comes
// back.
void ExecMSGap_Dlg(TComponent* owner, double nearOn, double nearOff, double farOn, double farOff) {
    auto d = MakeForm<TMSGap_Dlg>(owner);
    d->Edit1->SetText(StrFixed(nearOn, 10, 6));
    d->Edit2->SetText(StrFixed(nearOff, 10, 6));
    d->Edit3->SetText(StrFixed(farOn, 10, 6));
    d->Edit4->SetText(StrFixed(farOff, 10, 6));
    d->ShowModal();
}

}  // namespace latticor
