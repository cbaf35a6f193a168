// The about box.
#include "frame/About_QN.h"

#include <cmath>
#include <numbers>

#include "platform/FormBuilder.h"

namespace latticor {

// Shows the program's name, version and conditions in a small window that stays on top, with an
// icon drawn by code instead of loaded from an image. The drawing scales with the rectangle it
// receives: a ring centred in it with four small squares on its circumference.
void PaintProgramIcon(TCanvas& canvas, const TRect& r) {
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(r);
    // Multiplying before dividing keeps the integer result exact where possible: a 48 by 48 box
    // gives 48 * 3 / 8 = 18, while 3 / 8 alone would be 0.
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2, rad = std::min(r.Width(), r.Height()) * 3 / 8;
    canvas.Pen().SetColor(clNavy);
    canvas.Pen().SetWidth(2);
    canvas.Brush().SetStyle(bsClear);
    canvas.Ellipse(cx - rad, cy - rad, cx + rad, cy + rad);
    canvas.Pen().SetWidth(1);
    for (int k = 0; k < 4; ++k) {
        // Quarter turns from the right-hand side; as y grows downwards, k = 1 is the bottom. Even
        // k gives navy squares at right and left, odd k red ones at bottom and top.
        const double a = std::numbers::pi / 2 * k;
        const int x = cx + int(std::lround(rad * std::cos(a))), y = cy + int(std::lround(rad * std::sin(a)));
        canvas.Brush().SetColor(k % 2 ? clRed : clNavy);
        canvas.Rectangle(x - 3, y - 3, x + 4, y + 4);
    }
}

TAboutQN::TAboutQN(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "AboutQN", "ABOUT  LATTICOR", 420, 260);
    b.StayOnTop();
    // The handler captures this and reads ProgramIcon when painting, because the member is
    // assigned only after the whole builder chain has returned.
    ProgramIcon = b.PaintBox("ProgramIcon", {16, 16, 48, 48}).OnPaint([this](TObject*) {
        PaintProgramIcon(ProgramIcon->Canvas(), ProgramIcon->ClientRect());
    });
    ProductName = b.Label("Latticor", 80, 16).FontStyle(fsBold);
    Version = b.Label("Version 4", 80, 40);
    Disclaimer = b.Label("Disclaimer",
                         "No guarantee is given of the accuracy of the results, no obligation of maintenance is "
                         "accepted, and no responsibility is taken for the consequences of using the program.",
                         {80, 72, 320, 70});
    Copying = b.Label("Copying",
                      "The program may be copied and passed on free of charge, as a whole and unchanged, with this "
                      "notice.",
                      {80, 150, 320, 60});
    OKButton = b.Button("OKButton", "OK", {172, 220, 75, 25}, mrOk).Default().OnClick(this, &TAboutQN::OnClickOK_AbtQN);
}

void TAboutQN::OnClickOK_AbtQN(TObject*) { SetModalResult(mrOk); }

}  // namespace latticor
