// The EPS body of the longitudinal Twiss plot: the longitudinal amplitude function along the lattice with its
// bar, and three phase-space boxes (entry, chosen position, exit) with the beam ellipse and its numbers.
#pragma once

#include "eps/EpsFile.h"

namespace latticor {

// selector: 1 ds and dp/p, 2 dt and dE, 3 RF phase and dE (becomes -1, drawn as 1, without a common RF
// frequency). Scales: B [m] the top of the beta graph; the half widths of the boxes Sds [m], Sdt [ns], Sphi
// [deg], Sdp, SdE of the dt view and SdE of the phase view [keV]; K the chosen position. status 0, or the
// status of a failed read (the body goes on with the tables as they are).
void EpsLongTwissPlot(int& status, TEpsFile& file, double B, double Sds, double Sdt, double Sphi, double Sdp,
                      double SdEdt, double SdEphase, int K, int graphNo, int horzGridIntervals, int vertGridIntervals,
                      int selector, bool allGraphs);

}  // namespace latticor
