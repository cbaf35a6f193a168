// The dipole and quadrupole eddy-current calculators.
#include "aidsui/AidEddy.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/StampedBlocks.h"
#include "aidsui/AidBlocks.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/ShellServices.h"
#include "core/StampedBlocks.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/NumberBoxes.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Runs the eddy-current dialogs of dipoles and quadrupoles with one form, whose IsDipole flag
// picks the texts, mode orders and formulas. ExecEddyInput sets Position and shows the form;
// OnShow_Dlg then fills the fields from the lattice and the unit's eddy set. The two compute
// buttons read the fields, call the time-constant functions and keep inputs and outputs in
// Results, whose Computed flags tell which parts hold. OnClick_OK hands Results to
// StoreEddyResults. DialogStrings and OnClick_Load share a fixed line order, so they must be
// changed together.
constexpr const char* NotComputed = " *** ";
constexpr TColor Tint = TColor(0xFFFFCC);      // $CCFFFF
constexpr TColor Yellowish = TColor(0xFFFF80);  // $80FFFF
constexpr TColor Pale = TColor(0xDDFFFF);       // $FFFFDD

// Orders of the modes: transverse i, longitudinal j (1, 3, 5).
int TransverseOrder(bool isDipole, int a) { return isDipole ? 2 * a + 1 : 2 * a + 2; }

// "T i,j =" of set entry e (1-based): entries run over j fastest.
std::string ModeLabel(bool isDipole, int e) {
    // Entry 5 gives a = 1 and j = 3, so the label is "T 3,3 =" for a dipole and "T 4,3 =" for a
    // quadrupole.
    const int a = (e - 1) / 3, j = 2 * ((e - 1) % 3) + 1;
    return "T " + std::to_string(TransverseOrder(isDipole, a)) + "," + std::to_string(j) + " =";
}

// The ending of the titles of the dipole's and the quadrupole's blocks: either loads into the other.
constexpr const char* EddyBlockTitle = "EDDY CURRENT INPUT/RESULTS- can be reloaded, do not re-format";

}  // namespace

