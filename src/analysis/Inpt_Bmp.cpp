// The bump and steering input dialogs.
#include "analysis/Inpt_Bmp.h"

#include <cstdio>
#include <vector>

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/Layout.h"
#include "core/StampedBlocks.h"
#include "frame/NotebookBlocks.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Takes the input for two-magnet steering and for bumps of three, four or five kicks through one
// dialog. LoadBumpRecord and StoreBumpRecord convert between the separate global input of each
// type and a common TBumpRecord, on which the dialog works. RunBumpDialog puts the caller's record
// into the dialog before showing it, OnShow_Bump fills the fields, and OnClick_OK checks them and
// replaces the record, which goes back to the caller unless the dialog was cancelled. The same
// fields can be written as a text block to the clipboard or notebook, and a block in the notebook
// can be loaded back by its line positions.
TBumpRecord LoadBumpRecord(int magnets) {
    TBumpRecord r;
    switch (magnets) {
    case 2: {
        const TSteerInput& i = SteerInput;
        // Kicks that the type does not have are set to 0, so the array has five defined entries
        // for each type.
        r.Kick = {i.Kick1, i.Kick2, 0, 0, 0};
        r.Ref1 = i.Reference;
        r.Amplitude1 = i.Amplitude;
        r.Slope = i.Slope;
        r.Plane = i.Plane;
        break;
    }
    // Three kicks leave no slope to choose, so Slope keeps the default of a new TBumpRecord, as do
    // the second reference and amplitude.
    case 3: {
        const TBump3Input& i = Bump3Input;
        r.Kick = {i.Kick1, i.Kick2, i.Kick3, 0, 0};
        r.Ref1 = i.Reference;
        r.Amplitude1 = i.Amplitude;
        r.Plane = i.Plane;
        break;
    }
    case 4: {
        const TBump4Input& i = Bump4Input;
        r.Kick = {i.Kick1, i.Kick2, i.Kick3, i.Kick4, 0};
        r.Ref1 = i.Reference;
        r.Amplitude1 = i.Amplitude;
        r.Slope = i.Slope;
        r.Plane = i.Plane;
        break;
    }
    // Any number other than 2, 3 or 4 is treated as five kicks, here and in StoreBumpRecord.
    default: {
        const TBump5Input& i = Bump5Input;
        r.Kick = {i.Kick1, i.Kick2, i.Kick3, i.Kick4, i.Kick5};
        r.Ref1 = i.Reference1;
        r.Ref2 = i.Reference2;
        r.Amplitude1 = i.Amplitude1;
        r.Amplitude2 = i.Amplitude2;
        r.Slope = i.Slope1;
        r.Plane = i.Plane;
    }
    }
    return r;
}

// The reverse of LoadBumpRecord. The braces assign by position, so the order of the values must
// follow the members of each input type; what a type has no member for, such as the slope with
// three kicks, is dropped.
void StoreBumpRecord(int magnets, const TBumpRecord& r) {
    const auto& k = r.Kick;
    switch (magnets) {
    case 2: SteerInput = {k[0], k[1], r.Ref1, r.Amplitude1, r.Slope, r.Plane}; break;
    case 3: Bump3Input = {k[0], k[1], k[2], r.Ref1, r.Amplitude1, r.Plane}; break;
    case 4: Bump4Input = {k[0], k[1], k[2], k[3], r.Ref1, r.Amplitude1, r.Slope, r.Plane}; break;
    default: Bump5Input = {k[0], k[1], k[2], k[3], k[4], r.Ref1, r.Ref2, r.Amplitude1, r.Amplitude2, r.Slope, r.Plane};
    }
}

