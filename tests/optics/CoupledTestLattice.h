// The coupled ring of the MAD-X reference (12 FODO cells with two skew quadrupoles and a solenoid, 3 GeV
// total energy protons) with MAD-X's Edwards-Teng functions, coupling matrix and dispersion at every element, and
// other coupled MAD-X lattices of tests/data/madx with the columns their files name (PTC's normal-mode betas).
#pragma once

#include <string>
#include <vector>

namespace latticor::testing {

struct SkewRow {
    std::string name, keyword;
    double l = 0, angle = 0, k1l = 0, k1sl = 0, ksi = 0, tilt = 0;
    double betx = 0, alfx = 0, bety = 0, alfy = 0, mux = 0, muy = 0;
    double r11 = 0, r12 = 0, r21 = 0, r22 = 0;
    double dx = 0, dpx = 0, dy = 0, dpy = 0;
    // PTC's normal-mode betas: beta_jk is plane j's (1 x, 2 z) beta of PTC's mode k.
    double beta11 = 0, beta12 = 0, beta21 = 0, beta22 = 0;
};

struct SkewCase {
    double mass = 0, pc = 0, energy = 0, q1 = 0, q2 = 0;
    double ptcQ1 = 0, ptcQ2 = 0;  // PTC's eigentunes, when the file gives them
    // A line's uncoupled entry (betx, alfx, bety, alfy); a ring has none.
    bool line = false;
    double entry[4] = {0, 0, 0, 0};
    std::vector<SkewRow> rows;  // the start and end markers included
};

SkewCase ReadSkewCase();
// The cases of tests/data/<name>, each from a "beam" line (mass, pc, energy, MAD-X's q1, q2) to the next, with an
// optional "ptc" line (PTC's q1, q2), "entry" line (a line's entry values) and the "columns" line naming the row
// fields.
std::vector<SkewCase> ReadSkewCases(const std::string& name);
// The ring with MAD-X's strengths mapped (QuadK = -K1, SkewQuadK = +K1S, SolenoidK = KS, both codes taking
// KS = B / (B rho), RollAngle = TILT), its matrices computed, analysed as a closed ring; a line's case is
// analysed as a line from its entry values.
void BuildSkewRing(const SkewCase& c);
// Four cells of a drift 0.6 m, a solenoid 1 m of KS = 0.9 m-1 and a drift 0.6 m, 2 GeV total energy protons, in
// round optics (equal horizontal and vertical traces everywhere), its matrices computed, analysed as a ring.
void BuildRoundSolenoidChannel();
// The dispersion tables of every position against MAD-X's.
void ExpectMadxDispersion(const SkewCase& c);

}  // namespace latticor::testing
