// The real-space beam-shape dialog.
#include "graphs/Inpt_Bm1.h"

#include "platform/FormBuilder.h"

namespace latticor {

// Lets the user choose between an elliptical and a rectangular beam shape in a modal dialog.
// ExecInptBeamDlg1 puts the caller's choice into EllipticalBeam, the show handler turns it into a
// radio index, and the OK handler turns the index back into the flag before the dialog closes. The
// flag must be set before ShowModal, because the radio group is filled only when the dialog is
// shown.
TInptBeamDlg1::TInptBeamDlg1(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "InptBeamDlg1", "REAL-SPACE  BEAM  SHAPES", 520, 330);
    b.Font("Arial", -12);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "", {8, 8, 504, 70},
                               {"Elliptical real-space occupancy - i.e. KV correlated beam.",
                                "Rectangular real-space occupancy - i.e. an uncorrelated beam."});
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {8, 86, 504, 190});
    auto g = b.Inside(GroupBox1);
    Label1 = g.Label("Label1",
                     "- A correlation such as Ex+Ez=const. (KV beam) leads to large amplitudes in one plane being "
                     "correlated with small amplitudes in the other and an elliptical beam in real space. ",
                     {10, 20, 484, 50});
    Label2 = g.Label("Label2",
                     "- When there is no correlation, some ions may have the maximum amplitudes in both planes and the "
                     "beam occupancy in real space will be rectangular.",
                     {10, 74, 484, 50});
    Label3 = g.Label("Label3",
                     "- The elliptical beam is the default, but for beam loss studies, for example, the rectangular "
                     "beam may be of more interest.",
                     {10, 128, 484, 50});
    for (TLabel* l : {Label1, Label2, Label3}) l->SetWordWrap(true);
    // OK needs a handler because the choice has to be read before the dialog ends; Cancel carries
    // its modal result itself.
    OKBtn = b.Button("OKBtn", "OK", {160, 288, 90, 28}).Default().OnClick(this, &TInptBeamDlg1::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {270, 288, 90, 28}, mrCancel).Cancel();
    // Index 0 is elliptical and 1 rectangular, following the order of the captions above, so
    // reordering them means changing this line and OnClick_OK together.
    OnShow = [this](TObject*) { RadioGroup1->SetItemIndex(EllipticalBeam ? 0 : 1); };
}

void TInptBeamDlg1::OnClick_OK(TObject*) {
    EllipticalBeam = RadioGroup1->ItemIndex() == 0;
    SetModalResult(mrOk);
}

void ExecInptBeamDlg1(TComponent* owner, bool& elliptical, int& result) {
    auto dialog = MakeForm<TInptBeamDlg1>(owner);
    dialog->EllipticalBeam = elliptical;
    result = dialog->ShowModal();
    if (result == mrOk) elliptical = dialog->EllipticalBeam;
}

}  // namespace latticor
