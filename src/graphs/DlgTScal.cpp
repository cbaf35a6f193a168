// The tune diagram scaling dialog.
#include "graphs/DlgTScal.h"

#include <cmath>
#include <utility>

#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Runs a modal form that edits the limits, line widths and grid counts of a chart.
// ExecTuneScaleDlg copies the caller's values into the Dlg fields, OnShow_TScale writes them into
// the boxes, and OnClick_OK reads the boxes back once they pass the checks. ScaleMode must be set
// before the form is shown, since it decides the captions and the visible boxes. Boxes 0 to 3 hold
// the limits, 4 to 8 the whole numbers and 9 the dp/p; the constructor and both handlers rely on
// that order.
const char* const FormLabels[10] = {"Max. Qx =",
                                    "Min. Qx =",
                                    "Max. Qz =",
                                    "Min. Qz =",
                                    "Set 1 to 10 pixels for graph line(s) [dflt = 1]",
                                    "Set 1 to 10 pixels for graph axes [dflt = 2]",
                                    "Set 1 to 5 pixels for grid line thickness [dflt = 1]",
                                    "Set number of intervals in graph grid horizontally",
                                    "Set number of intervals in graph grid vertically",
                                    "Max. relative momentum deviation [dp/p] ="};
// Same max, min, max, min order as the first four form labels, because OnShow_TScale replaces
// those captions index by index.
const char* const PhaseLabels[4] = {"Max. horizontal phase [rad] =", "Min. horizontal phase [rad] =",
                                    "Max. vertical phase [rad] =", "Min. vertical phase [rad] ="};
}  // namespace

TTuneScaleDlg::TTuneScaleDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "TuneScaleDlg", "TUNE DIAGRAM SCALING", 560, 520);
    b.Border(bsDialog).Position(poScreenCenter).Colour(clSilver);
    auto scales = b.GroupBox("GroupBox1", "SCALES :", {10, 8, 540, 178});
    auto lines = b.GroupBox("GroupBox2", "LINES :", {10, 192, 540, 178});
    auto notes = b.GroupBox("GroupBox3", "NOTES:", {10, 376, 540, 96});
    auto gs = b.Inside(scales), gl = b.Inside(lines), gn = b.Inside(notes);
    // The four limits, then the dp/p in the fifth row of the scales group.
    for (int i = 0; i < 4; ++i) {
        Label[i] = gs.Label("Label" + std::to_string(i + 1), FormLabels[i], {10, 22 + 30 * i, 370, 22});
        Edit[i] = gs.Edit("Edit" + std::to_string(i + 1), {400, 20 + 30 * i, 120, 24}).MaxLength(i < 2 ? 12 : 0);
    }
    Label[9] = gs.Label("Label10", FormLabels[9], {10, 142, 370, 22});
    Edit[9] = gs.Edit("Edit10", {400, 140, 120, 24});
    for (int i = 4; i < 9; ++i) {
        const int row = i - 4;
        Label[i] = gl.Label("Label" + std::to_string(i + 1), FormLabels[i], {10, 22 + 30 * row, 420, 22});
        Edit[i] = gl.Edit("Edit" + std::to_string(i + 1), {440, 20 + 30 * row, 60, 24})
                      .MaxLength(i == 4 || i == 5 ? 2 : i == 6 ? 1 : 0);
    }
    gn.Label("- The printer and post script outputs are correspondingly scaled.", 10, 18);
    gn.Label("- Setting the # of grid intervals to unity produces a bounding box.", 10, 36);
    gn.Label("- Setting the # of grid intervals to zero removes the grid.", 10, 54);
    gn.Label("- Scaling change in this Window are only valid while in the Window. ", 10, 72);
    // OK is given no modal result here, unlike Cancel, so OnClick_OK decides whether the form
    // closes.
    Button1 = b.Button("Button1", "OK", {360, 482, 85, 28}).Default().OnClick(this, &TTuneScaleDlg::OnClick_OK);
    Button2 = b.Button("Button2", "Cancel", {455, 482, 85, 28}, mrCancel).Cancel();
    OnShow = [this](TObject* s) { OnShow_TScale(s); };
}

