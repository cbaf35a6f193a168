// The user matrix dialog.
#include "editor/Aux_Matr.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "core/AuxSets.h"
#include "core/NumberText.h"
#include "core/SeriesPropagation.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

// Edits a user-supplied 6x6 transfer matrix together with seven shifts of the central orbit, and
// stores both in AuxMatrixSets. ShowUnit fills the boxes from the unit's set or with an identity
// matrix, and OnClick_Save reads them into local copies, checks the ranges and only then writes
// the set. After storing, Save warns about coupling to the longitudinal plane and about a
// transverse determinant away from 1. DialogStrings and OnClick_LoadFromNotebook carry the same 43
// values out and back, so their order has to stay the same in both.
TAuxUnitKind MatrixKind() {
    TAuxUnitKind k;
    k.IsKind = [](std::string_view key) { return key == "MATRX"; };
    k.Normalise = [](TTypeKey& key) { NormaliseTypeKey(key, {"MAT", "IX"}, "MATRX"); };
    k.NormaliseAllAtOpening = false;
    k.WrongType = "NOT a \"MATRX\".";
    k.TemporaryName = [](int i) { return "Matrx_" + std::to_string(i); };
    k.ExistsOpening = "User-matrix data exists.";
    k.ExistsChange = "User matrix data exists.";
    k.FreshOpening1 = k.FreshChange1 = "This is a new assignment.";
    k.FreshOpening2 = k.FreshChange2 = "Please enter data.";
    k.SetOfUnit = MatrixSetOfUnit;
    return k;
}

// Row-major order, matching MatrixEdits: entry k belongs to place k + 1 of the stored matrix.
// These texts also start the lines of the text block.
const char* const MatrixCaptions[36] = {
    "hh1 =",  "hh12 =", "hv11 =", "hv12 =", "hs11 =", "hs12 =", "hh21 =", "hh22 =", "hv21 =",
    "hv22 =", "hs21 =", "hs22 =", "vh11 =", "vh12 =", "vv11 =", "vv12 =", "vs11 =", "vs12 =",
    "vh21 =", "vh22 =", "vv21 =", "vv22 =", "vs21 =", "vs22 =", "sh11 =", "sh12 =", "sv11 =",
    "sv12 =", "ss11 =", "ss12 =", "sh21 =", "sh22 =", "sv21 =", "sv22 =", "ss21 =", "ss22 ="};

// The order is shared by ShiftEdits, the array in ShowUnit, the values in OnClick_Save and the
// text block. Moving one entry means moving it in all of them.
const char* const ShiftCaptions[7] = {"C.O. shift in x [m] =",
                                      "C.O. shift in s [m] =",
                                      "C.O. shift in z [m] =",
                                      "Shift in horiz. angle of C.O. [rad] =",
                                      "Shift in roll angle of median plane [rad] =",
                                      "Shift in elevation of C.O. [rad] =",
                                      "Fractional gain/loss in momentum of synchronous particle ="};
// The names jump from Edit43 to Edit45 because Edit44 is the time stamp box.
const char* const ShiftNames[7] = {"Edit38", "Edit39", "Edit40", "Edit41", "Edit42", "Edit43", "Edit45"};

// R15, R25, R35, R45, R51, R52, R53, R54 (1-based places in the row-major table) couple to the longitudinal plane.
constexpr int CouplingPlaces[8] = {5, 11, 17, 23, 25, 26, 27, 28};

}  // namespace

