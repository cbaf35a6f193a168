// The kick environment dialog.
#include "errorsui/Dlg_Kick.h"

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/Layout.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Asks how a calculation should treat the kick memory and returns the choice as the modal result.
// The caption is more than a title: it selects the notes shown, the wording of the questions and
// the kind of kick required. ExecKickEnvironDlg therefore sets caption and mode before showing the
// form, and the show handler adapts buttons and notes to them. The Next handler then either clears
// the memory or checks its kind, and closes the form only if that step is agreed to.
TKickEnvironDlg::TKickEnvironDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "KickEnvironDlg", "", 380, 270);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit200 - 2 * ScreenUnit4);
    GroupBox1 = b.GroupBox("GroupBox1", "CHOOSE ENVIRONMENT :", {12, 8, 356, 100});
    TFormBuilder g = b.Inside(GroupBox1);
    RadioButton1 = g.RadioButton("RadioButton1", "Edit or prepare new kick data", {16, 20, 320, 22}, true);
    RadioButton2 = g.RadioButton("RadioButton2", "Calculate with existing kicks", {16, 44, 320, 22});
    RadioButton3 = g.RadioButton("RadioButton3", "Calculate without kicks", {16, 68, 320, 22});
    OKBtn = b.Button("OKBtn", "Next", {90, 118, 90, 28}, mrOk).Default().OnClick(this, &TKickEnvironDlg::OnClick_Continue);
    CancelBtn = b.Button("CancelBtn", "Cancel", {200, 118, 90, 28}, mrCancel).Cancel();
    GroupBox2 = b.GroupBox("GroupBox2", "NOTES:", {12, 156, 356, 104});
    TFormBuilder n = b.Inside(GroupBox2);
    Label1 = n.Label("Label1", "- Beam envelopes can be added after tracking.", {12, 22, 336, 20});
    Label2 = n.Label("Label2", "- Closed orbits are calculated with linear optics.", {12, 46, 336, 20});
    Label3 = n.Label("Label3", "- To include non-linearities use the 'Distorted orbit' routine.", {12, 70, 336, 20});
    OnShow = [this](TObject* s) { OnShow_KickEnvironDlg(s); };
}

void TKickEnvironDlg::OnShow_KickEnvironDlg(TObject*) {
    // The first choice is preselected by the constructor, so disabling the third one never leaves
    // a disabled button checked.
    if (KickEnvironMode == 2) RadioButton3->SetEnabled(false);
    // The caption is compared as exact text here and in OnClick_Continue, so changing a caller's
    // caption also changes the behaviour.
    if (Caption() == "BETATRON MODULATION") {
        Label1->SetCaption("There is no dedicated graph for betatron modulation or");
        Label2->SetCaption("export file facility. The results can be printed or");
        Label3->SetCaption("copied to the clipboard or notebook.");
    }
    // Runs after the caption test and so overrides its notes when both conditions hold.
    if (DisplayCode == "JR" || DisplayCode == "FJ") {
        Label1->SetCaption("Kicks are of the skew quadrupole type.");
        Label2->SetCaption("..");
        Label3->SetCaption("..");
    }
}

void TKickEnvironDlg::OnClick_Continue(TObject*) {
    // The chosen value replaces the mrOk of the button, so the caller can tell the three choices
    // apart. Without kicks is what remains when neither of the first two buttons is checked.
    const int result = RadioButton1->Checked()   ? KickEnvironEdit
                       : RadioButton2->Checked() ? KickEnvironWithKicks
                                                 : KickEnvironWithoutKicks;
    // Kicks go only once the user agrees; kept, the dialog stays open on the choice.
    const std::string& c = Caption();
    // Begins the sentence for both questions below. With the caption "CLOSED ORBIT", the third
    // choice asks about "The closed orbit without kicks".
    const std::string calculation = c == "BETATRON MODULATION"                 ? "The betatron modulation"
                                    : c == "CLOSED ORBIT"                      ? "The closed orbit"
                                    : c == "BETATRON COUPLING"                 ? "The coupling calculation"
                                    : c == "ADD KICKS BEFORE FITTING COUPLING" ? "The coupling fit"
                                                                               : "The calculation";
    // This choice returns before the kind check, since no kicks are left whose kind could matter.
    if (result == KickEnvironWithoutKicks) {
        // The question must come before the clearing: on refusal the kicks are still in memory and
        // the user can pick another choice.
        if (!MayDelete(calculation + " without kicks", {HeldKicksText()})) {
            SetModalResult(mrNone);
            return;
        }
        ClearKickMemory();
        SetModalResult(result);
        return;
    }
    // The kick kind of the asking command: the memory it uses must hold that kind.
    const TKickKind kind = c == "BETATRON MODULATION" ? TKickKind::Quad
                           : c == "CLOSED ORBIT"      ? TKickKind::Dipole
                           : c == "BETATRON COUPLING" || c == "ADD KICKS BEFORE FITTING COUPLING" ? TKickKind::Skew
                                                                                                    : TKickKind::None;
    // Applies to editing as well as to calculating with existing kicks. A caption not listed above
    // gives None, which skips the check and closes the form with the choice.
    if (kind != TKickKind::None && !MayGiveKickMemoryTo(kind, calculation)) {
        SetModalResult(mrNone);
        return;
    }
    SetModalResult(result);
}

// Caption and mode must be set before ShowModal, because the show handler reads both. On Cancel
// the result is 2 and the kick memory has not been touched by this form.
void ExecKickEnvironDlg(TComponent* window, const std::string& caption, int mode, int& result) {
    auto dialog = MakeForm<TKickEnvironDlg>(window);
    dialog->SetCaption(caption);
    dialog->KickEnvironMode = mode;
    result = dialog->ShowModal();
}

}  // namespace latticor
