// Chromatic W-vector (W = b + j a) of both planes at every position, from the reference Twiss functions kept in
// graph 451 of the graph store and the current ones on the off-axis orbit in use.
#pragma once

namespace latticor {

// ResultPairsX / ResultPairsZ [2i-1] := b, [2i] := a for i = 1..N+1. status 1 done; 2 refused (no off-axis
// orbit in use, or its dp/p is 0): nothing written; 3 the reference graph could not be read.
void ChromaticVariables(int& status);

}  // namespace latticor
