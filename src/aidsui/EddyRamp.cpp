// The ramp data dialog for eddy currents.
#include "aidsui/EddyRamp.h"

#include <string>

#include "aidsui/AidBlocks.h"
#include "beam/Kinematics.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Edits the limits and timing of a linear ramp, entered either as momentum or as energy per
// nucleon. The members always hold the levels as momenta; energies exist only in the boxes.
// ExecEddyRamp_Dlg fills the members before showing the form, OnShow_Dlg copies them to the boxes,
// and OnClick_OK checks everything before writing them back. The caller's variables change only
// after mrOk.
constexpr int CodeUnreadable = 1004;

// Momentum per nucleon of kinetic energy ek per nucleon of the beam particle, or the reverse.
double Converted(double v, bool toMomentum) {
    // The known quantity goes into its own variable and the other starts at 0; the flag tells
    // ParticleKinematics which one to start from. Locals are passed, so the beam's stored energy
    // and momentum are not the ones handed over.
    double ek = toMomentum ? v : 0, p = toMomentum ? 0 : v;
    ParticleKinematics(ek, p, toMomentum);
    return toMomentum ? p : ek;
}

}  // namespace

TEddyRamp_Dlg::TEddyRamp_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "EddyRamp_Dlg", "RAMP  DATA", 470, 376);
    b.Colour(clSilver).Font("Times New Roman", 13, fsBold);
    GroupBox3 = b.GroupBox("GroupBox3", "DEFINE RAMP BY :", {8, 8, 454, 52});
    auto g3 = b.Inside(GroupBox3);
    RadioButton1 = g3.RadioButton("RadioButton1", "Momentum  [GeV/c / nucleon] ", {10, 22, 210, 20}, true)
                       .OnClick(this, &TEddyRamp_Dlg::OnClick_RB12);
    RadioButton2 = g3.RadioButton("RadioButton2", "Energy  [GeV/ nucleon]", {240, 22, 200, 20})
                       .OnClick(this, &TEddyRamp_Dlg::OnClick_RB12);
    GroupBox1 = b.GroupBox("GroupBox1", "RAMP LEVELS :", {8, 68, 454, 106});
    auto g1 = b.Inside(GroupBox1);
    Label1 = g1.Label("Label1", "Start momentum [GeV/c /nucleon] =", {10, 24, 290, 18});
    Edit1 = g1.Edit("Edit1", {310, 20, 130, 24});
    Label2 = g1.Label("Label2", "Final momentum [GeV/c /nucleon] =", {10, 52, 290, 18});
    Edit2 = g1.Edit("Edit2", {310, 48, 130, 24});
    g1.Label("Label6", "Atention: These values determine the direction of the ramp!", {10, 80, 434, 18})
        .FontColor(TColor(0x000080));
    GroupBox2 = b.GroupBox("GroupBox2", "RAMP :", {8, 182, 454, 82});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label3", "Ramp duration [s]  =", {10, 24, 290, 18});
    Edit3 = g2.Edit("Edit3", {310, 20, 130, 24});
    g2.Label("Label4", "Time after start for calculation [s] =", {10, 52, 290, 18});
    Edit4 = g2.Edit("Edit4", {310, 48, 130, 24});
    CheckBox1 = b.CheckBox("CheckBox1", "Suppress  dipole and quadrupole errors by aligning ramps", {12, 272, 446, 20});
    b.Label("Label5", "NOTE : A linear ramp is assumed.", {12, 300, 446, 18});
    OKBtn = b.Button("OKBtn", "OK", {110, 334, 100, 30}).Default().OnClick(this, &TEddyRamp_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {260, 334, 100, 30}, mrCancel).Cancel();
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

void TEddyRamp_Dlg::OnShow_Dlg(TObject*) {
    // The stored levels are momenta, so the mode must be momentum before they are shown.
    MomentumMode = true;
    EnergyMode = false;
    Edit1->ShowValue(StartMomentum, FloatToStr(StartMomentum));
    Edit2->ShowValue(FinalMomentum, FloatToStr(FinalMomentum));
    Edit3->ShowValue(Duration, FloatToStr(Duration));
    Edit4->ShowValue(CalcTime, FloatToStr(CalcTime));
    CheckBox1->SetChecked(Aligned);
    // By now MomentumMode is true, so if this sets off the click handler it returns without
    // converting anything.
    RadioButton1->SetChecked(true);
}

