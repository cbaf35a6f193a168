// Pieces that the EPS bodies of curves along s share: the x of the unit boundaries, curve segments that leave
// out what is not a number, labels and the lattice-bar flag switch.
#pragma once

#include <string>
#include <vector>

#include "eps/EpsFile.h"
#include "platform/Graphics.h"

namespace latticor {

// x of the unit boundaries of positions first..last over 2000 drawing units from x 200: entry j is the end of
// position first + j - 1, entry 0 the start of position first. wrap: positions beyond the lattice take the
// lengths of the units of the first turn. A range of no length puts every boundary on the left edge.
std::vector<long long> BoundaryX(int first, int last, bool wrap);

// The segment between two curve points whose heights above the axis are given in drawing units; a point
// that is not a number leaves the segment out.
void Segment(TEpsFile& file, int axis, long long x0, double v0, long long x1, double v1);

// "x y moveto" and "(text) show".
void Label(TEpsFile& file, int x, int y, const std::string& text);

// Switches two lattice-bar show flags off until the end of the scope.
class HideBarFlags {
public:
    HideBarFlags(bool& a, bool& b) : a_(a), b_(b), oldA_(a), oldB_(b) { a_ = b_ = false; }
    ~HideBarFlags() {
        a_ = oldA_;
        b_ = oldB_;
    }
    HideBarFlags(const HideBarFlags&) = delete;
    HideBarFlags& operator=(const HideBarFlags&) = delete;

private:
    bool &a_, &b_;
    bool oldA_, oldB_;
};

}  // namespace latticor
