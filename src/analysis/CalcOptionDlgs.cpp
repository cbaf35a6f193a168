// The calculation option dialogs.
#include "analysis/CalcOptionDlgs.h"

#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Three modal dialogs let the user set calculation options, each with an Exec function that builds
// the form, shows it and hands back the modal result. The fringe and chromaticity dialogs write to
// the program-wide settings QuadFringeCorrection and ChromaticityFormula, while the emittance
// dialog returns its choice through a reference. A choice is taken over only on OK, so closing a
// dialog in another way leaves the settings as they were. Nothing is recalculated here; the caller
// has only the result to act on.
TFringeDlg::TFringeDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "FringeDlg", "QUADRUPOLE  FRINGE-FIELD  CORRECTION", 540, 300);
    b.Font("Arial", -12);
    CheckBox1 = b.CheckBox("CheckBox1", "Apply quadrupole fringe-field correction", {16, 16, 320, 22});
    Label5 = b.Label("Label5", "- The quadrupole correction should be considered when:", {16, 48, 500, 18});
    Label6 = b.Label("Label6", "(dp/p) > 0.01 and the dispersion is large and changing rapidly.", {40, 66, 480, 18});
    Label7 = b.Label("Label7", "- Only applicable to conventional iron-copper magnets not superconducting magnets.",
                     {16, 88, 510, 18});
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {8, 114, 524, 134});
    auto g = b.Inside(GroupBox1);
    Label1 = g.Label("Label1",
                     "- The dipole fringe-field correction can be applied by entering gap heights and the field "
                     "integrals \"FINT\" individually for dipoles in the main data spreadsheet.",
                     {10, 20, 500, 34});
    Label3 = g.Label("Label3", "- The dipole correction should be considered when:", {10, 58, 500, 18});
    Label4 = g.Label("Label4", "(Full gap height/Bending radius) > 0.01", {34, 78, 470, 18});
    Label2 = g.Label("Label2", "( \"FINT\" = 0 switches correction off.  If in doubt try \"FINT\"=0.15)",
                     {10, 100, 500, 18});
    OKBtn = b.Button("OKBtn", "OK", {225, 260, 90, 28}).Default().OnClick(this, &TFringeDlg::OnClick_OK);
    // The box copies the current setting when the form is created, so OK without a change writes
    // the same value back.
    OnCreate = [this](TObject*) { CheckBox1->SetChecked(QuadFringeCorrection); };
}

void TFringeDlg::OnClick_OK(TObject*) {
    QuadFringeCorrection = CheckBox1->Checked();
    // OKBtn was built without a modal result, so without this line OK would store the setting but
    // leave the dialog open.
    SetModalResult(mrOk);
}

void ExecFringeDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TFringeDlg>(owner);
    result = dialog->ShowModal();
}

TChromFormDlg::TChromFormDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ChromFormDlg", "CHROMATICITY", 460, 250);
    b.Font("Arial", -12);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "SELECT PARAXIAL FORMULA:", {8, 8, 444, 80},
                               {"Thin-lens chromaticity formula",
                                "Formula with the cross-plane gamma-dispersion and pole-face terms"});
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {8, 96, 444, 100});
    auto g = b.Inside(GroupBox1);
    Label1 = g.Label("Label1",
                     "- The chromaticity formulae give only approximate values, but they are convenient and accurate "
                     "for evaluating changes.",
                     {10, 20, 424, 34});
    Label2 = g.Label("Label2", "- For precise values of chromaticity always create a range of off-axis closed orbits.",
                     {10, 58, 424, 34});
    // Both buttons carry their modal results and need no click handler; ExecChromFormDlg reads the
    // radio group once the dialog has closed.
    OKBtn = b.Button("OKBtn", "OK", {130, 210, 90, 28}, mrOk).Default();
    CancelBtn = b.Button("CancelBtn", "Cancel", {240, 210, 90, 28}, mrCancel).Cancel();
}

void ExecChromFormDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TChromFormDlg>(owner);
    // The setting counts the formulas from 1 and the radio group counts its items from 0, so
    // formula 2 selects item 1. Any other value leaves the group as it was built.
    if (ChromaticityFormula == 1) dialog->RadioGroup1->SetItemIndex(0);
    else if (ChromaticityFormula == 2) dialog->RadioGroup1->SetItemIndex(1);
    result = dialog->ShowModal();
    if (result == mrOk) {
        const int item = dialog->RadioGroup1->ItemIndex();
        // Item 1 stores formula 2. With no item selected the index is neither 0 nor 1, and the old
        // formula stays although the result is still mrOk.
        if (item == 0 || item == 1) ChromaticityFormula = item + 1;
    }
}

TSREm_Dlg::TSREm_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "SREm_Dlg", "CHOICE OF EMITTANCES", 500, 234);
    b.Font("Arial", -12);
    RGrp1 = b.RadioGroup("RGrp1", "CHOICE OF EMITTANCES :", {8, 8, 484, 80},
                         {"Use the emittances already entered in the program.",
                          "Use the equilibrium emittances (after damping)."});
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES :", {8, 96, 484, 90});
    auto g = b.Inside(GroupBox1);
    Label2 = g.Label("Label2", "If coupling is present, this will be applied and will modify the emittances.",
                     {10, 20, 464, 30});
    Label3 = g.Label("Label3", "The equilibrium emittances are only meaningful if the storage time >> damping time.",
                     {10, 52, 464, 30});
    OKBtn = b.Button("OKBtn", "OK", {205, 196, 90, 28}).Default().OnClick(this, &TSREm_Dlg::OnClick_OK);
    OnCreate = [this](TObject*) {
        // With poDesigned the form opens at the Left and Top set here instead of being placed
        // automatically.
        SetPosition(poDesigned);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        SetTop(ScreenUnit100 + ScreenUnit40 - 2 * ScreenUnit4);
        // Each new dialog starts on the entered emittances; an earlier choice is not remembered.
        RGrp1->SetItemIndex(0);
    };
}

void TSREm_Dlg::OnClick_OK(TObject*) {
    // Only item 1 gives true, so item 0 and an empty selection both mean the entered emittances.
    UseEquilibrium = RGrp1->ItemIndex() == 1;
    SetModalResult(mrOk);
}

void ExecSREm_Dlg(TComponent* ringWindow, int& result, bool& useEquilibrium) {
    auto dialog = MakeForm<TSREm_Dlg>(ringWindow);
    result = dialog->ShowModal();
    // The output is written on every path, so a value the caller held before does not survive a
    // cancel.
    useEquilibrium = result == mrOk && dialog->UseEquilibrium;
}

}  // namespace latticor
