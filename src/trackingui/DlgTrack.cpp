// The single-particle tracking dialog.
#include "trackingui/DlgTrack.h"

#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "core/ClockText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "frame/NotebookBlocks.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "tracking/SingleParticle.h"
#include "trackingui/DlgTrck2.h"

namespace latticor {

namespace {

// TColor holds blue, green and red from the high byte down, so FF, FF, DD is full blue and green
// with slightly less red.
constexpr TColor PaleCyan = TColor(0xFFFFDD);

}  // namespace

// Creates every group whatever the lattice holds; Oncreate then hides those that do not apply.
// Handlers can therefore use any control pointer without a null test, even for a hidden group.
TTrack_Dlg::TTrack_Dlg(TComponent* owner) : TForm(owner), dialogText_(std::make_unique<TStringList>()) {
    TFormBuilder b(*this, "Track_Dlg", "DATA  INPUT  FOR  SINGLE-PARTICLE  TRACKING", 1010, 600);
    b.Colour(clSilver).Font("Times New Roman", -13, fsBold);

    GroupBox1 = b.GroupBox("GroupBox1", "1.  ENTER TRACKING DATA:", {8, 8, 520, 238});
    auto g1 = b.Inside(GroupBox1);
    const char* captions[7] = {"Start tracking at entry to element no.    =",
                               "Horizontal position, x [m]   =",
                               "Horizontal slope, dx/ds   =",
                               "Vertical position, z [m]   =",
                               "Vertical slope, dz/ds   =",
                               "Lead/lag wrt synchronous particle [m] =",
                               "Fractional momentum deviation from equilibrium orbit, dp/p   ="};
    // The two tables run parallel to captions: row k gets Label k+1 and Edit k+1. DialogStrings
    // and OnClick_LoadFromNotebook use the same order, so the rows cannot be rearranged here
    // alone.
    TLabel** labels[7] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7};
    TEdit** edits[7] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7};
    for (int k = 0; k < 7; ++k) {
        const int top = 22 + 30 * k;
        *labels[k] = g1.Label("Label" + std::to_string(k + 1), captions[k], {10, top + 3, 372, 20});
        *edits[k] = g1.Edit("Edit" + std::to_string(k + 1), {384, top, 128, 24});
    }

    // One row for each yes/no group. The pointers lead to the form's own members, so building from
    // the table still fills GroupBox2, RadioButton1 and the rest.
    struct Choice {
        TGroupBox** Box;
        const char* Name;
        const char* Caption;
        TRadioButton **Without, **With;
        const char *WithoutName, *WithName, *WithoutCaption, *WithCaption;
        TLabel** Note;
        const char *NoteName, *NoteCaption;
        int Top;
    } choices[3] = {
        {&GroupBox2, "GroupBox2", "2.  DIPOLE KICKS:", &RadioButton1, &RadioButton2, "RadioButton1", "RadioButton2",
         "Track without kicks", "Track with current kicks (if any)", &Label12, "Label12",
         "[To edit dipole kicks, exit dialog, open File menu and Edit kicks...]", 252},
        {&GroupBox6, "GroupBox6", "3.  MOMENTUM KICKS:", &RadioButton4, &RadioButton5, "RadioButton4", "RadioButton5",
         "Track without kicks", "Track with current kicks", &Label13, "Label13",
         "[To edit momentum kicks, exit dialog, open File menu and Edit kicks...]", 340},
        {&GroupBox7, "GroupBox7", "4.  MISALIGNMENTS:", &RadioButton7, &RadioButton8, "RadioButton7", "RadioButton8",
         "Track without misalignments", "Track with current misalignments", &Label14, "Label14",
         "[To edit misalignments, exit dialog, open File menu and Edit misalignments....]", 428},
    };
    // The tops 252, 340 and 428 are 88 apart and each box is 82 high, which leaves a gap of 6; the
    // notes box follows at 428 + 88 = 516.
    for (const Choice& c : choices) {
        *c.Box = b.GroupBox(c.Name, c.Caption, {8, c.Top, 520, 82});
        // Each pair is built inside its own group box, which keeps the three choices independent:
        // radio buttons exclude one another only within the same parent.
        auto g = b.Inside(*c.Box);
        *c.Without = g.RadioButton(c.WithoutName, c.WithoutCaption, {10, 18, 240, 20});
        *c.With = g.RadioButton(c.WithName, c.WithCaption, {256, 18, 256, 20});
        *c.Note = g.Label(c.NoteName, c.NoteCaption, {10, 46, 502, 30}).FontHeight(-12).FontStyle({});
    }
    GroupBox5 = b.GroupBox("GroupBox5", "NOTES:", {8, 516, 520, 76});
    auto g5 = b.Inside(GroupBox5);
    Label10 = g5.Label("Label10", "- Beam envelopes can be calculated after tracking.", {10, 20, 500, 20});
    Label11 = g5.Label("Label11", "- Dipole kicks, momentum kicks and misalignments can all co-exist.",
                       {10, 44, 500, 20});

    GroupBox3 = b.GroupBox("GroupBox3", "5.  SCATTERERS ARE PRESENT:", {538, 8, 464, 82});
    auto g3 = b.Inside(GroupBox3);
    CheckBox1 = g3.CheckBox("CheckBox1", "Checked= Randomised scattered position. Unchecked= Average position.",
                            {10, 20, 446, 22});
    CheckBox2 = g3.CheckBox("CheckBox2", "Checked= Randomised straggling. Unchecked= Average energy loss.",
                            {10, 48, 446, 22});
    GroupBox4 = b.GroupBox("GroupBox4", "6.  MULTI-TURN:", {538, 98, 464, 124});
    auto g4 = b.Inside(GroupBox4);
    StaticText1 = g4.StaticText("StaticText1", "", {10, 20, 446, 22}).FontColor(clMaroon);
    Label8 = g4.Label("Label8", "Enter no. of first turn to be stored", {10, 56, 300, 20});
    Edit8 = g4.Edit("Edit8", {320, 52, 90, 24});
    Label9 = g4.Label("Label9", "Enter no. of turns to be stored", {10, 90, 300, 20});
    Edit9 = g4.Edit("Edit9", {320, 86, 90, 24});
    GroupBox8 = b.GroupBox("GroupBox8", "7.  OPTIONS FOR LONGITUDINAL TRACKING:", {538, 230, 464, 82});
    auto g8 = b.Inside(GroupBox8);
    RadioButton3 = g8.RadioButton("RadioButton3", "Exact tracking with non-linear module.", {10, 20, 446, 22});
    RadioButton6 = g8.RadioButton("RadioButton6", "Fast tracking, valid only in linear region of rf bucket.",
                                  {10, 48, 446, 22});

    // Continue closes through its handler only, so that a run broken off by a failure never reads as done.
    OKBtn = b.Button("OKBtn", "Continue", {560, 334, 200, 32}).Default().OnClick(this, &TTrack_Dlg::OnClick_OKBtn);
    CancelBtn = b.Button("CancelBtn", "Cancel", {780, 334, 200, 32}, mrCancel).Cancel();
    Button3 = b.Button("Button3", "Copy data to notebook", {560, 390, 200, 30})
                  .OnClick(this, &TTrack_Dlg::OnClick_CopyToNotebook);
    Button2 = b.Button("Button2", "Copy data to clipboard", {780, 390, 200, 30})
                  .OnClick(this, &TTrack_Dlg::OnClick_CopyToClipboard);
    Button1 = b.Button("Button1", "Load from notebook", {560, 430, 200, 30})
                  .OnClick(this, &TTrack_Dlg::OnClick_LoadFromNotebook);
    // Takes the time stamp that names the notebook block to load; OnClick_LoadFromNotebook hands
    // this box to LoadNotebookBlock.
    Edit10 = b.Edit("Edit10", {780, 433, 200, 24}, "Paste time stamp");
    b.At(ScreenUnit250 + ScreenUnit40, ScreenUnit40);
    OnCreate = [this](TObject* s) { Oncreate(s); };
    // The start values and the three kick and misalignment choices wait for OnShow, because
    // ExecTrack_Dlg assigns their fields between making the form and showing it.
    OnShow = [this](TObject* s) { OnShow_Track(s); };
}

