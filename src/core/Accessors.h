// Parameter accessors of the lattice units: every strength in the normalised form (angle, k, harmonic number)
// or the field form (T, T/m, kV/m, kV, MHz) at the momentum of the unit's position, whatever form it is stored
// in; the bending radius, curvature and chord of bending units; how the lattice is defined; the common RF
// frequency.
//
// Conversions use the signed magnetic rigidity Brho = ChargeSign A p 1e9 / (|Z| c) [T m] at Momentum[i] and
// the signed electric rigidity Erho = ChargeSign A Ek 1e6 (gamma + 1) / (|Z| gamma) [kV] at KinEnergy[i].
// A value stored in the wanted form is returned unchanged; a stored 0 converts to 0. A conversion that would
// divide by zero (zero charge state, rigidity, length, revolution time, half gap or rest mass) throws
// UndefinedValue.
#pragma once

namespace latticor {

// Rigidities of position i; the electric one also stores gamma in RelGamma.
double SignedMagRigidity(int i);   // T m
double SignedElecRigidity(int i);  // kV

// Magnetic bends: angle [rad] and field [T] (vertical field for X, horizontal for Z); positive angles turn
// left (X) and up (Z).
double BendAngleXOf(int i);
double BendFieldXOf(int i);
double BendAngleZOf(int i);
double BendFieldZOf(int i);
double QuadKOf(int i);              // m-2, focusing negative
double QuadGradientOf(int i);       // T/m
double SextKOf(int i);              // m-3
double SextGradientOf(int i);       // T/m2
double MultipoleKnLOf(int i);       // m-(n-1)
double MultipoleFieldOf(int i);     // T m-(n-2)
double ThinQuadKLOf(int i);         // m-1
double ThinQuadFieldOf(int i);      // T
double SkewQuadKOf(int i);          // m-2
double SkewQuadGradientOf(int i);   // T/m
double SolenoidKOf(int i);          // m-1
double SolenoidFieldOf(int i);      // T
double HarmonicNumberOf(int i);     // harmonic number
double RFFrequencyOf(int i);        // MHz
// Electrostatic elements; they store gamma of position i in RelGamma.
double EBendAngleXOf(int i);        // rad
double EBendFieldXOf(int i);        // kV/m
double EBendAngleZOf(int i);        // rad, positive up
double EBendFieldZOf(int i);        // kV/m
double EQuadKOf(int i);             // m-2
double EQuadVoltageOf(int i);       // kV
double EMultipoleKnLOf(int i);      // m-(n-1)
double EMultipoleFieldOf(int i);    // kV
// An electrostatic dipole, an EPOLE of order 1 or -1 with a strength: it turns its frame as the EBEND of its
// length and of the angles below does (order 1 horizontally by -knL, order -1 vertically by knL), and is that
// bend wherever its frame counts (matrix, survey, curvature, chord, radiation).
bool IsElectricDipole(int i);
double EDipoleAngleXOf(int i);      // rad, -knL of an order 1, else 0
double EDipoleAngleZOf(int i);      // rad, knL of an order -1, else 0

// Bending radius [m] (0 for other types and unbent units), curvature 1/rho [1/m] and chord [m]. The EDEFL
// branches set RelGamma and ElecRigidity; the DWIGG and MHELB branches set MagRigidity (unsigned).
double BendRadiusX(int i);
double BendRadiusZ(int i);
double CurvatureX(int i);
double CurvatureZ(int i);
double ChordLength(int i);

// 0 no unit with strengths; 3 all normalised; 4 all field; 1 mixed with field-defined ones no more than
// normalised ones; 2 mixed with more field-defined ones.
int DefinitionModeSummary();
// MHz of the first RFCAV, negated when another cavity differs; 0 without cavities.
double FindCommonRFFrequency();
// The same over the units i for which counts(i) holds.
double FindCommonFrequency(bool (*counts)(int));

}  // namespace latticor