namespace {

// These texts label the form and also the lines of the text block, so a change of wording shows in
// both.
constexpr const char* KickLabels[5] = {
    "1st kick at entry to element number =", "2nd kick at entry to element number =",
    "3rd kick at entry to element number =", "4th kick at entry to element number =",
    "5th kick at entry to element number ="};

// Right-aligns the number in six characters, so 12 becomes four blanks and "12"; longer numbers
// widen the text and are not cut.
std::string IntegerField(int v) {
    char b[32];
    std::snprintf(b, sizeof b, "%6d", v);
    return b;
}

std::string Trimmed(const std::string& t) {
    const auto a = t.find_first_not_of(" \t\r\n");
    // A text of nothing but blanks has no first character to start from, and substr would throw on
    // npos, so it gives an empty string.
    if (a == std::string::npos) return {};
    // The count includes both ends: for " 12 " the first kept index is 1 and the last is 2, which
    // gives 2 - 1 + 1 = 2 characters.
    return t.substr(a, t.find_last_not_of(" \t\r\n") - a + 1);
}

// Six decimals in at least ten characters, so 0.01 reads "0.010000" after two blanks. Smaller
// digits are missing from the text, which is why OnShow_Bump hands ShowValue the number as well.
std::string RealField(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%10.6f", v);
    return b;
}

}  // namespace

// Creates the controls of all types whatever the kind, so that no field pointer is null;
// OnShow_Bump then hides what the kind does not use.
TBumpInput::TBumpInput(TComponent* owner, int kind) : TForm(owner), Kind(kind), NotebookBlock(new TStringList) {
    const bool steering = kind == 2;
    TFormBuilder b(*this, steering ? "SteeringWnd" : "BumpInput", steering ? "2-MAGNET STEERING" : "3-MAGNET BUMP",
                   560, 610);
    if (!steering) b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, 0);
    EnvGroup = b.GroupBox("EnvGroup", "1. CHOOSE ENVIRONMENT :", {12, 8, 262, 76});
    TFormBuilder e = b.Inside(EnvGroup);
    DeleteRadio = e.RadioButton("DeleteRadio", "Delete existing kicks", {12, 20, 240, 22}, true);
    AddRadio = e.RadioButton("AddRadio", steering ? "Add steering to existing kicks" : "Add bump to existing kicks",
                             {12, 44, 240, 22});
    PlaneGroup = b.GroupBox("PlaneGroup", "2. CHOOSE PLANE :", {286, 8, 262, 76});
    TFormBuilder p = b.Inside(PlaneGroup);
    HorizontalRadio = p.RadioButton("HorizontalRadio", "Horizontal", {12, 20, 200, 22}, true);
    VerticalRadio = p.RadioButton("VerticalRadio", "Vertical", {12, 44, 200, 22});

    DataGroup = b.GroupBox("DataGroup", "3. ENTER DATA :", {12, 92, 536, 318});
    TFormBuilder d = b.Inside(DataGroup);
    d.Label("KicksLabel", "Positions of kicks :", {12, 20, 300, 20});
    // Rows are 24 apart: the fifth edit starts at 40 + 96 = 136 and ends at 158, just above the
    // reference heading at 166.
    for (int k = 0; k < 5; ++k) {
        KickLabel[k] = d.Label("KickLabel" + std::to_string(k + 1), KickLabels[k], {24, 42 + 24 * k, 330, 20});
        KickEdit[k] = d.Edit("KickEdit" + std::to_string(k + 1), {370, 40 + 24 * k, 140, 22});
    }
    RefLabel = d.Label("RefLabel", steering ? "Reference Point :" : "Reference Point (Anywhere between 1st and last kicks) :",
                       {12, 166, 510, 20});
    RefPosLabel = d.Label("RefPosLabel", steering ? "At entry to element number =" : "At entry to element number* =",
                          {24, 188, 330, 20});
    RefEdit = d.Edit("RefEdit", {370, 186, 140, 22});
    AmpLabel = d.Label("AmpLabel", steering ? "Steering amplitude  [m] =" : "Amplitude of bump [m] =", {24, 212, 330, 20});
    AmpEdit = d.Edit("AmpEdit", {370, 210, 140, 22});
    SlopeLabel = d.Label("SlopeLabel", steering ? "Steering slope [rad] =" : "Slope of bump [rad] =", {24, 236, 330, 20});
    SlopeEdit = d.Edit("SlopeEdit", {370, 234, 140, 22});
    Ref2Label = d.Label("Ref2Label", "Second Reference Point (Between 3rd and 4th kicks) :", {12, 260, 510, 20});
    Ref2PosLabel = d.Label("Ref2PosLabel", "At entry to element number =", {24, 282, 200, 20});
    Ref2Edit = d.Edit("Ref2Edit", {226, 280, 60, 22});
    Amp2Label = d.Label("Amp2Label", "Amplitude of bump [m] =", {296, 282, 160, 20});
    Amp2Edit = d.Edit("Amp2Edit", {440, 280, 80, 22});
    StarNote = b.Label("StarNote",
                       "* If when calculated, the bump has zero amplitude at reference point, then 1st kick will be "
                       "set to 0.01 radian.]",
                       {12, 414, 536, 36});

    // The button has no modal result of its own, so the dialog closes only when OnClick_OK accepts
    // the input. Cancel carries mrCancel and needs no handler.
    OKBtn = b.Button("OKBtn", "Calculate", {120, 454, 120, 30}).Default().OnClick(this, &TBumpInput::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {320, 454, 120, 30}, mrCancel).Cancel();
    NotesGroup = b.GroupBox("NotesGroup", "NOTES :", {12, 490, 300, 110});
    TFormBuilder n = b.Inside(NotesGroup);
    n.Label("Note1", "- Beam envelopes can be added later.", {10, 22, 284, 20});
    n.Label("Note2", steering ? "- Steering is calculated with linear optics." : "- Bumps are calculated with linear optics.",
            {10, 46, 284, 20});
    n.Label("Note3", "- Any momentum kicks and/or misalignments are switched off.", {10, 70, 284, 36});
    LoadBtn = b.Button("LoadBtn", "Load from notebook", {324, 494, 224, 26})
                  .OnClick(this, &TBumpInput::OnClick_LoadFromNotebook);
    StampEdit = b.Edit("StampEdit", {324, 522, 224, 22}, "Paste time stamp");
    ClipBtn = b.Button("ClipBtn", "Copy data to clipboard", {324, 548, 224, 26})
                  .OnClick(this, &TBumpInput::OnClick_CopyToClipboard);
    NoteBtn = b.Button("NoteBtn", "Copy data to notebook", {324, 576, 224, 26})
                  .OnClick(this, &TBumpInput::OnClick_CopyToNotebook);
    // The fields are filled on showing and not here, because Values and AddToKicks are assigned
    // after construction.
    OnShow = [this](TObject* s) { OnShow_Bump(s); };
}

