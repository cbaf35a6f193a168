// The coupled ring of the MAD-X reference (12 FODO cells with two skew quadrupoles and a solenoid, 3 GeV
// total energy protons) with MAD-X's Edwards-Teng functions, coupling matrix and dispersion at every element.
#pragma once

#include <string>
#include <vector>

namespace latticor::testing {

struct SkewRow {
    std::string name, keyword;
    double l = 0, angle = 0, k1l = 0, k1sl = 0, ksi = 0;
    double betx = 0, alfx = 0, bety = 0, alfy = 0, mux = 0, muy = 0;
    double r11 = 0, r12 = 0, r21 = 0, r22 = 0;
    double dx = 0, dpx = 0, dy = 0, dpy = 0;
};

struct SkewCase {
    double mass = 0, pc = 0, energy = 0, q1 = 0, q2 = 0;
    std::vector<SkewRow> rows;  // the start and end markers included
};

SkewCase ReadSkewCase();
// The ring with MAD-X's strengths mapped (QuadK = -K1, SkewQuadK = +K1S, SolenoidK = KS, both codes taking
// KS = B / (B rho)), its matrices computed, analysed as a closed ring.
void BuildSkewRing(const SkewCase& c);
// The dispersion tables of every position against MAD-X's.
void ExpectMadxDispersion(const SkewCase& c);

}  // namespace latticor::testing
