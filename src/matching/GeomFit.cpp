// The staged geometry fit shared by the end-point and the ring-closing dialogs.
#include "matching/GeomFit.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Runs a geometry fit in four stages: elevation angle, horizontal angle, height and X-Y position.
// ShowStage prepares the stage box for FitStage, and a list click or typing supplies unit indices
// and steps. Compute passes them to the stage's own fit, which checks the fields, asks about units
// that would disturb another quantity, calls the press function and then shows new results or a
// refusal. The fits work on the shared lattice tables, so SaveResetCopies has to run before the
// first Compute, and CloseFit restores from those copies when needed before it erases them.
constexpr double Pi = std::numbers::pi;
constexpr int CodeZeroStep = 1011;  // "Parameter cannot be zero."
// The reset copies: lengths, horizontal and vertical bends, entry and exit edge angles (store = kind).
constexpr int ResetKinds[] = {104, 105, 106, 107, 108};

// One row of texts and colour per stage. The same colour marks the stage's line in the strategy
// box and its caption in the stage box, so the two stay matched.
struct TStageLook {
    const char* Caption;
    TColor Colour;
    const char* NoneEntry;      // the list's entry when no named unit qualifies (end-point fit)
    const char* NoneEntryRing;  // the same in the ring-closing fit
};
// Row 0 is a filler, so that FitStage values 1 to 4 index the table directly.
const TStageLook Stages[5] = {
    {"", clBlack, "", ""},
    {"A.  CHOOSE A DIPOLE TO ADJUST ELEVATION ANGLE", clGreen, "No named vert. bend dipoles",
     "No named vert. bend dipoles"},
    {"B.  CHOOSE A DIPOLE TO ADJUST HORIZONTAL ANGLE", clNavy, "No named horiz. bend dipoles",
     "No named horiz. bend dipoles"},
    {"C.  CHOOSE A DRIFT SPACE TO ADJUST HEIGHT", clPurple, "There are no named drift spaces", "No named drift spaces"},
    {"D.  CHOOSE 2 DRIFT SPACES TO ADJUST X-Y POSITION", clMaroon, "There are no named drift spaces",
     "No named drift spaces"},
};

std::string Value16(double x) { return FitNumber(x, StrFixed(x, 16, 8), 17); }

// Whether unit i is offered in the list of the stage.
bool Candidate(int i, int stage) {
    // Units without a name are not offered in the list, but their index can still be typed,
    // because the fits check the unit's type and not its name.
    if (UnitName[i] == BlankName) return false;
    if (stage <= 2) {
        if (!IsGeometryDipole(i)) return false;
        // Each angle stage drops dipoles that bend in the other plane: stage 1 wants BendAngleX
        // zero, stage 2 BendAngleZ zero. A dipole with both angles zero is offered in both stages,
        // one with both nonzero in neither.
        return stage == 1 ? BendAngleX[i] == 0 : BendAngleZ[i] == 0;
    }
    return UnitType[i] == "DRIFT";
}

// Read from the survey at twice the unit index, so unit 3 uses element 6. The fits compare the
// value with 0 for level and Pi/2 for vertical, hence radians. It describes the lattice as last
// surveyed.
double Slope(int i) { return SurveyZ[2 * i]; }
double Roll(int i) { return SurveyY[2 * i]; }

}  // namespace

// RingClosing is const and fixed here, before the Build functions branch on it to choose texts,
// rows and the angle note.
TGeomFitDlg::TGeomFitDlg(TComponent* owner, bool ringClosing) : TForm(owner), RingClosing(ringClosing) {}