// Fills the boxes at show time, because ExecTuneScaleDlg sets ScaleMode and the values after the
// constructor has run.
void TTuneScaleDlg::OnShow_TScale(TObject*) {
    const bool phases = ScaleMode == 3 || ScaleMode == 4;
    const bool momentum = ScaleMode == 2 || ScaleMode == 4;
    if (phases)
        for (int i = 0; i < 4; ++i) Label[i]->SetCaption(PhaseLabels[i]);
    if (ScaleMode == 4) Label[9]->SetCaption(FormLabels[9]);
    // Boxes 7 and 8 are the grid counts and 9 the dp/p, shown in modes 2 and 4. In modes 1 and 3
    // the hidden grid counts are still filled below and read on OK, so they come back as they went
    // in.
    for (int i : {7, 8, 9}) {
        Label[i]->SetVisible(momentum);
        Edit[i]->SetVisible(momentum);
    }
    const double limits[4] = {DlgMaxQx, DlgMinQx, DlgMaxQz, DlgMinQz};
    for (int i = 0; i < 4; ++i) Edit[i]->ShowValue(limits[i], StrFixedFit(limits[i], 12, 4));
    if (momentum) Edit[9]->ShowValue(DlgMaxDpP, StrFixed(DlgMaxDpP, 12, 4));
    const int ints[5] = {DlgLineWidth, DlgAxisWidth, DlgGridWidth, DlgHorzIntervals, DlgVertIntervals};
    // The grid width box holds one character, so its number goes in without the leading blank.
    for (int i = 0; i < 5; ++i) Edit[4 + i]->SetText(StrInt(ints[i], i == 2 ? 1 : 2));
}

void TTuneScaleDlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    double v[4];
    for (int i = 0; i < 4; ++i) v[i] = in.Real(Edit[i], CodeBadValue).Positive(CodeNotPositive);
    const bool momentum = ScaleMode == 2 || ScaleMode == 4;
    // Box 9 is neither filled nor read in modes 1 and 3, so the present value stands in there.
    double dpp = DlgMaxDpP;
    if (momentum) dpp = in.Real(Edit[9], CodeBadValue);
    int w[5];
    for (int i = 0; i < 5; ++i) w[i] = in.Integer(Edit[4 + i], CodeBadValue);
    in.Require(w[0] >= 1 && w[0] <= 10, "Scale factor must be in range 1 to 10", Edit[4]);
    in.Require(w[1] >= 1 && w[1] <= 10, "Scale factor must be in range 1 to 10", Edit[5]);
    in.Require(w[2] >= 1 && w[2] <= 5, "Scale factor must be in range 1 to 5", Edit[6]);
    // Zero is accepted for the interval counts because it means no grid.
    in.Require(w[3] >= 0, CodeNegative, Edit[7]);
    in.Require(w[4] >= 0, CodeNegative, Edit[8]);
    // The fields are written after this point, so a failed check leaves the form open and the old
    // values intact.
    if (!in.Passed()) return;
    DlgMaxQx = v[0];
    DlgMinQx = v[1];
    DlgMaxQz = v[2];
    DlgMinQz = v[3];
    // Limits typed the wrong way round are exchanged: a maximum of 6.1 with a minimum of 6.4 is
    // stored as maximum 6.4 and minimum 6.1.
    if (DlgMaxQx < DlgMinQx) std::swap(DlgMaxQx, DlgMinQx);
    if (DlgMaxQz < DlgMinQz) std::swap(DlgMaxQz, DlgMinQz);
    // The sign is dropped, so -0.02 is stored as 0.02.
    if (momentum) DlgMaxDpP = std::fabs(dpp);
    DlgLineWidth = w[0];
    DlgAxisWidth = w[1];
    DlgGridWidth = w[2];
    DlgHorzIntervals = w[3];
    DlgVertIntervals = w[4];
    SetModalResult(mrOk);
}

int ExecTuneScaleDlg(TComponent* owner, int mode, double& maxQx, double& minQx, double& maxQz, double& minQz,
                     double& maxDpP, int& lineWidth, int& axisWidth, int& gridWidth, int& horzIntervals,
                     int& vertIntervals) {
    auto d = MakeForm<TTuneScaleDlg>(owner);
    d->ScaleMode = mode;
    d->DlgMaxQx = maxQx;
    d->DlgMinQx = minQx;
    d->DlgMaxQz = maxQz;
    d->DlgMinQz = minQz;
    d->DlgMaxDpP = maxDpP;
    d->DlgLineWidth = lineWidth;
    d->DlgAxisWidth = axisWidth;
    d->DlgGridWidth = gridWidth;
    d->DlgHorzIntervals = horzIntervals;
    d->DlgVertIntervals = vertIntervals;
    const int result = d->ShowModal();
    // Copied back after Cancel too, which changes nothing: once the form is shown the fields are
    // written in OnClick_OK alone, after its checks.
    maxQx = d->DlgMaxQx;
    minQx = d->DlgMinQx;
    maxQz = d->DlgMaxQz;
    minQz = d->DlgMinQz;
    maxDpP = d->DlgMaxDpP;
    lineWidth = d->DlgLineWidth;
    axisWidth = d->DlgAxisWidth;
    gridWidth = d->DlgGridWidth;
    horzIntervals = d->DlgHorzIntervals;
    vertIntervals = d->DlgVertIntervals;
    return result;
}

}  // namespace latticor
