// Element matrices with the linear defocusing of two-dimensional space charge (incoherent or coherent, with
// image forces of the chamber, an RF cage or the magnet poles) derived from the current Twiss functions.
#pragma once

namespace latticor {

// status 1 done; 2 an image term needs a chamber half-aperture <= 0; 3 a pole-image term needs a half gap <= 0
// (the positions before the failing one hold their new matrices, slots N+1 and N+2 are not updated).
void ElemMatricesSpaceCharge(int& status, bool withKicks);

}  // namespace latticor
