// The beam ion confirmation dialog.
#include "beamui/ConfirmI.h"

#include "beamui/Dlg__KEM.h"
#include "beamui/Particle.h"
#include "core/Accessors.h"
#include "core/BeamState.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

TIonConfirmDlg::TIonConfirmDlg(TComponent* owner) : TForm(owner), OwnerWindow(owner) {
    TFormBuilder b(*this, "IonConfirmDlg", "CONFIRM BEAM ION", 470, 330);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit60);
    StaticText1 = b.StaticText("StaticText1", "", {16, 16, 300, 24}).FontColor(TColor(128));
    Button1 = b.Button("Button1", "Change beam ion?", {326, 14, 128, 28}).OnClick(this, &TIonConfirmDlg::OnClick_ChangeIon);
    StaticText2 = b.StaticText("StaticText2", "", {16, 56, 300, 24}).FontColor(TColor(128));
    Button2 =
        b.Button("Button2", "Change KE/momentum?", {326, 54, 128, 28}).OnClick(this, &TIonConfirmDlg::OnClick_ChangeKE);
    NotesBox = b.GroupBox("NotesBox", "NOTES :", {16, 96, 438, 180});
    auto g = b.Inside(NotesBox);
    NotesLabel1 = g.Label("ION DATA IS NEEDED FOR:-", 12, 20);
    NotesLabel2 = g.Label("- Longitudinal matrix elements.", 24, 42);
    StaticText3 = g.StaticText("StaticText3", "", {24, 62, 300, 20});
    StaticText4 = g.StaticText("StaticText4", "", {24, 82, 300, 20});
    StaticText5 = g.StaticText("StaticText5", "", {24, 102, 300, 20});
    StaticText6 = g.StaticText("StaticText6", "", {24, 122, 300, 20});
    NotesLabel3 = g.Label("If beam ion is not important, then accept default to clear Dialog.", 12, 150);
    ContinueBtn = b.Button("ContinueBtn", "Continue", {185, 288, 100, 30}, mrOk)
                      .Default()
                      .OnClick(this, &TIonConfirmDlg::OnClick_ContinueBtn);
    OnCreate = [this](TObject* s) { OnCreate_IonConfirm(s); };
}

void TIonConfirmDlg::OnCreate_IonConfirm(TObject*) {
    StaticText1->SetCaption(" Current beam ion is a " + IonName.str() + " ");
    ShowNumber(StaticText2, KinEnergy[1], StrFixed(KinEnergy[1], 15, 9), " K.E. at entry= ", " [Gev/n] ");
    StaticText3->SetCaption("- Elements defined by fields.");
    StaticText4->SetCaption("- RF elements.");
    StaticText5->SetCaption("- Scattering.");
    StaticText6->SetCaption("- Space charge.");
    const int mode = DefinitionModeSummary();
    if (mode == 0 || mode == 3) StaticText3->Font().SetColor(clGrayText);
    if (!RFPresent) StaticText4->Font().SetColor(clGrayText);
    if (!ScatterersPresent) StaticText5->Font().SetColor(clGrayText);
}

// Back from either change, the focus goes to "Continue", so that Enter goes on rather than opening the
// change again.
void TIonConfirmDlg::OnClick_ChangeIon(TObject*) {
    ExecParticleDlg(OwnerWindow, IonResult);
    StaticText1->SetCaption(" Current beam ion is a " + IonName.str() + " ");
    ContinueBtn->SetFocus();
}

void TIonConfirmDlg::OnClick_ChangeKE(TObject*) {
    ExecKEMDlg(OwnerWindow, EnergyResult);
    ShowNumber(StaticText2, KinEnergy[1], StrFixed(KinEnergy[1], 15, 9), " K.E. at entry is ", " [Gev/n] ");
    ContinueBtn->SetFocus();
}

void TIonConfirmDlg::OnClick_ContinueBtn(TObject*) {
    SetModalResult(IonResult == mrCancel && EnergyResult == mrCancel ? mrCancel : mrOk);
}

namespace {

// The close box and Esc cancel the whole dialog: an ion or energy set in it since it opened is given back, so
// that a caller that stops on the cancel result finds the beam its results were made for. "Continue" gives
// that result only when both changes were cancelled, each of which gave its own change back.
void RunConfirmDialog(TComponent* owner, const char* caption, int& result) {
    const TBeamState opening = TBeamState::Keep();
    auto dialog = MakeForm<TIonConfirmDlg>(owner);
    dialog->SetCaption(caption);
    result = dialog->ShowModal();
    if (result == mrCancel) opening.Restore();
}

}  // namespace

void ConfirmBeamIon(TComponent* owner, int& result) { RunConfirmDialog(owner, "CONFIRM BEAM ION", result); }

void SetBeamIonAndEnergy(TComponent* owner, int& result) {
    RunConfirmDialog(owner, "SET/CHANGE BEAM ION AND ENERGY", result);
}

}  // namespace latticor
