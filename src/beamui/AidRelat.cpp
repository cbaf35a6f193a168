// The relativistic beam-data calculator.
#include "beamui/AidRelat.h"

#include <string>

#include "beam/Kinematics.h"
#include "core/BeamState.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NotebookService.h"
#include "core/NumberText.h"
#include "beamui/Particle.h"
#include "platform/Dialogs.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Shows and edits the beam's kinetic energy or momentum per nucleon and derives the other
// relativistic quantities from it. The dialog works directly on the shared beam globals: an
// accepted entry is stored in KinEnergy[1] or Momentum[1] at once, and ParticleKinematics then
// brings the rest into line. ExecRelativisticDlg therefore takes a snapshot of the beam state
// before the form exists and puts it back unless the main window's user confirms. The result boxes
// hold this placeholder until a computation fills them, and the copy buttons take several of their
// lines from those boxes.
constexpr const char* Empty = "empty";

// The result rows: name label, unit label.
constexpr const char* RowNames[7][2] = {
    {"Average KE", "[GeV/n] ="},          {"Average momentum", "[GeV/c/u] ="}, {"Beta (v/c)", " ="},
    {"Gamma (m/m0)", " ="},               {"Beta*Gamma", " ="},                {"Magnetic rigidity", "[Tm] ="},
    {"Electric rigidity", "[kV] ="},
};

std::string Value15(double x, int decimals = 8) { return StrFixed(x, 15, decimals); }

}  // namespace

TRelativisticDlg::TRelativisticDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "RelativisticDlg", "RELATIVISTIC  BEAM  DATA", 470, 430);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit40);
    Label16 = b.Label("Current beam ion is a  ", 16, 18);
    StaticText1 = b.StaticText("StaticText1", "", {170, 14, 150, 24}).Border(sbsSunken).FontColor(clMaroon);
    Button1 = b.Button("Button1", "Change beam ion?", {330, 13, 124, 26})
                  .OnClick(this, &TRelativisticDlg::OnClick_ChangeBeamIon);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "Enter average value per nucleon for:", {16, 50, 260, 72},
                               {"Kinetic energy [GeV/n]", "Momentum [Gev/c/n]"})
                      .OnClick(this, &TRelativisticDlg::OnClick_RadioGroup1);
    Edit1 = b.Edit("Edit1", {290, 62, 164, 25})
                .Color(TColor(0xFFFFDD))
                .OnClick(this, &TRelativisticDlg::OnClick_Edit1)
                .OnEnter([this](TObject* s) { OnClick_Edit1(s); })  // the edit reports a click as the focus it takes
                .OnExit(this, &TRelativisticDlg::OnExit_Edit1);
    Button3 = b.Button("Button3", "(Re) Compute", {290, 94, 164, 26}).OnClick(this, &TRelativisticDlg::OnClick_Compute);
    // Rows are 30 apart from 140, so the last one (k = 6) starts at 320 and ends at 345, above the
    // buttons at 356. The boxes are named Edit2 to Edit8, as Edit1 is the input.
    for (int k = 0; k < 7; ++k) {
        const int top = 140 + 30 * k;
        NameLabels[k] = b.Label(RowNames[k][0], 16, top + 4);
        UnitLabels[k] = b.Label(RowNames[k][1], 170, top + 4);
        Results[k] = b.Edit("Edit" + std::to_string(k + 2), {290, top, 164, 25}).ReadOnly();
    }
    Button2 = b.Button("Button2", "Copy data to clipboard", {16, 356, 215, 26})
                  .OnClick(this, &TRelativisticDlg::OnClick_CopyToClipBoard);
    Button4 = b.Button("Button4", "Copy data to notebook", {239, 356, 215, 26})
                  .OnClick(this, &TRelativisticDlg::OnClick_CopyToNotebook);
    OKBtn = b.Button("OKBtn", "Set new data", {16, 392, 215, 26}, mrOk)
                .Default()
                .OnClick(this, &TRelativisticDlg::OnClick_OKBtn);
    CancelBtn = b.Button("CancelBtn", "Reset original data", {239, 392, 215, 26}, mrCancel)
                    .Cancel()
                    .OnClick(this, &TRelativisticDlg::OnClick_CancelBtn);
    OnCreate = [this](TObject* s) { OnCreate_RelativisiticDlg(s); };
}

void TRelativisticDlg::OnCreate_RelativisiticDlg(TObject*) {
    // Matches the test in ExecRelativisticDlg, which keeps new data for the main window alone.
    OKBtn->SetEnabled(WorkingWindow == "main");
    StaticText1->SetCaption(" " + IonName.str() + " ");
    // Index 0 is kinetic energy, so the box below must be filled from KinEnergy[1].
    RadioGroup1->SetItemIndex(0);
    Edit1->ShowValue(KinEnergy[1], Value15(KinEnergy[1]));
    ClearResults();
}