// Only builds the controls and their handlers. The unit is not known yet, so nothing here may
// depend on Position.
TEddyInputDlg::TEddyInputDlg(TComponent* owner, bool isDipole) : TForm(owner), IsDipole(isDipole) {
    TFormBuilder b(*this, isDipole ? "EddyInputD_Dlg" : "EddyInputQ_Dlg",
                   isDipole ? "DIPOLE  EDDY  CURRENT  CALCULATOR" : "QUADRUPOLE  EDDY  CURRENT  CALCULATOR",
                   isDipole ? 640 : 641, isDipole ? 690 : 687);
    b.Colour(clSilver).Font("Times New Roman", 13, fsBold).Position(poDesigned).At(ScreenUnit200, ScreenUnit40);

    GroupBox7 = b.GroupBox("GroupBox7", isDipole ? "DIPOLE :" : "QUADRUPOLE :", {8, 4, 624, 74});
    auto g7 = b.Inside(GroupBox7);
    StaticText1 = g7.StaticText("StaticText1", "", {10, 18, 360, 20}).Color(Yellowish);
    // Labels[k] must stay the label of Field(k): DialogStrings prints the two together, and
    // OnClick_YokeKind hides them together.
    Labels[3] = g7.Label("Label3",
                         isDipole ? "* Magnet half gap     [needed for chamber and yoke calculations]   [m] = "
                                  : "* Radius of  inscribed circle    [needed for chamber and yoke calculations]   [m] = ",
                         {10, 46, 500, 18});
    Edit3 = g7.Edit("Edit3", {512, 42, 104, 24});

    GroupBox1 = b.GroupBox("GroupBox1", "ENTER  VACUUM  CHAMBER  DATA :", {8, 84, 306, 140});
    auto g1 = b.Inside(GroupBox1);
    Labels[1] = g1.Label("Label1", "* Left wall [m] =", {8, 22, 180, 18});
    Edit1 = g1.Edit("Edit1", {192, 18, 106, 24});
    Labels[2] = g1.Label("Label2", "* Right wall [m] =", {8, 50, 180, 18});
    Edit2 = g1.Edit("Edit2", {192, 46, 106, 24});
    Labels[4] = g1.Label("Label4", "Wall thickness [m] =", {8, 78, 180, 18});
    Edit4 = g1.Edit("Edit4", {192, 74, 106, 24});
    Labels[5] = g1.Label("Label5", "Resistivity [ohm m] =", {8, 106, 180, 18});
    Edit5 = g1.Edit("Edit5", {192, 102, 106, 24});

    GroupBox2 = b.GroupBox("GroupBox2", isDipole ? "ENTER  ADDITIONAL YOKE  DATA :" : "ENTER  YOKE  DATA :",
                           {322, 84, 310, 224});
    auto g2 = b.Inside(GroupBox2);
    RadioButton1 = g2.RadioButton("RadioButton1", "Laminated yoke", {10, 20, 130, 20}, true)
                       .OnClick(this, &TEddyInputDlg::OnClick_YokeKind);
    RadioButton2 = g2.RadioButton("RadioButton2", "Solid yoke", {160, 20, 130, 20})
                       .OnClick(this, &TEddyInputDlg::OnClick_YokeKind);
    const char* yokeLabels[6] = {"Pole width [m] =",
                                 "Lamination thickness [m] =",
                                 "End plate thickness [m] =",
                                 isDipole ? "Lamination resistivity [ohm m] =" : "Yoke resistivity [ohm m] =",
                                 isDipole ? "End plate resistivity [ohm m] =" : "End plate resist. [ohm m] =",
                                 "Path length in iron [m] ="};
    // Addresses of the members, so that the loop can create fields 6 to 11 and store each pointer
    // in its own member.
    TEdit** yokeEdits[6] = {&Edit6, &Edit7, &Edit8, &Edit9, &Edit10, &Edit11};
    for (int k = 0; k < 6; ++k) {
        const int top = 48 + 28 * k;
        Labels[6 + k] = g2.Label("Label" + std::to_string(6 + k), yokeLabels[k], {8, top + 4, 190, 18});
        *yokeEdits[k] = g2.Edit("Edit" + std::to_string(6 + k), {198, top, 104, 24});
    }
    Edit6->SetColor(Pale);
    Edit11->SetColor(Pale);

    GroupBox3 = b.GroupBox("GroupBox3", "VAC. CHAMBER TIME CONSTANTS, T [s] :", {8, 230, 306, 204});
    GroupBox3->SetColor(Tint);
    auto g3 = b.Inside(GroupBox3);
    GroupBox4 = b.GroupBox("GroupBox4", "LAMINATED YOKE TIME CONSTANTS,  T [s]:", {322, 314, 310, 120});
    GroupBox4->SetColor(Tint);
    auto g4 = b.Inside(GroupBox4);
    g4.Label("StaticText11", "Lamination: principal mode, T 1,1 =", {8, 26, 196, 18});
    LaminationText = g4.StaticText("LaminationText", NotComputed, {206, 24, 96, 20}).Border(sbsSunken);
    g4.Label("StaticText12", "End plate:    principal mode, T 1,1 =", {8, 56, 196, 18});
    EndPlateText = g4.StaticText("EndPlateText", NotComputed, {206, 54, 96, 20}).Border(sbsSunken);
    // Takes the same corner as GroupBox4; OnClick_YokeKind shows one of the two at a time.
    GroupBox5 = b.GroupBox("GroupBox5", "SOLID YOKE TIME CONSTANTS,  T [s]:", {322, 314, 310, 204});
    GroupBox5->SetColor(Tint);
    auto g5 = b.Inside(GroupBox5);
    // Entries count from 1, as in the arrays of time constants, while the text controls are stored
    // from 0.
    for (int e = 1; e <= Modes(); ++e) {
        const int top = 20 + 20 * (e - 1);
        g3.Label("ChamberLabel" + std::to_string(e), ModeLabel(isDipole, e), {12, top + 2, 80, 18});
        ChamberTexts[e - 1] = g3.StaticText("ChamberTau" + std::to_string(e), NotComputed, {100, top, 120, 19})
                                  .Border(sbsSunken);
        g5.Label("SolidLabel" + std::to_string(e), ModeLabel(isDipole, e), {12, top + 2, 80, 18});
        SolidTexts[e - 1] =
            g5.StaticText("SolidTau" + std::to_string(e), NotComputed, {100, top, 120, 19}).Border(sbsSunken);
    }

    GroupBox6 = b.GroupBox("GroupBox6", "RESISTIVITIES (20 deg. C) [ohm m] :", {8, 440, 306, 82});
    auto g6 = b.Inside(GroupBox6);
    const char* resistivities[6] = {"Stainless steel   72 E-8", "InconnelX        122 E-8", "Carbon steel      10 E-8",
                                    "Titanium        4.4 E-8",  "Copper           1.7 E-8", "Aluminium    2.8 E-8"};
    // Two columns filled row by row: k = 3 lands in the right column of the second row, at 158,
    // 38.
    for (int k = 0; k < 6; ++k)
        g6.Label("Resistivity" + std::to_string(k + 1), resistivities[k], {8 + 150 * (k % 2), 18 + 20 * (k / 2), 146, 18});
    b.Label("Label32",
            isDipole ? "*   Chamber dimensions corresponding to the pole width.   If data is saved, then these items "
                       "will be updated in the lattice database."
                     : "* If data is saved, then these items will be updated in the lattice database.",
            {8, 528, 624, 36})
        ->SetWordWrap(true);

    Button1 = b.Button("Button1", "(Re-) Compute chamber", {8, 572, 150, 30}).OnClick(this, &TEddyInputDlg::OnClick_Chamber);
    Button2 = b.Button("Button2", "(Re-) Compute yoke", {164, 572, 150, 30}).OnClick(this, &TEddyInputDlg::OnClick_Yoke);
    // The click handler stores the results, and the modal result mrOk closes the dialog.
    OKBtn = b.Button("OKBtn", "Finished - Save eddy data", {322, 572, 152, 30}, mrOk)
                .Default()
                .OnClick(this, &TEddyInputDlg::OnClick_OK);
    // Has no handler: the dialog stores nothing here, and the caller learns of the choice from the
    // modal result.
    CancelBtn = b.Button("CancelBtn", "Cancel - Delete eddy data", {480, 572, 152, 30}, EddyDataDeleted);
    Button3 = b.Button("Button3", "Copy to clipboard", {8, 614, 140, 30}).OnClick(this, &TEddyInputDlg::OnClick_Clipboard);
    Button4 = b.Button("Button4", "Copy to notebook", {154, 614, 140, 30}).OnClick(this, &TEddyInputDlg::OnClick_Notebook);
    Button5 = b.Button("Button5", "Load from notebook", {300, 614, 150, 30}).OnClick(this, &TEddyInputDlg::OnClick_Load);
    Edit12 = b.Edit("Edit12", {456, 617, 176, 24}, "Paste time stamp");

    // Edits that invalidate what was computed from them: a change of the text, or a click in the field.
    Edit1->OnChange = [this](TObject*) { ClearChamber(); };
    Edit6->OnChange = [this](TObject*) { ClearYoke(); };
    // The handler keeps its own copy of clear, because it is called long after this constructor
    // has returned.
    auto onClickIn = [](TEdit* e, std::function<void()> clear) {
        e->OnMouseUp = [clear](TObject*, TMouseButton b, TShiftState, int, int) {
            if (b == mbLeft) clear();
        };
    };
    for (TEdit* e : {Edit4, Edit5}) onClickIn(e, [this] { ClearChamber(); });
    for (TEdit* e : {Edit6, Edit7, Edit8, Edit9, Edit10, Edit11}) onClickIn(e, [this] { ClearYoke(); });
    for (TEdit* e : {Edit1, Edit2})
        onClickIn(e, [this] {
            ClearChamber();
            ClearYoke();
        });
    // The fields are filled on showing, since ExecEddyInput sets Position only after the form is
    // constructed.
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

// k must be 1 to 11, the numbering that TAidFault::Field uses too. The time stamp field, Edit12,
// is not part of it.
TEdit* TEddyInputDlg::Field(int k) const {
    TEdit* const fields[11] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10, Edit11};
    return fields[k - 1];
}

