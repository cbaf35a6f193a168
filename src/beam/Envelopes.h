// Beam envelopes along the lattice (centre and half-widths in the three planes) and the effective Twiss
// functions of a bunched beam, whose dispersive part is folded into the emittance, beta and alpha of each plane.
#pragma once

namespace latticor {

// Per plane: sigma11 = D^2 s2 + emit beta, sigma12 = s2 D D' - emit alpha, sigma22 = s2 D'^2 + emit gamma;
// emit_eff = sqrt(sigma11 sigma22 - sigma12^2), beta_eff = sigma11 / emit_eff, alpha_eff = -sigma12 / emit_eff.
// On entry emit [m rad], beta [m], alpha of each plane, on exit their effective values; s2 the square of the
// relative momentum spread; dx, dxp, dz, dzp the dispersions [m] and their slopes. A beta that is not positive
// or an effective emittance of 0 is refused (UndefinedValue).
void EffectiveTwiss(double& emitX, double& betaX, double& alphaX, double s2, double dzp, double dz, double dxp,
                    double dx, double& alphaZ, double& betaZ, double& emitZ);
// The same from the betatron sigma entries [mm2, mm mrad, mrad2], which are multiplied by 1e-6.
void EffectiveTwissFromSigma(double& emitX, double& betaX, double& alphaX, double s44, double s34, double s33,
                             double s22, double s12, double s11, double s2, double dzp, double dz, double dxp,
                             double dx, double& alphaZ, double& betaZ, double& emitZ);

// One plane's beam ellipse: emittance [pi mm mrad], beta [m] and alpha; Valid false when the plane has none.
struct TBeamEllipse {
    double Eps = 0, Beta = 0, Alpha = 0;
    bool Valid = false;
};
// The beam ellipses of both planes at running position a, the optics tables read at lattice position ak (a less
// its turn offset) and the emittances at a: from the Twiss tables, or from the sigma matrix when coupled, and
// for a bunched beam with the dispersive part of the momentum spread folded in (EffectiveTwiss). A position
// without real ellipses leaves both planes not Valid.
void BeamEllipseTwiss(int a, int ak, bool coupled, TBeamEllipse& h, TBeamEllipse& v);

// Envelope of running positions a..b (nothing when b < a): the centre in EnvelopeCentreX, EnvelopeCentreZ,
// EnvelopeCentreLong [m]; ResultPairsX and ResultPairsZ pair i = (betatron, dispersive) half-width [m];
// ResultPairsLong pair i = (half bunch length [m], half momentum spread). With MultiTurn running position i
// reads lattice position ((i - 1) mod N) + 1. A transfer line carrying a bunched beam, or scatterers without
// an envelope on the track, tracks its centre from a zero start (pair 1 of the orbit tables is overwritten).
void BeamEnvelopes(int a, int b);

}  // namespace latticor
