// The chamber tool.
#include "editor/Vac_Cham.h"

#include <string>

#include "core/Globals.h"
#include "core/Layout.h"
#include "editor/Vac_Form.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Writes one set of wall positions and four form letters into the lattice units that the user
// selects. The constructor lays out the form and connects the handlers, and OnShow_Cham fills in
// the starting values. Click_Form keeps the letters current while the dialog is open, whereas the
// wall positions and the range are read from the fields only when an action calls CheckData. Both
// actions then walk FirstIndex to LastIndex, filter with Selected and store through Update,
// directly in the global arrays. The dialog stays open after an action, so several selections can
// be treated in turn.
TCustomChamDlg::TCustomChamDlg(TComponent* owner) : TCustomSelectDlg(owner) {
    TFormBuilder b(*this, "CustomChamDlg", "SET  VACUUM  CHAMBER  DIMENSIONS  AND  FORM  IN  SELECTED UNITS", 760,
                   590);
    b.Font("Times New Roman", -14);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit200 - 2 * ScreenUnit4);
    RadioGroup0 = BuildSelection(b, "RadioGroup0");
    GroupBox1 = b.GroupBox("GroupBox1", "4. ENTER WALL POSITIONS ON AXES :", {362, 12, 382, 178});
    auto g = b.Inside(GroupBox1);
    Label1 = g.Label("Label1", "Left wall position", {12, 26, 180, 20});
    Edit1 = g.Edit("Edit1", {200, 22, 120, 24}).MaxLength(12);
    Label2 = g.Label("Label2", "Right wall position", {12, 58, 180, 20});
    Edit2 = g.Edit("Edit2", {200, 54, 120, 24}).MaxLength(12);
    Label3 = g.Label("Label3", "Lowermost wall position", {12, 90, 180, 20});
    Edit3 = g.Edit("Edit3", {200, 86, 120, 24}).MaxLength(12);
    Label4 = g.Label("Label4", "Uppermost wall position", {12, 122, 180, 20});
    Edit4 = g.Edit("Edit4", {200, 118, 120, 24}).MaxLength(12);
    for (int k = 0; k < 4; ++k) g.Label("Label" + std::to_string(5 + k) + "m", "[m]", {328, 26 + 32 * k, 36, 20});
    Label13 = g.Label("Label13", "[Positions are with respect to the central orbit]", {12, 150, 360, 20});
    Label9 = b.Label("Label9", "5. SELECT FORM OF VACUUM CHAMBER :", {362, 200, 382, 20}).FontColor(clNavy);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "", {362, 220, 382, 134},
                               {"Rectangular and square.", "Elliptical and circular.",
                                "'Super' elliptical  i.e. (x/a)^3 + (z/b)^3 = 1.", "'Diamond' shaped.",
                                "Compound shape."});
    StaticText1 = b.StaticText("StaticText1", "Chamber:", {362, 294 + 68, 80, 22});
    StaticText2 = b.StaticText("StaticText2", "RRRR", {446, 294 + 68, 64, 22}).Color(clYellow).Border(sbsSunken);
    GroupBox0 = b.GroupBox("GroupBox0", "NOTES:", {16, 392, 728, 144});
    auto n = b.Inside(GroupBox0);
    Label14 = n.Label("Label14", "- The question mark \"?\" may be used as a wild card in the search string.",
                      {10, 20, 708, 20});
    Label17 = n.Label("Label17", "- A single question mark selects all elements. The search string is case sensitive.",
                      {10, 42, 708, 20});
    Label10 = n.Label("Label10", "- The vacuum chamber wall is better interpreted as the BOUNDARY FOR BEAM LOSS. ",
                      {10, 64, 708, 20});
    Label21 = n.Label("Label21", "Thus it is used  to define pickup plates, collimators, dumps blocks, septa wires etc.",
                      {10, 86, 708, 20});
    Label18 = n.Label("Label18",
                      "- For RF cavities, RFQs and electrostatic lenses use a circular chamber with the inscribed "
                      "radius of the electrodes or poles.",
                      {10, 108, 708, 20});
    ApplyBtn = b.Button("ApplyBtn", "Apply to all units found", {16, 548, 210, 30})
                   .Default()
                   .OnClick(this, &TCustomChamDlg::Click_Apply);
    Button1 = b.Button("Button1", "Confirm one by one", {240, 548, 180, 30}).OnClick(this, &TCustomChamDlg::Click_OneByOne);
    Button2 = b.Button("Button2", "Quit", {604, 548, 140, 30}, mrOk);
    RadioGroup1->OnClick = [this](TObject* s) { Click_Form(s); };
    OnShow = [this](TObject* s) { OnShow_Cham(s); };
}

