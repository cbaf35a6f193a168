// The geometry fit to an end point.
#include "matching/FitGeom1.h"

#include <string>
#include <vector>

#include "analysis/Dlg_Geom.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "frame/NotebookBlocks.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Runs the dialog that fits the survey geometry to a typed end point. At opening it saves the
// reset copies and fills the entry fields from the stored survey entry and the end fields from the
// present exit. Start checks the typed numbers, lays the survey out from the new entry, hands the
// targets to the staged fit of the base class and locks the fields. Finished lays the survey out
// once more and stores its entry, while the notebook handlers write the fields as a text block and
// read them back by line position.
std::string Value16(double x) { return FitNumber(x, StrFixed(x, 16, 8), 17); }
constexpr TColor FieldColour = static_cast<TColor>(0xFFFFDD);
}  // namespace

// Only builds controls and handlers; the fields get their numbers in OnCreate. The false passed to
// the base is true in the ring-closing dialog.
TGeomFit1Dlg::TGeomFit1Dlg(TComponent* owner)
    : TGeomFitDlg(owner, false), NotebookBlock(std::make_unique<TStringList>()) {
    TFormBuilder b(*this, "GeomFit1Dlg", "FIT  LATTICE  GEOMETRY  TO  A  SPECIFIC  END-POINT", 854, 512);
    b.Colour(clSilver);
    b.Font("Times New Roman", -13, fsBold);

    const char* names[6] = {"X co-ordinate", "Y co-ordinate", "Z co-ordinate", "Horizontal angle", "Roll angle",
                            "Elevation angle"};
    const char* units[6] = {"[m] =", "[m] =", "[m] =", "[rad] =", "[rad] =", "[rad] ="};
    GroupBox1 = b.GroupBox("GroupBox1", "1.  ENTRY POINT:", {8, 8, 300, 200});
    GroupBox2 = b.GroupBox("GroupBox2", "2.  DESIRED END POINT:", {8, 214, 300, 172});
    auto g1 = b.Inside(GroupBox1);
    auto g2 = b.Inside(GroupBox2);
    // Maps an end row to its index in names and units: row 4 takes k = 5, the elevation angle.
    const int endRows[5] = {0, 1, 2, 3, 5};  // the end point has no roll
    for (int k = 0; k < 6; ++k) {
        const int top = 22 + 29 * k;
        const std::string n = std::to_string(k + 1);
        EntryNames[k] = g1.Label("LabelEntry" + n, names[k], {8, top + 3, 120, 18});
        EntryUnits[k] = g1.Label("LabelEntryUnit" + n, units[k], {128, top + 3, 54, 18});
        EntryEdits[k] = g1.Edit("Edit" + n, {184, top, 108, 24});
        // The roll field (k = 4) gets no limit here; the others take 17 characters, the same 17
        // that Value16 passes on.
        if (k != 4) EntryEdits[k]->SetMaxLength(17);
    }
    for (int r = 0; r < 5; ++r) {
        const int k = endRows[r];
        const int top = 22 + 29 * r;
        const std::string n = std::to_string(r + 1);
        EndNames[r] = g2.Label("LabelEnd" + n, names[k], {8, top + 3, 120, 18});
        EndUnits[r] = g2.Label("LabelEndUnit" + n, units[k], {128, top + 3, 54, 18});
        // Rows 0 to 3 become Edit7 to Edit10 and the last row Edit12, so the name Edit11 is not
        // used.
        EndEdits[r] = g2.Edit(r < 4 ? "Edit" + std::to_string(7 + r) : std::string("Edit12"), {184, top, 108, 24});
        EndEdits[r]->SetMaxLength(17);
    }
    // The named pointers alias the array elements, so they can only be set once both loops have
    // created the edits.
    Edit1 = EntryEdits[0], Edit2 = EntryEdits[1], Edit3 = EntryEdits[2];
    Edit4 = EntryEdits[3], Edit5 = EntryEdits[4], Edit6 = EntryEdits[5];
    Edit7 = EndEdits[0], Edit8 = EndEdits[1], Edit9 = EndEdits[2], Edit10 = EndEdits[3], Edit12 = EndEdits[4];

    Button1 = b.Button("Button1", "Copy to clipboard", {8, 394, 146, 28})
                  .OnClick(this, &TGeomFit1Dlg::OnClick_CopyToClipboard);
    Button2 = b.Button("Button2", "Copy to notebook", {162, 394, 146, 28})
                  .OnClick(this, &TGeomFit1Dlg::OnClick_CopyToNotebook);
    Button3 = b.Button("Button3", "Load from notebook", {8, 428, 146, 28})
                  .OnClick(this, &TGeomFit1Dlg::OnClick_LoadFromNotebook);
    Edit13 = b.Edit("Edit13", {162, 430, 146, 24}, "Paste time stamp");
    OKBtn = b.Button("OKBtn", "FINISHED", {8, 474, 146, 30}, mrOk).Default().OnClick(this, &TGeomFit1Dlg::OnClick_Finished);
    CancelBtn = b.Button("CancelBtn", "RESET - QUIT", {162, 474, 146, 30}, mrCancel)
                    .Cancel()
                    .OnClick([this](TObject* s) { OnClick_Reset(s); });

    // StartBtn is placed inside GroupBox3 just below, so the strategy box has to be built first.
    BuildStrategy(b, "3.  STRATEGY:", {316, 8, 530, 112}, "B)  Horizontal angle,");
    StartBtn = b.Inside(GroupBox3)
                   .Button("StartBtn", "START", {196, 58, 90, 30})
                   .FontColor(clRed)
                   .OnClick(this, &TGeomFit1Dlg::OnClick_Start);
    BuildStageBox(b, "", {316, 126, 530, 290});
    BuildNotes(b, {316, 420, 530, 88});

    OnCreate = [this](TObject*) {
        for (TEdit* e : EntryEdits) e->SetColor(FieldColour);
        for (TEdit* e : EndEdits) e->SetColor(FieldColour);
        SaveResetCopies();
        // Leaves the fields unfilled and the survey untouched when the fit cannot go on.
        if (CannotContinue) return;
        FitStage = 0;
        const TSurveyEntry s = StoredSurveyEntry();
        const double entry[6] = {s.X, s.Y, s.Z, s.HorAngle, s.Roll, s.ElevAngle};
        for (int k = 0; k < 6; ++k) EntryEdits[k]->ShowValue(entry[k], Value16(entry[k]));
        // The exit values read next belong to the survey tables, so these are laid out first when
        // they are not valid.
        if (!StatusFlags[GeometryValid]) LayOutSurvey(s);
        const double exit[5] = {ExitX(), ExitY(), ExitZ(), ExitHorAngle(), ExitElevAngle()};
        for (int r = 0; r < 5; ++r) EndEdits[r]->ShowValue(exit[r], Value16(exit[r]));
        GroupBox4->SetVisible(false);
    };
    OnClose = [this](TObject*, TCloseAction&) { CloseFit(); };
}

