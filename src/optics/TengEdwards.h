// Teng-Edwards parametrisation of coupled transverse optics: at every position a mode-mixing angle phi
// (in Sigma24) and a coupling matrix C (c11, c12, c21, c22 in Sigma11, Sigma22, Sigma33, Sigma44) relate x, z to
// two normal modes with their own beta, alpha (BetaX, AlphaX mode 1; BetaZ, AlphaZ mode 2) and phases
// (MuX, MuZ); the periodic parameters of a ring, the step from unit to unit and the mode tunes. A negative
// stored angle -psi marks the hyperbolic frame (cosh psi, sinh psi; det C = -1) that a one-turn block with
// det(m + nbar) < 0 needs. MAD-X's Edwards-Teng coupling matrix is R = tan(phi) C (tanh(psi) C). The frame's
// first block carries mode 1 except where Sigma13 = 1: there mode 1 has less than a tenth of the horizontal
// phase-space area and goes on in the second block, as MAD-X's TWISS flips its modes.
#pragma once

#include "optics/MatrixStore.h"

namespace latticor {

// The normal-mode frame R (x = R u, its upper-left 4x4 block) of a one-turn 4x4 block T, so that R^-1 T R is
// block diagonal; false when T has no real frame.
bool NormalModeFrame(const TMatrix6& T, TMatrix6& R);
// The beta matrices of the two normal modes at position p, B_k = V P_k V^T (upper-left 4x4 blocks), from the
// stored frame and mode Twiss values of p: V = R diag(V_a, V_b), R the normal-mode frame, V_a, V_b the Twiss
// normalisations of the modes its two blocks carry, P_k the projector on mode k; for an uncoupled position they
// hold the Twiss matrices [[beta, -alpha], [-alpha, gamma]] of x and of z. Their diagonals are the projected
// betas of each mode on x and z (PTC's beta11 .. beta22), which do not depend on the frame. A perturbation
// dH = zT S z / 2 of the motion then shifts the phase of mode k by tr(S B_k) / 2. false when a stored mode beta
// is not positive or a value is not finite.
bool ModeBetaMatrices(int p, TMatrix6& B1, TMatrix6& B2);

// Periodic parameters at position p from the one-turn 4x4 block (row-major). status 1 done, 3 unstable; a
// lattice with a singular unit block is refused (RefuseSingularTransverse) before anything is written, where the
// block gives no solution or is not plainly invertible.
void TengEdwardsPeriodic(int& status, int p, double M11, double M12, double M13, double M14, double M21,
                         double M22, double M23, double M24, double M31, double M32, double M33, double M34,
                         double M41, double M42, double M43, double M44);
// Parameters at position j = i + 1 from those at i through the 4x4 block of unit i. status 1 done, 3 unstable.
void TengEdwardsStep(int& status, int i, int j, double M11, double M12, double M13, double M14, double M21,
                     double M22, double M23, double M24, double M31, double M32, double M33, double M34,
                     double M41, double M42, double M43, double M44);
// Mode phases of positions 2..N+1 (0 at 1) of the periodic solution and TuneMode1, TuneMode2 (tunes of a closed
// ring analysed as a ring, otherwise total phase advances [rad]). Each unit's step is taken in (-pi, pi], that
// of a rotation of the planes (ROTPL) in (-pi/2, pi/2] (where its mode block is -I the rotation reverses the
// mode's coordinate and turns no phase; of an odd number of them over the period the last keeps its half turn, so
// that the tune is the one-turn map's); a thin user matrix advances the modes by what its matrix does, up to a
// whole turn: through another unit of zero length a mode that keeps its block takes the branch nearest that
// block's own advance in [0, 2 pi), as the uncoupled road has it. Where a mode changes blocks its phase goes on
// from the other plane, so the mode phase jumps there as MAD-X's does.
void TengEdwardsModes();

// The coupled ring: periodic solution from the one-turn matrix at fixed momentum (TransverseProductRange), steps
// 1..N and the mode phases. status 1 done, 3 unstable (at the periodic solution or at a step; failedAt the
// position, 0 when done).
void TengEdwardsRing(int& status, int& failedAt);
// The coupled line from the uncoupled entry values at position 1 (phi and C there set to 0): steps and mode
// phases. status and failedAt as for the ring.
void TengEdwardsLine(int& status, int& failedAt);

}  // namespace latticor