// Works on a copy, so the caller's matrix is unchanged. The table counts from 1 with six places to
// a row: row 1, column 0 of the block is place 7, or R21.
double TransverseDeterminant(const Table<double, 1, 36>& m) {
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) a[r][c] = m[6 * r + c + 1];
    // Gaussian elimination with partial pivoting.
    double det = 1;
    // Each pass clears one column below the diagonal, and the determinant is the product of the
    // pivots with a sign for the row swaps. For a block that is the identity except for x rows (0,
    // 1) and (-1, 0), the first pass swaps and gives -1, the pivot -1 turns that into 1, and the
    // remaining pivots leave it at 1.
    for (int c = 0; c < 4; ++c) {
        int p = c;
        // Taking the largest entry as pivot keeps the factors f at or below 1 in size, which
        // limits rounding errors.
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        // The largest entry being zero means the whole remaining column is zero, so the block is
        // singular and dividing by the pivot must be avoided.
        if (a[p][c] == 0) return 0;
        if (p != c) {
            std::swap(a[p], a[c]);
            // Exchanging two rows reverses the sign of a determinant.
            det = -det;
        }
        det *= a[c][c];
        for (int r = c + 1; r < 4; ++r) {
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
        }
    }
    return det;
}

TAuxMatrDlg::TAuxMatrDlg(TComponent* owner) : TAuxUnitDlg(owner, MatrixKind()) {
    TFormBuilder b(*this, "AuxMatrDlg", "EDIT/ENTER  USER-MATRICES  AND  GEOMETRIC  DATA...", 912, 556);
    b.Font("Times New Roman", -14);
    b.At(AuxDialogLeft(), AuxDialogTop());
    GroupBox1 = b.GroupBox("GroupBox1", "1.  SELECT UNIT:", {8, 8, 300, 232});
    auto g1 = b.Inside(GroupBox1);
    g1.Label("Lattice index ", 12, 30);
    Edit37 = g1.Edit("Edit37", {120, 26, 80, 24});
    StaticText1 = g1.StaticText("StaticText1", "", {12, 64, 276, 20});
    StaticText2 = g1.StaticText("StaticText2", "", {12, 88, 276, 20});
    g1.Label("Label44", "NOTE: All units with the same name  will be equally affected.", {12, 124, 276, 40});

    GroupBox2 = b.GroupBox("GroupBox2", "2.  MATRIX ELEMENTS:", {316, 8, 588, 232});
    auto g2 = b.Inside(GroupBox2);
    for (int k = 0; k < 36; ++k) {
        // Example: k = 8 is row 1, column 2, so its label stands at x = 200, y = 62 and its box,
        // Edit9, at x = 246, y = 58.
        const int row = k / 6, col = k % 6;
        MatrixLabels[k] = g2.Label("Label" + std::to_string(k + 1), MatrixCaptions[k],
                                   {8 + col * 96, 30 + row * 32, 46, 20});
        MatrixEdits[k] = g2.Edit("Edit" + std::to_string(k + 1), {54 + col * 96, 26 + row * 32, 46, 24});
    }

    GroupBox3 = b.GroupBox("GroupBox3",
                           "3.  SHIFTS IN LOCAL COORDINATES BETWEEN THE INPUT AND OUTPUT OF THE MATRIX:",
                           {8, 248, 620, 252});
    auto g3 = b.Inside(GroupBox3);
    for (int k = 0; k < 7; ++k) {
        ShiftLabels[k] = g3.Label("LabelS" + std::to_string(k + 1), ShiftCaptions[k], {12, 30 + k * 30, 440, 20});
        ShiftEdits[k] = g3.Edit(ShiftNames[k], {470, 26 + k * 30, 136, 24});
    }

    GroupBox4 = b.GroupBox("GroupBox4", "NOTES:", {636, 248, 268, 200});
    auto g4 = b.Inside(GroupBox4);
    g4.Label("Label50", "- If longitudinal matrix elements are not of interest then leave defaults.", {10, 24, 248, 40});
    g4.Label("Label51",
             "- The 'shift data' is needed if the program is to reproduce the layout and central orbit momentum  "
             "correctly.",
             {10, 68, 248, 60});
    g4.Label("Label52", "- The shift in position must be the same or smaller than the orbit length \"L\".",
             {10, 132, 248, 60});

    SaveBtn = b.Button("SaveBtn", "Save this data set", {636, 458, 130, 34}).OnClick(this, &TAuxMatrDlg::OnClick_Save);
    OKBtn = b.Button("OKBtn", "Finished", {774, 458, 130, 34}, mrOk).Default().OnClick(Base(), &TAuxUnitDlg::OnClick_Finished);
    Button1 = b.Button("Button1", "Load from notebook", {8, 512, 150, 30})
                  .OnClick(this, &TAuxMatrDlg::OnClick_LoadFromNotebook);
    Edit44 = b.Edit("Edit44", {166, 515, 130, 24}, "Paste time stamp");
    Button3 = b.Button("Button3", "Copy data to notebook", {560, 512, 168, 30})
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_CopyToNotebook);
    Button2 = b.Button("Button2", "Copy data to clipboard", {736, 512, 168, 30})
                  .OnClick(Base(), &TAuxUnitDlg::OnClick_CopyToClipboard);
    AttachSelection(Edit37, StaticText1, StaticText2, {SaveBtn});
    OnCreate = [this](TObject* s) { OnCreate_AuxMatr(s); };
}

