// Quadrant pictures of the aperture form.
#include "editor/AperturePictures.h"

#include <cmath>
#include <vector>

namespace latticor {

namespace {

// Points (x, y) in 0..1 from the x axis to the y axis of one quarter outline.
std::vector<std::pair<double, double>> Outline(char letter) {
    // Stays empty for a letter other than R, D, E or S, so that Draw then leaves only the white
    // background.
    std::vector<std::pair<double, double>> p;
    switch (letter) {
        case 'R': p = {{1, 0}, {1, 1}, {0, 1}}; break;
        case 'D': p = {{1, 0}, {0, 1}}; break;
        case 'E':
        case 'S':
            // Seventeen points at equal angles from 0 to a quarter turn. At k = 8 the angle is 45
            // degrees, which gives about (0.71, 0.71) for E and, after the square roots, (0.84,
            // 0.84) for S. The roots make x^4 + y^4 = 1, hence the fuller corner.
            for (int k = 0; k <= 16; ++k) {
                const double t = k * 3.14159265358979 / 32;
                const double c = std::cos(t), s = std::sin(t);
                if (letter == 'E') p.push_back({c, s});
                else p.push_back({std::copysign(std::sqrt(std::fabs(c)), c), std::copysign(std::sqrt(std::fabs(s)), s)});
            }
            break;
        default: break;
    }
    return p;
}

void Draw(TBitmap& b, int quadrant, char letter) {
    const int n = AperturePictureSize - 1;
    TCanvas& c = b.Canvas();
    c.Brush().SetColor(clWhite);
    c.FillRect({0, 0, AperturePictureSize, AperturePictureSize});
    c.Pen().SetColor(clNavy);
    c.Pen().SetWidth(2);
    // The aperture's centre lies at the picture's inner corner.
    const int cx = quadrant <= 2 ? 0 : n, cy = (quadrant == 1 || quadrant == 4) ? n : 0;
    // The signs turn the outline away from the centre corner, with y growing downwards on the
    // canvas. With n = 32 the scale is 30, so in quadrant 1 the point (1, 0) lands at (30, 32) and
    // (0, 1) at (0, 2), which leaves room for the 2-pixel pen at the outer edges.
    const int sx = quadrant <= 2 ? 1 : -1, sy = (quadrant == 1 || quadrant == 4) ? -1 : 1;
    std::vector<TPoint> pts;
    for (auto [x, y] : Outline(letter))
        pts.push_back({cx + sx * static_cast<int>(std::lround(x * (n - 2))), cy + sy * static_cast<int>(std::lround(y * (n - 2)))});
    c.Polyline(pts);
}

}  // namespace

void MakeAperturePictures(TForm& form, TWinControl* parent, int left, int top, TImage* images[17]) {
    static constexpr char letters[4] = {'R', 'D', 'E', 'S'};
    for (int q = 1; q <= 4; ++q) {
        // Quadrants 3 and 4 form the left column, 1 and 4 the top row. The four pictures of a
        // quadrant lie on the same spot, so at most one of them may be visible.
        const int x = left + ((q == 3 || q == 4) ? 0 : AperturePictureSize);
        const int y = top + ((q == 1 || q == 4) ? 0 : AperturePictureSize);
        for (int k = 0; k < 4; ++k) {
            TImage* im = new TImage(&form, parent);
            im->SetName("Image" + std::to_string(4 * q - 3 + k));
            im->SetBounds(x, y, AperturePictureSize, AperturePictureSize);
            im->Picture().SetSize(AperturePictureSize, AperturePictureSize);
            Draw(im->Picture(), q, letters[k]);
            im->SetVisible(false);
            // Quadrant 1 fills 1..4 and quadrant 4 fills 13..16; element 0 is left untouched.
            images[4 * q - 3 + k] = im;
        }
    }
}

void ShowAperturePictures(TImage* images[17], const char letters[4]) {
    // Must keep the same order as the letters in MakeAperturePictures, since the position k
    // selects the picture.
    static constexpr char order[4] = {'R', 'D', 'E', 'S'};
    // Hiding all 16 first removes the earlier choice, so the function can be called again whenever
    // a letter changes.
    for (int k = 1; k <= 16; ++k) images[k]->SetVisible(false);
    for (int q = 1; q <= 4; ++q)
        for (int k = 0; k < 4; ++k)
            if (letters[q - 1] == order[k]) images[4 * q - 3 + k]->SetVisible(true);
}

}  // namespace latticor