void TGeomFitDlg::BuildStrategy(TFormBuilder& b, const char* caption, TBounds bounds, const char* labelB) {
    GroupBox3 = b.GroupBox("GroupBox3", caption, bounds);
    auto g = b.Inside(GroupBox3);
    g.Label("Label24", "Fitting routines are presented in the order :", {10, 18, 300, 18});
    const char* lines[4] = {"A)  Elevation angle,", labelB, "C)  Height,", "D)  X-Y position."};
    TLabel** labels[4] = {&Label26, &Label27, &Label28, &Label29};
    // Label26 to Label29 sit 17 apart at heights 36, 53, 70 and 87. Their silver background is the
    // unmarked state; ShowStage turns the current stage's line white and the one just left back to
    // silver.
    for (int k = 0; k < 4; ++k)
        *labels[k] = g.Label("Label" + std::to_string(26 + k), lines[k], {24, 36 + 17 * k, 150, 17})
                         .FontColor(Stages[k + 1].Colour)
                         .Color(clSilver);
    const int right = 300;
    g.Label("Label30", "At each stage, the user can :", {right, 18, 220, 18});
    const char* can[4] = {"- Optimise,", "- Jump to the next stage,", "- Jump back to prior stage,",
                          "- Or,  Abort and reset."};
    for (int k = 0; k < 4; ++k) g.Label("Label" + std::to_string(31 + k), can[k], {right + 10, 36 + 17 * k, 210, 17});
}

void TGeomFitDlg::BuildStageBox(TFormBuilder& b, const char* caption, TBounds bounds) {
    GroupBox4 = b.GroupBox("GroupBox4", caption, bounds).Color(clWhite);
    auto g = b.Inside(GroupBox4);
    SkipBwrdBtn = g.Button("SkipBwrdBtn", "PRIOR routine", {10, 20, 120, 26}).OnClick(this, &TGeomFitDlg::OnClick_SkipBwrd);
    SkipFwrdBtn = g.Button("SkipFwrdBtn", "NEXT routine", {138, 20, 120, 26}).OnClick(this, &TGeomFitDlg::OnClick_SkipFwrd);
    ComputeBtn = g.Button("ComputeBtn", "(Re) -COMPUTE", {bounds.Width - 150, 20, 140, 26})
                     .OnClick(this, &TGeomFitDlg::OnClick_Compute);
    ListBox1 = g.ListBox("ListBox1", {10, 54, 180, 132}).OnClick(this, &TGeomFitDlg::OnClick_ListBox);
    // The fields are 86 wide and start 96 from the right edge, which leaves a margin of 10. The
    // labels start at 200 and are edit - 204 wide, so they end 4 short of the field.
    const int edit = bounds.Width - 96;
    TLabel* indexLabel = g.Label("Label38", "Enter index of element to be changed", {200, 58, edit - 204, 20});
    Edit14 = g.Edit("Edit14", {edit, 54, 86, 24});
    TLabel* stepLabel = g.Label("Label39", "Enter step size for fitting", {200, 86, edit - 204, 20});
    Edit15 = g.Edit("Edit15", {edit, 82, 86, 24});
    Label40 = g.Label("Label40", "Enter index of 2nd element", {200, 114, edit - 204, 20});
    Edit16 = g.Edit("Edit16", {edit, 110, 86, 24});
    Label41 = g.Label("Label41", "Enter step size for 2nd element", {200, 142, edit - 204, 20});
    Edit17 = g.Edit("Edit17", {edit, 138, 86, 24});
    HintLabel = g.Label(RingClosing ? "Label1" : "Label42", "To force a single-parameter fit, enter same unit twice.",
                        {200, 168, bounds.Width - 210, 18});
    const char* rows[3] = {"Desired value =", "Actual value =", "Residual error ="};
    const int rowCount = RingClosing ? 2 : 3;
    // Two value columns share the width right of the row labels. With a box 500 wide, col1 is 150,
    // col2 is 320 and colWidth is 165, so a gap of 5 separates them.
    const int col1 = 150, col2 = 150 + (bounds.Width - 160) / 2, colWidth = (bounds.Width - 170) / 2;
    StaticText[1] = g.StaticText("StaticText1", "", {col1, 194, colWidth, 20});
    StaticText[5] = g.StaticText("StaticText5", "", {col2, 194, colWidth, 20});
    // Column one uses StaticText 2 to 4 and column two 6 to 8, below the headings 1 and 5. With
    // the two rows of the ring-closing fit, entries 4 and 8 stay null, so loops over the array
    // must test each pointer.
    for (int r = 0; r < rowCount; ++r) {
        const int top = 216 + 22 * r;
        RowLabels[r] = g.Label("Label" + std::to_string(43 + r), rows[r], {10, top, 136, 20});
        StaticText[2 + r] = g.StaticText("StaticText" + std::to_string(2 + r), "", {col1, top, colWidth, 20});
        StaticText[6 + r] = g.StaticText("StaticText" + std::to_string(6 + r), "", {col2, top, colWidth, 20});
    }
    // The note starts at 262, just where a third result row would be (216 + 2 * 22 = 260). It fits
    // because the ring-closing box has two rows.
    if (RingClosing)
        AngleNote = g.Label("Label2", "[nb 0 rad may appear as 6.283....rad]", {col1, 262, bounds.Width - 160, 18});
    // The stage's caption colour is the group box's own; its controls keep black text.
    for (TControl* c : {static_cast<TControl*>(SkipBwrdBtn), static_cast<TControl*>(SkipFwrdBtn),
                        static_cast<TControl*>(ComputeBtn), static_cast<TControl*>(ListBox1),
                        static_cast<TControl*>(Edit14), static_cast<TControl*>(Edit15), static_cast<TControl*>(Edit16),
                        static_cast<TControl*>(Edit17), static_cast<TControl*>(Label40), static_cast<TControl*>(Label41),
                        static_cast<TControl*>(HintLabel), static_cast<TControl*>(indexLabel),
                        static_cast<TControl*>(stepLabel)})
        c->Font().SetColor(clBlack);
    for (int k = 1; k <= 8; ++k)
        if (StaticText[k]) StaticText[k]->Font().SetColor(clBlack);
    for (TLabel* l : RowLabels)
        if (l) l->Font().SetColor(clBlack);
    if (AngleNote) AngleNote->Font().SetColor(clBlack);
}

