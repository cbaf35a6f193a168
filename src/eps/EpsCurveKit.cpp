// Shared pieces of the EPS curve bodies.
#include "eps/EpsCurveKit.h"

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/NumberText.h"

namespace latticor {

std::vector<long long> BoundaryX(int first, int last, bool wrap) {
    // Folds a position back into the first turn: with 10 units, position 23 gives unit 3 and
    // position 20 gives unit 10, not 0.
    auto unitOf = [&](int i) { return wrap && MultiTurn && UnitCount > 0 ? i - ((i - 1) / UnitCount) * UnitCount : i; };
    double length = 0;
    for (int i = first; i <= last; ++i) length += UnitLength[unitOf(i)];
    const double sx = length > 0 ? 2000 / length : 0;
    std::vector<long long> xs{200};
    double s = 0;
    for (int i = first; i <= last; ++i) {
        s += UnitLength[unitOf(i)];
        // Each x is rounded from the running sum, so rounding errors do not add up. Lengths 1 and
        // 3 give 200, 700 and 2200.
        xs.push_back(200 + Round(s * sx));
    }
    return xs;
}

void Segment(TEpsFile& file, int axis, long long x0, double v0, long long x1, double v1) {
    long long y0 = 0, y1 = 0;
    // Both ends are converted before anything is written, so no moveto is left without its line.
    if (!EpsCoordinate(v0, y0) || !EpsCoordinate(v1, y1)) return;
    file.MoveTo(x0, axis + y0);
    file.LineToStroke(x1, axis + y1);
}

void Label(TEpsFile& file, int x, int y, const std::string& text) {
    file.MoveTo(x, y);
    file.Show(text);
}

}  // namespace latticor
