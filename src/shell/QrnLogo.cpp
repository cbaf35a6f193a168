// Drawing of the program's logo.
#include "shell/QrnLogo.h"

#include <cmath>
#include <numbers>

#include "platform/Canvas.h"

namespace latticor {

// Paints the logo into the rectangle: a white ground, a ring with eight blocks and eight dots, and
// the name below. All sizes derive from the rectangle, with lower limits that keep the parts
// visible when it is small. Later shapes cover earlier ones, so the order of drawing matters.
void PaintQrnLogo(TCanvas& canvas, const TRect& r) {
    const int w = r.Width(), h = r.Height();
    // The centre lies two fifths down to leave room for the name. For 274 by 324 at the origin
    // this gives cx 137, cy 129 and radius 82.
    const int cx = r.Left + w / 2, cy = r.Top + h * 2 / 5;
    const int radius = std::min(w, h) * 3 / 10;

    canvas.Brush().SetColor(clWhite);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(r);

    // The beam: a closed orbit.
    canvas.Pen().SetColor(clNavy);
    canvas.Pen().SetWidth(std::max(2, radius / 20));
    canvas.Pen().SetStyle(psSolid);
    // A clear brush leaves only the outline of the ring.
    canvas.Brush().SetStyle(bsClear);
    canvas.Ellipse(cx - radius, cy - radius, cx + radius, cy + radius);

    // Eight cells: a dipole (navy block) and a quadrupole (red, alternately outside and inside the orbit).
    const int dipole = std::max(4, radius / 7), quad = std::max(3, radius / 10);
    for (int k = 0; k < 8; ++k) {
        const double a = 2 * std::numbers::pi * k / 8;
        const int dx = int(std::lround(radius * std::cos(a))), dy = int(std::lround(radius * std::sin(a)));
        canvas.Brush().SetColor(clNavy);
        canvas.Pen().SetWidth(1);
        canvas.Rectangle(cx + dx - dipole, cy + dy - dipole / 2, cx + dx + dipole, cy + dy + dipole / 2);
        // The dots sit half a step (22.5 degrees) after their block. With radius 82 they lie
        // alternately 91.84 and 72.16 from the centre.
        const double b = a + std::numbers::pi / 8;
        const double rq = k % 2 == 0 ? radius * 1.12 : radius * 0.88;
        const int qx = cx + int(std::lround(rq * std::cos(b))), qy = cy + int(std::lround(rq * std::sin(b)));
        canvas.Brush().SetColor(clRed);
        canvas.Ellipse(qx - quad, qy - quad, qx + quad, qy + quad);
    }

    // The name under the ring.
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetName("Times New Roman");
    canvas.Font().SetStyle(fsBold | fsItalic);
    canvas.Font().SetColor(clNavy);
    canvas.Font().SetHeight(-std::max(10, h / 9));
    // The text starts a quarter radius below the ring: 129 + 82 + 20 = 231 in a height of 324.
    TRect text = {r.Left, cy + radius + radius / 4, r.Right, r.Bottom};
    canvas.DrawText("Latticor", text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace latticor