void TGeomFitDlg::BuildNotes(TFormBuilder& b, TBounds bounds) {
    GroupBox5 = b.GroupBox("GroupBox5", "NOTES:", bounds);
    auto g = b.Inside(GroupBox5);
    g.Label("Label36", "- If used in order shown, each routine is orthogonal in its action.",
            {10, 18, bounds.Width - 20, 18});
    g.Label("Label37",
            "- If  routines are used in a different order, or tilted or sloping units are used then there is "
            "coupling between the routines, but it may still be possible to converge to a solution. ",
            {10, 36, bounds.Width - 20, bounds.Height - 40})
        .WordWrap(true);
}

// All five kinds must be saved or the dialog cannot offer a reset. If kind 106 fails, the copies
// of 104 and 105 are erased again, CannotContinue is set and the launcher returns mrCancel without
// showing the dialog.
void TGeomFitDlg::SaveResetCopies() {
    for (std::size_t k = 0; k < std::size(ResetKinds); ++k) {
        int status = 0;
        SaveTempTables(status, ResetKinds[k], ResetKinds[k], UnitCount);
        if (status == StatusStoreOk) continue;
        MessageBox("Error when writing temporary files.", "CANNOT CONTINUE", MB_OK | MB_ICONINFORMATION);
        for (std::size_t j = 0; j < k; ++j) {
            int count = 0;
            LoadTempTables(status, ResetKinds[j], ResetKinds[j], count, 0);
        }
        CannotContinue = true;
        return;
    }
}