// Adapts the form to the lattice: groups for scatterers, rf and multi-turn tracking appear only
// where they apply, and their boxes are filled only then.
void TTrack_Dlg::Oncreate(TObject*) {
    for (TEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7}) e->SetColor(PaleCyan);
    const bool scatterers = ScatterersPresent && ScatterersOn;
    // Without scatterers box 5 is hidden, so the multi-turn group moves from 6 to 5 and the
    // longitudinal group from 7 to 6.
    if (WorkingWindow == "ring" || !scatterers) {
        GroupBox4->SetCaption("5.  MULTI-TURN:");
        GroupBox8->SetCaption("6.  OPTIONS FOR LONGITUDINAL TRACKING");
    }
    if (MultiTurn) {
        // Worked out once here from the number of elements; OnClick_OKBtn tests the requested
        // turns against this same limit.
        MaxStoredTurns = MaxTrackedTurns(UnitCount);
        StaticText1->SetCaption("Latttice is a closed ring.    Memory can store  " + std::to_string(MaxStoredTurns) +
                                " turns");
    }
    StaticText1->SetVisible(MultiTurn);
    Edit1->SetText(StrInt(StartPosition, 5));
    GroupBox3->SetVisible(scatterers);
    if (scatterers) {
        CheckBox1->SetChecked(!AverageScatterPosition);
        CheckBox2->SetChecked(!AverageEnergyLoss);
    }
    const bool rf = RFPresent && RFOn;
    // Exact and fast tracking are one switch shown as two buttons, so OnClick_OKBtn needs to read
    // RadioButton3 only.
    GroupBox8->SetVisible(rf);
    if (rf) {
        RadioButton3->SetChecked(ExactLongTracking);
        RadioButton6->SetChecked(!ExactLongTracking);
    }
    GroupBox4->SetVisible(MultiTurn);
    if (MultiTurn) {
        Edit8->SetText(StrInt(FirstStoredTurn, 6));
        Edit9->SetText(StrInt(StoredTurns, 4));
    }
}

