// The about box.
#include "frame/About_QN.h"

#include <cmath>
#include <numbers>

namespace latticor {

void PaintProgramIcon(TCanvas& canvas, const TRect& r) {
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(r);
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, rad = std::min(r.Width(), r.Height()) * 3 / 8;
    canvas.Pen().SetColor(clNavy);
    canvas.Pen().SetWidth(2);
    canvas.Brush().SetStyle(bsClear);
    canvas.Ellipse(cx - rad, cy - rad, cx + rad, cy + rad);
    canvas.Pen().SetWidth(1);
    for (int k = 0; k < 4; ++k) {
        const double a = std::numbers::pi / 2 * k;
        const int x = cx + int(std::lround(rad * std::cos(a))), y = cy + int(std::lround(rad * std::sin(a)));
        canvas.Brush().SetColor(k % 2 ? clRed : clNavy);
        canvas.Rectangle(x - 3, y - 3, x + 4, y + 4);
    }
}

TAboutQN::TAboutQN(TComponent* owner) : TForm(owner) {
    SetName("AboutQN");
    SetCaption("ABOUT  LATTICOR");
    SetFormStyle(fsStayOnTop);
    SetBorderStyle(bsDialog);
    SetClientWidth(420);
    SetClientHeight(260);
    ProgramIcon = new TPaintBox(this, this);
    ProgramIcon->SetBounds(16, 16, 48, 48);
    ProgramIcon->OnPaint = [this](TObject*) { PaintProgramIcon(ProgramIcon->Canvas(), ProgramIcon->ClientRect()); };
    auto label = [this](const char* text, int top, bool wrap) {
        TLabel* l = new TLabel(this, this);
        l->SetLeft(80);
        l->SetTop(top);
        if (wrap) {
            l->SetAutoSize(false);
            l->SetWordWrap(true);
            l->SetBounds(80, top, 320, 70);
        }
        l->SetCaption(text);
        return l;
    };
    ProductName = label("Latticor", 16, false);
    ProductName->Font().SetStyle(fsBold);
    Version = label("Version 4", 40, false);
    Disclaimer = label("No guarantee is given of the accuracy of the results, no obligation of maintenance is "
                       "accepted, and no responsibility is taken for the consequences of using the program.",
                       72, true);
    Copying = label("The program may be copied and passed on free of charge, as a whole and unchanged, with this "
                    "notice.",
                    150, true);
    OKButton = new TButton(this, this);
    OKButton->SetName("OKButton");
    OKButton->SetCaption("OK");
    OKButton->SetBounds(172, 220, 75, 25);
    OKButton->SetDefault(true);
    OKButton->SetModalResult(mrOk);
    OKButton->OnClick = [this](TObject* s) { OnClickOK_AbtQN(s); };
}

void TAboutQN::OnClickOK_AbtQN(TObject*) { SetModalResult(mrOk); }

}  // namespace latticor
