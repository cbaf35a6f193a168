// MAD-X's RF cavities in the program's terms. MAD-X (TWISS, TRACK and PTC alike) gives a cavity the energy gain
// VOLT sin(2 pi LAG) [MeV] for a particle of any charge, LAG being the RF phase of the reference particle at the
// cavity's centre; the program's cavity has a peak voltage, the RF phase at its entrance, and gives the charge
// times the peak voltage times its transit factor on crest, with the sign of the charge.
#pragma once

#include <string>
#include <vector>

namespace latticor {

// The program's voltage of the RF cavity at position i is MAD-X's VOLT / Gain (Gain: |charge state| x transit
// factor) and its entry phase MAD-X's 2 pi LAG + Shift [rad], for frequency fMHz and the beam's speed beta; the
// writer turns them back.
struct TMadxCavityConversion {
    double Gain = 1;
    double Shift = 0;
};
TMadxCavityConversion MadxCavityConversion(int i, double fMHz, double beta);
// The frequency [MHz] of the RF cavity at position i as MAD-X takes it: the stored one, or for a harmonic number
// the harmonic of the revolution of the beam of speed beta [c] round a ring of the given circumference [m]
// (0 without one).
double MadxCavityFrequency(int i, double circumference, double beta);
// The length [m] of positions first..last, MAD-X's circumference for harmonic numbers.
double MadxCircumference(int first, int last);
// The speed [c] of the beam at position 1, at which MAD-X's BEAM statement gives it; 0 without a moving beam.
double MadxBeamBeta();

// Turns the RF cavities at positions first..last, read with MAD-X's VOLT [kV] and 2 pi LAG in RFVoltage and
// SyncPhase, into the program's voltage and entry phase for the beam at position 1, the frequency of a
// harmonic number taken from the length of positions first..last as a ring's circumference. A cavity that
// gives energy at its phase leaves the reference energy as it is (its ramp off), as MAD-X's TWISS does: one line
// in messages says so.
void ReadMadxCavities(int first, int last, std::vector<std::string>& messages);

}  // namespace latticor
