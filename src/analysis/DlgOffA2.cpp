// The table of stored equilibrium orbits.
#include "analysis/DlgOffA2.h"

#include <numbers>
#include <string>

#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/StampedBlocks.h"
#include "frame/NotebookBlocks.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Shows the stored equilibrium orbits as a table of nine rows by eleven columns and returns the
// record the user picks. The constructor builds the grid with placeholder texts, OnShow_Dlg fills
// the rows in use from OffAxisOrbits, and the OK and Cancel handlers leave the choice in
// OrbitIndex. The copy buttons build a text block from the captions on display and pass it to the
// clipboard or the notebook. ExecSelectOffAxisDlg must set OrbitIndex before the form is shown,
// because the show handler reads it.
constexpr int ColumnWidth = 74, RowHeight = 24, GridLeft = 118, GridTop = 48;
// Decimals of columns 1 to 9 (dp/p, entry values, closing errors).
constexpr int Decimals[10] = {0, 6, 6, 8, 6, 8, 6, 8, 6, 8};

}  // namespace

TSelectOffAxisDlg::TSelectOffAxisDlg(TComponent* owner) : TForm(owner), TextBlock(new TStringList) {
    const int gridWidth = 11 * ColumnWidth;
    TFormBuilder b(*this, "SelectOffAxisDlg", "SELECT  EQUILIBRIUM  ORBIT  TO  BE  RE-RUN", GridLeft + gridWidth + 36,
                   GridTop + 9 * RowHeight + 150);
    GroupBox1 = b.GroupBox("GroupBox1", "SELECT EQUILIBRIUM ORBIT TO BE SET :",
                           {12, 8, GridLeft + gridWidth + 12, GridTop + 9 * RowHeight + 16});
    TFormBuilder g = b.Inside(GroupBox1);
    const char* heads[11] = {"dp/p",     "Entry x",        "Entry dx/ds", "Entry z",        "Entry dz/ds", "x-closure",
                             "dx/ds-closure", "z-closure", "dz/ds-closure", "Qx",           "Qz"};
    for (int c = 1; c <= 11; ++c)
        Label[c] = g.Label("Label" + std::to_string(c), heads[c - 1],
                           {GridLeft + (c - 1) * ColumnWidth, GridTop - 24, ColumnWidth - 2, 20});
    for (int k = 1; k <= MaxOffAxisOrbits; ++k) {
        const int top = GridTop + (k - 1) * RowHeight;
        RadioButton[k] = g.RadioButton("RadioButton" + std::to_string(k),
                                       k == 1 ? "Central orbit (1)" : "Off-axis (" + std::to_string(k) + ")",
                                       {8, top, GridLeft - 12, RowHeight - 2});
        // The row number k is captured by value, so each button keeps its own record after the
        // loop has ended.
        RadioButton[k]->OnClick = [this, k](TObject*) { ShowPosition(k); };
        for (int c = 1; c <= 11; ++c) {
            // Columns 1 to 10 number their texts by tens: row 3 of column 2 is StaticText13. Rows
            // end at 9, which leaves the multiples of ten free for column 11, where row 3 is
            // StaticText30.
            const int number = c <= 10 ? 10 * (c - 1) + k : 10 * k;
            Cell[k][c] = g.StaticText("StaticText" + std::to_string(number), "No data",
                                      {GridLeft + (c - 1) * ColumnWidth, top, ColumnWidth - 2, RowHeight - 2})
                             .Border(sbsSunken);
        }
    }
    const int below = GridTop + 9 * RowHeight + 34;
    Label[12] = b.Label("Label12", "Index of currently set active orbit is :", {16, below, 260, 20});
    StaticText100 = b.StaticText("StaticText100", "", {280, below - 2, 40, 22}).Border(sbsSunken);
    Label[13] = b.Label("Label13", "", {340, below, 360, 20});
    const int buttons = below + 36;
    OKBtn = b.Button("OKBtn", "OK", {16, buttons, 100, 30}).Default().OnClick(this, &TSelectOffAxisDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {128, buttons, 100, 30})
                    .Cancel()
                    .OnClick(this, &TSelectOffAxisDlg::OnClick_Cancel);
    Button1 = b.Button("Button1", "Copy to clipboard", {260, buttons, 160, 30})
                  .OnClick(this, &TSelectOffAxisDlg::OnClick_CopyToClipboard);
    Button2 = b.Button("Button2", "Copy to notebook", {432, buttons, 160, 30})
                  .OnClick(this, &TSelectOffAxisDlg::OnClick_CopyToNotebook);
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit40);
        // A line has no closure or tunes, so columns 6 to 11 are headed as end-point values and
        // phases. The record fields shown in them stay the same.
        if (WorkingWindow.view() == "line") {
            const char* lineHeads[6] = {"End pt. x", "End pt. dx/ds", "End pt. z", "End pt. dz/ds", "Phase-x",
                                        "Phase-z"};
            for (int c = 6; c <= 11; ++c) Label[c]->SetCaption(lineHeads[c - 6]);
        }
        // The loop starts at 2, so the central orbit stays selectable whatever the count; rows
        // without a stored record cannot be picked.
        for (int k = 2; k <= MaxOffAxisOrbits; ++k) {
            if (k <= OffAxisCount) continue;
            RadioButton[k]->SetChecked(false);
            RadioButton[k]->SetEnabled(false);
        }
    };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

