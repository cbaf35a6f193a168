// Titles of the data-sheet tables.
#include "datasheet/TableCatalogue.h"

#include "core/Globals.h"
#include "core/NumberText.h"

namespace latticor {

namespace {

// The dp/p of the orbit in force, the off-axis one winning over the distorted one; empty on axis.
std::string DpPText() {
    std::string text;
    // Both flags can be on together. The assignment below this one then overwrites the text, so
    // the order of the two lines is what gives the off-axis orbit its precedence.
    if (DistortedOrbitOn) text = StrFixed(CurrentOrbit.DpP, 8, 5);
    // OffAxisCurrent is used as an index only while the off-axis flag is on, so it must name a
    // valid entry whenever that flag is set.
    if (OffAxisOrbitOn) text = StrFixed(OffAxisOrbits[OffAxisCurrent].DpP, 8, 5);
    return text;
}

// The off-axis text with the dp/p, else the distorted text, else the on-axis text.
std::string OrbitVariants(const char* offAxis, const char* distorted, const std::string& onAxis) {
    // The off-axis flag is tested first, matching the precedence in DpPText, so the wording and
    // the number behind it belong to the same orbit. Only this branch appends a number, which is
    // why the off-axis texts passed in end with "dp/p=" and the distorted ones do not.
    if (OffAxisOrbitOn) return offAxis + DpPText();
    if (DistortedOrbitOn) return distorted;
    return onAxis;
}

// TableTitle uses this only inside the on-axis text of tables 3 and 28, so an off-axis or
// distorted orbit keeps the scattering wording out of the title.
bool ScatteringOn() { return ScatterersPresent && ScatterersOn; }

// The difference and sum parts are chosen independently, which gives four possible titles.
// SumResonanceP and DiffResonanceP hold the p of each resonance here, whereas DrivingTermTitle
// reads the same two globals as the coefficients nx and nz.
std::string CouplingTitle() {
    std::string t = "LINEAR COUPLING: ";
    t += DiffResSummed ? std::string("Qx-Qz=p [summed over all p], ") : "Qx-Qz=" + StrInt(DiffResonanceP, 5) + ", ";
    t += SumResSummed ? std::string("Qx+Qz=p [summed over all p]") : "Qx+Qz=" + StrInt(SumResonanceP, 5);
    return t;
}

// Driving term of the resonance nx Qx + nz Qz = p: nx in SumResonanceP, nz in DiffResonanceP.
std::string DrivingTermTitle() {
    const int nx = SumResonanceP, nz = DiffResonanceP;
    std::string t = DrivingTermSummed ? "DRIVING TERM SUMMED OVER ALL \"p\" FOR " : "DRIVING TERM for ";
    t += StrInt(nx, 2);
    t += nz >= 0 ? "*Qx+" : "*Qx-";
    // The sign of nz is already in the text, so only its magnitude is added: nx = 1 and nz = -2
    // give 1, "*Qx-", 2, "*Qz=". Widening to long long before the negation matters because the
    // most negative int has no positive counterpart in int.
    t += StrInt(nz < 0 ? -static_cast<long long>(nz) : nz, 2);
    t += "*Qz=";
    // The number p appears only under display code "DT". Under other codes the letter stands in
    // its place, whether or not the term is summed.
    t += DisplayCode == "DT" ? StrInt(DrivingTermP, 5) : std::string(" p");
    return t;
}

}  // namespace

// Ids without a case, 24 for instance, fall to the default and write nothing, so a caller that
// reuses its string keeps the previous title.
void TableTitle(std::string& title) {
    // Only tables 13 and 22 depend on the window: "closed orbit" in the ring window, "equilibrium
    // orbit" in the others.
    const bool ring = WorkingWindow == "ring";
    switch (TableId) {
        case 1:
            title = OrbitVariants("LATTICE ELEMENTS, Off-Axis dp/p=", "LATTICE ELEMENTS (Distorted Orbit)",
                                  "LATTICE ELEMENTS (On-Axis)");
            break;
        case 2:
            title = OrbitVariants("MATRIX COEFFICIENTS, Off-Axis dp/p=", "MATRIX COEFFICIENTS (Distorted Orbit)",
                                  "MATRIX COEFFICIENTS (On-Axis)");
            break;
        case 3:
            title = OrbitVariants("TRANSVERSE TWISS PARAMETERS, Off-Axis dp/p=",
                                  "TRANSVERSE TWISS PARAMETERS (Distorted Orbit)",
                                  ScatteringOn() ? "TRANSVERSE TWISS PARAMETERS WITH SCATTERING"
                                                 : "TRANSVERSE TWISS PARAMETERS (On-Axis)");
            break;
        case 4:
            title = OrbitVariants("LATTICE GEOMETRY, Off-Axis dp/p=", "LATTICE GEOMETRY (Distorted Orbit)",
                                  "LATTICE GEOMETRY (On-Axis)");
            break;
        case 5:
            // The bunched-beam choice affects only the on-axis wording here. In table 10 it
            // selects all three variants.
            title = OrbitVariants("TRACKING (Off-axis matrices) dp/p=", "TRACKING (Distorted-Orbit matrices)",
                                  BunchedBeam ? "TRACKING (Transverse and longitudinal, On-axis matrices)"
                                              : "TRACKING (Transverse, On-axis matrices)");
            break;
        case 6: title = "DIPOLE KICKS"; break;
        case 7:
        case 33:
            title = OrbitVariants("CLOSED ORBITS, Off-Axis dp/p=", "CLOSED ORBITS (Distorted-Orbit matrices)",
                                  "CLOSED ORBITS (On-Axis)");
            break;
        case 8:
            title = OrbitVariants("BETA MODULATION, Off-Axis dp/p=", "BETA MODULATION (Distorted-Orbit matrices)",
                                  "BETA MODULATION (On-Axis)");
            break;
        case 9: title = "QUADRUPOLE KICKS"; break;
        case 10:
            if (BunchedBeam)
                title = OrbitVariants("BUNCHED BEAM ENVELOPES (Off-axis matrices) dp/p=",
                                      "BUNCHED BEAM ENVELOPES (Distorted-orbit matrices)",
                                      "BUNCHED BEAM ENVELOPES (On-axis matrices)");
            else
                title = OrbitVariants("BEAM ENVELOPES (Off-axis matrices) dp/p=",
                                      "BEAM ENVELOPES (Distorted-orbit matrices)", "BEAM ENVELOPES (On-axis matrices)");
            break;
        case 11: title = "CONDENSED LATTICE MATRIX COEFFICIENTS"; break;
        case 12: title = "CONDENSED LATTICE TWISS PARAMETERS"; break;
        // The dp/p is appended without asking for an orbit flag. With neither flag set DpPText is
        // empty and the title ends at "dp/p=". Tables 18 and 22 behave the same way.
        case 13: title = (ring ? "CLOSED-ORBIT, dp/p=" : "EQUILIBRIUM ORBIT, dp/p=") + DpPText(); break;
        case 14: title = "SELECTION OF MATCHING PARAMETERS"; break;
        case 15: title = "DEFINING BOUNDARY CONDITIONS"; break;
        case 16: title = "MISALIGNMENTS"; break;
        case 17: title = "PARTICLE LOSSES DURING TRACKING"; break;
        case 18: title = "CHROMATIC VARIABLES (W-vector) dp/p=" + DpPText(); break;
        case 19: title = CouplingTitle(); break;
        case 20: title = "SEPARATRICES"; break;
        case 21: title = "SKEW QUADRUPOLE KICKS"; break;
        case 22:
            title = (ring ? "DISTORTED CLOSED-ORBIT, dp/p=" : "DISTORTED EQUILIBRIUM ORBIT, dp/p=") + DpPText();
            break;
        case 23: title = "ESTIMATED CONVENTIONAL MAGNET PARAMETERS"; break;
        case 25: title = DrivingTermTitle(); break;
        case 26: title = "SYNCHROTRON RADIATION"; break;
        case 27:
            title = OrbitVariants("SIGMA MATRIX COEFFS, Off-Axis dp/p=",
                                  "SIGMA MATRIX COEFFICIENTS (Distorted-Orbit Matrices)",
                                  "SIGMA MATRIX COEFFICIENTS (On-Axis)");
            break;
        case 28:
            title = OrbitVariants("LONGITUDINAL TWISS PARAMETERS, Off-Axis dp/p=",
                                  "LONGITUDINAL TWISS PARAMETERS (Distorted Orbit)",
                                  ScatteringOn() ? "ENVELOPE PARAMETERS WITH SCATTERING"
                                                 : "LONGITUDINAL TWISS PARAMETERS (On-Axis)");
            break;
        case 29: title = "TWISS-STYLED, TRANSVERSE, BUNCHED-BEAM PARAMETERS"; break;
        case 30: title = "NORMALISED DISPERSION FUNCTIONS"; break;
        case 31: title = "MOMENTUM KICKS"; break;
        case 32: title = "CONDENSED LONGITUDINAL TWISS PARAMETERS"; break;
        case 34: title = "TENG-EDWARDS, TWISS-STYLE PARAMETERS"; break;
        // Negative ids stand for window changes and progress messages rather than tables with
        // rows, and their texts do not depend on the orbit.
        case -11: title = "RETURNING TO MAIN WINDOW"; break;
        case -12: title = "CHANGING TO EDIT WINDOW"; break;
        case -13: title = "CHANGING TO LINE WINDOW"; break;
        case -14: title = "CHANGING TO RING WINDOW"; break;
        case -15: title = "CHANGING TO NUMERICAL MATCHING WINDOW"; break;
        case -16: title = "CHANGING TO ANALYTIC MATCHING WINDOW"; break;
        case -17: title = "CHANGING TO KICK WINDOW"; break;
        case -18: title = "CHANGING TO MISALIGMENT WINDOW"; break;
        case -19: title = "CALCULATING"; break;
        case -23: title = "COST ESTIMATION FOR CONVENTIONAL MAGNETS"; break;
        default: break;
    }
}

}  // namespace latticor
