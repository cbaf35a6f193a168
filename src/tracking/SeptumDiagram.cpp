// The septum separatrix diagram and beam (see SeptumDiagram.h).
#include "tracking/SeptumDiagram.h"

#include <algorithm>

#include "core/Globals.h"
#include "tracking/SeparatrixSearch.h"

namespace latticor {

namespace {

// The number of on- and off-resonance points of arm k.
int ArmPoints(int triples, int k) { return std::max(0, triples - (k == 0 ? 0 : 2)); }

}  // namespace

// Pushes the points arm by arm, on-resonance before off-resonance, because SeparatrixBeamOutline
// finds them again only by counting in this same order. With onTriple 3 and offTriple 2, arm 0
// gives 3 + 2 points, arms 1 and 2 give one each, and the corners are points 8 to 11.
std::vector<TSeparatrixPoint> SeparatrixBeamPoints(int onTriple, int offTriple, int onArm, int offArm) {
    std::vector<TSeparatrixPoint> points;
    for (int k = 0; k <= 2; ++k) {
        for (int f = 1; f <= ArmPoints(onTriple, k); ++f) points.push_back({false, 3 * f - onArm + k});
        for (int f = 1; f <= ArmPoints(offTriple, k); ++f) points.push_back({true, 3 * f - offArm + k});
    }
    const int c = 3 * (onTriple + 1);
    // The order of these four sets how the closed outline joins the corners; for onTriple = 3 the
    // pairs are 12, 13, 15, 14.
    for (int p : {c, c + 1, c + 3, c + 2}) points.push_back({false, p});
    return points;
}

std::vector<std::vector<int>> SeparatrixBeamOutline(int onTriple, int offTriple, bool withSegment) {
    std::vector<std::vector<int>> lines;
    // 1-based index of the current arm's first point; after the loop it stands at the first
    // segment corner.
    int p = 1;
    for (int k = 0; k <= 2; ++k) {
        const int on = ArmPoints(onTriple, k), off = ArmPoints(offTriple, k);
        std::vector<int> arm, back;
        for (int i = 0; i < on; ++i) arm.push_back(p + i);
        if (on > 0) back.push_back(p);
        for (int i = 0; i < off; ++i) back.push_back(p + on + i);
        if (on > 0) back.push_back(p + on - 1);
        if (arm.size() > 1) lines.push_back(arm);
        if (back.size() > 1) lines.push_back(back);
        p += on + off;
    }
    if (withSegment) lines.push_back({p, p + 1, p + 2, p + 3, p});
    return lines;
}

std::vector<std::vector<std::array<double, 2>>> SeptumDiagram(int onTriple, int offTriple, int onArm, int offArm) {
    const std::vector<TSeparatrixPoint> points = SeparatrixBeamPoints(onTriple, offTriple, onArm, offArm);
    std::vector<std::vector<std::array<double, 2>>> lines;
    for (const std::vector<int>& outline : SeparatrixBeamOutline(onTriple, offTriple, true)) {
        auto& line = lines.emplace_back();
        for (int i : outline) {
            // The outline counts from 1, the vector from 0. Both must come from the same triples,
            // or the index would miss its point.
            const TSeparatrixPoint& q = points[static_cast<std::size_t>(i - 1)];
            const PosPairTable& t = q.OffRes ? ResultPairsLong : ResultPairsX;
            line.push_back({t[2 * q.Pair - 1], t[2 * q.Pair]});
        }
    }
    return lines;
}

void StoreSeparatrixBeam(const TSeparatrixSearch& r, int mapElement, int elementAfterSeptum, double septumKick) {
    // The values are taken by position, so their order must follow the members of TSeparatrixBeam.
    SeparatrixBeam = TSeparatrixBeam{r.OnResSeptumTriple, r.OffResSeptumTriple, r.OnResArm,  r.OffResArm,
                                     mapElement,          elementAfterSeptum,   r.ResonanceDpP, r.ExtractDpP,
                                     septumKick};
    SeparatrixBeamValid = true;
}

}  // namespace latticor