void TSelectOffAxisDlg::ShowPosition(int record) {
    // An index outside the table shows position 0 instead of reading beyond the array.
    const int position = record >= 1 && record <= MaxOffAxisOrbits ? OffAxisOrbits[record].Position : 0;
    Label[13]->SetCaption(" Data at entry to element nummber" + StrInt(position, 4));
}

void TSelectOffAxisDlg::OnShow_Dlg(TObject*) {
    StaticText100->SetCaption(StrInt(OrbitIndex, 2));
    ShowPosition(OrbitIndex);
    const bool ring = WorkingWindow.view() == "ring";
    // For a ring the phase advance in radians is divided by 2 pi to give the tune: 39.26991 is
    // shown as 6.25. For a line the phase is shown unscaled.
    const double phaseScale = ring ? 1 / (2 * std::numbers::pi) : 1.0;
    for (int k = 1; k <= OffAxisCount && k <= MaxOffAxisOrbits; ++k) {
        const TOrbitRecord& r = OffAxisOrbits[k];
        // The leading 0 is a filler that makes v[c] match column c and Decimals[c]; the order must
        // follow the column heads.
        const double v[10] = {0, r.DpP, r.StartX, r.StartXP, r.StartZ, r.StartZP, r.ErrorX, r.ErrorXP, r.ErrorZ, r.ErrorZP};
        for (int c = 1; c <= 9; ++c) ShowNumber(Cell[k][c], v[c], StrFixedFit(v[c], 10, Decimals[c]));
        ShowNumber(Cell[k][10], r.PhaseX * phaseScale, StrFixedFit(r.PhaseX * phaseScale, 10, 5));
        ShowNumber(Cell[k][11], r.PhaseZ * phaseScale, StrFixedFit(r.PhaseZ * phaseScale, 10, 5));
    }
}

void TSelectOffAxisDlg::OnClick_OK(TObject*) {
    // The value -1 stands when no button is checked, and the caller gets it as no choice.
    OrbitIndex = -1;
    for (int k = 1; k <= MaxOffAxisOrbits; ++k)
        if (RadioButton[k]->Checked()) OrbitIndex = k;
    TextBlock.reset();
    SetModalResult(mrOk);
}

void TSelectOffAxisDlg::OnClick_Cancel(TObject*) {
    OrbitIndex = -1;
    TextBlock.reset();
    SetModalResult(mrCancel);
}

// The rows are taken from the captions, so the copied text has the same rounding and the same ring
// or line heads as the screen. The block is cleared first, so repeated copies do not pile up.
void TSelectOffAxisDlg::DialogStrings() {
    if (!TextBlock) TextBlock.reset(new TStringList);
    TextBlock->Clear();
    TextBlock->Add(TimeStampText());
    TextBlock->Add("SUMMARY OF OFF-AXIS EQUILIBRIUM ORBITS");
    std::string heads = "Cols: ";
    for (int c = 1; c <= 11; ++c) heads += (c > 1 ? "; " : "") + Label[c]->Caption();
    TextBlock->Add(heads);
    for (int k = 1; k <= MaxOffAxisOrbits; ++k) {
        // Row 1 is written even when no orbit is stored, and then reads "No data" in its columns.
        if (k > 1 && k > OffAxisCount) break;
        std::string row;
        for (int c = 1; c <= 11; ++c) row += (c > 1 ? "; " : "") + Cell[k][c]->Caption();
        TextBlock->Add(row);
    }
    TextBlock->Add("");
}

void TSelectOffAxisDlg::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(*TextBlock);
}

void TSelectOffAxisDlg::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*TextBlock);
}

void ExecSelectOffAxisDlg(TComponent* window, int& index) {
    auto d = MakeForm<TSelectOffAxisDlg>(window);
    d->OrbitIndex = index;
    const int result = d->ShowModal();
    // Closing the form by other means than OK also gives -1, although OrbitIndex may still hold
    // the value passed in.
    index = result == mrOk ? d->OrbitIndex : -1;
}

}  // namespace latticor