// Copies the dialog fields into the boxes. Edit1 is not among them: the start element comes from
// StartPosition and is written in Oncreate.
void TTrack_Dlg::OnShow_Track(TObject*) {
    const double values[6] = {StartX, StartXSlope, StartZ, StartZSlope, StartLeadLag, StartDpP};
    TEdit* edits[6] = {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
    for (int k = 0; k < 6; ++k) edits[k]->ShowValue(values[k], StrFixed(values[k], 17, 10));
    // Both buttons of each pair are set from one flag, so exactly one is on whatever state they
    // had before.
    RadioButton2->SetChecked(WithDipoleKicks);
    RadioButton1->SetChecked(!WithDipoleKicks);
    RadioButton5->SetChecked(WithMomentumKicks);
    RadioButton4->SetChecked(!WithMomentumKicks);
    RadioButton8->SetChecked(WithMisalignments);
    RadioButton7->SetChecked(!WithMisalignments);
}

// Works in a fixed order: read and check, ask about purging, store the values, prepare matrices,
// purge, track, restore matrices. Up to the purge question a refusal leaves every stored value as
// it was and the dialog open.
void TTrack_Dlg::OnClick_OKBtn(TObject*) {
    TInputCheck in(*this);
    TSingleParticleRun r;
    r.Start = in.Integer(Edit1);
    // Values, boxes and ranges are matched by position: k = 5, for example, reads Edit7 into DpP
    // within MomentumDeviationRange. A new entry has to go into all three tables and the loop
    // bound.
    double* values[6] = {&r.X, &r.XSlope, &r.Z, &r.ZSlope, &r.LeadLag, &r.DpP};
    TEdit* edits[6] = {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
    // The start of the track is the start of the tracking tables, which the settings may keep as a default.
    const TSettingRange* ranges[6] = {&TrackOffsetRange, &TrackAngleRange, &TrackOffsetRange, &TrackAngleRange,
                                      &TrackLagRange, &MomentumDeviationRange};
    for (int k = 0; k < 6; ++k) *values[k] = in.Expression(edits[k]).Within(*ranges[k]);
    // Elements count from 1. With a UnitCount of 40, entries 1 and 40 pass while 0 and 41 are
    // refused.
    in.Require(r.Start >= 1 && r.Start <= UnitCount, CodeOutOfRange, Edit1);
    // The turn boxes are hidden and unfilled for a single pass, so they are not read; the run then
    // keeps the turn numbers that TSingleParticleRun starts with.
    if (MultiTurn) {
        r.FirstTurn = in.Integer(Edit8);
        r.Turns = in.Integer(Edit9);
        in.Require(r.FirstTurn >= 1, CodeNotPositive, Edit8);
        in.Require(r.Turns >= 1, CodeNotPositive, Edit9);
        // The limit applies to the number of stored turns, not to the first turn: with room for
        // 500, storing 500 turns from turn 1000 passes and storing 501 from turn 1 does not.
        in.Require(r.Turns <= MaxStoredTurns,
                   "Number of turns to be stored is too large.\r\nMemory can store up to " +
                       std::to_string(MaxStoredTurns) + " turns.",
                   Edit9, "PLEASE RE-EDIT");
    }
    if (!in.Passed()) {
        // mrNone keeps the modal loop running, so the user can correct the entry and press
        // Continue again.
        SetModalResult(mrNone);
        return;
    }
    // Kicks and misalignments the run is not to use go only once the user agrees; kept, the dialog stays open.
    if (!MayPurgeUnusedMemories(RadioButton2->Checked(), RadioButton5->Checked(), RadioButton8->Checked())) {
        SetModalResult(mrNone);
        return;
    }
    // From here the entries are accepted. StartPosition and the two turn numbers live outside the
    // dialog and change at once; the Start values are dialog fields, which ExecTrack_Dlg passes on
    // only after mrOk.
    StartPosition = r.Start;
    StartX = r.X;
    StartXSlope = r.XSlope;
    StartZ = r.Z;
    StartZSlope = r.ZSlope;
    StartLeadLag = r.LeadLag;
    StartDpP = r.DpP;
    FirstStoredTurn = r.FirstTurn;
    StoredTurns = r.Turns;
    WithDipoleKicks = RadioButton2->Checked();
    WithMomentumKicks = RadioButton5->Checked();
    WithMisalignments = RadioButton8->Checked();
    // Hidden boxes say nothing about the user's wish, so without active scatterers both flags keep
    // the values they had. The boxes mean randomised and the flags mean average, hence the
    // negation.
    if (ScatterersPresent && ScatterersOn) {
        AverageScatterPosition = !CheckBox1->Checked();
        AverageEnergyLoss = !CheckBox2->Checked();
    }
    if (RFPresent && RFOn) ExactLongTracking = RadioButton3->Checked();

    // The kicks and misalignments are purged only once the matrices for the particle's momentum stand, so a
    // run that cannot start deletes nothing and closes as cancelled.
    const bool offMomentum = SingleParticleOffMomentum(r.Start, r.DpP);
    // The outcome is kept in offMomentum because the restore after tracking must happen exactly
    // when matrices were prepared here.
    if (offMomentum) {
        int status = SingleMatricesReady;
        PrepareSingleParticleMatrices(status, r.Start, r.DpP);
        if (status != SingleMatricesReady) {
            // Only SingleMatricesNotBuilt is reported from here; any other failure closes the
            // dialog as cancelled without a message from this handler.
            if (status == SingleMatricesNotBuilt)
                MessageBox("Error writing temporary files.", "WARNING", MB_OK | MB_ICONWARNING);
            SetModalResult(mrCancel);
            return;
        }
    }
    // Must follow the matrix step, which can still return early, and uses the same three choices
    // the user was asked about above.
    PurgeUnusedMemories(WithDipoleKicks, WithMomentumKicks, WithMisalignments);
    r.WithDipoleKicks = WithDipoleKicks;
    r.WithMomentumKicks = WithMomentumKicks;
    r.WithMisalignments = WithMisalignments;
    // These two come from the dialog fields, not the check boxes, so the run has defined values
    // even when the scatterer group is hidden.
    r.AverageScatterPosition = AverageScatterPosition;
    r.AverageEnergyLoss = AverageEnergyLoss;
    Screen->SetCursor(crHourGlass);
    TrackSingleParticle(r);
    // Puts the nominal matrices back after an off-momentum run, so that later calculations do not
    // work with those made for this particle. Any early return added between preparing and this
    // point would have to restore them too.
    if (offMomentum) {
        int status = 1;
        RestoreNominalMatrices(status, -1);
        // A failed restore only warns: the particle has been tracked by then, so the dialog still
        // closes with mrOk and the caller keeps the values.
        if (status != 1) MessageBox("Lattice data may be corrupted. Please check.", "WARNING", MB_OK | MB_ICONWARNING);
    }
    Screen->SetCursor(crDefault);
    SetModalResult(mrOk);
}

namespace {
constexpr const char* TrackBlockTitle =
    "DATA INPUT FOR SINGLE-PARTICLE TRACKING- can be reloaded, do not re-format";
}  // namespace

// Writes the block that OnClick_LoadFromNotebook reads back by position: 0 time stamp, 1 title, 2
// to 8 the seven values, 9 to 11 the kick and misalignment choices. It takes the text as it stands
// in the boxes, checked or not.
void TTrack_Dlg::DialogStrings() {
    TStringList& t = *dialogText_;
    t.Clear();
    t.Add(TimeOfDayText());
    t.Add(TrackBlockTitle);
    const TLabel* labels[7] = {Label1, Label2, Label3, Label4, Label5, Label6, Label7};
    const TEdit* edits[7] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
    // Caption and entry are joined into one line, as in "Horizontal position, x [m]   =" followed
    // by the number; the loader gets the entry back through BlockLineValue.
    for (int k = 0; k < 7; ++k) t.Add(labels[k]->Caption() + edits[k]->Text());
    // The loader compares the dipole and momentum lines letter for letter, so their wording must
    // change in both places. It differs from the button captions, which do not name the kind of
    // kick.
    t.Add(RadioButton1->Checked() ? "Track without dipole kicks" : "Track with dipole kicks");
    t.Add(RadioButton4->Checked() ? "Track without momentum kicks" : "Track with momentum kicks");
    t.Add(RadioButton7->Checked() ? "Track without misalignments" : "Track with misalignments");
    // Lines that depend on the lattice come after the fixed ones; placed earlier they would shift
    // the positions the loader counts on.
    if (ScatterersPresent && ScatterersOn) {
        t.Add(CheckBox1->Checked() ? "Randomise transverse position" : "Use average transverse position");
        t.Add(CheckBox2->Checked() ? "Randomised straggling" : "Use average energy loss");
    }
    if (MultiTurn) {
        t.Add(Label8->Caption() + Edit8->Text());
        t.Add(Label9->Caption() + Edit9->Text());
    }
    t.Add("\r\n");
}

void TTrack_Dlg::OnClick_CopyToClipboard(TObject*) {
    // Rebuilds the text on each copy, so the block carries the current entries and a fresh time
    // stamp.
    DialogStrings();
    CopyBlockToClipboard(*dialogText_);
}

void TTrack_Dlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*dialogText_);
}

