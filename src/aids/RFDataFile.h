// Text of the RF aids' comma-delimited data file: a line of quoted column titles and one line per curve point.
#pragma once

#include <string>

#include "aids/RFStepping.h"

namespace latticor {

// The file's text for the points 1 .. n + 1 of the curves, every line ended by CR LF: the titles, then per
// point its number and, each after a comma, distance [m], momentum [MeV/c/n], kinetic energy [MeV/n], phase
// [rad], beta, gamma, beta gamma, field [MV/m] and, for the cavity aid, kx L and kps L [1/m] (11 columns; 9 for
// the RFQ aid), each value as a 23-character real.
std::string RFDataFileText(const TRFCurves& curves, bool cavityAid);

}  // namespace latticor