// The flag and the captions go together: DialogStrings decides by the flag whether to print the
// captions.
void TEddyInputDlg::ClearChamber() {
    Results.ChamberComputed = false;
    for (int e = 0; e < Modes(); ++e) ChamberTexts[e]->SetCaption(NotComputed);
}

// Clears both kinds of yoke, whichever is selected, so that results of the other kind cannot
// linger after a switch and a new computation.
void TEddyInputDlg::ClearYoke() {
    Results.LaminatedComputed = Results.SolidComputed = false;
    for (int e = 0; e < Modes(); ++e) SolidTexts[e]->SetCaption(NotComputed);
    LaminationText->SetCaption(NotComputed);
    EndPlateText->SetCaption(NotComputed);
}

void TEddyInputDlg::OnShow_Dlg(TObject*) {
    const int p = Position;
    SetIndex = EddySetOfUnit(p);
    // A reference into the global table, not a copy.
    TEddySet& s = AuxEddySets[SetIndex];
    StaticText1->SetCaption("Selected unit=" + StrInt(p) + ". " + std::string(UnitName[p].view()));
    const bool vertical = EddyWallsVertical(p, IsDipole);
    Labels[1]->SetCaption(vertical ? "* Lower wall [m] =" : "* Left wall [m] =");
    Labels[2]->SetCaption(vertical ? "* Upper wall [m] =" : "* Right wall [m] =");
    double low = 0, high = 0;
    EddyChamberWalls(p, IsDipole, low, high);
    // ShowValue gets the full number beside its rounded text. A wall at 0.0123456 m reads 0.01235,
    // yet ReadPlain takes the full number while the field still has its shown value.
    Edit1->ShowValue(low, StrFixed(low, 10, 5));
    Edit2->ShowValue(high, StrFixed(high, 10, 5));
    Edit3->ShowValue(HalfGap[p], StrFixed(HalfGap[p], 10, 6));
    // Has to come before the fields below are filled from s, or they would show the set without
    // its defaults.
    ApplyEddyDefaults(s, IsDipole, HalfGap[p]);
    Edit4->ShowValue(s.WallThickness, StrFixed(s.WallThickness, 10, 8));
    Edit5->ShowValue(s.WallResistivity, StrFixed(s.WallResistivity, 12, 10));
    Edit6->ShowValue(s.PoleWidth, StrFixed(s.PoleWidth, 10, 6));
    Edit7->ShowValue(s.LaminationThickness, StrFixed(s.LaminationThickness, 10, 8));
    Edit8->ShowValue(s.EndPlateThickness, StrFixed(s.EndPlateThickness, 10, 8));
    Edit9->ShowValue(s.LaminationResistivity, StrFixed(s.LaminationResistivity, 12, 10));
    Edit10->ShowValue(s.EndPlateResistivity, StrFixed(s.EndPlateResistivity, 12, 10));
    Edit11->ShowValue(s.IronPathLength, StrFixed(s.IronPathLength, 12, 6));
    (s.SolidYoke ? RadioButton2 : RadioButton1)->SetChecked(true);
    // Called directly, so that the visible groups match the loaded yoke kind without relying on
    // SetChecked to raise a click.
    OnClick_YokeKind(nullptr);
    // This is a warning only: the dialog stays usable and both computations can still be started.
    if (!EddyChamberFitsGap(p, IsDipole, s.WallThickness))
        MessageBox(std::string("Vacuum chamber is too big, or is off-centred, and does not fit in ") +
                       (IsDipole ? "dipole" : "quadrupole") +
                       " gap. Please edit main lattice data.\r\nCalculation will continue as this is not currently "
                       "critical.",
                   "WARNING", MB_OK | MB_ICONINFORMATION);
    // Comes after the fields are filled, so the dialog opens with no result marked as computed.
    ClearChamber();
    ClearYoke();
}

