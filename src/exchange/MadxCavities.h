// MAD-X's RF cavities in the program's terms. MAD-X (TWISS, TRACK and PTC alike) gives a cavity the energy gain
// VOLT sin(2 pi LAG) [MeV] for a particle of any charge, LAG being the RF phase of the reference particle at the
// cavity's centre; the program's cavity has a peak voltage, the RF phase at its entrance, and gives the charge
// times the peak voltage times its transit factor on crest, with the sign of the charge. One RFCAV unit is one
// gap: a MAD-X cavity longer than one synchronous cell is read as the standing-wave structure its length and
// frequency imply, consecutive units of one name phased by cavity mode 1, each of the pure pi-mode cell field.
#pragma once

namespace latticor {

struct TMadxContext;

// The cells of a MAD-X cavity of length L [m] at frequency fMHz for a particle of speed beta [c]: a cavity
// longer than 0.75 beta lambda is a standing wave of round(2 L / (beta lambda)) cells of beta lambda / 2 in pi
// mode; at least 1 (also without a length, a frequency or a speed), at most 5000.
int MadxCavityCells(double L, double fMHz, double beta);

// The cells of the structure whose first unit is at position i, as the MAD-X reader makes it and the writer
// writes it whole: the RFCAV unit i and the RFCAV units behind it of its name, each of cavity mode 1 and of
// unit i's length, voltage and frequency, where their number is that of MadxCavityCells for their whole length,
// the frequency fMHz and the speed beta; 1 for any other unit, and for a unit that is such a cell of the unit
// before it.
int MadxCavityStructure(int i, double fMHz, double beta);

// The RF cavity at position i has the pure pi-mode cell field that the reader gives a MAD-X cavity: a cavity set
// of the fundamental harmonic alone.
bool MadxPiModeField(int i);

// The program's voltage of each of the `cells` RFCAV units of the structure whose first unit is at position i is
// MAD-X's VOLT / Gain (Gain: |charge state| x cells x the structure's transit factor) and the entry phase of its
// first unit MAD-X's 2 pi LAG + Shift [rad], for frequency fMHz and the beam's speed beta; the writer turns them
// back.
struct TMadxCavityConversion {
    double Gain = 1;
    double Shift = 0;
};
TMadxCavityConversion MadxCavityConversion(int i, double fMHz, double beta, int cells = 1);
// The frequency [MHz] of the RF cavity at position i as MAD-X takes it: the stored one, or for a harmonic number
// the harmonic of the revolution of the beam of speed beta [c] round a ring of the given circumference [m]
// (0 without one).
double MadxCavityFrequency(int i, double circumference, double beta);
// The length [m] of positions first..last, MAD-X's circumference for harmonic numbers.
double MadxCircumference(int first, int last);
// The speed [c] of the beam at position 1, at which MAD-X's BEAM statement gives it; 0 without a moving beam.
double MadxBeamBeta();

// Turns the RF cavities at positions first..UnitCount, read with MAD-X's VOLT [kV] and 2 pi LAG in RFVoltage and
// SyncPhase, into the program's: each cavity of a length becomes the MadxCavityCells units of its structure for
// the beam at position 1 (the frequency of a harmonic number taken from the length of the positions read as a
// ring's circumference), each of the cavity set of its name with the pure pi-mode cell field, their voltage and
// the first one's entry phase giving MAD-X's gain; UnitCount follows. The list names each cavity's cells and
// field, and that its transverse focusing is the program's own. A cavity that gives energy at its phase leaves
// the reference energy as it is (its ramp off), as MAD-X's TWISS does: one line says so. A structure that the
// lattice has no room for is refused as the lattice is (TMadxCapacityExceeded).
void ReadMadxCavities(TMadxContext& c, int first);

}  // namespace latticor
