// The 4x4 beam sigma matrix in x, x', z, z' [mm2, mm mrad, mrad2]: its propagation with multiple-scattering
// growth, the periodic sigma matrix of a coupled ring with its periodic coupled dispersion, the dispersion
// through the full transverse blocks, and one plane's emittance and Twiss values from its sigma entries.
#pragma once

#include "optics/MatrixStore.h"

namespace latticor {

// rms projected multiple-scattering angle [rad] of a layer t [m] of the material of scatterer set `set` for a
// particle of total momentum p [GeV/c] and relativistic beta (the beam kernel supplies it).
using THighlandAngleFn = double (*)(int set, double p, double beta, double t);
void SetHighlandAngle(THighlandAngleFn fn);

// Sigma of positions a+1 .. b+1 from the sigma at a; dropCoupling: SKEWQ, SOLEN and skew MPOLE units act as
// drifts. Nothing when b < a. A real scatterer needs the installed scattering angle (std::logic_error without).
void PropagateSigma(int a, int b, bool dropCoupling);
// Status of PeriodicSigma4.
constexpr int SigmaDone = 1, SigmaNoConvergence = 2, SigmaDiverging = 3, SigmaPoorClosure = 4,
              SigmaSingularDispersion = 5;
// The periodic sigma matrix is there to use: it closed, if only poorly.
inline bool SigmaUsable(int status) { return status == SigmaDone || status == SigmaPoorClosure; }
// Periodic sigma at position 1 of a coupled ring with the normal-mode emittances EmittanceX[1] (mode 1) and
// EmittanceZ[1] (mode 2), its propagation and the periodic coupled dispersion. The periodic ellipses are those of
// the one-turn matrix at fixed momentum (TransverseProductRange) scaled to determinant 1, without the damping of
// a cavity that makes up the radiation loss; the propagation keeps each unit's damping. status 1 done; 2 no
// periodic sigma matrix (a mode on an integer or half-integer or unstable, a closure error of 1e-6 or more, or a
// mode absent from the tracked moments); 3 diverging (nothing written); 4 poor closure (closure error 1e-10 to
// 1e-6, results kept); 5 the one-turn block leaves the dispersion undefined (a tune on an integer): sigma matrices
// written, dispersion tables untouched.
void PeriodicSigma4(int& status);
// The periodic dispersion (D, D', Dz, Dz') of a coupled ring at position 1 from its one-turn matrix at fixed
// momentum (TransverseProductRange), and from it that of positions 2..N+1 through the full transverse blocks;
// false, with the dispersion tables untouched and CoupledDispersionFailed set, when the one-turn block leaves it
// undefined (a tune on an integer).
bool PeriodicCoupledDispersion();
// The periodic dispersion (D, D', Dz, Dz') of the one-turn matrix T from its 4x4 block and its dispersion column;
// false when the block leaves it undefined (a tune on an integer).
bool PeriodicDispersion4(const TMatrix6& T, double (&d)[4]);
// Sigma(N+1) := T Sigma(1) T^T, T the 4x4 block of the one-turn matrix at fixed momentum
// (TransverseProductRange): the product of the blocks that PropagateSigma steps through.
void OneTurnSigma();
// Sum over the 16 entries of (Sigma(1) - Sigma(N+1))^2.
double SigmaClosureError();
// Dispersion (D, D', Dz, Dz') of positions a+1 .. b+1 through the full transverse blocks; nothing when b < a.
// From the entrance (a = 1) it clears CoupledDispersionFailed.
void PropagateCoupledDispersion(int a, int b);
// One plane's emittance [m rad], beta [m] and alpha from its sigma entries [mm2, mm mrad, mrad2]. Returns
// TwissFromSigmaDone, or TwissFromSigmaNoEmittance (outputs untouched) when the emittance is not positive.
constexpr int TwissFromSigmaDone = 1, TwissFromSigmaNoEmittance = 2;
int TwissFromSigma2(double& eps, double& beta, double& alpha, double s11, double s12, double s22);

}  // namespace latticor