// A solid yoke has no laminations or end plates, so fields 7, 8 and 10 are hidden with their
// labels. Their texts are kept and return when the laminated yoke is chosen again.
void TEddyInputDlg::OnClick_YokeKind(TObject*) {
    const bool laminated = RadioButton1->Checked();
    GroupBox4->SetVisible(laminated);
    GroupBox5->SetVisible(!laminated);
    for (TControl* c : std::initializer_list<TControl*>{Labels[7], Labels[8], Labels[10], Edit7, Edit8, Edit10})
        c->SetVisible(laminated);
}

// On failure the user has already been told and the field has the focus, so callers just return.
bool TEddyInputDlg::ReadPlain(int field, double& value) {
    if (ReadPlainNumber(*Field(field), value)) return true;
    ShowUnreadableField("PLEASE RE-EDIT", CodeNotNumber, Field(field));
    FocusAndSelect(Field(field));
    return false;
}

// Like ReadPlain, but the text may be an expression; the yoke uses it for the pole width and the
// iron path length. An error of 0 means that the text was evaluated.
bool TEddyInputDlg::ReadExpression(int field, double& value) {
    if (const std::optional<double> shown = Field(field)->ShownValue()) {
        value = *shown;
        return true;
    }
    std::string text = Field(field)->Text();
    int error = 0;
    EvaluateExpression(text, value, error);
    if (error == 0) return true;
    ShowExpressionError("PLEASE RE-EDIT", error, Field(field), ErrorCodeText(CodeNotNumber));
    FocusAndSelect(Field(field));
    return false;
}

