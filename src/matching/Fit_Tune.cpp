// The tune fit dialog.
#include "matching/Fit_Tune.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/Layout.h"
#include "matching/FitCommon.h"
#include "matching/TuneFit.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Passed both to SaveFitTables and to FitLauncherOutcome; the two calls must name the same tables
// for a restore to cover what was saved.
const std::vector<int> TuneFitKinds{109, 111, 132};
constexpr int CodeZeroStep = 1011;  // "Parameter cannot be zero."

bool AcceptGradient(int i) { return IsGradientUnit(i); }

// Yields the index that leads an inventory entry: "12_QF" would give "12". Without an underscore,
// find returns npos and the whole entry comes back.
std::string TrimmedInventoryHead(const std::string& entry) { return entry.substr(0, entry.find('_')); }

}  // namespace

// Lays out the form that TSextFitDlg also uses. Labels kept in fields are those whose captions
// change later, in Populate, in the status display or in the derived constructor; the fixed ones
// are not kept.
TTuneFitDlg::TTuneFitDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "TuneFitDlg", "2-PARAMETER FIT FOR UNCOUPLED TUNES", 640, 600);
    b.Font("Arial", -12);

    GroupBox1 = b.GroupBox("GroupBox1", "1. ENTER DESIRED TUNES:", {8, 8, 624, 80});
    auto g1 = b.Inside(GroupBox1);
    Label1 = g1.Label("Label1", "Horizontal, Qx =", {12, 22, 230, 20});
    Edit1 = g1.Edit("Edit1", {250, 18, 120, 24}).OnChange([this](TObject* s) { OnChange_EditBox(s); });
    Label2 = g1.Label("Label2", "Vertical, Qz =", {12, 50, 230, 20});
    Edit2 = g1.Edit("Edit2", {250, 46, 120, 24}).OnChange([this](TObject* s) { OnChange_EditBox(s); });

    GroupBox2 = b.GroupBox("GroupBox2", "2. CHOOSE FROM INVENTORY:", {8, 94, 624, 150});
    auto g2 = b.Inside(GroupBox2);
    g2.Label("Label3", "EITHER click on unit in inventory", {12, 20, 280, 20});
    g2.Label("Label4", "OR enter directly below the indices and increments to be used", {12, 118, 600, 20});
    ListBox1 = g2.ListBox("ListBox1", {300, 16, 310, 96}).OnClick([this](TObject* s) { OnClick_ListBox1(s); });

    GroupBox3 = b.GroupBox("GroupBox3", "3. UNITS/SERIES AND STEP-SIZES TO BE USED:", {8, 250, 624, 130});
    auto g3 = b.Inside(GroupBox3);
    g3.Label("Label5", "Index of 1st unit or unit in 1st series  =", {12, 22, 330, 20});
    Edit3 = g3.Edit("Edit3", {350, 18, 120, 24}).OnChange([this](TObject* s) { OnChange_EditBox(s); });
    Label6 = g3.Label("Label6", "Index of 2nd unit or unit 2nd series  =", {12, 50, 330, 20});
    Edit4 = g3.Edit("Edit4", {350, 46, 120, 24}).OnChange([this](TObject* s) { OnChange_EditBox(s); });
    g3.Label("Label7", "Step-size for 1st unit/series  =", {12, 78, 330, 20});
    Edit5 = g3.Edit("Edit5", {350, 74, 120, 24}).OnChange([this](TObject* s) { OnChange_EditBox(s); });
    Label8 = g3.Label("Label8", "Step-size for 2nd unit/series  =", {12, 106, 330, 20});
    Edit6 = g3.Edit("Edit6", {350, 102, 120, 24}).OnChange([this](TObject* s) { OnChange_EditBox(s); });

    // The handler is bound by a pointer to a virtual member, which still dispatches on the
    // object's real class, so in the chromaticity dialog this button runs that dialog's own
    // Compute.
    Button1 = b.Button("Button1", "(Re-) Compute", {250, 388, 140, 28}).OnClick(this, &TTuneFitDlg::OnClick_Compute);

    GroupBox4 = b.GroupBox("GroupBox4", "STATUS:", {8, 424, 624, 104});
    auto g4 = b.Inside(GroupBox4);
    Label9 = g4.Label("Label9", "Qx", {250, 16, 120, 20}).Alignment(taRightJustify);
    Label10 = g4.Label("Label10", "Qz", {400, 16, 120, 20}).Alignment(taRightJustify);
    g4.Label("Label11", "Desired values  =", {12, 38, 200, 20});
    Label12 = g4.Label("Label12", "", {250, 38, 120, 20}).Alignment(taRightJustify);
    Label13 = g4.Label("Label13", "", {400, 38, 120, 20}).Alignment(taRightJustify);
    g4.Label("Label14", "Obtained values  =", {12, 58, 200, 20});
    Label15 = g4.Label("Label15", "", {250, 58, 120, 20}).Alignment(taRightJustify);
    Label16 = g4.Label("Label16", "", {400, 58, 120, 20}).Alignment(taRightJustify);
    g4.Label("Label17", "Residual errors  =", {12, 78, 200, 20});
    Label18 = g4.Label("Label18", "", {250, 78, 120, 20}).Alignment(taRightJustify);
    Label19 = g4.Label("Label19", "", {400, 78, 120, 20}).Alignment(taRightJustify);

    GroupBox5 = b.GroupBox("GroupBox5", "NOTES:", {8, 532, 450, 62});
    auto g5 = b.Inside(GroupBox5);
    // ReadUnitsAndSteps accordingly accepts equal indices; adding a check for distinct units would
    // disable this use.
    g5.Label("Label20", "-To force a \"best fit\" with one variable only, enter the same index for both units.",
             {8, 16, 434, 18});
    Label21 = g5.Label("Label21",
             "- The inventory box shows only named units, but any unit with a gradient can be used by entering its "
             "index directly.",
             {8, 32, 434, 28});

    OKBtn = b.Button("OKBtn", "OK - accept new values", {466, 536, 166, 26}, mrOk).Default();
    // Has no fixed modal result; OnClick_Reset picks it according to whether a fit was run.
    CancelBtn =
        b.Button("CancelBtn", "Reset original values", {466, 566, 166, 26}).Cancel().OnClick(this, &TTuneFitDlg::OnClick_Reset);

    // Filling waits for OnCreate because Populate is virtual. Called directly in this constructor,
    // it would run this class's version even for a TSextFitDlg, which would then open with tunes
    // instead of chromaticities.
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(0);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
        Populate();
    };
}