void TRelativisticDlg::ClearResults() {
    for (TEdit* e : Results) e->SetText(Empty);
}

// Starting from mrCancel leaves the display alone unless the particle dialog reports OK. After a
// change the old results belong to another ion and are cleared, while the text in Edit1 stays.
void TRelativisticDlg::OnClick_ChangeBeamIon(TObject*) {
    int result = mrCancel;
    ExecParticleDlg(Owner(), result);
    if (result != mrOk) return;
    StaticText1->SetCaption(IonName.str());
    ClearResults();
}

void TRelativisticDlg::OnClick_RadioGroup1(TObject*) {
    const double v = RadioGroup1->ItemIndex() == 1 ? Momentum[1] : KinEnergy[1];
    Edit1->ShowValue(v, Value15(v));
    // Taking the focus also runs OnClick_Edit1 through OnEnter, which clears the results.
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

void TRelativisticDlg::OnClick_Edit1(TObject*) { ClearResults(); }

// Checks the entry and, once every check has passed, makes it the beam's value; a refusal returns
// false with the globals untouched. The radio group decides whether the number is read as energy
// or momentum.
bool TRelativisticDlg::AcceptEdit1(bool computing) {
    TInputCheck in(*this);
    TCheckedValue<double> value = in.Expression(Edit1);
    if (!computing) value.NotNegative();
    value.Positive();
    if (!in.Passed()) return false;
    const bool fromEnergy = RadioGroup1->ItemIndex() != 1;
    const std::string refusal = KinematicsRefusal(value.Value(), fromEnergy);
    // An empty refusal text means the kinematics accept the value.
    if (!in.Require(refusal.empty(), refusal, Edit1)) return false;
    // The default beam of the settings file keeps its energy within a range.
    if (!in.Require(KinEnergyRange.Keeps(KineticEnergyOf(value.Value(), fromEnergy)), KinEnergyRange.Refusal(),
                    Edit1))
        return false;
    (fromEnergy ? KinEnergy[1] : Momentum[1]) = value.Value();
    // The flag names which of the two was just entered, so that the other is derived from it.
    ParticleKinematics(KinEnergy[1], Momentum[1], fromEnergy);
    return true;
}

// The outcome is dropped here: a refused entry leaves the previous beam values in force.
void TRelativisticDlg::OnExit_Edit1(TObject*) { AcceptEdit1(false); }

void TRelativisticDlg::OnClick_Compute(TObject*) {
    if (!AcceptEdit1(true)) return;
    const double values[6] = {KinEnergy[1], Momentum[1], RelBeta, RelGamma, RelBeta * RelGamma, MagRigidity};
    for (int k = 0; k < 6; ++k) ShowNumber(Results[k], values[k], Value15(values[k]));
    // Electric rigidity is shown with 4 decimals, the six values above with the default 8.
    ShowNumber(Results[6], ElecRigidity, Value15(ElecRigidity, 4));
}

void TRelativisticDlg::DialogStrings() {
    DataLines.Clear();
    DataLines.Add("RELATIVISTIC DATA");
    DataLines.Add(Label16->Caption() + StaticText1->Caption());
    DataLines.Add("Av. K.E. per nucleon [GeV/n] =" + Value15(KinEnergy[1]));
    DataLines.Add("Av. mom. per nucleon [GeV/c/n] =" + Value15(Momentum[1]));
    // Rows 0 and 1 were written above from the globals; the others copy the boxes as displayed, so
    // before a computation they read "empty".
    for (int k = 2; k < 7; ++k)
        DataLines.Add(NameLabels[k]->Caption() + " " + UnitLabels[k]->Caption() + Results[k]->Text());
    DataLines.Add("");
}

void TRelativisticDlg::OnClick_CopyToClipBoard(TObject*) {
    DialogStrings();
    TClipboard* clipboard = Clipboard();
    clipboard->Open();
    clipboard->Clear();
    clipboard->SetAsText(DataLines.Text());
    clipboard->Close();
}

void TRelativisticDlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    AppendToNotebook(DataLines.ToVector());
}

// Both buttons just discard the copied lines; whether the beam data stay is settled in
// ExecRelativisticDlg from the modal result.
void TRelativisticDlg::OnClick_OKBtn(TObject*) { DataLines.Clear(); }
void TRelativisticDlg::OnClick_CancelBtn(TObject*) { DataLines.Clear(); }

void ExecRelativisticDlg(TComponent* owner, int& result) {
    const TBeamState kept = TBeamState::Keep();
    int modal = mrCancel;
    try {
        auto dialog = MakeForm<TRelativisticDlg>(owner);
        modal = dialog->ShowModal();
    } catch (...) {
        // The dialog may already have changed the globals when it throws, so they are put back
        // before the exception goes on.
        kept.Restore();
        throw;
    }
    if (WorkingWindow == "main" && modal == mrOk) {
        result = mrOk;
        return;
    }
    result = mrCancel;
    kept.Restore();
}

}  // namespace latticor
