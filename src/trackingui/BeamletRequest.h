// The generation request of the beam dialogs' choice, shared by the distribution and map windows.
#pragma once

#include <cstdint>

#include "tracking/Calc_Bm3.h"
#include "trackingui/Dlg_Beam.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/Dlg_Segm.h"

namespace latticor {

// The beamlets of beam around centre (x [m], x' [rad], z, z'; normalised when normalised is set) with the
// slow-extraction corners, at momentum deviation dpp, in colour.
TDistributionRequest BeamletRequest(const TBeamDefinition& beam, const TSegmentCorners& corners,
                                    const TCentre& centre, bool normalised, double dpp, std::uint32_t colour);

}  // namespace latticor