// The form caption follows the view of the working window, while FillInputs picks the field
// captions by FitSeesRing. TuneX and TuneZ supply the starting targets in both cases.
void TTuneFitDlg::Populate() {
    if (WorkingWindow.view() == "line") SetCaption("2-PARAMETER FIT FOR PHASES ADVANCES");
    FillInputs(&AcceptGradient, {"Horizontal, Qx =", "Vertical, Qz =", "Qx", "Qz"},
               {"Horizontal phase advance, [rad] =", "Vertical phase advance, [rad] =", "mux", "muz"}, TuneX, TuneZ,
               "0.001");
}

// Shared start-up for this dialog and the chromaticity dialog, which differ in the filter,
// captions, targets and first step passed in. Clearing FitComputed makes a Reset before any
// Compute report "unchanged", and FillFirstUnit sends the first inventory click to the first unit.
void TTuneFitDlg::FillInputs(bool (*accept)(int), const TTargetCaptions& ring, const TTargetCaptions& line,
                             double targetX, double targetZ, const char* step) {
    FillFirstUnit = true;
    FitComputed = false;
    Edit1->SetColor(static_cast<TColor>(0x00FFFFDD));
    Edit2->SetColor(static_cast<TColor>(0x00FFFFDD));
    // Sorting is switched off so that the entries stay in the order FitInventory returns them.
    ListBox1->SetSorted(false);
    ListBox1->Items().Clear();
    for (const std::string& item : FitInventory(accept)) ListBox1->Items().Add(item);
    ListBox1->SetItemIndex(-1);
    // The same two boxes hold ring or line quantities; just the wording of the fields and status
    // columns changes.
    const TTargetCaptions& captions = FitSeesRing() ? ring : line;
    Label1->SetCaption(captions.FieldX);
    Label2->SetCaption(captions.FieldZ);
    Label9->SetCaption(captions.RowX);
    Label10->SetCaption(captions.RowZ);
    Edit1->ShowValue(targetX, FitNumberText(targetX));
    Edit2->ShowValue(targetZ, FitNumberText(targetZ));
    Edit3->SetText("");
    Edit4->SetText("");
    Edit5->SetText(step);
    Edit6->SetText(step);
    ClearStatus();
}

void TTuneFitDlg::ClearStatus() {
    for (TLabel* l : {Label12, Label13, Label15, Label16, Label18, Label19}) l->SetCaption("");
}

// Shown results belong to the inputs of the last Compute, so an edit blanks them.
void TTuneFitDlg::OnChange_EditBox(TObject*) { ClearStatus(); }

// Clicks fill the first and second unit in turn, each with its proposed step, so a third click
// overwrites the first unit. When no unit comes back, the turn is left as it was.
void TTuneFitDlg::OnClick_ListBox1(TObject*) {
    std::string entry;
    const int i = ClickedInventoryUnit(*ListBox1, entry, [this] { ClearStatus(); });
    if (i == 0) return;
    // A virtual call: the chromaticity dialog bases its proposal on the sextupole strength
    // instead.
    const double step = ProposedStep(i);
    if (FillFirstUnit) {
        Edit3->SetText(TrimmedInventoryHead(entry));
        Edit5->ShowValue(step, FitNumberText(step));
        FillFirstUnit = false;
    } else {
        Edit4->SetText(TrimmedInventoryHead(entry));
        Edit6->ShowValue(step, FitNumberText(step));
        FillFirstUnit = true;
    }
}

