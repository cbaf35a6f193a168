// The point-to-point matrix request.
#include "analysis/Pt_PtTrM.h"

#include "analysis/DlgTrMat.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "shell/InputCheck.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Asks for the entry and exit element of a point-to-point transfer matrix, then has the matrix
// calculated and shown. ExecPt_PtTrMDlg puts proposed indices into the form, OnShow copies them to
// the edit fields, and OKBtnClick writes them back once its checks pass. The same two members
// carry the proposal in and the answer out, so they must be set before ShowModal.
TPt_PtTrMDlg::TPt_PtTrMDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Pt_PtTrMDlg", "SPECIFY  POINT-TO-POINT  TRANSFER  MATRIX", 460, 170);
    b.Font("Arial", -12);
    b.Label("Entry to lattice element with index number", 16, 20);
    b.Label(" = ", 290, 20);
    Edit1 = b.Edit("Edit1", {316, 16, 80, 24});
    b.Label("Exit to lattice element with index number", 16, 52);
    b.Label(" = ", 290, 52);
    Edit2 = b.Edit("Edit2", {316, 48, 80, 24});
    Label5 = b.Label("Label5", "NOTE: In Rings or Matched Sections, the entry index can be greater than the exit index.",
                     {16, 82, 430, 34});
    OKBtn = b.Button("OKBtn", "OK", {120, 128, 90, 28}).Default().OnClick(this, &TPt_PtTrMDlg::OKBtnClick);
    CancelBtn = b.Button("CancelBtn", "Cancel", {240, 128, 90, 28}, mrCancel).Cancel();
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    };
    // Filled on show, not in the constructor, because the launcher assigns the proposed indices
    // after the form has been made.
    OnShow = [this](TObject*) {
        Edit1->SetText(std::to_string(EntryIndex));
        Edit2->SetText(std::to_string(ExitIndex));
    };
}

void TPt_PtTrMDlg::OKBtnClick(TObject*) {
    TInputCheck in(*this);
    const int entry = in.Integer(Edit1, CodeBadValue);
    const int exit = in.Integer(Edit2, CodeBadValue);
    in.Require(entry >= 1 && entry <= UnitCount, CodeOutOfRange, Edit1);
    in.Require(exit >= 1 && exit <= UnitCount, CodeOutOfRange, Edit2);
    // A range that wraps past the end, say entry 40 and exit 10, needs a closed ring and a view
    // other than "line".
    in.Require(exit >= entry || (WorkingWindow.view() != "line" && ClosedRing),
               "The entry index is greater than the exit index.\r\nThis can only occur in closed rings and matched "
               "sections.",
               Edit1, "PLEASE RE-EDIT", MB_ICONERROR);
    // Returning without a modal result leaves the dialog open and the stored indices unchanged.
    if (!in.Passed()) return;
    EntryIndex = entry;
    ExitIndex = exit;
    SetModalResult(mrOk);
}

void ExecPt_PtTrMDlg(TComponent* window, int& modalResult) {
    auto d = MakeForm<TPt_PtTrMDlg>(window);
    const int n = UnitCount;
    if (SelRowFirst != 0 || SelRowLast != 0) {
        d->EntryIndex = SelRowFirst >= 0 && SelRowFirst <= n ? SelRowFirst : 1;
        d->ExitIndex = SelRowLast >= 0 && SelRowLast <= n ? SelRowLast : n;
    } else {
        // With no selection both ends start at the cursor's element: TopRow 11 and CursorRow 3
        // give 13.
        const int row = TopRow + CursorRow - 1;
        d->EntryIndex = d->ExitIndex = row >= 1 && row <= n ? row : 1;
    }
    modalResult = d->ShowModal();
    if (modalResult == mrCancel) return;
    TMatrix6 m;
    ExecPointToPointMatrix(window, d->EntryIndex, d->ExitIndex, m);
}

}  // namespace latticor