void TAuxMatrDlg::OnCreate_AuxMatr(TObject*) {
    Edit44->SetText("Paste time stamp");
    OpenAtCursor();
}

void TAuxMatrDlg::ShowUnit(TUnitCase unitCase, bool) {
    if (unitCase == TUnitCase::HasSet) {
        const TMatrixSet& set = AuxMatrixSets[MatrixSetOfUnit(CurrentIndex)];
        for (int k = 0; k < 36; ++k) MatrixEdits[k]->ShowValue(set.Matrix[k + 1], FloatToStr(set.Matrix[k + 1]));
        // The stored fields are gathered in the order of ShiftEdits so that one loop can show
        // them.
        const double shifts[7] = {set.ShiftX,    set.ShiftS,         set.ShiftZ,      set.ShiftAngleX,
                                  set.ShiftRoll, set.ShiftElevation, set.MomentumGain};
        for (int k = 0; k < 7; ++k) ShiftEdits[k]->ShowValue(shifts[k], FloatToStr(shifts[k]));
        return;
    }
    // In a 6x6 table stored by rows the diagonal lies at k = 0, 7, 14, 21, 28 and 35, so the
    // default is the identity matrix with no shifts.
    for (int k = 0; k < 36; ++k) MatrixEdits[k]->SetText(k % 7 == 0 ? "1.0" : "0.0");
    for (TEdit* e : ShiftEdits) e->SetText("0.0");
}

