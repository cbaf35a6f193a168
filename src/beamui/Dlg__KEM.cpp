// The entry energy dialog.
#include "beamui/Dlg__KEM.h"

#include <string>

#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

TKEMDlg::TKEMDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "KEMDlg", "CHANGE  KINETIC  ENERGY  AND  MOMENTUM", 400, 200);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit60);
    Label1 = b.Label("Enter average value per nucleon for:", 16, 12);
    Label2 = b.Label("Either", 16, 46);
    Label3 = b.Label("Or", 16, 70);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "", {70, 32, 220, 64}, {"Kinetic energy [GeV/n]", "Momentum [Gev/c/n]"});
    Edit1 = b.Edit("Edit1", {70, 108, 220, 25}).Color(TColor(0xFFFFDD)).OnExit(this, &TKEMDlg::OnExit_Edit1);
    OKBtn = b.Button("OKBtn", "OK Set new values", {70, 154, 140, 30}, mrOk)
                .Default()
                .OnClick(this, &TKEMDlg::OnClick_OKBtn);
    CancelBtn = b.Button("CancelBtn", "Cancel and Reset", {222, 154, 140, 30}, mrCancel)
                    .Cancel()
                    .OnClick(this, &TKEMDlg::OnClick_CancelBtn);
    OnCreate = [this](TObject* s) { OnCreate_KEMDlg(s); };
    // Leaving the field has already taken its energy: the close box gives it back as "Cancel and Reset" does.
    OnClose = [this](TObject*, TCloseAction&) {
        if (ModalResult() == mrCancel) ResetEnergy();
    };
}

void TKEMDlg::OnCreate_KEMDlg(TObject*) {
    openingEnergy_ = KinEnergy[1];
    openingMomentum_ = Momentum[1];
    Edit1->ShowValue(KinEnergy[1], StrFixed(KinEnergy[1], 15, 8));
    RadioGroup1->SetItemIndex(0);
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_RadioGroup1(s); };
}

void TKEMDlg::OnClick_RadioGroup1(TObject*) {
    const double v = RadioGroup1->ItemIndex() == 1 ? Momentum[1] : KinEnergy[1];
    Edit1->ShowValue(v, StrFixed(v, 15, 8));
    if (Edit1->CanFocus()) Edit1->SetFocus();
}

bool TKEMDlg::TakeEntry() {
    TInputCheck in(*this);
    // Negative is refused with its own message; zero too, since it leaves the kinematics undefined.
    const double value = in.Expression(Edit1).NotNegative().Positive();
    if (!in.Passed()) return false;
    const bool energy = RadioGroup1->ItemIndex() != 1;
    const std::string refusal = KinematicsRefusal(value, energy);
    if (!in.Require(refusal.empty(), refusal, Edit1)) return false;
    // The default beam of the settings file keeps its energy within a range.
    if (!in.Require(KinEnergyRange.Keeps(KineticEnergyOf(value, energy)), KinEnergyRange.Refusal(), Edit1))
        return false;
    if (energy) KinEnergy[1] = value;
    else Momentum[1] = value;
    ParticleKinematics(KinEnergy[1], Momentum[1], energy);
    return true;
}

void TKEMDlg::OnExit_Edit1(TObject*) {
    // OK checks the entry itself, and leaving the field for Cancel must not stop the way back.
    if (OKBtn->Focused() || CancelBtn->Focused()) return;
    TakeEntry();
}

void TKEMDlg::OnClick_OKBtn(TObject*) { TakeEntry(); }

void TKEMDlg::ResetEnergy() {
    KinEnergy[1] = openingEnergy_;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
}

void TKEMDlg::OnClick_CancelBtn(TObject*) {
    ResetEnergy();
    SetModalResult(mrCancel);
}

void ExecKEMDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TKEMDlg>(owner);
    dialog->Edit1->SetAutoSelect(true);
    result = dialog->ShowModal();
}

}  // namespace latticor