namespace {

// The value fields of a kind in the order of its text block (and of the field checks).
std::vector<TEdit*> BlockFields(const TBumpInput& d) {
    // This order is the format of the text block: BuildNotebookBlock writes the lines in it and
    // OnClick_LoadFromNotebook reads them back by position. Changing it would put the values of
    // blocks already saved into the wrong fields.
    const auto& k = d.KickEdit;
    switch (d.Kind) {
    case 2: return {k[0], k[1], d.RefEdit, d.AmpEdit, d.SlopeEdit};
    case 3: return {k[0], k[1], k[2], d.RefEdit, d.AmpEdit};
    case 4: return {k[0], k[1], k[2], k[3], d.RefEdit, d.AmpEdit, d.SlopeEdit};
    default: return {k[0], k[1], k[2], k[3], k[4], d.RefEdit, d.AmpEdit, d.SlopeEdit, d.Ref2Edit, d.Amp2Edit};
    }
}

// The label of a field in the text block.
std::string FieldLabel(const TBumpInput& d, const TEdit* f) {
    // Fields are recognised by their pointer; the labels of the others are read from the form, so
    // they carry the wording of the current kind.
    for (int k = 0; k < 5; ++k)
        if (f == d.KickEdit[k]) return KickLabels[k];
    if (f == d.RefEdit) return d.RefPosLabel->Caption();
    if (f == d.AmpEdit) return d.AmpLabel->Caption();
    if (f == d.SlopeEdit) return d.SlopeLabel->Caption();
    if (f == d.Ref2Edit) return d.Ref2PosLabel->Caption();
    // Of the fields that BlockFields returns only the second amplitude is left here, so it needs
    // no test.
    return d.Amp2Label->Caption();
}

}  // namespace