void TCustomChamDlg::ShowLetters() { StaticText2->SetCaption(std::string{Shape1, Shape2, Shape3, Shape4}); }

void TCustomChamDlg::OnShow_Cham(TObject*) {
    ShowRange();
    SetBasis(0);
    Edit1->SetText("-0.1");
    Edit2->SetText("0.1");
    Edit3->SetText("-0.1");
    Edit4->SetText("0.1");
    // No form is marked at the start although the letters are RRRR. Update stores the letters and
    // not the marked item, so an action without a form choice writes RRRR.
    RadioGroup1->SetItemIndex(-1);
    Shape1 = Shape2 = Shape3 = Shape4 = 'R';
    ShowLetters();
}

void TCustomChamDlg::Click_Form(TObject*) {
    // The letters follow the item order of RadioGroup1, which differs from the order used in the
    // compound dialog. The fifth item has no letter of its own.
    static constexpr char letters[4] = {'R', 'E', 'S', 'D'};
    const int k = RadioGroup1->ItemIndex();
    if (k >= 0 && k <= 3) {
        Shape1 = Shape2 = Shape3 = Shape4 = letters[k];
    } else if (k == 4) {
        int result = 0;
        // Position 0 makes the compound dialog start from the letters passed in and not from a
        // lattice row. The result needs no test, because the letters come back changed only after
        // its "Apply".
        ExecVacFormDlg(this, 0, Shape1, Shape2, Shape3, Shape4, result);
        // Four mixed letters match no single item, so the mark is removed. This also lets
        // "Compound shape." be chosen afresh. An index of -1 falls through both branches above and
        // leaves the letters alone.
        RadioGroup1->SetItemIndex(-1);
    }
    ShowLetters();
}

// Both actions must call this first, since it fills the members that they use. The wall members
// are assigned only after the checks have passed.
bool TCustomChamDlg::CheckData() {
    TInputCheck in(*this);
    const double left = in.Real(Edit1), right = in.Real(Edit2), lower = in.Real(Edit3), upper = in.Real(Edit4);
    // The comparison is strict, so a chamber of zero width, such as -0.1 on both sides, is
    // refused; the next line does the same for the height.
    in.Require(right > left, 630, Edit1);
    in.Require(upper > lower, 631, Edit3);
    // The range is examined only once the wall data are good, because CheckRange may exchange the
    // two index fields.
    if (in.Passed()) CheckRange(in);
    if (!in.Passed()) return false;
    LeftWall = left;
    RightWall = right;
    LowerWall = lower;
    UpperWall = upper;
    TakeSearchText();
    return true;
}

void TCustomChamDlg::Update(int i) const {
    // A unit has two entries in each wall array, the lower limit at 2i - 1 and the upper at 2i;
    // unit 3 uses 5 and 6.
    WallsX[2 * i - 1] = LeftWall;
    WallsX[2 * i] = RightWall;
    WallsZ[2 * i - 1] = LowerWall;
    WallsZ[2 * i] = UpperWall;
    ChamberShape1[i] = Shape1;
    ChamberShape2[i] = Shape2;
    ChamberShape3[i] = Shape3;
    ChamberShape4[i] = Shape4;
}

void TCustomChamDlg::Click_Apply(TObject*) {
    if (!CheckData()) return;
    int count = 0;
    // The limits are those left by CheckData, so they are already in ascending order and within
    // the unit count.
    for (int i = FirstIndex; i <= LastIndex; ++i) {
        if (!Selected(i)) continue;
        Update(i);
        ++count;
    }
    ShowMessage(count > 0 ? UpdatedText(count) : "No units found matching criteria.");
}

void TCustomChamDlg::Click_OneByOne(TObject*) {
    if (!CheckData()) return;
    int found = 0, updated = 0;
    for (int i = FirstIndex; i <= LastIndex; ++i) {
        if (!Selected(i)) continue;
        ++found;
        const int answer = AskUnit(i);
        // Cancel stops the walk without a summary. Units already answered with Yes keep their new
        // data, as Update has stored them at once.
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            Update(i);
            ++updated;
        }
    }
    // Only the units answered Yes have been updated, and only they are counted.
    ShowMessage(found > 0 ? UpdatedText(updated) : "No units found matching criteria.");
}

// The range and unit count must be set before ShowModal, because the show handler copies them into
// the fields. The result does not decide whether changes are kept, since the actions have already
// stored them.
void ExecCustomChamDlg(TComponent* owner, int first, int last, int& modalResult, int unitCount) {
    auto dialog = MakeForm<TCustomChamDlg>(owner);
    dialog->FirstIndex = first;
    dialog->LastIndex = last;
    dialog->UnitTotal = unitCount;
    modalResult = dialog->ShowModal();
}

}  // namespace latticor
