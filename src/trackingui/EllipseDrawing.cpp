// The ellipse overlays of the particle views (see EllipseDrawing.h).
#include "trackingui/EllipseDrawing.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "graphs/GraphKit.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

// Turns the axes, tilt and centre of each visible ellipse into a closed polygon per phase plane.
// Corners are first computed in physical coordinates, then normalised if asked, then scaled to
// pixels and drawn.
void DrawEllipseOverlays(TCanvas& c, const TEllipseOverlays& s, int e, bool normalised, const TPhasePanels& p,
                         int penWidth, bool black) {
    const auto& r = p.HalfRanges;
    // A zero half-range gives its axis no scale; one such value suppresses both panels.
    if (r[0] == 0 || r[1] == 0 || r[2] == 0 || r[3] == 0) return;
    const int h = p.HalfSide;
    for (int k = EllipseFitted; k <= EllipseCustom; ++k) {
        if (!s.Shown(k)) continue;
        c.Pen().SetColor(black ? clBlack : TColor(s.Colour(k)));
        c.Pen().SetWidth(penWidth);
        const auto centre = s.Centre(k);
        // The 33 corners of each ellipse in (u, u'), normalised as the points are in the normalised view.
        std::array<std::array<std::pair<double, double>, 33>, 2> corner;
        for (int plane = 0; plane < 2; ++plane) {
            const TEllipseAxes& a = s.Axes[k][plane];
            const double ct = std::cos(a.Tilt), st = std::sin(a.Tilt);
            for (int j = 0; j <= 32; ++j) {
                // Steps of pi/16 make corner 32 fall on corner 0 and close the curve. Without
                // tilt, corner 0 lies at centre + Major along u and corner 8 at centre + Minor
                // along u'.
                const double phi = j * std::numbers::pi / 16;
                const double X = a.Major * std::cos(phi), Y = a.Minor * std::sin(phi);
                corner[plane][j] = {centre[2 * plane] + ct * X - st * Y, centre[2 * plane + 1] + st * X + ct * Y};
            }
        }
        std::array<std::array<std::pair<int, int>, 33>, 2> pixel;
        for (int j = 0; j <= 32; ++j) {
            double x = corner[0][j].first, xp = corner[0][j].second, z = corner[1][j].first, zp = corner[1][j].second;
            // Normalisation takes the four coordinates at once, which is why both planes are
            // computed before this loop.
            if (normalised) NormaliseCoords(x, xp, z, zp, e, 0);
            GraphToPixel(p.LeftX, h, x, xp, p.AxisY, h, 0, r[0], r[1], pixel[0][j].first, pixel[0][j].second);
            GraphToPixel(p.RightX, h, z, zp, p.AxisY, h, 0, r[2], r[3], pixel[1][j].first, pixel[1][j].second);
        }
        for (const auto& polygon : pixel) {
            c.MoveTo(polygon[0].first, polygon[0].second);
            for (int j = 1; j <= 32; ++j) c.LineTo(polygon[j].first, polygon[j].second);
        }
    }
}

}  // namespace latticor