void TBumpInput::OnShow_Bump(TObject*) {
    (AddToKicks ? AddRadio : DeleteRadio)->SetChecked(true);
    (Values.Plane == 'H' ? HorizontalRadio : VerticalRadio)->SetChecked(true);
    // All five kicks are filled, hidden ones too; OnClick_OK reads only those that belong to the
    // kind.
    for (int k = 0; k < 5; ++k) KickEdit[k]->SetText(IntegerField(Values.Kick[k]));
    RefEdit->SetText(IntegerField(Values.Ref1));
    Ref2Edit->SetText(IntegerField(Values.Ref2));
    AmpEdit->ShowValue(Values.Amplitude1, RealField(Values.Amplitude1));
    Amp2Edit->ShowValue(Values.Amplitude2, RealField(Values.Amplitude2));
    SlopeEdit->ShowValue(Values.Slope, RealField(Values.Slope));
    const int shown = Kind == 2 ? 2 : Kind;
    for (int k = 0; k < 5; ++k) {
        KickLabel[k]->SetVisible(k < shown);
        KickEdit[k]->SetVisible(k < shown);
    }
    // Three kicks are the only kind without a slope, and five the only one with a second reference
    // point. Kind 4 thus shows four kicks, one reference, an amplitude and a slope.
    const bool slope = Kind != 3, second = Kind == 5;
    SlopeLabel->SetVisible(slope);
    SlopeEdit->SetVisible(slope);
    for (TControl* c : std::initializer_list<TControl*>{Ref2Label, Ref2PosLabel, Ref2Edit, Amp2Label, Amp2Edit})
        c->SetVisible(second);
    StarNote->SetVisible(Kind == 3 || Kind == 5);
    // The constructor knows only the steering and the three-magnet titles, so the real number of
    // kicks is put in here.
    if (Kind >= 3) SetCaption(std::to_string(Kind) + "-MAGNET BUMP");
    if (Kind == 4 || Kind == 5) RefLabel->SetCaption("Reference Point (Between 2nd and 3rd kicks) :");
}

