// The transfer-matrix display and the point-to-point product.
#include "analysis/DlgTrMat.h"

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "optics/LatticeProducts.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Shows matrix values in a modal form: a labelled grid, a footer naming the element or range, and
// buttons that copy the display as text. The two Exec functions get the matrix, create the form,
// set EntryIndex and ExitIndex, fill the cells through SetValue and only then call ShowModal,
// because the show handler reads both indices. Equal indices select the single-element footer,
// different ones the range footer. The copy buttons rebuild their text from the captions on
// screen, so a copy has the displayed rounding rather than full precision.
constexpr const char* SixLabels[6][6] = {
    {"hh11", "hh12", "hv11", "hv12", "hs11", "hs12"}, {"hh21", "hh22", "hv21", "hv22", "hs21", "hs22"},
    {"vh11", "vh12", "vv11", "vv12", "vs11", "vs12"}, {"vh21", "vh22", "vv21", "vv22", "vs21", "vs22"},
    {"sh11", "sh12", "sv11", "sv12", "ss11", "ss12"}, {"sh21", "sh22", "sv21", "sv22", "ss21", "ss22"}};
constexpr const char* RowNames[6] = {"x", "dx/ds", "z", "dz/ds", "ds", "dp/p"};
constexpr int CellW = 96, CellH = 40;

}  // namespace

// The fixed width matters beyond the screen: DialogStrings joins the cells of a row without a
// separator, so the padding to 12 characters is what lines up the columns.
std::string MatrixValueText(double v, int maxDecimals) { return StrFixed(v, 12, DecimalsToFit(12, maxDecimals, v)); }

// A size of 6 allows up to 8 decimals, a smaller grid up to 6. The size must not exceed 6, since
// the label tables and the cell arrays end there. The cells start empty and are filled later by
// SetValue.
TMatrixDisplay::TMatrixDisplay(TComponent* owner, int size, const char* name, const char* caption)
    : TForm(owner), size_(size), maxDecimals_(size == 6 ? 8 : 6) {
    // For size 6 the grid is 6 * 96 + 8 = 584 wide and 6 * 40 + 8 = 248 high, which gives a form
    // of 664 by 398.
    const int gridW = size * CellW + 8, gridH = size * CellH + 8;
    TFormBuilder b(*this, name, caption, gridW + 80, gridH + 150);
    b.Font("Arial", -12);
    Panel2 = b.Panel("Panel2", "", {8, 8, 60, gridH});
    auto p2 = b.Inside(Panel2);
    for (int i = 0; i < size; ++i) p2.Label(std::string("Row") + std::to_string(i + 1), RowNames[i], {6, 4 + CellH * i + 18, 50, 16});
    Panel1 = b.Panel("Panel1", "", {72, 8, gridW, gridH}).Color(clWhite);
    auto p1 = b.Inside(Panel1);
    for (int i = 1; i <= size; ++i)
        for (int j = 1; j <= size; ++j) {
            // The stride stays 6 for a smaller grid too, so entry (2, 1) has index 7 in every
            // size. A 4x4 display therefore leaves slots 5, 6, 11, 12 and so on null.
            const int k = 6 * (i - 1) + j;
            const int x = 4 + CellW * (j - 1), y = 4 + CellH * (i - 1);
            Label[k] = p1.Label("Label" + std::to_string(k), SixLabels[i - 1][j - 1], {x + 4, y, CellW - 8, 16});
            StaticText[k] = p1.StaticText("StaticText" + std::to_string(k), "", {x + 2, y + 16, CellW - 4, 20})
                                .FontName("Courier New")
                                .Alignment(taRightJustify);
        }
    // Both footers are laid out over the same rows; ShowFooter later makes one of them visible and
    // hides the other.
    const int fy = gridH + 16;
    Label43 = b.Label("Label43", "Matrix for element index no. =", {12, fy, 200, 18});
    StaticText37 = b.StaticText("StaticText37", "", {216, fy, 60, 18});
    Label44 = b.Label("Label44", "Element name", {12, fy + 22, 200, 18});
    StaticText38 = b.StaticText("StaticText38", "", {216, fy + 22, 120, 18});
    Label45 = b.Label("Label45", "Alias name", {12, fy + 44, 200, 18});
    StaticText39 = b.StaticText("StaticText39", "", {216, fy + 44, 240, 18});
    Label46 = b.Label("Label46", "Matrix :", {12, fy, 60, 18});
    Label47 = b.Label("Label47", "from entry to element no. =", {76, fy, 190, 18});
    StaticText40 = b.StaticText("StaticText40", "", {270, fy, 60, 18});
    Label48 = b.Label("Label48", "to exit of element no. =", {76, fy + 22, 190, 18});
    StaticText41 = b.StaticText("StaticText41", "", {270, fy + 22, 60, 18});
    const int by = gridH + 112;
    OKBtn = b.Button("OKBtn", "OK", {12, by, 80, 28}, mrOk).Default();
    Button2 = b.Button("Button2", "Copy data to clipboard", {110, by, 160, 28})
                  .OnClick(this, &TMatrixDisplay::OnClick_CopyToClipboard);
    Button3 = b.Button("Button3", "Copy data to notebook", {280, by, 160, 28})
                  .OnClick(this, &TMatrixDisplay::OnClick_CopyToNotebook);
    textBlock_ = std::make_unique<TStringList>();
}