void TAuxMatrDlg::OnClick_Save(TObject*) {
    bool fresh = false;
    const int s = SetForSave(FreeMatrixSet, fresh);
    if (s < 1) {
        ShowFullTable("Auxiliary matrix memory is full. Max. number of data sets =", "", MB_ICONERROR);
        return;
    }
    TInputCheck in(*this);
    // Values are collected in locals first, so a failed check leaves the matrix and shifts of the
    // set as they were.
    Table<double, 1, 36> m;
    for (int k = 0; k < 36; ++k) m[k + 1] = in.Real(MatrixEdits[k]);
    double v[7];
    for (int k = 0; k < 7; ++k) v[k] = in.Real(ShiftEdits[k]);
    const double pi = std::numbers::pi;
    // The caption is changed before each check so that it names the quantity being tested.
    in.SetCaption("PLEASE RE-EDIT HORIZONTAL ANGLE");
    // The horizontal angle runs from 0 to 2 pi, unlike the two signed angles below. A turn of -0.1
    // rad has to be entered as about 6.1832.
    in.Require(v[3] >= 0 && v[3] <= 2 * pi, 1007, ShiftEdits[3]);
    in.SetCaption("PLEASE RE-EDIT TILT");
    in.Require(v[4] >= -pi && v[4] <= pi, 1008, ShiftEdits[4]);
    in.SetCaption("PLEASE RE-EDIT ELEVATION");
    in.Require(v[5] >= -pi / 2 && v[5] <= pi / 2, 1009, ShiftEdits[5]);
    // A gain of -0.2 leaves 80% of the momentum and -1 leaves none, so a lower value has no
    // physical meaning.
    in.Require(v[6] >= -1, "Fractional momentum loss cannot exceed -1", ShiftEdits[6], "PLEASE RE-EDIT", MB_ICONERROR);
    if (!in.Passed()) return;

    TMatrixSet& set = AuxMatrixSets[s];
    set.Matrix = m;
    set.ShiftX = v[0];
    set.ShiftS = v[1];
    set.ShiftZ = v[2];
    set.ShiftAngleX = v[3];
    set.ShiftRoll = v[4];
    set.ShiftElevation = v[5];
    set.MomentumGain = v[6];
    set.Name = UnitName[CurrentIndex];
    SetStatusGood("Matrix data saved.", "Change unit?");
    bool coupled = false;
    // One non-zero term among the eight places is enough. The test is exact, so even a tiny entry
    // triggers the message.
    for (int p : CouplingPlaces) coupled = coupled || m[p] != 0;
    if (coupled)
        MessageBox("This matrix has some non-zero terms in the positions: \r\nhs11,hs21,vs11,vs21,sh11,sh12,sv11 or "
                   "sv12.\r\nThe Twiss formulation cannot be used and only tracking with matrices will be available.",
                   "WARNING", MB_OK | MB_ICONINFORMATION);
    // The tolerance absorbs rounding in typed elements. An identity matrix passes, while changing
    // its first element to 1.0001 gives a difference of 0.0001 and the warning. Both warnings only
    // inform, as the set has already been written.
    if (std::fabs(TransverseDeterminant(m) - 1) > 1e-8)
        MessageBox("This matrix will not conserve phase space: \r\nIf this not intended please re-edit.", "WARNING",
                   MB_OK | MB_ICONINFORMATION);
    DataSaved = true;
    // Saving fixes the unit's type as exactly MATRX.
    UnitType[CurrentIndex] = "MATRX";
    SetUnitParameter(CurrentIndex, ColumnOrder[3], UnitCount, false, false);
}

namespace {
// Used both to write the block and to find it again, so the two handlers must share this one text.
constexpr const char* MatrixBlockTitle = "AUXILIARY MATRIX DATA: INPUT- can be reloaded, do not re-format";
}  // namespace

// Takes the texts from the boxes, not from the stored set, so edits that have not been saved are
// copied too.
void TAuxMatrDlg::DialogStrings() {
    StartTextBlock(MatrixBlockTitle);
    for (int k = 0; k < 36; ++k) TextBlock.Add(MatrixLabels[k]->Caption() + MatrixEdits[k]->Text());
    for (int k = 0; k < 7; ++k) TextBlock.Add(ShiftLabels[k]->Caption() + ShiftEdits[k]->Text());
    TextBlock.Add("");
}

void TAuxMatrDlg::OnClick_LoadFromNotebook(TObject*) {
    std::vector<std::string> values;
    // The count is 36 matrix elements plus 7 shifts. When the block cannot be loaded the boxes are
    // left untouched.
    if (!LoadStampedBlock(*Edit44, MatrixBlockTitle, 43, values)) return;
    for (int k = 0; k < 36; ++k) MatrixEdits[k]->SetText(values[std::size_t(k)]);
    // The shifts follow the matrix, so values 36 to 42 go to the seven shift boxes. Loading fills
    // only the boxes, and a Save is still needed to store them.
    for (int k = 0; k < 7; ++k) ShiftEdits[k]->SetText(values[std::size_t(36 + k)]);
}

void ExecAuxMatrDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TAuxMatrDlg>(owner);
    result = dialog->ShowModal();
}

}  // namespace latticor
