// The survey-geometry dialog.
#include "analysis/Dlg_Geom.h"

#include <numbers>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/SurveyEntry.h"
#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "frame/NotebookBlocks.h"
#include "optics/Survey.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Asks for the position and direction of the lattice entry in survey coordinates and computes the
// geometry from there. The Compute button checks the six values and writes them to the shared
// survey arrays, where index 1 holds the coordinates and index 2 the horizontal, roll and
// elevation angles. ExecGeomDlg then runs LatticeGeometry from these entries once the dialog has
// closed with mrOk. The values can also be copied out as a titled text block and loaded back into
// the edit boxes, from where they pass through the same checks.
constexpr double Pi = std::numbers::pi;
constexpr double Snap = 1e-5;  // a value this close outside a range's end is taken as the end

// Within Snap below low or above high the value is set to that end.
double Snapped(double v, double low, double high) {
    // The difference must be strictly below Snap. For an upper end of Pi, 3.1416 is about 7.3e-6
    // too large and becomes Pi, while 3.1417 is returned unchanged and is left for the caller's
    // range check to refuse.
    if (v < low && low - v < Snap) return low;
    if (v > high && v - high < Snap) return high;
    return v;
}

}  // namespace

// The angles are changed in place when they snap to an end, so the caller must go on with the
// values as they are after the call. Roll is optional: a null pointer skips its check.
void CheckSurveyAngles(TInputCheck& in, double& horizontal, TEdit* horizontalEdit, double* roll, TEdit* rollEdit,
                       double& elevation, TEdit* elevationEdit) {
    // After an earlier input error the values may not be usable, so no further check is made on
    // them.
    if (!in.Passed()) return;
    // The low end is set out of reach, so only the upper end snaps: 6.28319 becomes 2 * Pi, but
    // -0.000001 stays negative and fails the check below.
    horizontal = Snapped(horizontal, -1e300, 2 * Pi);  // no rounding at 0
    in.SetCaption("PLEASE RE-EDIT HORIZ. ANGLE");
    in.Require(horizontal >= 0 && horizontal <= 2 * Pi, 1007, horizontalEdit);
    if (roll) {
        *roll = Snapped(*roll, -Pi, Pi);
        in.SetCaption("PLEASE RE-EDIT ROLL ANGLE");
        in.Require(*roll >= -Pi && *roll <= Pi, 1008, rollEdit);
    }
    // Snapping also covers the rounding of displayed values: Pi / 2 shown with 8 decimals reads
    // 1.57079633, about 3e-9 above the limit, and would otherwise be refused.
    elevation = Snapped(elevation, -Pi / 2, Pi / 2);
    in.SetCaption("PLEASE RE-EDIT ELEVATION");
    in.Require(elevation >= -Pi / 2 && elevation <= Pi / 2, 1009, elevationEdit);
    // Puts back the general caption, so that later checks on the same object do not appear under
    // the elevation heading.
    in.SetCaption("PLEASE RE-EDIT");
}

TGeomDlg::TGeomDlg(TComponent* owner) : TForm(owner), TextBlock(new TStringList) {
    TFormBuilder b(*this, "GeomDlg", "CALCULATION  OF  SURVEY  GEOMETRY", 600, 520);
    GroupBox1 = b.GroupBox("GroupBox1", "ENTER/EDIT:", {12, 8, 576, 250});
    TFormBuilder g = b.Inside(GroupBox1);
    Label18 = g.Label("Label18",
                      "Define entry to lattice in global survey coordinate system [X,Y,Z].  This defines start of "
                      "local beam coordinate system [x,s,z].",
                      {12, 20, 552, 36});
    const char* names[6] = {"X co-ordinate", "Y co-ordinate", "Z co-ordinate", "Horizontal angle of central orbit",
                            "Roll angle about central orbit", "Elevation angle of central orbit"};
    const char* units[6] = {"[m] =", "[m] =", "[m] =", "[rad] =", "[rad] =", "[rad] ="};
    // These tables hold the addresses of the member pointers, so the loop below can assign the
    // members while it creates the controls row by row.
    TLabel** nameLabels[6] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6};
    TLabel** unitLabels[6] = {&Label12, &Label13, &Label14, &Label15, &Label16, &Label17};
    TEdit** edits[6] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
    // The start values come from the survey arrays if a valid geometry exists, otherwise from the
    // settings. The order of the six entries must match the names and units above.
    const double start[6] = {
        StatusFlags[GeometryValid] ? SurveyX[1] : Settings.SurveyStartX,
        StatusFlags[GeometryValid] ? SurveyY[1] : Settings.SurveyStartY,
        StatusFlags[GeometryValid] ? SurveyZ[1] : Settings.SurveyStartZ,
        StatusFlags[GeometryValid] ? SurveyX[2] : Settings.SurveyStartAngleH,
        StatusFlags[GeometryValid] ? SurveyY[2] : Settings.SurveyStartRoll,
        StatusFlags[GeometryValid] ? SurveyZ[2] : Settings.SurveyStartElevation};
    for (int k = 0; k < 6; ++k) {
        const int top = 64 + 30 * k;
        *nameLabels[k] = g.Label("Label" + std::to_string(k + 1), names[k], {12, top + 2, 280, 20});
        *unitLabels[k] = g.Label("Label" + std::to_string(k + 12), units[k], {300, top + 2, 70, 20});
        *edits[k] = g.Edit("Edit" + std::to_string(k + 1), {376, top, 180, 24}, StrFixed(start[k], 16, 8));
        (*edits[k])->SetMaxLength(40);
        (*edits[k])->SetColor(static_cast<TColor>(0xFFFFDD));
    }
    GroupBox2 = b.GroupBox("GroupBox2", "NOTES:", {12, 266, 576, 160});
    TFormBuilder n = b.Inside(GroupBox2);
    const char* notes[5] = {
        "- The HORIZONTAL ANGLE is angle between the X-axis and the projection of the central orbit on the X-Y "
        "plane.",
        "- The ROLL ANGLE is the angle between the x-axis  and the intersection between the x-z and X-Y planes.",
        "- The ELEVATION ANGLE is the angle between the central orbit and its projection on the X-Y plane.",
        "- [XYZ ]is the global survey co-ordinate system.",
        "- [xsz] is the local beam co-ordinate system aligned with the median plane of the lattice elements and "
        "the central orbit."};
    // The notes take Label7 to Label11, the numbers left free between the name labels 1 to 6 and
    // the unit labels 12 to 17.
    for (int k = 0; k < 5; ++k) n.Label("Label" + std::to_string(k + 7), notes[k], {10, 20 + 27 * k, 556, 26});
    OKBtn = b.Button("OKBtn", "Compute", {12, 436, 110, 30}).Default().OnClick(this, &TGeomDlg::OnClick_Compute);
    CancelBtn = b.Button("CancelBtn", "Cancel", {132, 436, 110, 30}, mrCancel).Cancel();
    Button1 = b.Button("Button1", "Copy to clipboard", {256, 436, 160, 30})
                  .OnClick(this, &TGeomDlg::OnClick_CopyToClipboard);
    Button2 = b.Button("Button2", "Copy to notebook", {428, 436, 160, 30})
                  .OnClick(this, &TGeomDlg::OnClick_CopyToNotebook);
    Button3 = b.Button("Button3", "Load from notebook", {256, 476, 160, 30})
                  .OnClick(this, &TGeomDlg::OnClick_LoadFromNotebook);
    Edit7 = b.Edit("Edit7", {428, 479, 160, 24}, "Paste time stamp");
}

