// The sigma-matrix display.
#include "analysis/DlgSgMat.h"

#include "core/Globals.h"
#include "core/Layout.h"

namespace latticor {

namespace {
// Shows the 4x4 sigma matrix of one lattice position in the common matrix display. The constructor
// captions the elements by coordinate pair, and ExecSigMat copies the values from the sixteen
// Sigma tables before showing the form.
constexpr const char* Coordinates[4] = {"x", "x'", "z", "z'"};
}  // namespace

TSigMat::TSigMat(TComponent* owner) : TMatrixDisplay(owner, 4, "SigMat", "4x4  SIGMA  MATRIX") {
    // The labels are numbered six to a row although four are used here: row 2, column 3 is
    // Label[9] and reads "< x' z >".
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            Label[6 * (i - 1) + j]->SetCaption(std::string("< ") + Coordinates[i - 1] + " " + Coordinates[j - 1] + " >");
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    };
    OnShow = [this](TObject*) { ShowFooter(); };
}

void ExecSigMat(TComponent* owner, int index) {
    auto d = MakeForm<TSigMat>(owner);
    // The matrix belongs to a single position, so entry and exit are the same index.
    d->EntryIndex = d->ExitIndex = index;
    const PosTable* rows[4][4] = {{&Sigma11, &Sigma12, &Sigma13, &Sigma14},
                                  {&Sigma21, &Sigma22, &Sigma23, &Sigma24},
                                  {&Sigma31, &Sigma32, &Sigma33, &Sigma34},
                                  {&Sigma41, &Sigma42, &Sigma43, &Sigma44}};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) d->SetValue(i, j, (*rows[i - 1][j - 1])[index]);
    d->ShowModal();
}

}  // namespace latticor