// Works in stages: each field on its own, then the order of the positions, then consent to delete
// existing kicks. All of it happens on the copy v, so a refusal at any stage leaves Values as it
// was and the dialog open.
void TBumpInput::OnClick_OK(TObject*) {
    const int n = UnitCount;
    TInputCheck in(*this);
    TBumpRecord v = Values;
    // A position must be a whole number from 1 to the number of units; the two codes keep a
    // malformed entry apart from one out of range.
    auto position = [&](TEdit* e) -> int { return in.Integer(e, CodeBadValue).InRange(1, n, CodeOutOfRange); };
    auto real = [&](TEdit* e) -> double { return in.Real(e, CodeBadValue); };
    if (Kind == 2) {
        v.Kick[0] = position(KickEdit[0]);
        v.Kick[1] = position(KickEdit[1]);
        v.Ref1 = position(RefEdit);
        v.Amplitude1 = real(AmpEdit);
        v.Slope = real(SlopeEdit);
    } else {
        for (int k = 0; k < 3; ++k) v.Kick[k] = position(KickEdit[k]);
        v.Ref1 = position(RefEdit);
        v.Amplitude1 = real(AmpEdit);
        if (Kind >= 4) {
            v.Kick[3] = position(KickEdit[3]);
            v.Slope = real(SlopeEdit);
        }
        if (Kind == 5) {
            v.Kick[4] = position(KickEdit[4]);
            v.Ref2 = position(Ref2Edit);
            v.Amplitude2 = real(Amp2Edit);
        }
    }
    // The order checks below compare the numbers, so they make sense only once every field read
    // has passed.
    if (!in.Passed()) return;
    v.Plane = HorizontalRadio->Checked() ? 'H' : 'V';
    const bool add = !DeleteRadio->Checked();
    const auto& k = v.Kick;
    // Returns the outcome, so that checks joined by && stop at the first failure and the user gets
    // one message with the focus on the field concerned.
    auto order = [&](bool ok, const char* text, TEdit* focus) {
        return in.Require(ok, text, focus, "PLEASE RE-EDIT", MB_ICONERROR);
    };
    // Steering needs first kick < second kick < reference point, all strictly, and does not wrap
    // round the ring.
    if (Kind == 2) {
        order(k[0] < k[1], "First and second kicks are not in beam order.", KickEdit[1]) &&
            order(k[1] < v.Ref1, "Reference point must be downstream of last kick.", RefEdit);
        if (!in.Passed()) return;
    } else {
        // In a closed ring a bump may run across the end: positions before the first kick count one turn on.
        TBumpRecord w = v;
        // With 100 units and kicks at 95, 98 and 3, the last becomes 103 and the order 95 < 98 <
        // 103 holds; a reference at 99 stays as it is. Outside the ring window, or in an open
        // lattice, the 3 stays 3 and is refused.
        if (WorkingWindow.view() == "ring" && ClosedRing) {
            auto wrap = [&](int& p) {
                if (p < w.Kick[0]) p += n;
            };
            wrap(w.Ref1);
            // Starts at the second kick because the first is what the others are compared with and
            // must not move.
            for (int j = 1; j < Kind; ++j) wrap(w.Kick[j]);
            if (Kind == 5) wrap(w.Ref2);
        }
        const auto& q = w.Kick;
        bool ok = order(q[0] < q[1], "1st and 2nd kicks are not in beam order or they are coincident.", KickEdit[1]) &&
                  order(q[1] < q[2], "2nd and 3rd kicks are not in beam order or they are coincident.", KickEdit[2]);
        // The comparisons are strict, so the reference may not sit on an outer kick, but it may
        // coincide with the middle one.
        if (ok && Kind == 3)
            order(w.Ref1 > q[0] && w.Ref1 < q[2], "Bump height reference point is outside bump.", RefEdit);
        if (ok && Kind == 4)
            order(q[2] < q[3], "3rd and 4th kicks are not in beam order or they are coincient.", KickEdit[3]) &&
                order(w.Ref1 > q[1] && w.Ref1 < q[2],
                      "Bump height reference point must be between the 2nd and 3rd kicks.", RefEdit);
        // Each reference point has its own gap, the first between kicks 2 and 3 and the second
        // between kicks 3 and 4, and may not lie on a kick.
        if (ok && Kind == 5)
            order(q[2] < q[3], "3rd and 4th kicks are not in beam order or they are not coincident.", KickEdit[3]) &&
                order(q[3] < q[4], "4th and 5th kicks are not in beam order or they are coincident.", KickEdit[4]) &&
                order(w.Ref1 > q[1] && w.Ref1 < q[2],
                      "First bump height reference point must be between 2nd and 3rd kicks.", RefEdit) &&
                order(w.Ref2 > q[2] && w.Ref2 < q[3],
                      "Second bump height reference point must be between 3rd and 4th kicks.", Ref2Edit);
        if (!in.Passed()) return;
    }
    // A bump that deletes the existing kicks deletes kicks typed or read only once the user agrees; kept, the
    // dialog stays open.
    if (!add && !MayDelete(Kind == 2 ? "New steering" : "A new bump", {HeldKicksText()})) return;
    // The record keeps the positions as entered (all within 1..N).
    Values = v;
    AddToKicks = add;
    SetModalResult(mrOk);
}

