// The generation request of the beam dialogs' choice (see BeamletRequest.h).
#include "trackingui/BeamletRequest.h"

namespace latticor {

// Copies the dialogs' choices field by field into one request without converting or checking them,
// so units and normalisation must already agree with the normalised flag.
TDistributionRequest BeamletRequest(const TBeamDefinition& beam, const TSegmentCorners& corners,
                                    const TCentre& centre, bool normalised, double dpp, std::uint32_t colour) {
    TDistributionRequest r;
    r.Normalised = normalised;
    r.Beamlets = beam.Beamlets;
    r.Xc = centre[0], r.XPc = centre[1], r.Zc = centre[2], r.ZPc = centre[3];
    r.EmitX = beam.EmittanceX, r.EmitZ = beam.EmittanceZ;
    r.TruncX = beam.TruncationX, r.TruncZ = beam.TruncationZ;
    r.Kind = beam.Kind;
    r.Colour = colour;
    r.C1x = corners[0][0], r.C1xp = corners[0][1];
    r.C2x = corners[1][0], r.C2xp = corners[1][1];
    r.C3x = corners[2][0], r.C3xp = corners[2][1];
    r.C4x = corners[3][0], r.C4xp = corners[3][1];
    // Twiss holds beta, alpha and the dispersion pair of x at 0 to 3 and of z at 4 to 7. The
    // dispersions are not passed on, so their offset must already be in centre.
    r.BetaX = beam.Twiss[0], r.AlphaX = beam.Twiss[1], r.BetaZ = beam.Twiss[4], r.AlphaZ = beam.Twiss[5];
    r.DpP = dpp;
    return r;
}

}  // namespace latticor