void TEddyInputDlg::ShowFault(const TAidFault& fault) {
    // A fault without a field of its own gets a null pointer, for which FocusAndSelect does
    // nothing.
    ShowAidFault(fault, fault.Field >= 1 && fault.Field <= 11 ? Field(fault.Field) : nullptr);
}

void TEddyInputDlg::OnClick_Chamber(TObject*) {
    // Clearing first means that a refused field or a fault leaves the placeholders, not time
    // constants of earlier input.
    ClearChamber();
    TEddyChamberInput in;
    in.IsDipole = IsDipole;
    // The length is taken from the lattice; the dialog has no field for it.
    in.MagnetLength = UnitLength[Position];
    // Reading stops at the first field that fails, so the user sees one message at a time, in
    // field order.
    if (!ReadPlain(1, in.WallLow) || !ReadPlain(2, in.WallHigh) || !ReadPlain(3, in.HalfGap) ||
        !ReadPlain(4, in.Thickness) || !ReadPlain(5, in.Resistivity))
        return;
    TEddyModes taus;
    if (const TAidFault fault = ChamberTimeConstants(in, taus)) return ShowFault(fault);
    for (int e = 1; e <= Modes(); ++e) ShowNumber(ChamberTexts[e - 1], taus[e], StrFixedFit(taus[e], 12, 8));
    // Reached only when the computation succeeded. The input is kept with its time constants, so
    // both go to StoreEddyResults as one consistent set.
    Results.Chamber = in;
    Results.ChamberTau = taus;
    Results.ChamberComputed = true;
}