void TEddyRamp_Dlg::OnClick_RB12(TObject* sender) {
    const bool toMomentum = sender == RadioButton1;
    // A click on the button already active must not convert the levels a second time.
    if (toMomentum == MomentumMode) return;
    MomentumMode = toMomentum;
    EnergyMode = !toMomentum;
    Label1->SetCaption(toMomentum ? "Start momentum [GeV/c /nucleon] =" : "Start energy [GeV/nucleon] =");
    Label2->SetCaption(toMomentum ? "Final momentum [GeV/c /nucleon] =" : "Final energy [GeV/nucleon] =");
    for (TEdit* e : {Edit1, Edit2}) {
        double v = 0;
        // Here v is still in the old quantity, so toMomentum also says that it is an energy. A box
        // that cannot be read or converted keeps its text, now under the new caption, and is
        // checked again on OK.
        if (ReadPlainNumber(*e, v) && KinematicsRefusal(v, toMomentum).empty()) {
            const double c = Converted(v, toMomentum);
            e->ShowValue(c, StrFixed(c, 10, 6));
        }
    }
}

void TEddyRamp_Dlg::OnClick_OK(TObject*) {
    TEdit* fields[4] = {Edit1, Edit2, Edit3, Edit4};
    double v[4] = {};
    // All four boxes must be readable before any range is tested, and no member is changed until
    // every test has passed.
    for (int k = 0; k < 4; ++k) {
        if (!ReadPlainNumber(*fields[k], v[k])) {
            ShowUnreadableField("PLEASE RE-EDIT", CodeUnreadable, fields[k]);
            FocusAndSelect(fields[k]);
            return;
        }
    }
    auto refuse = [](TEdit* field, int code) {
        ShowErrorCode("PLEASE RE-EDIT", code);
        FocusAndSelect(field);
    };
    auto refuseText = [](TEdit* field, std::string_view text) {
        MessageBox(text, "PLEASE RE-EDIT", MB_OK);
        FocusAndSelect(field);
    };
    // The negated comparison also refuses NaN.
    if (!(v[0] > 0)) return refuse(Edit1, CodeNotPositive);
    if (!(v[1] > 0)) return refuse(Edit2, CodeNotPositive);
    for (int k = 0; k < 2; ++k) {
        // EnergyMode tells the check which quantity the levels are in. It has to precede the
        // conversions below, which then get only levels it has accepted.
        const std::string why = KinematicsRefusal(v[k], EnergyMode);
        if (!why.empty()) return refuseText(fields[k], why);
    }
    // Only equal levels are refused. A start above the final level is accepted and means a falling
    // ramp.
    if (v[0] == v[1]) return refuseText(Edit1, "There is no ramp. Start and end of ramp are equal.");
    if (!(v[2] > 0)) return refuse(Edit3, CodeNotPositive);
    if (!(v[3] > 0)) return refuse(Edit4, CodeNotPositive);
    // The calculation time may run up to 10 percent past the end: with a ramp of 2 s, 2.1 s is
    // accepted and 2.3 s is refused.
    if (v[3] > 1.1 * v[2]) return refuseText(Edit4, "Calculation is too far outside ramp times.");
    Duration = v[2];
    CalcTime = v[3];
    // Energies are converted here, so the caller gets momenta in either mode.
    StartMomentum = MomentumMode ? v[0] : Converted(v[0], true);
    FinalMomentum = MomentumMode ? v[1] : Converted(v[1], true);
    Aligned = CheckBox1->Checked();
    SetModalResult(mrOk);
}

void ExecEddyRamp_Dlg(TComponent* owner, int& result, double& startMomentum, double& finalMomentum,
                      double& duration, double& calcTime, bool& aligned) {
    auto dialog = MakeForm<TEddyRamp_Dlg>(owner);
    dialog->StartMomentum = startMomentum;
    dialog->FinalMomentum = finalMomentum;
    dialog->Duration = duration;
    dialog->CalcTime = calcTime;
    dialog->Aligned = aligned;
    result = dialog->ShowModal();
    // On any other result the reference arguments keep the caller's values.
    if (result != mrOk) return;
    startMomentum = dialog->StartMomentum;
    finalMomentum = dialog->FinalMomentum;
    duration = dialog->Duration;
    calcTime = dialog->CalcTime;
    aligned = dialog->Aligned;
}

}  // namespace latticor
