// The septum separatrix diagram of the map window and the septum separatrix beam of the distribution window:
// the three arms of the on- and off-resonance separatrices up to the septum and the extracted segment behind
// it, taken from the separatrix stores in one order that the beam, its outline and the diagram share.
#pragma once

#include <array>
#include <vector>

namespace latticor {

struct TSeparatrixSearch;

// A point of the separatrix stores: pair Pair of ResultPairsLong (OffRes) or of ResultPairsX.
struct TSeparatrixPoint {
    bool OffRes = false;
    int Pair = 0;
    bool operator==(const TSeparatrixPoint&) const = default;
};

// The points of the septum separatrix beam in its order. For each arm k = 0, 1, 2 (d = 0 for the first, 2 for
// the others): on-resonance pairs 3f - onArm + k for f = 1 .. onTriple - d, then off-resonance pairs
// 3f - offArm + k for f = 1 .. offTriple - d; then the four corners of the extracted segment, pairs c, c + 1,
// c + 3, c + 2 of ResultPairsX with c = 3 (onTriple + 1).
std::vector<TSeparatrixPoint> SeparatrixBeamPoints(int onTriple, int offTriple, int onArm, int offArm);

// The outline of that beam as polylines of 1-based indices into its order: per arm the on-resonance points
// from the arm's first, then from the first again through the off-resonance points back to the arm's last
// on-resonance point; with the segment, its closed outline through the four corners.
std::vector<std::vector<int>> SeparatrixBeamOutline(int onTriple, int offTriple, bool withSegment);

// The septum separatrix diagram of the search's stores: the outline's polylines as (x [m], x' [rad]) points.
std::vector<std::vector<std::array<double, 2>>> SeptumDiagram(int onTriple, int offTriple, int onArm, int offArm);

// Keeps the search's septum results with the map unit, the unit after the septum and the septum's kick [rad]
// in SeparatrixBeam, which then is valid for the distribution window.
void StoreSeparatrixBeam(const TSeparatrixSearch& r, int mapElement, int elementAfterSeptum, double septumKick);

}  // namespace latticor