double TTuneFitDlg::ProposedStep(int i) const { return std::max(0.001 * std::fabs(GradientValue(i)), 0.001); }

// Fills the status table and readies the form for another round. The residuals are passed in
// rather than computed here, so each caller decides how they are formed.
void TTuneFitDlg::ShowStatus(double desiredX, double desiredZ, double obtainedX, double obtainedZ,
                             double residualX, double residualZ) {
    ShowNumber(Label12, desiredX, FitNumberText(desiredX));
    ShowNumber(Label13, desiredZ, FitNumberText(desiredZ));
    ShowNumber(Label15, obtainedX, FitNumberText(obtainedX));
    ShowNumber(Label16, obtainedZ, FitNumberText(obtainedZ));
    ShowNumber(Label18, residualX, FitNumberText(residualX));
    ShowNumber(Label19, residualZ, FitNumberText(residualZ));
    ListBox1->SetItemIndex(-1);
    Edit1->SetFocus();
    // The next click starts a fresh pair instead of continuing a half-finished one.
    FillFirstUnit = true;
}

// Reads the two units and steps for both dialogs. The result covers whatever the caller checked
// earlier with the same object, not just these four boxes. The output arguments are written even
// on failure, so a caller must discard them when this returns false.
bool TTuneFitDlg::ReadUnitsAndSteps(TInputCheck& in, bool (*accept)(int), const char* strength, int& u1, int& u2,
                                    double& s1, double& s2) {
    u1 = in.Integer(Edit3, CodeBadInteger);
    u2 = in.Integer(Edit4, CodeBadInteger);
    in.Require(u1 >= 1 && u1 <= UnitCount, CodeOutOfRange, Edit3);
    in.Require(u2 >= 1 && u2 <= UnitCount, CodeOutOfRange, Edit4);
    // The && keeps accept from being called with an index that failed the range check. The
    // strength text completes the message, for example "First unit/series does not have a
    // k-gradient value."
    in.Require(in.Passed() && accept(u1), std::string("First unit/series does not have a ") + strength + " value.",
               Edit3, "PLEASE RE-EDIT", MB_ICONERROR);
    in.Require(in.Passed() && accept(u2), std::string("Second unit/series does not have a ") + strength + " value.",
               Edit4, "PLEASE RE-EDIT", MB_ICONERROR);
    s1 = in.Real(Edit5, CodeBadValue);
    s2 = in.Real(Edit6, CodeBadValue);
    // Only zero is refused; a negative step passes.
    in.Require(s1 != 0, CodeZeroStep, Edit5);
    in.Require(s2 != 0, CodeZeroStep, Edit6);
    return in.Passed();
}

// Checks the inputs, runs the fit and shows the tunes reached. The wanted values are stored after
// all checks have passed, so a rejected entry leaves the previous ones in place.
void TTuneFitDlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    const double qx = in.Expression(Edit1, CodeBadValue);
    const double qz = in.Expression(Edit2, CodeBadValue);
    // The same test applies when the boxes hold phase advances of a line.
    in.Require(qx > 0, CodeNotPositive, Edit1);
    in.Require(qz > 0, CodeNotPositive, Edit2);
    int u1 = 0, u2 = 0;
    double s1 = 0, s2 = 0;
    if (!ReadUnitsAndSteps(in, &AcceptGradient, "k-gradient", u1, u2, s1, s2)) return;
    DesiredQx = qx;
    DesiredQz = qz;

    Screen->SetCursor(crHourGlass);
    // Set whatever the fit returns, so leaving by Reset after an unsuccessful run still asks for
    // the saved strengths.
    FitComputed = true;
    LastFitResult = RunTuneFit({u1, u2, s1, s2, qx, qz});
    // TuneX and TuneZ are read after the fit, and residuals are obtained minus desired: 6.1998
    // against a wanted 6.2 shows -0.0002.
    ShowStatus(DesiredQx, DesiredQz, TuneX, TuneZ, TuneX - DesiredQx, TuneZ - DesiredQz);
    Screen->SetCursor(crDefault);
}

// 3 tells the launcher to restore, 2 that no fit was run.
void TTuneFitDlg::OnClick_Reset(TObject*) { SetModalResult(FitComputed ? 3 : 2); }

// Saving must come before ShowModal, because Compute changes strengths while the dialog is open.
// The form is still alive when FitComputed is read, which lets the outcome depend on both the
// closing button and whether a fit ran.
void ExecTuneFitDlg(TComponent* owner, int& outcome) {
    SaveFitTables(TuneFitKinds);
    auto d = MakeForm<TTuneFitDlg>(owner);
    const int result = d->ShowModal();
    outcome = FitLauncherOutcome(result, d->FitComputed, TuneFitKinds);
}

}  // namespace latticor
