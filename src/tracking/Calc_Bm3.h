// The beam generator of distribution tracking: beamlets of 100 macro-particles drawn in normalised phase space
// from one of the distribution kinds and turned into real coordinates with the beam's Twiss values, the septum
// separatrix beam of the map window.
#pragma once

#include <cstdint>

namespace latticor {

constexpr int ParticlesPerBeamlet = 100;

// Distribution kinds of the beam dialog.
enum : int {
    KindUniformCorrelated = 1,
    KindGaussianCorrelated = 4,
    KindUniform = 7,
    KindGaussian = 10,
    KindSlowExtraction = 11,
    KindSeptumSeparatrix = 12,
};

// X = x / sqrt(beta), X' = sqrt(beta) x' + alpha x / sqrt(beta) in both planes (x [m], x' [rad], beta [m]).
void NormaliseByTwiss(double& x, double& xp, double& z, double& zp, double alphaZ, double betaZ, double alphaX,
                      double betaX);
// The inverse: x = sqrt(beta) X, x' = (X' - alpha X) / sqrt(beta).
void DenormaliseByTwiss(double& x, double& xp, double& z, double& zp, double alphaZ, double betaZ, double alphaX,
                        double betaX);

// What one generation adds: Beamlets x 100 particles around the centre (x [m], x' [rad], z, z'), already
// normalised when Normalised is set; one-sigma emittances [pi mm mrad]; Gaussian truncations [sigma]; the
// slow-extraction segment corners upper-left, lower-left, upper-right, lower-right in (x, x'); the beam's
// Twiss values; the momentum deviation and colour of every new particle.
struct TDistributionRequest {
    bool Normalised = false;
    int Beamlets = 1;
    double Xc = 0, XPc = 0, Zc = 0, ZPc = 0;
    double EmitX = 1, EmitZ = 1;
    double TruncX = 2, TruncZ = 2;
    int Kind = KindUniformCorrelated;
    std::uint32_t Colour = 0;
    double C1x = 0, C1xp = 0, C2x = 0, C2xp = 0, C3x = 0, C3xp = 0, C4x = 0, C4xp = 0;
    double BetaX = 1, AlphaX = 0, BetaZ = 1, AlphaZ = 0;
    double DpP = 0;
};

// Appends 100 x Beamlets particles at slots count + 1 .. of the particle store; count and live grow by as many.
// The caller keeps count + 100 x Beamlets within the store. Kinds 1, 4, 7 and 10 reseed the generator from the
// clock first.
void GenerateDistribution(const TDistributionRequest& r, int& count, int& live);

// Replaces the store by the on- and off-resonance separatrix arms of SeparatrixBeam and the four corners of the
// extracted segment (each with half the septum kick added to x'); count and live := the particles written. Their
// dp/p, the map's against the magnets' reference momentum at the map unit, is referred to unit 1, as the
// distribution window takes it: where the energy profile offsets the magnets, by the offsets' difference.
void SeparatrixBeamFill(int& count, int& live, std::uint32_t colour);

}  // namespace latticor