void TEddyInputDlg::OnClick_Yoke(TObject*) {
    // As for the chamber, the old results go before anything is read.
    ClearYoke();
    TEddyYokeInput in;
    in.IsDipole = IsDipole;
    in.Solid = RadioButton2->Checked();
    in.MagnetLength = UnitLength[Position];
    // These four values are needed by both kinds of yoke. The half gap is the same field that the
    // chamber uses.
    if (!ReadPlain(3, in.HalfGap) || !ReadExpression(6, in.PoleWidth) || !ReadPlain(9, in.YokeResistivity) ||
        !ReadExpression(11, in.IronPathLength))
        return;
    if (!in.Solid) {
        // The thickness checks come after the ones common to both yokes.
        double v[3] = {};
        // v follows this order: lamination thickness, end plate thickness, end plate resistivity.
        // The hidden fields of a solid yoke are not read, so an unreadable text in them does no
        // harm.
        const int fields[3] = {7, 8, 10};
        for (int k = 0; k < 3; ++k)
            if (!ReadPlain(fields[k], v[k])) return;
        in.LaminationThickness = v[0];
        in.EndPlateThickness = v[1];
        in.EndPlateResistivity = v[2];
    }
    TEddyYokeResult r;
    if (const TAidFault fault = YokeTimeConstants(in, r)) return ShowFault(fault);
    Results.Yoke = in;
    Results.YokeResult = r;
    // One flag is set according to the kind computed; the other is still false from ClearYoke.
    if (in.Solid) {
        for (int e = 1; e <= Modes(); ++e) ShowNumber(SolidTexts[e - 1], r.SolidTau[e], StrFixedFit(r.SolidTau[e], 12, 8));
        Results.SolidComputed = true;
    } else {
        ShowNumber(LaminationText, r.LaminationTau, StrFixedFit(r.LaminationTau, 12, 8));
        ShowNumber(EndPlateText, r.EndPlateTau, StrFixedFit(r.EndPlateTau, 12, 8));
        Results.LaminatedComputed = true;
    }
}

void TEddyInputDlg::OnClick_OK(TObject*) {
    // An index below 1 means that the unit has no eddy set to store into.
    if (SetIndex >= 1) StoreEddyResults(Position, SetIndex, Results);
}

// Writes the dialog as text lines. Counted after the title they are the unit, half gap, two walls,
// two chamber values and the yoke kind, seven in all, followed by six yoke values if laminated or
// three if solid. OnClick_Load relies on these positions.
void TEddyInputDlg::DialogStrings() {
    Block.Clear();
    Block.Add(TimeStampText());
    Block.Add(std::string(IsDipole ? "DIPOLE " : "QUAD ") + EddyBlockTitle);
    Block.Add(StaticText1->Caption());
    // The half gap and walls have fixed captions here, since the labels on the form are longer or
    // change with the plane of the walls.
    Block.Add((IsDipole ? "Dipole half gap [m]=" : "Inscribed radius [m]=") + Edit3->Text());
    Block.Add("Left/lower wall [m]=" + Edit1->Text());
    Block.Add("Right/upper wall [m]=" + Edit2->Text());
    auto line = [this](int k) { Block.Add(Labels[k]->Caption() + Field(k)->Text()); };
    line(4);
    line(5);
    if (RadioButton1->Checked()) {
        Block.Add("Laminated yoke");
        for (int k : {6, 7, 8, 9, 10}) line(k);
    } else {
        Block.Add("Solid yoke");
        for (int k : {6, 9}) line(k);
    }
    // The iron path length closes the inputs for both kinds, after the fields that differ. Results
    // follow behind it, so they do not shift the lines that are loaded back.
    line(11);
    // The modes by longitudinal order, each line with its own mode's value.
    auto modes = [this](const std::array<TStaticText*, 9>& texts) {
        for (int jb = 0; jb < 3; ++jb)
            for (int a = 0; a < (IsDipole ? 3 : 2); ++a) {
                // For a dipole the entries come out as 1, 4, 7, then 2, 5, 8, then 3, 6, 9: T 1,1,
                // T 3,1, T 5,1, then T 1,3 and so on.
                const int e = 3 * a + jb + 1;
                Block.Add(ModeLabel(IsDipole, e) + texts[e - 1]->Caption());
            }
    };
    // A part that is not computed is left out, so the block does not carry placeholders as
    // results.
    if (Results.ChamberComputed) modes(ChamberTexts);
    if (Results.LaminatedComputed) {
        Block.Add("Lamination: principal mode, T 1,1 =" + LaminationText->Caption());
        Block.Add("End plate:    principal mode, T 1,1 =" + EndPlateText->Caption());
    }
    if (Results.SolidComputed) modes(SolidTexts);
    Block.Add("");
}

