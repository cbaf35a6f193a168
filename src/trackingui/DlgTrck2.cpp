// The tracking environment dialog.
#include "trackingui/DlgTrck2.h"

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/Layout.h"
#include "core/Reset.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Asks, before tracking, which kicks and misalignments in memory take part and which are deleted,
// and how scattering is treated. ExecTrckEnvironDlg copies the caller's switches into the form,
// OnShow loads the controls from them, and the OK handler writes the choices back before they are
// copied out. The three functions on unused memories share one set of conditions: one lists what
// would go, one asks, one deletes. The question must come first, because the deletion itself does
// not ask. Two further functions carry the same switches to and from Settings.
TTrckEnvironDlg::TTrckEnvironDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "TrckEnvironDlg", "TRACKING  ENVIRONMENT", 560, 420);
    b.Font("Times New Roman", -13, TFontStyles(fsBold) | fsItalic);
    b.Label("Label1", "Any dipole kicks, momentum kicks and misalignments left in memory will be included when tracking",
            {10, 8, 540, 34})
        .FontColor(clMaroon)
        .Alignment(taCenter);
    b.Label("Label2", "To edit kicks and/or misalignments, exit dialog, open File menu and Edit  kicks and/or misalignments.",
            {10, 44, 540, 34})
        .FontColor(clMaroon)
        .Alignment(taCenter);
    GroupBox1 = b.GroupBox("GroupBox1", "1.  DIPOLE KICKS:", {10, 84, 265, 80});
    auto g1 = b.Inside(GroupBox1);
    RadioButton2 = g1.RadioButton("RadioButton2", "Track with current kicks (if any)", {10, 20, 245, 22});
    RadioButton1 = g1.RadioButton("RadioButton1", "Delete any dipole kicks", {10, 46, 245, 22});
    GroupBox2 = b.GroupBox("GroupBox2", "2.  MOMENTUM KICKS:", {285, 84, 265, 80});
    auto g2 = b.Inside(GroupBox2);
    RadioButton5 = g2.RadioButton("RadioButton5", "Track with current kicks", {10, 20, 245, 22});
    RadioButton4 = g2.RadioButton("RadioButton4", "Delete any momentum kicks", {10, 46, 245, 22});
    GroupBox3 = b.GroupBox("GroupBox3", "3.  MISALIGNMENTS:", {10, 172, 265, 80});
    auto g3 = b.Inside(GroupBox3);
    RadioButton8 = g3.RadioButton("RadioButton8", "Track with current misalignments", {10, 20, 245, 22});
    RadioButton7 = g3.RadioButton("RadioButton7", "Delete any misalignments", {10, 46, 245, 22});
    GroupBox4 = b.GroupBox("GroupBox4", "4. SCATTERING:", {10, 260, 540, 110});
    auto g4 = b.Inside(GroupBox4);
    CheckBox1 = g4.CheckBox("CheckBox1", "Checked= Randomised scattered position. Unchecked= Average position.",
                            {10, 20, 520, 22});
    CheckBox2 = g4.CheckBox("CheckBox2", "Checked= Randomised straggling. Unchecked= Average energy loss.",
                            {10, 46, 520, 22});
    g4.Label("Label3", "WARNING: Randomised straggling is very expensive in computer time.", {10, 76, 520, 22});
    // Carries no modal result of its own: the handler sets mrOk or mrNone, so a refused deletion
    // can keep the dialog open.
    OKBtn = b.Button("OKBtn", "Continue", {180, 382, 90, 28}).Default().OnClick(this, &TTrckEnvironDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {290, 382, 90, 28}, mrCancel).Cancel();
    b.At(ScreenUnit100, ScreenUnit100);
    // The controls are loaded on show, not here, because ExecTrckEnvironDlg assigns the switches
    // only after construction.
    OnShow = [this](TObject*) { OnCreate_Environ(); };
}

void TTrckEnvironDlg::OnCreate_Environ() {
    RadioButton2->SetChecked(WithDipoleKicks);
    RadioButton1->SetChecked(!WithDipoleKicks);
    RadioButton5->SetChecked(WithMomentumKicks);
    RadioButton4->SetChecked(!WithMomentumKicks);
    RadioButton8->SetChecked(WithMisalignments);
    RadioButton7->SetChecked(!WithMisalignments);
    const bool ring = WorkingWindow == "ring";
    // In a ring the scattering box is hidden and its check boxes are left unloaded, so their state
    // means nothing there.
    GroupBox4->SetVisible(!ring);
    if (!ring) {
        // The boxes ask for randomising while the fields hold averaging, so each is inverted:
        // AverageScatterPosition true shows CheckBox1 unchecked.
        CheckBox1->SetChecked(!AverageScatterPosition);
        CheckBox2->SetChecked(!AverageEnergyLoss);
    }
}

TTrackingSwitches KeptTrackingSwitches() {
    const auto& o = Settings.TrackOptions;
    // The order must follow the fields of TTrackingSwitches, as the values are assigned by
    // position. Slots 4 and 5 hold the opposites: o[4] true gives AverageScatterPosition false.
    return {o[1], o[2], o[3], !o[4], !o[5]};
}

