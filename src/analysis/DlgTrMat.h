// The transfer-matrix display: one 6x6 element matrix, or the product over a range of positions (a
// point-to-point matrix), with the element or range in the footer and the copy of the values as a text block.
#pragma once

#include <memory>
#include <string>

#include "optics/MatrixStore.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

// The frame shared by the transfer and sigma matrix displays: a grid of n x n values with their labels, the
// single-element and range footers, OK and the copy buttons.
class TMatrixDisplay : public TForm {
public:
    TMatrixDisplay(TComponent* owner, int size, const char* name, const char* caption);

    TPanel *Panel1, *Panel2;
    // StaticText[6 (i-1) + j] and Label[6 (i-1) + j] hold entry (i, j) (1-based; a 4x4 display uses those of
    // rows and columns 1 to 4).
    TStaticText* StaticText[37] = {};
    TLabel* Label[37] = {};
    TLabel *Label43, *Label44, *Label45, *Label46, *Label47, *Label48;
    TStaticText *StaticText37, *StaticText38, *StaticText39, *StaticText40, *StaticText41;
    TButton *OKBtn, *Button2, *Button3;
    int EntryIndex = 0, ExitIndex = 0;

    // Writes entry (i, j) with the display's number format.
    void SetValue(int i, int j, double v);
    virtual void DialogStrings();
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    const TStringList& TextBlock() const { return *textBlock_; }

protected:
    void ShowFooter();
    TStringList& Block() { return *textBlock_; }
    int size_;
    int maxDecimals_;

private:
    std::unique_ptr<TStringList> textBlock_;
};

class TTrMat : public TMatrixDisplay {
public:
    explicit TTrMat(TComponent* owner);
    TLabel *Label49, *Label50;
    void OnShow_TrMat(TObject* Sender);
};

// The matrix of position index; the dialog changes no data.
void ExecTrMat(TComponent* owner, int index);
// M := the product from the entrance of entry to the exit of exit (wrapping through N when exit < entry),
// shown under the caption "Point-to-Point 6x6 transfer matrix"; the display code becomes "CM".
void ExecPointToPointMatrix(TComponent* window, int entry, int exit, TMatrix6& M);

// A matrix value right-aligned in 12 characters with DecimalsToFit(12, maxDecimals, v) decimals.
std::string MatrixValueText(double v, int maxDecimals);

}  // namespace latticor