namespace {
// The title of the two magnets' block, and the ending of the titles of the bumps of three and four kicks.
constexpr const char* MagnetBlockTitle = "2-MAGNET INPUT DATA: - can be reloaded, do not re-format";
// Begins with the dash because BuildNotebookBlock puts the number of kicks in front: kind 4 gives
// a title starting "4-BUMP".
constexpr const char* BumpBlockTitle = "-BUMP INPUT DATA: - can be reloaded, do not re-format";
}  // namespace

// The layout is fixed: time stamp, title, environment, plane, then one value per line and a
// closing blank line. Kind 3 has five values and so ten lines. The texts are taken as they stand
// in the fields, checked or not.
void TBumpInput::BuildNotebookBlock() {
    NotebookBlock->Clear();
    NotebookBlock->Add(TimeStampText());
    NotebookBlock->Add(Kind == 2 ? std::string(MagnetBlockTitle) : std::to_string(Kind) + BumpBlockTitle);
    NotebookBlock->Add(DeleteRadio->Checked() ? "Delete existing kicks" : "Add to kicks");
    NotebookBlock->Add(HorizontalRadio->Checked() ? "Horizontal" : "Vertical");
    for (TEdit* f : BlockFields(*this)) NotebookBlock->Add(FieldLabel(*this, f) + " " + f->Text());
    NotebookBlock->Add("");
}

void TBumpInput::OnClick_CopyToClipboard(TObject*) {
    BuildNotebookBlock();
    CopyBlockToClipboard(*NotebookBlock);
}

void TBumpInput::OnClick_CopyToNotebook(TObject*) {
    BuildNotebookBlock();
    CopyBlockToNotebook(*NotebookBlock);
}

void TBumpInput::OnClick_LoadFromNotebook(TObject*) {
    const std::vector<TEdit*> fields = BlockFields(*this);
    std::vector<std::string> block;
    // The block's values start at its fifth line; a block cut short loads nothing.
    // Any bump's block is found, so that one of another number of kicks is named as such.
    if (!LoadNotebookBlock(*StampEdit, Kind == 2 ? MagnetBlockTitle : BumpBlockTitle, 3 + fields.size(), block))
        return;
    // The title is the second line and its first character is the number of kicks, so a "3-BUMP"
    // block is refused in a four-kick dialog. The test for an empty line comes first because the
    // next one reads that character. This happens before any field is changed.
    if (Kind != 2 && (block[1].empty() || block[1][0] != static_cast<char>('0' + Kind))) {
        MessageBox("No Action. Data is for wrong bump type", "CANNOT LOAD INPUT", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The blank after "=" is the block's separator: trimmed, so that repeated copies do not grow the fields.
    for (std::size_t j = 0; j < fields.size(); ++j) fields[j]->SetText(Trimmed(BlockLineValue(block[4 + j])));

}

namespace {

// Values and AddToKicks must be set before ShowModal, since OnShow_Bump reads them while the
// dialog opens.
void RunBumpDialog(TComponent* window, int& result, int kind, TBumpRecord& values, bool& addToKicks) {
    auto dialog = MakeForm<TBumpInput>(window, kind);
    dialog->Values = values;
    dialog->AddToKicks = addToKicks;
    result = dialog->ShowModal();
    // On Cancel the caller's record and its add or delete choice stay untouched.
    if (result == mrCancel) return;
    values = dialog->Values;
    addToKicks = dialog->AddToKicks;
}

}  // namespace

void ExecBumpInput(TComponent* window, int& result, int kind, TBumpRecord& values, bool& addToKicks) {
    RunBumpDialog(window, result, kind, values, addToKicks);
}

// Fixes the kind at 2, which selects the steering texts, fields and order checks of the shared
// dialog; the record should therefore come from LoadBumpRecord(2).
void ExecSteeringWnd(TComponent* window, int& result, TBumpRecord& values, bool& addToKicks) {
    RunBumpDialog(window, result, 2, values, addToKicks);
}

}  // namespace latticor
