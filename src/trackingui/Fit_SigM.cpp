// The sigma matrix of a particle distribution.
#include "trackingui/Fit_SigM.h"

#include <algorithm>
#include <utility>

#include "analysis/DialogText.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {
// The sigma matrix dialog turns the stored particles into a 4x4 table of second moments, with the
// four averages and the total emittance in five extra rows below it. The constructor only lays out
// captions and empty boxes on the shared matrix form. The numbers are computed each time the form
// is shown, from StoredCount, which therefore has to be set before ShowModal. DialogStrings
// computes nothing itself but collects the captions on the form, so its text repeats the displayed
// figures, rounding included.
constexpr const char* CellLabels[4][4] = {{"< x x >", "< x x' >", "< x z >", "<x z' >"},
                                          {"< x' x >", "< x' x' >", "< x' z >", "< x' z' >"},
                                          {"< z x >", "< z x' >", "< z z >", "< z z' >"},
                                          {"< z' x >", "< z' x' >", "< z' z >", "< z' z' >"}};

std::string FooterValue(double v) { return StrFixed(v, 12, DecimalsToFit(12, 4, v)); }
}  // namespace

TSigmaMatrixDlg::TSigmaMatrixDlg(TComponent* owner)
    : TMatrixDisplay(owner, 4, "SigmaMatrixDlg", "SIGMA  MARIX  CALCULATED  FROM  DISTRIBUTION") {
    // The label array keeps six places per matrix row even though only four are used here, hence
    // the stride of 6: row 2, column 3 is Label[9], and places 5 and 6 of each row are passed
    // over.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) Label[6 * (i - 1) + j]->SetCaption(CellLabels[i - 1][j - 1]);
    Label43->SetCaption("Index number =");
    Label44->SetCaption("Name =");
    Label45->SetCaption("Alias =");
    const int w = std::max(ClientWidth(), 560);
    // The extra rows hang below StaticText39, which the base constructor has already placed. Five
    // rows of 22 pixels take 110, and the other 90 hold the note and the buttons.
    const int y0 = StaticText39->Top() + 30;
    TFormBuilder b(*this, "SigmaMatrixDlg", Caption(), w, y0 + 5 * 22 + 90);
    TLabel** labels[5] = {&Label4, &Label5, &Label6, &Label7, &Label8};
    TStaticText** texts[5] = {&StaticText4, &StaticText5, &StaticText6, &StaticText7, &StaticText8};
    const char* captions[5] = {"Average x-position [m] =", "Average dx/ds-slope [rad] =", "Average z-position [m] =",
                               "Average dz/ds-slope [rad] =", "Total 1-sigma emitt. Ex-z  [ Pi mm mrad ]^2 ="};
    for (int k = 0; k < 5; ++k) {
        *labels[k] = b.Label("Label" + std::to_string(4 + k), captions[k], {12, y0 + 22 * k, 300, 18});
        *texts[k] = b.StaticText("StaticText" + std::to_string(4 + k), "", {316, y0 + 22 * k, 110, 18})
                        .FontName("Courier New")
                        .Alignment(taRightJustify);
    }
    LabelNote = b.Label("LabelNote", "Note that matrix elements have dimensions: [mm ]^2, [mm mrad]^2 and [mrad]^2",
                        {12, y0 + 5 * 22 + 4, w - 24, 18});
    // The buttons come from the base form and are only moved down, to 40 pixels below the last
    // extra row.
    for (TButton* btn : {OKBtn, Button2, Button3}) btn->SetTop(y0 + 5 * 22 + 40);
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    };
    OnShow = [this](TObject* s) { OnShow_SigM(s); };
}

void TSigmaMatrixDlg::OnShow_SigM(TObject*) {
    ShowFooter();
    double mx, mxp, mz, mzp, s11, s22, s12, s33, s44, s34, s13, s24, s14, s23, emit4;
    DistributionSigmaMatrix(StoredCount, mx, mxp, mz, mzp, s11, s22, s12, s33, s44, s34, s13, s24, s14, s23, emit4);
    // The matrix is symmetric, so ten moments fill sixteen cells; s13, for example, stands in row
    // 1, column 3 and in row 3, column 1.
    const double s[4][4] = {{s11, s12, s13, s14}, {s12, s22, s23, s24}, {s13, s23, s33, s34}, {s14, s24, s34, s44}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) SetValue(i, j, 1e6 * s[i - 1][j - 1]);  // m^2, m rad, rad^2 to mm and mrad
    ShowNumber(StaticText4, mx, FooterValue(mx));
    ShowNumber(StaticText5, mxp, FooterValue(mxp));
    ShowNumber(StaticText6, mz, FooterValue(mz));
    ShowNumber(StaticText7, mzp, FooterValue(mzp));
    // The emittance covers both planes and so carries the 1e6 conversion twice: 3e-12 is shown as
    // 3. The averages above stay in metres and radians.
    ShowNumber(StaticText8, 1e12 * emit4, FooterValue(1e12 * emit4));
}

void TSigmaMatrixDlg::DialogStrings() {
    TStringList& l = Block();
    l.Clear();
    l.Add(TimeOfDayText());
    l.Add(Caption());
    for (auto [label, text] : {std::pair{Label43, StaticText37}, {Label44, StaticText38}, {Label45, StaticText39}})
        l.Add(label->Caption() + " " + text->Caption());
    for (int i = 1; i <= 4; ++i) {
        // The cells are joined without a separator, so the columns are kept apart only by whatever
        // padding the captions hold.
        std::string row;
        for (int j = 1; j <= 4; ++j) row += StaticText[6 * (i - 1) + j]->Caption();
        l.Add(row);
    }
    for (auto [label, text] : {std::pair{Label4, StaticText4}, {Label5, StaticText5}, {Label6, StaticText6},
                               {Label7, StaticText7}, {Label8, StaticText8}})
        l.Add(label->Caption() + " " + text->Caption());
    l.Add("\r\n");
}

void ExecSigmaMatrixDlg(TComponent* owner, int index, int stored) {
    auto d = MakeForm<TSigmaMatrixDlg>(owner);
    // Entry and exit get the same index because the moments belong to one position, not to a
    // stretch of the lattice.
    d->EntryIndex = d->ExitIndex = index;
    d->StoredCount = stored;
    d->ShowModal();
}

}  // namespace latticor
