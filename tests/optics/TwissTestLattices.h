// Lattices shared by the Twiss, integral, survey and chromaticity tests: a thin-lens FODO ring built from
// hand-written matrices, the thick FODO ring of sector bends of the MAD-X reference, and the ring analysis.
#pragma once

#include <string>

namespace latticor::testing {

// cells x (QF thin lens, drift L, QD thin lens, drift L); the lenses have focal length f (KL = -1/f and +1/f),
// scaled by 1/(1 + dpp) as for a particle of momentum offset dpp. Matrices are written by hand; the slots
// N+1 and N+2 hold the products.
void BuildThinFodoRing(int cells, double f, double L, double dpp = 0);

// cells x (QF, D1, B, D1, QD, D1, B, D1): quadrupoles 0.5 m with k = -+0.8 m-2, drifts 0.5 m, sector bends
// 2 m of 2 pi / (2 cells), 2 GeV total energy protons; matrices from ElemMatrices.
void BuildFodoSbendRing(int cells);

// Closed ring analysed from the ring window: periodic solution and propagation; false without a solution.
bool AnalyseRing();

// Path of a file in tests/data.
std::string TestDataPath(const std::string& name);

}  // namespace latticor::testing