// Nothing is written to the survey arrays until both the reading of the six expressions and the
// angle checks have passed; until then the dialog stays open with the old entries intact.
void TGeomDlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    double v[6];
    TEdit* edits[6] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    for (int k = 0; k < 6; ++k) v[k] = in.Expression(edits[k]);
    if (!in.Passed()) return;
    CheckSurveyAngles(in, v[3], Edit4, &v[4], Edit5, v[5], Edit6);
    if (!in.Passed()) return;
    // The order changes here: v holds three coordinates and then three angles, while each survey
    // array takes one coordinate and one angle, so v[3] goes to SurveyX[2].
    SurveyX[1] = v[0];
    SurveyX[2] = v[3];
    SurveyY[1] = v[1];
    SurveyY[2] = v[4];
    SurveyZ[1] = v[2];
    SurveyZ[2] = v[5];
    SetModalResult(mrOk);
}

namespace {
// The same text is written to a block and searched for when loading, so changing it would stop
// blocks already in a notebook from being recognised.
constexpr const char* GeometryBlockTitle = "SURVEY GEOMETRY INPUT- can be reloaded, do not re-format";
}  // namespace

void TGeomDlg::DialogStrings() {
    TextBlock->Clear();
    TextBlock->Add(TimeStampText());
    TextBlock->Add(GeometryBlockTitle);
    const TLabel* names[6] = {Label1, Label2, Label3, Label4, Label5, Label6};
    const TLabel* units[6] = {Label12, Label13, Label14, Label15, Label16, Label17};
    const TEdit* edits[6] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    // The text is copied as typed, without checks. The unit captions end in an equals sign, so an
    // entry of 1.5 gives the line "X co-ordinate [m] =1.5".
    for (int k = 0; k < 6; ++k) TextBlock->Add(names[k]->Caption() + " " + units[k]->Caption() + edits[k]->Text());
    TextBlock->Add("");
}

void TGeomDlg::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(*TextBlock);
}

void TGeomDlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*TextBlock);
}

void TGeomDlg::OnClick_LoadFromNotebook(TObject*) {
    // The six values follow the title; a block cut short loads nothing.
    std::vector<std::string> block;
    if (!LoadNotebookBlock(*Edit7, GeometryBlockTitle, 7, block)) return;
    TEdit* edits[6] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
    // Entries 0 and 1 of the block precede the values, so block[2] to block[7] are read. Only the
    // edit boxes change; the values are checked when Compute is pressed.
    for (int k = 0; k < 6; ++k) SetLoadedText(*edits[k], BlockLineValue(block[std::size_t(2 + k)]));
}

void ExecGeomDlg(TComponent* mainWindow, int& result) {
    auto dialog = MakeForm<TGeomDlg>(mainWindow);
    result = dialog->ShowModal();
    // After a cancel the geometry is not computed and the survey arrays keep their entries.
    if (result != mrOk) return;
    Screen->SetCursor(crHourGlass);
    int status = 1;
    LatticeGeometry(status, SurveyX[1], SurveyY[1], SurveyZ[1], SurveyX[2], SurveyY[2], SurveyZ[2]);
    // The entry is stored only after a successful computation. Any other status replaces the mrOk
    // in result, so the caller can tell a failed computation from a finished one.
    if (status == 1) {
        StoreSurveyEntry();
    } else {
        result = status;
    }
    Screen->SetCursor(crDefault);
}

}  // namespace latticor