// Both indices are 1-based and must lie within the size of the display, because slots outside it
// hold no control. Entry (2, 3) goes to 6 * 1 + 3 = 9.
void TMatrixDisplay::SetValue(int i, int j, double v) {
    ShowNumber(StaticText[6 * (i - 1) + j], v, MatrixValueText(v, maxDecimals_));
}

// The choice depends on the indices alone, so a point-to-point product whose entry equals its exit
// also gets the single-element footer with name and alias.
void TMatrixDisplay::ShowFooter() {
    const bool single = EntryIndex == ExitIndex;
    for (TControl* c : std::initializer_list<TControl*>{Label46, Label47, Label48, StaticText40, StaticText41})
        c->SetVisible(!single);
    for (TControl* c : std::initializer_list<TControl*>{Label43, Label44, Label45, StaticText37, StaticText38, StaticText39})
        c->SetVisible(single);
    if (single) {
        StaticText37->SetCaption(StrInt(EntryIndex, 5));
        StaticText38->SetCaption(UnitName[EntryIndex].str());
        StaticText39->SetCaption(UnitAlias[EntryIndex].str());
    } else {
        StaticText40->SetCaption(StrInt(EntryIndex, 5));
        StaticText41->SetCaption(StrInt(ExitIndex, 5));
    }
}

// The block is the time, the caption, one line per row, the footer and a blank line. A 6x6 display
// thus gives 12 lines for a single element and 11 for a range.
void TMatrixDisplay::DialogStrings() {
    TStringList& l = *textBlock_;
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add(Caption());
    for (int i = 1; i <= size_; ++i) {
        std::string row;
        for (int j = 1; j <= size_; ++j) row += StaticText[6 * (i - 1) + j]->Caption();
        l.Add(row);
    }
    // This is the same test as in ShowFooter, so the copied footer is the one on screen; the two
    // must be changed together.
    if (EntryIndex == ExitIndex) {
        l.Add(Label43->Caption() + " " + StaticText37->Caption());
        l.Add(Label44->Caption() + " " + StaticText38->Caption());
        l.Add(Label45->Caption() + " " + StaticText39->Caption());
    } else {
        l.Add(Label46->Caption() + " " + Label47->Caption() + " " + StaticText40->Caption());
        l.Add(Label48->Caption() + " " + StaticText41->Caption());
    }
    l.Add("");
}

void TMatrixDisplay::OnClick_CopyToClipboard(TObject*) {
    DialogStrings();
    CopyBlockToClipboard(*textBlock_);
}

void TMatrixDisplay::OnClick_CopyToNotebook(TObject*) {
    DialogStrings();
    CopyBlockToNotebook(*textBlock_);
}

TTrMat::TTrMat(TComponent* owner) : TMatrixDisplay(owner, 6, "TrMat", "6 x 6  TRANSFER  MATRIX") {
    TFormBuilder b(*this, "TrMat", Caption(), ClientWidth(), ClientHeight());
    // For the 6x6 grid this is 8 + 248 + 80 = 336, just below the last footer row, which ends at
    // 326.
    const int y = Panel1->Top() + Panel1->Height() + 80;
    Label49 = b.Label("Label49", "", {12, y, 560, 18}).FontStyle(fsBold | fsItalic).FontColor(TColor(0x0000FF)).Visible(false);
    Label50 = b.Label("Label50", "", {12, y + 18, 560, 18}).Visible(false);
    // The handler runs when the form is shown, after the caller has set the indices; the
    // constructor cannot choose the footer because both are still 0.
    OnShow = [this](TObject* s) { OnShow_TrMat(s); };
}

void TTrMat::OnShow_TrMat(TObject*) {
    ShowFooter();
    if (EntryIndex == ExitIndex) {
        if (UnitType[EntryIndex] == "SCATR") {
            Label49->SetCaption("Element is a scatterer and has no matrix. Dialog shows underlying drift space matrix.");
            Label49->SetVisible(true);
        }
    } else if (ExitIndex >= EntryIndex) {
        for (int i = EntryIndex; i <= ExitIndex; ++i)
            if (UnitType[i] == "SCATR") {
                Label49->SetCaption("Lattice includes a scatterer. The Dialog uses the underlying drift space matrix.");
                Label49->SetVisible(true);
                break;
            }
    }
    if (CoherentSpaceChargeOn) {
        Label50->SetCaption("Matrix includes coherent space charge forces");
        Label50->SetVisible(true);
    }
    if (IncoherentSpaceChargeOn) {
        Label50->SetCaption("Matrix includes incoherent space charge forces");
        Label50->SetVisible(true);
    }
}

// Setting both indices to the same position is what selects the single-element footer and the
// scatterer test for that one element.
void ExecTrMat(TComponent* owner, int index) {
    auto d = MakeForm<TTrMat>(owner);
    d->EntryIndex = d->ExitIndex = index;
    TMatrix6 m;
    LoadElemMatrix(index, m);
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) d->SetValue(i, j, m(i, j));
    d->ShowModal();
}

// M belongs to the caller and still holds the product after the dialog closes. The caption is
// replaced before the form is shown, and copied blocks carry it as well because DialogStrings
// reads it from the form.
void ExecPointToPointMatrix(TComponent* window, int entry, int exit, TMatrix6& M) {
    MatrixProductRange(entry, exit, M);
    SetDisplayCode("CM");
    auto d = MakeForm<TTrMat>(window);
    d->EntryIndex = entry;
    d->ExitIndex = exit;
    d->SetCaption("Point-to-Point 6x6 transfer matrix");
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) d->SetValue(i, j, M(i, j));
    d->ShowModal();
}

}  // namespace latticor