void TEddyInputDlg::OnClick_Clipboard(TObject*) {
    // The block is rebuilt on every copy, so it shows the fields as they are now under a fresh
    // time stamp.
    DialogStrings();
    CopyBlockToClipboard(Block);
}

void TEddyInputDlg::OnClick_Notebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(Block);
}

void TEddyInputDlg::OnClick_Load(TObject*) {
    // Values from the line after the title on: the unit, the half gap, the walls, the chamber, the yoke kind.
    std::vector<std::string> values;
    // The number of lines depends on the yoke kind, which is itself the seventh value. So seven
    // are read first, and the block is then read again in full: 7 + 6 = 13 laminated, 7 + 3 = 10
    // solid. If either read fails, the fields stay untouched.
    if (!LoadNotebookValues(*Edit12, EddyBlockTitle, 7, values)) return;
    const bool laminated = values[6] == "Laminated yoke";
    if (!LoadNotebookValues(*Edit12, EddyBlockTitle, laminated ? 13 : 10, values)) return;
    // The half gap stands first because the block lists it before the walls. The order of this
    // list must match the lines of DialogStrings.
    std::vector<TEdit*> fields = {Edit3, Edit1, Edit2, Edit4, Edit5};
    if (laminated) fields.insert(fields.end(), {Edit6, Edit7, Edit8, Edit9, Edit10, Edit11});
    else fields.insert(fields.end(), {Edit6, Edit9, Edit11});
    // Drops value 0, the unit's caption, and value 6, the yoke kind, as neither belongs in a
    // field. That leaves 5 + 6 = 11 values for a laminated yoke and 5 + 3 = 8 for a solid one, as
    // many as there are fields.
    std::vector<std::string> loaded(values.begin() + 1, values.begin() + 6);
    loaded.insert(loaded.end(), values.begin() + 7, values.end());
    SetLoadedInputs(fields, loaded);
    // A loaded text equal to the old one changes nothing by itself: the results go in every case.
    ClearChamber();
    ClearYoke();
}

namespace {

template <class TDialog>
void ExecEddyInput(TComponent* owner, int position, int& setIndex, int& result) {
    setIndex = EddySetOfUnit(position);
    // Without an eddy set there is nothing to edit: no dialog appears, and the caller gets the
    // same result as after the delete button.
    if (setIndex < 1) {
        result = EddyDataDeleted;
        return;
    }
    auto dialog = MakeForm<TDialog>(owner);
    // Must precede ShowModal, because OnShow_Dlg looks up the unit and its set from Position.
    dialog->Position = position;
    result = dialog->ShowModal();
    // Read back from the dialog, which looked the set up again when it was shown.
    setIndex = dialog->SetIndex;
}

}  // namespace

void ExecEddyInputD_Dlg(TComponent* owner, int position, int& setIndex, int& result) {
    ExecEddyInput<TEddyInputD_Dlg>(owner, position, setIndex, result);
}

void ExecEddyInputQ_Dlg(TComponent* owner, int position, int& setIndex, int& result) {
    ExecEddyInput<TEddyInputQ_Dlg>(owner, position, setIndex, result);
}

}  // namespace latticor