// Reads and checks all eleven fields, then starts the staged fit at stage 0 with FitStage = 1.
void TGeomFit1Dlg::OnClick_Start(TObject*) {
    // A fit already under way keeps its entry and targets; a second click does nothing.
    if (FitStage != 0) return;
    TInputCheck in(*this);
    double v[6];
    for (int k = 0; k < 6; ++k) v[k] = in.Expression(EntryEdits[k]);
    CheckSurveyAngles(in, v[3], Edit4, &v[4], Edit5, v[5], Edit6);
    double w[5];
    for (int r = 0; r < 5; ++r) w[r] = in.Expression(EndEdits[r]);
    // The two null arguments stand in the roll's place, as the end point has none.
    CheckSurveyAngles(in, w[3], Edit10, nullptr, nullptr, w[4], Edit12);
    // Everything above writes only local values, so a rejected input leaves the survey, FitEntry
    // and the targets as they were.
    if (!in.Passed()) return;
    FitEntry = {v[0], v[1], v[2], v[3], v[4], v[5]};
    LayOutSurvey(FitEntry);
    TargetX = w[0];
    TargetY = w[1];
    TargetZ = w[2];
    TargetHorAngle = w[3];
    TargetElevAngle = w[4];
    // FitEntry and the targets were copied once, so later typing or loading would not reach the
    // running fit.
    for (TEdit* e : EntryEdits) e->SetEnabled(false);
    for (TEdit* e : EndEdits) e->SetEnabled(false);
    Edit13->SetEnabled(false);
    Button3->SetEnabled(false);
    StartBtn->SetEnabled(false);
    PickFirstNext = true;
    ShowStage(0);
    FitStage = 1;
}

// Before Start, FitEntry does not yet hold the typed entry, so the stored one is laid out again
// and numbers typed but not started are dropped.
void TGeomFit1Dlg::OnClick_Finished(TObject*) {
    LayOutSurvey(FitStage != 0 ? FitEntry : StoredSurveyEntry());
    StoreSurveyEntry();
}

namespace {
constexpr const char* FitBlockTitle = "FITTING LATTICE TO END-POINT-can be reloaded, do not re-format";
}  // namespace

// Rebuilds the block from the current field texts. The line order is a format that
// OnClick_LoadFromNotebook relies on: 0 time stamp, 1 title, 2 heading, 3 to 7 entry, 8 heading, 9
// to 13 end point.
void TGeomFit1Dlg::DialogStrings() {
    TStringList& block = *NotebookBlock;
    block.Clear();
    block.Add(TimeStampText());
    block.Add(FitBlockTitle);
    block.Add("ENTRY-POINT");
    // The roll (index 4) is not written, so a reload leaves Edit5 unchanged.
    const int entryRows[5] = {0, 1, 2, 3, 5};
    for (int k : entryRows)
        block.Add(EntryNames[k]->Caption() + " " + EntryUnits[k]->Caption() + EntryEdits[k]->Text());
    block.Add("DESIRED EXIT-POINT");
    for (int r = 0; r < 5; ++r) block.Add(EndNames[r]->Caption() + " " + EndUnits[r]->Caption() + EndEdits[r]->Text());
    block.Add("");
}

void TGeomFit1Dlg::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(*NotebookBlock);
}

void TGeomFit1Dlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*NotebookBlock);
}

void TGeomFit1Dlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> block;
    // When no block is loaded the fields keep their present texts.
    if (!LoadNotebookBlock(*Edit13, FitBlockTitle, 13, block)) return;
    // Must follow the order of entryRows in DialogStrings, again without the roll.
    TEdit* entry[5] = {Edit1, Edit2, Edit3, Edit4, Edit6};
    for (int r = 0; r < 5; ++r) SetLoadedText(*entry[r], BlockLineValue(block[std::size_t(3 + r)]));
    for (int r = 0; r < 5; ++r) SetLoadedText(*EndEdits[r], BlockLineValue(block[std::size_t(9 + r)]));
}

void ExecGeomFit1Dlg(TComponent* owner, int& result) { ExecGeomFitDlg<TGeomFit1Dlg>(owner, result); }

}  // namespace latticor
