// Areas of three consecutive turn points of the separatrix search, as the map window and the separatrix table
// use them.
#pragma once

namespace latticor {

// Area [m rad] of the triangle of pairs i-2, i-1, i (position, slope) of ResultPairsX, and of ResultPairsLong;
// i >= 3. Only reads the stores.
double TriangleArea1(int i);
double TriangleArea2(int i);

}  // namespace latticor