void TGeomFitDlg::OnClick_Reset(TObject*) {
    // Set before the reading starts, so CloseFit does not run the reset a second time, even after
    // a read error.
    resetDone_ = true;
    for (int kind : ResetKinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind, count, 1);
        if (status != StatusStoreOk) {
            MessageBox("Error found when reading files to reset lattice.", "FILE MAY BE CORRUPTED",
                       MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    // Slopes, rolls and exit values come from the survey and not from the restored tables
    // themselves, so it is laid out again once all five kinds are back.
    LayOutSurvey(StoredSurveyEntry());
}

void TGeomFitDlg::CloseFit() {
    // The reset must come before the loop below, which erases the copies it reads. A close with
    // any result other than mrCancel skips it and keeps the fitted values.
    if (ModalResult() == mrCancel && !resetDone_) OnClick_Reset(nullptr);
    for (int kind : ResetKinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind, count, 0);
        if (status != StatusStoreOk) {
            MessageBox("Error occurred when erasing temporary files.", "WARNING", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
}

// Gives nullptr for a stage outside 1 to 4. ShowStage relies on this at the start, when the stage
// left is 0 and there is no line to unmark.
TLabel* TGeomFitDlg::StageLine(int stage) const {
    TLabel* lines[4] = {Label26, Label27, Label28, Label29};
    return stage >= 1 && stage <= 4 ? lines[stage - 1] : nullptr;
}

void TGeomFitDlg::OnClick_SkipFwrd(TObject*) {
    // Stage D is the last and the stages do not wrap round; PRIOR stops at stage A in the same
    // way.
    if (FitStage == 4) return;
    // The old stage is kept because ShowStage needs it to unmark its line after FitStage has moved
    // on.
    const int left = FitStage;
    ++FitStage;
    ShowStage(left);
}

void TGeomFitDlg::OnClick_SkipBwrd(TObject*) {
    if (FitStage == 1) return;
    const int left = FitStage;
    --FitStage;
    ShowStage(left);
}

void TGeomFitDlg::ShowStage(int left) {
    // A value outside 1 to 4, such as the initial 0, becomes stage 1. The table lookups and the
    // unchecked StageLine(FitStage) below depend on this.
    if (FitStage < 1 || FitStage > 4) FitStage = 1;
    ListBox1->Items().Clear();
    // Emptying the fields keeps an index from the stage just left, say a dipole, from being
    // carried into a stage that needs a drift space.
    for (TEdit* e : {Edit14, Edit15, Edit16, Edit17}) e->SetText("");
    const bool d = FitStage == 4;
    if (left == 0) GroupBox4->SetVisible(true);
    if (TLabel* line = StageLine(left)) line->SetColor(clSilver);
    // The second unit, its step, the single-parameter hint and the second result column belong to
    // stage D, the one stage that fits two quantities at once.
    for (TControl* c : {static_cast<TControl*>(Edit16), static_cast<TControl*>(Edit17),
                        static_cast<TControl*>(Label40), static_cast<TControl*>(Label41),
                        static_cast<TControl*>(HintLabel), static_cast<TControl*>(StaticText[5])})
        c->SetVisible(d);
    for (int k = 6; k <= 8; ++k)
        if (StaticText[k]) StaticText[k]->SetVisible(d);
    if (AngleNote) AngleNote->SetVisible(FitStage == 2);
    GroupBox4->SetCaption(Stages[FitStage].Caption);
    GroupBox4->Font().SetColor(Stages[FitStage].Colour);
    StageLine(FitStage)->SetColor(clWhite);
    ShowResults();
    FillCandidates();
    ListBox1->SetItemIndex(-1);
    // The picks are row numbers of the list just replaced, so they are dropped; -1 means that no
    // row was clicked.
    FirstPick = -1;
    SecondPick = -1;
}

void TGeomFitDlg::ShowResults() {
    // Per stage: heading, target, exit value; stage D adds Y in the second column.
    const char* headings[5][2] = {{"", ""},
                                  {"Elevation angle", "Elev. ang. closing error"},
                                  {"Horizontal angle", "Horiz. ang. closing error"},
                                  {"Height", "Height closing error"},
                                  {"X-position", "X-closing error"}};
    const int s = FitStage;
    // Both arrays are indexed by stage with a filler at 0. The exit values are fetched at each
    // call, so calling this after a successful press shows the new geometry.
    const double target[5] = {0, TargetElevAngle, TargetHorAngle, TargetZ, TargetX};
    const double actual[5] = {0, ExitElevAngle(), ExitHorAngle(), ExitZ(), ExitX()};
    // Writes one column starting at StaticText[first]: the heading, then the values. The
    // ring-closing fit has no residual row, so its second row shows have - want, the closing
    // error, in place of the exit value. In stage D its desired value reads 0, since the rows
    // there are about the error and not the coordinate.
    auto fill = [this](int first, const char* heading, double want, double have) {
        StaticText[first]->SetCaption(heading);
        if (RingClosing) {
            const double shownWant = FitStage == 4 ? 0.0 : want;
            ShowNumber(StaticText[first + 1], shownWant, Value16(shownWant));
            ShowNumber(StaticText[first + 2], have - want, Value16(have - want));
        } else {
            ShowNumber(StaticText[first + 1], want, Value16(want));
            ShowNumber(StaticText[first + 2], have, Value16(have));
            ShowNumber(StaticText[first + 3], have - want, Value16(have - want));
        }
    };
    fill(1, headings[s][RingClosing ? 1 : 0], target[s], actual[s]);
    if (s == 4) fill(5, RingClosing ? "Y-closing error" : "Y-position", TargetY, ExitY());
}

void TGeomFitDlg::FillCandidates() {
    bool any = false;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!Candidate(i, FitStage)) continue;
        // A name is listed once, at its lowest index. If units 3 and 7 are both called D1, unit 3
        // gets an entry and unit 7 is passed over.
        bool earlier = false;
        for (int j = 1; j < i && !earlier; ++j) earlier = UnitName[j] == UnitName[i];
        if (earlier) continue;
        char head[16];
        // The index is padded to five places and followed by three underscores, so 12 characters
        // of the name fit into the 20 that are kept. OnClick_ListBox cuts the entry at the first
        // underscore to recover the index; both must change together.
        std::snprintf(head, sizeof head, "%5d", i);
        ListBox1->Items().Add((std::string(head) + "___" + UnitName[i].str()).substr(0, 20));
        any = true;
    }
    if (!any) ListBox1->Items().Add(RingClosing ? Stages[FitStage].NoneEntryRing : Stages[FitStage].NoneEntry);
}

void TGeomFitDlg::OnClick_ListBox(TObject*) {
    const int index = ListBox1->ItemIndex();
    if (index < 0 || index >= ListBox1->Items().Count()) return;
    const std::string entry = ListBox1->Items()[index];
    // Unit entries have at most 20 characters, while the texts for an empty list are longer (the
    // shortest, "No named drift spaces", has 21). A click on such a text therefore ends here.
    if (entry.empty() || entry.size() > 20) return;
    const std::string head = entry.substr(0, entry.find('_'));
    int i = 0;
    try {
        // stoi skips the leading blanks of the padded index, so "    3" gives 3.
        i = std::stoi(head);
    } catch (...) {
        return;
    }
    if (i < 1 || i > UnitCount) return;
    const double base[5] = {0, BendAngleZ[i], BendAngleX[i], UnitLength[i], UnitLength[i]};
    const double least = FitStage <= 2 ? 0.0001 : 0.001;
    // The proposed step is 1% of the quantity the stage varies, but at least 0.0001 rad or 0.001
    // in length. A drift of 2.5 gives 0.025; one of 0.05 gives 0.0005 and is raised to 0.001. A
    // negative bend also ends at the least step, as its 1% lies below it.
    double step = 0.01 * base[FitStage];
    if (step < least) step = least;
    const std::string stepText = StrFixed(step, 12, 6);
    // In stage D clicks alternate between the first and the second unit. The target is decided
    // before PickFirstNext flips, so this click and the next fill different pairs of fields. The
    // other stages use the first pair and leave the flag alone.
    const bool first = FitStage != 4 || PickFirstNext;
    if (FitStage == 4) PickFirstNext = !PickFirstNext;
    (first ? FirstPick : SecondPick) = index;
    (first ? Edit14 : Edit16)->SetText(head);
    (first ? Edit15 : Edit17)->SetText(stepText);
}

void TGeomFitDlg::OnClick_Compute(TObject*) {
    switch (FitStage) {
        case 2: FitHorizontalAngle(); break;
        case 3: FitHeight(); break;
        case 4: FitXYPosition(); break;
        default: FitElevationAngle(); break;
    }
}

// Warns when the dipoles of the unit's series are not aligned for the stage and would disturb the
// other angle too. Returns false as soon as the user answers No. The stage must be 1 or 2, since
// it selects the question texts.
bool TGeomFitDlg::AskDipoleOffsets(int unit, int stage) {
    bool large = false, small = false;
    // Exactly 0 raises no question, up to and including 0.1 rad counts as small, more as large. A
    // series can hold both kinds, and then both questions are asked.
    auto offset = [&](double x) {
        if (x > 0.1) large = true;
        else if (x > 0) small = true;
    };
    for (int i : SeriesOf(unit)) {
        // A dipole acts on the stage's plane unrolled when its bend is of that plane, rolled by pi/2 otherwise.
        const double roll = std::fabs(Roll(i));
        const bool ownPlane = stage == 1 ? BendAngleZ[i] != 0 : BendAngleX[i] != 0;
        const bool otherPlane = stage == 1 ? BendAngleX[i] != 0 : BendAngleZ[i] != 0;
        // A dipole bending in the other plane is measured from a quarter turn: in stage 1, a
        // horizontal bend rolled by 1.5 rad is off by 1.5708 - 1.5 = 0.0708, a small offset.
        // Taking the absolute roll lets -Pi/2 count like Pi/2.
        if (otherPlane) offset(std::fabs(Pi / 2 - roll));
        if (ownPlane) offset(roll);
        if (stage == 2) offset(std::fabs(Slope(i)));
    }
    const char* questions[2][2] = {
        {"Dipole(s) are rolled by >0.1 rad and will affect horiz. angle. Continue anyway?",
         "Dipole(s) are rolled by <0.1 rad and will affect horiz. angle. Continue anyway?"},
        {"Dipole(s) are rolled or sloping by >0.1 rad and will affect elevation angle. Continue anyway?",
         "Dipole(s) are rolled or sloping by <0.1 rad and will affect elevation angle. Continue anyway?"}};
    if (large && MessageBox(questions[stage - 1][0], "CONTINUE OR CANCEL", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return false;
    if (small && MessageBox(questions[stage - 1][1], "CONTINUE OR CANCEL", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return false;
    return true;
}

// Explains why a press was not completed, in words that depend on the stage and the dialog. An
// outcome other than the three handled here produces no message.
void TGeomFitDlg::ShowRefusal(int outcome, int stage) {
    if (outcome == GeomPressNoEffect) {
        const char* quantity[5] = {"", "elevation angle", "horizontal angle", "height", "X-Y position"};
        const char* unit = stage <= 2 ? "dipole" : "drift space";
        MessageBox(std::string("The trial step does not change the ") + quantity[stage] + ". Try another " + unit +
                       " or step.",
                   "FAULT", MB_OK | MB_ICONERROR);
    } else if (outcome == GeomPressEdgeAngle) {
        const std::string limit = "0.7001";
        const bool b = stage == 2;
        const std::string text = RingClosing
                                     ? "Edge angles in rectangular dipoles are restricted to +/-" + limit + " radian." +
                                           "Try another dipole."
                                     : b ? "Edge angles > " + limit + " [rad]. Try another dipole"
                                         : "Edge angles > " + limit + " [rad]." + "Try another dipole.";
        MessageBox(text, "RESETTING VALUES", b ? MB_OK | MB_ICONERROR : MB_OK);
    } else if (outcome == GeomPressNegativeLength) {
        MessageBox("FIT requires negative length! Change drift space.", "PROBLEM",
                   MB_OK | (stage == 3 ? MB_ICONERROR : MB_ICONINFORMATION));
    }
}

void TGeomFitDlg::FitElevationAngle() {
    TInputCheck in(*this);
    const int u = in.Integer(Edit14, "Cannot decipher dipole index.");
    in.Require(u >= 1 && u <= UnitCount, CodeOutOfRange, Edit14);
    // The type is looked up only while the checks so far have passed; otherwise a refused index
    // such as 0 or UnitCount + 1 would be used to read the unit tables. The other fits guard their
    // type checks the same way.
    in.Require(!in.Passed() || IsGeometryDipole(u), "Unit(s) are not dipoles.", Edit14);
    const double step = in.Real(Edit15, "Cannot decipher angular step.");
    in.Require(step != 0, CodeZeroStep, Edit15);
    if (!in.Passed() || !AskDipoleOffsets(u, 1)) return;
    const int outcome = FitElevationPress(FitEntry, u, step, TargetElevAngle);
    // A refusal leaves the result rows as they were; they are rewritten after a completed press.
    // Focus then returns to the index field, ready for another press.
    if (outcome != GeomPressDone) return ShowRefusal(outcome, 1);
    ShowResults();
    Edit14->SetFocus();
}

void TGeomFitDlg::FitHorizontalAngle() {
    double total = 0;
    for (int i = 1; i <= UnitCount; ++i) total += BendAngleXOf(i);
    // The sign of the total does not matter, so rings turning either way are treated alike. It is
    // worked out before the press changes any bend, and serves both the question below and the
    // choice of a full turn.
    const bool littleBending = std::fabs(total) < Pi;
    if (RingClosing) {
        // Here Yes means going back to edit, so IDYES leaves, whereas the other questions of the
        // fits leave on IDNO. It is asked before the fields are read.
        if (littleBending &&
            MessageBox("Total horizontal bending appears to be < Pi. Routine may fail if closing error is too large",
                       "RE-EDIT ?", MB_YESNO | MB_ICONQUESTION) == IDYES)
            return;
    }
    TInputCheck in(*this);
    const int u = in.Integer(Edit14, "Cannot decipher dipole index.");
    in.Require(u >= 1 && u <= UnitCount, CodeOutOfRange, Edit14);
    in.Require(!in.Passed() || IsGeometryDipole(u), "Unit is not a dipole", Edit14);
    const double step = in.Real(Edit15, "Cannot decipher angular step.");
    in.Require(step != 0, CodeZeroStep, Edit15);
    if (!in.Passed() || !AskDipoleOffsets(u, 2)) return;
    // An exit on target aims at a full turn only in a ring that does not turn yet; one that does is closed.
    const int outcome = FitHorizontalPress(FitEntry, u, step, TargetHorAngle, RingClosing && littleBending);
    if (outcome != GeomPressDone) return ShowRefusal(outcome, 2);
    ShowResults();
    Edit14->SetFocus();
}

void TGeomFitDlg::FitHeight() {
    TInputCheck in(*this);
    const int u = in.Integer(Edit14, "Cannot decipher drift space index.");
    in.Require(u >= 1 && u <= UnitCount, CodeOutOfRange, Edit14);
    in.Require(!in.Passed() || UnitType[u] == "DRIFT", "Unit is not a drift space.", Edit14);
    const double step = in.Real(Edit15, "Cannot decipher distance step.");
    in.Require(step != 0, CodeZeroStep, Edit15);
    if (!in.Passed()) return;
    // A drift changes the height only through its slope. The press is refused if the whole series
    // is exactly level; a single unit below 0.01 rad is enough for the question. Slopes of 0 and
    // 0.2 in one series therefore ask but do not refuse.
    bool allLevel = true, weak = false;
    for (int i : SeriesOf(u)) {
        if (Slope(i) != 0) allLevel = false;
        if (std::fabs(Slope(i)) < 0.01) weak = true;
    }
    if (allLevel) {
        MessageBox("Drift space(s) are horizontal and cannot affect height.", "FAULT", MB_OK | MB_ICONERROR);
        return;
    }
    if (weak && MessageBox("Drift space(s) have a slope of <0.01 rad and affect height only weakly. Continue anyway?",
                           "CONTINUE OR CANCEL", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    const int outcome = FitHeightPress(FitEntry, u, step, TargetZ);
    if (outcome != GeomPressDone) return ShowRefusal(outcome, 3);
    ShowResults();
    Edit14->SetFocus();
}

void TGeomFitDlg::FitXYPosition() {
    TInputCheck in(*this);
    const int u1 = in.Integer(Edit14, "Cannot decipher 1st drift space index.");
    const int u2 = in.Integer(Edit16, "Cannot decipher 2nd drift space index.");
    in.Require(u1 >= 1 && u1 <= UnitCount, CodeOutOfRange, Edit14);
    in.Require(u2 >= 1 && u2 <= UnitCount, CodeOutOfRange, Edit16);
    in.Require(!in.Passed() || UnitType[u1] == "DRIFT", "First unit is not a drift space.", Edit14);
    in.Require(!in.Passed() || UnitType[u2] == "DRIFT", "Second unit is not a drift space.", Edit16);
    const double s1 = in.Real(Edit15, "Cannot decipher 1st distance step.");
    const double s2 = in.Real(Edit17, "Cannot decipher 2nd distance step.");
    in.Require(s1 != 0, CodeZeroStep, Edit15);
    in.Require(s2 != 0, CodeZeroStep, Edit17);
    if (!in.Passed()) return;
    std::vector<int> examined = SeriesOf(u1);
    if (!RingClosing)
        for (int i : SeriesOf(u2)) examined.push_back(i);
    // A vertical drift cannot move X or Y, so a series set exactly at Pi/2 is refused. Otherwise
    // slopes above 0.1 rad set steep and smaller nonzero ones sloping: 0.05 leads to a question in
    // the ring-closing fit, while the end-point fit goes on without one.
    bool allVertical = true, steep = false, sloping = false;
    for (int i : examined) {
        const double slope = std::fabs(Slope(i));
        if (std::fabs(Pi / 2 - slope) != 0) allVertical = false;
        if (slope > 0.1) steep = true;
        else if (slope > 0) sloping = true;
    }
    if (allVertical) {
        MessageBox("Drift space(s) are vertical and cannot affect X-Y position.", "FAULT", MB_OK | MB_ICONERROR);
        return;
    }
    if (steep && MessageBox("Drift space(s) are >0.1 rad from horizontal and will affect vertical position. Continue "
                            "anyway?",
                            "CONTINUE OR CANCEL", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    if (RingClosing && sloping &&
        MessageBox("Drift space(s) are <0.1 rad from horizontal and will affect vertical position. Continue anyway?",
                   "CONTINUE OR CANCEL", MB_YESNO | MB_ICONQUESTION) == IDNO)
        return;
    // Filled in by FitXYPress when it varied one parameter instead of two.
    bool single = false;
    const int outcome = FitXYPress(FitEntry, u1, s1, u2, s2, TargetX, TargetY, single);
    // In the end-point fit the notice is left out when both picks are the same row, as the hint in
    // the box invites the user to do. Indices typed without any click leave both picks at -1,
    // which also counts as equal.
    if (single && (RingClosing || FirstPick != SecondPick)) ShowErrorCode("SINGLE-VARIABLE FIT WILL BE MADE", 1010);
    if (outcome != GeomPressDone) return ShowRefusal(outcome, 4);
    ShowResults();
    Edit14->SetFocus();
}

}  // namespace latticor
