// Areas of three consecutive turn points of the separatrix search, as the map window and the separatrix table
// use them, and the arm of a separatrix that reaches the septum.
#pragma once

#include "core/Globals.h"

namespace latticor {

// Area [m rad] of the triangle of pairs i-2, i-1, i (position, slope) of ResultPairsX, and of ResultPairsLong;
// i >= 3. Only reads the stores.
double TriangleArea1(int i);
double TriangleArea2(int i);

// The arm of the n points (n >= 3) of pair store t that reaches the septum at x [m]: arm is the offset (0..2,
// counted back from point n) of the extreme x among the last three points, the largest for x > 0 and the
// smallest otherwise, a later point winning ties; triple is the first j >= 1 whose arm point 3j - arm reaches
// |x|, or n div 3 when none does.
void SeparatrixArm(const PosPairTable& t, int n, double x, int& arm, int& triple);

}  // namespace latticor