void KeepTrackingSwitches(const TTrackingSwitches& s, bool withScattering) {
    auto& o = Settings.TrackOptions;
    o[1] = s.WithDipoleKicks;
    o[2] = s.WithMomentumKicks;
    o[3] = s.WithMisalignments;
    // Leaves slots 4 and 5 as they were, so a run without scattering does not overwrite the
    // choices kept for one with it.
    if (!withScattering) return;
    o[4] = !s.AverageScatterPosition;
    o[5] = !s.AverageEnergyLoss;
}

// Gives one text for each memory that would lose something; an empty list means there is nothing
// to ask about. The conditions must stay equal to those in PurgeUnusedMemories, or the user would
// agree to something other than what is deleted.
std::vector<std::string> UnusedMemoriesHeld(bool withDipoleKicks, bool withMomentumKicks, bool withMisalignments) {
    std::vector<std::string> held;
    // Kicks of another kind are no dipole kicks: tracking with dipole kicks deletes them too.
    if (!withDipoleKicks || KickMemoryHeldByOther(TKickKind::Dipole))
        if (std::string kicks = HeldKicksText(); !kicks.empty()) held.push_back(std::move(kicks));
    if (!withMomentumKicks && HeldMomentumKicks() > 0) held.push_back(HeldCountText(HeldMomentumKicks(), "momentum kick"));
    if (!withMisalignments && HeldMisalignments() > 0) held.push_back(HeldCountText(HeldMisalignments(), "misalignment"));
    return held;
}

bool MayPurgeUnusedMemories(bool withDipoleKicks, bool withMomentumKicks, bool withMisalignments) {
    return MayDelete("Tracking as chosen",
                     UnusedMemoriesHeld(withDipoleKicks, withMomentumKicks, withMisalignments));
}

void PurgeUnusedMemories(bool withDipoleKicks, bool withMomentumKicks, bool withMisalignments) {
    const int n = UnitCount;
    // Clears the memory even when dipole kicks are wanted if another kind occupies it, then marks
    // the empty memory as dipole.
    if (!withDipoleKicks || KickMemoryHeldByOther(TKickKind::Dipole)) {
        ClearKickMemory();
        SetKickMemoryKind(TKickKind::Dipole);
    }
    // Runs even if the memory was already empty, so the flag is set and InvalidateResults is
    // called in that case too.
    if (!withMomentumKicks) {
        for (int i = 1; i <= n + 1; ++i) MomentumKickMemory[i] = 0;  // the lattice exit too, as the question counts
        StatusFlags[MomentumKicksSet] = true;
        InvalidateResults(31);
    }
    if (!withMisalignments) {
        // Stops at n, unlike the momentum kicks: with UnitCount 3 this clears entries 1 to 3, the
        // loop above entries 1 to 4.
        for (int i = 1; i <= n; ++i)
            MisalignX[i] = MisalignXAngle[i] = MisalignZ[i] = MisalignZAngle[i] = MisalignTilt[i] = 0;
        StatusFlags[MisalignmentsSet] = true;
        InvalidateResults(16);
    }
}

void TTrckEnvironDlg::OnClick_OK(TObject*) {
    // What the choices would delete goes only once the user agrees; kept, the dialog stays open on them and a
    // Cancel then gives the switches back as they were.
    if (!MayPurgeUnusedMemories(RadioButton2->Checked(), RadioButton5->Checked(), RadioButton8->Checked())) {
        SetModalResult(mrNone);
        return;
    }
    WithDipoleKicks = RadioButton2->Checked();
    WithMomentumKicks = RadioButton5->Checked();
    WithMisalignments = RadioButton8->Checked();
    // Must run while WithDipoleKicks still holds the choice: once it is set to true below, dipole
    // kicks the user wanted deleted would stay in memory.
    PurgeUnusedMemories(WithDipoleKicks, WithMomentumKicks, WithMisalignments);
    // Deleted kicks leave an empty memory that the next opening proposes to track with.
    WithDipoleKicks = true;
    // Outside a line the two scattering fields keep the values they came in with.
    if (WorkingWindow == "line") {
        AverageScatterPosition = !CheckBox1->Checked();
        AverageEnergyLoss = !CheckBox2->Checked();
    }
    SetModalResult(mrOk);
}

// The two averaging switches stand in the reverse order of TTrackingSwitches, and as all are bool
// the compiler does not notice a swap.
void ExecTrckEnvironDlg(TComponent* owner, bool& withDipoleKicks, bool& withMomentumKicks, int& result,
                        bool& averageEnergyLoss, bool& averageScatterPosition, bool& withMisalignments) {
    auto d = MakeForm<TTrckEnvironDlg>(owner);
    d->WithDipoleKicks = withDipoleKicks;
    d->WithMomentumKicks = withMomentumKicks;
    d->WithMisalignments = withMisalignments;
    d->AverageEnergyLoss = averageEnergyLoss;
    d->AverageScatterPosition = averageScatterPosition;
    result = d->ShowModal();
    // Copied back whatever the result, since only an accepted OK changes the fields. After OK
    // withDipoleKicks is true even if the user chose deletion, so it does not tell the caller what
    // was chosen.
    withDipoleKicks = d->WithDipoleKicks;
    withMomentumKicks = d->WithMomentumKicks;
    withMisalignments = d->WithMisalignments;
    averageEnergyLoss = d->AverageEnergyLoss;
    averageScatterPosition = d->AverageScatterPosition;
}

}  // namespace latticor
