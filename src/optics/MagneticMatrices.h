// First-order matrix builders of the magnetic and drift-like units: drifts, quadrupoles, skew quadrupoles,
// solenoids, thin quadrupoles, thin multipoles, dipoles and user matrices. Each writes slot i of the matrix
// tables and, unless said, ends with the roll of the unit when its RollAngle is not 0.
// Strength convention: a quadrupole with k < 0 [m-2] focuses horizontally; a positive bend angle turns left.
#pragma once

#include <array>
#include <cmath>

#include "core/FaceFringe.h"
#include "optics/MatrixStore.h"

namespace latticor {

// gamma of position i from its kinetic energy: 1 + (A/M) KinEnergy[i]; AoverM = MassNumber / RestMass.
double UnitGamma(int i, double AoverM);

// Plane block of an effective strength K [m-2] (positive focuses) over L [m]: cos/cosh form, drift at K = 0.
void PlaneBlock(double K, double L, double& b11, double& b12, double& b21, double& b22);

// Dispersion over L [m] of a bend plane of angle th [rad] and effective strength K [m-2], D'' + K D = f h:
// D = f th L (1 - cos x)/x^2, D' = f th sin(x)/x with x = sqrt(|K|) L (the hyperbolic forms for K < 0, the
// limits at K = 0), and u of the path-length term -f th^2 L u, (x - sin x)/x^3 for K >= 0 or (sinh x - x)/x^3
// for K < 0. f is the relative change of the deflection per dp/p: 1 for a magnet, 2 - beta^2 for an
// electrostatic bend, whose deflection goes with p v.
void BendDispersion(double th, double K, double L, double f, double& d, double& dp, double& u);
// PlaneBlock and BendDispersion of one plane at once, from one evaluation of the functions of sqrt(|K|) L.
void PlaneBlockWithDispersion(double K, double L, double th, double f, double& b11, double& b12, double& b21,
                              double& b22, double& d, double& dp, double& u);
// The path-length row of a bend from its dispersion columns, R51 = -R26, R52 = -R16, R53 = -R46, R54 = -R36
// (symplecticity), and R56 = r56.
void SetPathLengthRow(TMatrix6& M, double r56);
// The fringe extent 2 g Fint [m] of one pole face of the bend at position i, g the half gap and Fint that face's
// own fringe integral.
inline double BendFringeExtent(int i, TBendFace face) { return 2.0 * HalfGap[i] * FaceFringeInt(i, face); }
// sin^2 e, 1 + sin^2 e and cos e of the angle e of a pole face. The bends of a lattice come in families of a few
// face angles, which the matrices, integrals and chromaticity take unit after unit: each face keeps its last
// angle's.
inline void FaceAngleTerms(TBendFace face, double e, double& sin2, double& onePlusSin2, double& cosine) {
    struct Kept {
        double e = 0, sin2 = 0, onePlusSin2 = 1, cosine = 1;  // those of e = 0
    };
    static Kept kept[2];
    Kept& k = kept[face == TBendFace::Entry ? 0 : 1];
    if (!(e == k.e)) {
        const double s = std::sin(e);
        k = {e, s * s, 1.0 + s * s, std::cos(e)};
    }
    sin2 = k.sin2;
    onePlusSin2 = k.onePlusSin2;
    cosine = k.cosine;
}
inline void FaceAngleTerms(TBendFace face, double e, double& onePlusSin2, double& cosine) {
    double sin2 = 0;
    FaceAngleTerms(face, e, sin2, onePlusSin2, cosine);
}

// The fringe-field correction psi [rad] of one pole face, of angle e [rad], of the bend at position i for the
// curvature h [1/m]: 2 g Fint h (1 + sin^2 e) / cos e (Brown, SLAC-75, as MAD-X's TWISS has it), g the half gap
// and Fint that face's own fringe integral, which the face's vertical lens takes off e. A particle of another
// momentum or crossing the face at another angle takes it for its own curvature and crossing angle (the passage's
// FringeTangent).
inline double BendFringeCorrection(int i, TBendFace face, double h, double e) {
    double onePlusSin2 = 0, cosine = 0;
    FaceAngleTerms(face, e, onePlusSin2, cosine);
    return BendFringeExtent(i, face) * h * onePlusSin2 / cosine;
}

// Gauss-Legendre nodes and weights on [-1, 1], 8 points (exact for polynomials up to degree 15).
inline constexpr std::array<double, 8> GaussNodes = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                                     -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                                     0.7966664774136267,  0.9602898564975363};
inline constexpr std::array<double, 8> GaussWeights = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                                       0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                                       0.2223810344533745, 0.1012285362903763};

// Drift of the unit's length (sets RelGamma; never rolled).
void DriftMatrix(int i, double AoverM);
// Quadrupole of the strength its type reads (QUADR, SBEND, RBEND QuadK; SKEWQ SkewQuadK; EQUAD EQuadK;
// EPOLE EMultipoleKnL / L), with the space-charge strengths subtracted. A linear gradient focuses alike
// wherever the reference orbit crosses it, so an off-axis or distorted orbit changes nothing here.
void QuadMatrix(int i, double AoverM);
// The quadrupole turned by 45 degrees.
void SkewQuadMatrix(int i, double AoverM);
// Hard-edge solenoid body between its end-plate kicks (round hole, horizontal or vertical slot, none).
void SolenoidMatrix(int i, double AoverM);
// Its transverse 4x4 block (the rest the identity), unrolled, for K = B / (B rho) [1/m] over L [m] and the end
// codes of SolenoidEnd1, SolenoidEnd2 (0 round hole, 1 horizontal slot, -1 vertical slot, -999 no end field).
TMatrix6 SolenoidBlock(double K, double L, int end1, int end2);
// Whether an end of the solenoid at position i is a slot: only then its roll turns its matrix.
bool SolenoidSlotted(int i);
// Thin quadrupole of integrated strength kL [m-1].
void ThinQuadMatrix(int i);
// Thin multipole of order MultipoleOrder (2 quadrupole, -2 skew quadrupole, 1 and -1 dipoles; higher orders
// and order 0 have no first-order effect).
void MultipoleMatrix(int i);
// Sector or rectangular dipole with gradient, pole-face edges and fringe-field correction. A unit rebuilt about an
// orbit that crosses the magnet off its axis (OrbitGeometry) takes the transverse block and the bend plane's
// dispersion of the magnet's own passage linearised about the orbit (OrbitPassMap).
void BendMatrix(int i, double AoverM);
// The transverse map (x, x', z, z') in the unit's frame, before its roll, of the magnet at position i whose unit
// carries an orbit path (AxisPathUsable), about an orbit near the path's: one that enters the magnet displaced by
// shift (x, x', z, z' of the unit's frame, outside the magnet) at 1 + delta times the path orbit's momentum. At
// zero shift and delta it is the unit's own block.
void OrbitPathMapNear(int i, double delta, const double shift[4], double M[4][4]);
// The matrix of the unit's auxiliary matrix set, or the identity without one.
void UserMatrix(int i);

}  // namespace latticor
