// The after-edit dialog.
#include "editor/PostEdit.h"

#include "core/Globals.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Asks whether to leave the editor and shows up to two notes about the lattice. The constructor
// only lays out empty labels; the create handler then scans the units and fills in the captions,
// hiding a note whose condition no unit meets. It reads the lattice tables without changing them,
// and the button pressed comes back as the modal result.
TAfterEditDlg::TAfterEditDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "AfterEditDlg", "RETURN  TO  MAIN  WINDOW ?", 460, 262);
    b.Font("Times New Roman", -14);
    Panel1 = b.Panel("Panel1", "", {8, 8, 444, 202}).Bevels(bvRaised, bvLowered);
    auto p = b.Inside(Panel1);
    Label1 = p.Label("Label1", "", {16, 12, 400, 20}).Alignment(taCenter).FontColor(clNavy);
    Label2 = p.Label("Label2", "", {16, 40, 412, 20});
    Label3 = p.Label("Label3", "", {16, 66, 400, 54}).FontColor(clBlack);
    Label4 = p.Label("Label4", "", {16, 124, 400, 72}).FontColor(clMaroon);
    YesBtn = b.Button("YesBtn", "&Yes", {130, 222, 90, 28}, mrYes).Default();
    NoBtn = b.Button("NoBtn", "&No", {240, 222, 90, 28}, mrNo).Cancel();
    OnCreate = [this](TObject* s) { OnCreate_AfterEdit(s); };
}

void TAfterEditDlg::OnCreate_AfterEdit(TObject*) {
    // The lines stand at the panel's left margin of 24 pixels (the panel itself lies 8 pixels in).
    for (TLabel* l : {Label1, Label2, Label3, Label4}) l->SetLeft(16);
    Label1->SetCaption(LatticeCompressed ? "LATTICE DATA IS COMPRESSED AND O.K." : "LATTICE DATA IS OK.");
    Label2->SetCaption("NOTE: Some corrections may have been made automatically.");
    FieldsDefined = false;
    bool zeroPhaseCavity = false;
    // The second bound keeps the scan within MaxUnits even if UnitCount is larger.
    for (int i = 1; i <= UnitCount && i <= MaxUnits; ++i) {
        if (!NormalisedDef[i]) FieldsDefined = true;
        // Both values must be exactly 0: a cavity of mode 0 with phase -90 does not raise the
        // note, nor does one of another mode with phase 0.
        if (UnitType[i] == "RFCAV" && CavityMode[i] == 0 && SyncPhase[i] == 0) zeroPhaseCavity = true;
    }
    Label3->SetCaption("NOTE: Some lattice elements are defined with fields.  \r\nAfter confirmation of the beam ion "
                       "and energy, they will be re-checked.");
    // The caption is set in either case, and visibility alone decides whether the user sees the
    // note.
    Label3->SetVisible(FieldsDefined);
    Label4->SetCaption("NOTE: One or more cavities with mode=0 (i.e. the rf phase is to be defined externally and "
                       "not by reference to the upstream cavity) have synchronous phase equal to zero. Please "
                       "confirm that this is intended?");
    Label4->SetVisible(zeroPhaseCavity);
}

int ExecAfterEditDlg(TComponent* owner) {
    auto dialog = MakeForm<TAfterEditDlg>(owner);
    dialog->KeepPointerIn(AfterEditDlg);
    return dialog->ShowModal();
}

}  // namespace latticor