void TTrack_Dlg::OnClick_LoadFromNotebook(TObject*) {
    // Every block holds the seven values and the three kick and misalignment lines.
    std::vector<std::string> block;
    // Nothing on the form has changed when this returns, so a block that cannot be loaded leaves
    // the entries alone.
    if (!LoadNotebookBlock(*Edit10, TrackBlockTitle, 11, block)) return;
    TEdit* edits[7] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
    // Skips the time stamp and the title: k = 0 takes block[2] for the start element and k = 6
    // takes block[8] for dp/p. The texts go in unchecked; Continue checks them like typed ones.
    for (int k = 0; k < 7; ++k) edits[k]->SetText(BlockLineValue(block[std::size_t(2 + k)]));

    // Only the exact "without" line selects tracking without kicks; any other text, even one
    // reworded by hand, selects tracking with them.
    const bool noDipoleKicks = block[9] == "Track without dipole kicks";
    RadioButton1->SetChecked(noDipoleKicks);
    RadioButton2->SetChecked(!noDipoleKicks);
    const bool noMomentumKicks = block[10] == "Track without momentum kicks";
    RadioButton4->SetChecked(noMomentumKicks);
    RadioButton5->SetChecked(!noMomentumKicks);
}

// Values pass in and out through the dialog's fields. modalResult is always set, but the other
// arguments change only on mrOk, so a cancelled or failed run leaves the caller's values as they
// were.
void ExecTrack_Dlg(TComponent* owner, double& x, double& dxds, double& z, double& dzds, double& leadLag,
                   double& dpp, bool& withDipoleKicks, bool& withMomentumKicks, bool& withMisalignments,
                   bool& averageScatterPosition, bool& averageEnergyLoss, int& modalResult) {
    auto d = MakeForm<TTrack_Dlg>(owner);
    d->StartX = x;
    d->StartXSlope = dxds;
    d->StartZ = z;
    d->StartZSlope = dzds;
    d->StartLeadLag = leadLag;
    d->StartDpP = dpp;
    d->WithDipoleKicks = withDipoleKicks;
    d->WithMomentumKicks = withMomentumKicks;
    d->WithMisalignments = withMisalignments;
    d->AverageScatterPosition = averageScatterPosition;
    d->AverageEnergyLoss = averageEnergyLoss;
    // The tracking itself happens inside this call, in the Continue handler; on mrOk the particle
    // has already been tracked.
    modalResult = d->ShowModal();
    if (modalResult != mrOk) return;
    x = d->StartX;
    dxds = d->StartXSlope;
    z = d->StartZ;
    dzds = d->StartZSlope;
    leadLag = d->StartLeadLag;
    dpp = d->StartDpP;
    withDipoleKicks = d->WithDipoleKicks;
    withMomentumKicks = d->WithMomentumKicks;
    withMisalignments = d->WithMisalignments;
    averageScatterPosition = d->AverageScatterPosition;
    averageEnergyLoss = d->AverageEnergyLoss;
}

int OpenSingleParticleTracking(TComponent* owner) {
    TSettings& s = Settings;
    // The switches are edited in a local copy and need KeepTrackingSwitches to be stored, whereas
    // the six start values are passed as references straight into Settings.
    TTrackingSwitches o = KeptTrackingSwitches();
    int result = mrCancel;
    ExecTrack_Dlg(owner, s.TrackStartX, s.TrackStartXP, s.TrackStartZ, s.TrackStartZP, s.TrackStartLag,
                  s.TrackStartDpP, o.WithDipoleKicks, o.WithMomentumKicks, o.WithMisalignments,
                  o.AverageScatterPosition, o.AverageEnergyLoss, result);
    // Needed on mrOk only: after a cancel the copy is dropped, and Settings has not been written
    // because ExecTrack_Dlg returned before copying back.
    if (result == mrOk) KeepTrackingSwitches(o, true);
    return result;
}

}  // namespace latticor
