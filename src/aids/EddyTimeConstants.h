// The computing half of the eddy-current calculators: modal time constants of a magnet's vacuum chamber and
// yoke, the checks of their inputs, the defaults a set gets when a calculator opens, and the storing of the
// results in the set and the lattice.
#pragma once

#include "aids/AidFaults.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"
#include "core/Tables.h"

namespace latticor {

// Permeability of free space [V s/(A m)].
constexpr double EddyMu0 = VacuumPermeability;


// Time constants [s] in the order of a set's ChamberTau and YokeTau: dipole T 1,1 T 1,3 T 1,5 T 3,1 .. T 5,5,
// quadrupole T 2,1 T 2,3 T 2,5 T 4,1 T 4,3 T 4,5 (entries 7 to 9 unused).
using TEddyModes = Table<double, 1, 9>;

// Inputs of the calculators, numbered as the dialog's fields.
enum : int {
    EddyWallLow = 1,             // left or lower wall [m]
    EddyWallHigh = 2,            // right or upper wall [m]
    EddyHalfGap = 3,             // half gap of a dipole, inscribed radius of a quadrupole [m]
    EddyWallThickness = 4,       // [m]
    EddyChamberResistivity = 5,  // [ohm m]
    EddyPoleWidth = 6,           // [m]
    EddyLaminationThickness = 7, // [m]
    EddyEndPlateThickness = 8,   // [m]
    EddyYokeResistivity = 9,     // of the laminations or of the solid yoke [ohm m]
    EddyEndPlateResistivity = 10,// [ohm m]
    EddyIronPathLength = 11,     // [m]
};

struct TEddyChamberInput {
    bool IsDipole = true;
    double WallLow = 0, WallHigh = 0;  // walls between which the sheet spans [m]
    double HalfGap = 0;                // a [m]
    double Thickness = 0;              // d [m]
    double Resistivity = 0;            // rho [ohm m]
    double MagnetLength = 0;           // L [m]
};

struct TEddyYokeInput {
    bool IsDipole = true;
    bool Solid = true;
    double HalfGap = 0;              // a [m]
    double PoleWidth = 0;            // w [m]
    double IronPathLength = 0;       // l [m]
    double YokeResistivity = 0;      // [ohm m]
    double LaminationThickness = 0;  // [m]
    double EndPlateThickness = 0;    // [m]
    double EndPlateResistivity = 0;  // [ohm m]
    double MagnetLength = 0;         // L [m]
};

struct TEddyYokeResult {
    TEddyModes SolidTau;       // solid yoke
    double LaminationTau = 0;  // laminated yoke: principal mode of one lamination
    double EndPlateTau = 0;    // and of an end plate
};

// Chamber modes of a thin resistive sheet across the width D = WallHigh - WallLow: T i,j = 1/(h (kx^2 + kz^2)),
// h = a rho/(mu0 d), kz = j pi/L and kx = i pi/D (dipole, i = 1, 3, 5) or 2 i/D (quadrupole, i = 2, 4).
// A wall thickness 0 gives no chamber eddy currents (all 0). The checks, in field order: D > 0 (1005, focus on
// the low wall), a > 0 (1005), d >= 0 (1006), rho > 0 (1005); for a quadrupole the chamber must fit in the
// inscribed circle. taus is written only when the inputs are accepted.
TAidFault ChamberTimeConstants(const TEddyChamberInput& in, TEddyModes& taus);

// Yoke modes with the sheet factor h = (2 a + 0.001 l) rho/(mu0 l). Solid: T i,j as for the chamber with the
// pole width w in place of D. Laminated: the principal mode of a lamination and of an end plate,
// 1/(h (kx^2 + (pi/t)^2)) with kx = pi/w (dipole) or 2/w (quadrupole), t the thickness and rho the resistivity
// of the part (0 for a thickness 0). The checks: a, w, rho, l > 0 (1005); laminated also lamination and end
// plate thickness >= 0 (1006), end-plate resistivity > 0 (1005) and room for two end plates and a lamination.
// result is written only when the inputs are accepted (the solid modes, or the two laminated ones).
TAidFault YokeTimeConstants(const TEddyYokeInput& in, TEddyYokeResult& result);

// Defaults written into a set when a calculator opens, for every field that is 0: wall thickness 1.5 mm,
// chamber resistivity 7.2e-7 ohm m, pole width 10 a (dipole) or 0.7 a (quadrupole), lamination thickness
// 1.5 mm, yoke and end-plate resistivity 1e-7 ohm m, iron path length 40 a or 10 a, ramp duration 1 s
// (a = halfGap).
void ApplyEddyDefaults(TEddySet& s, bool isDipole, double halfGap);

// The calculator shows and stores the lower and upper walls (WallsZ) of a vertical dipole (BendAngleZ not 0),
// else the left and right walls (WallsX).
bool EddyWallsVertical(int position, bool isDipole);
void EddyChamberWalls(int position, bool isDipole, double& low, double& high);
// False when the chamber does not fit the gap: HalfGap below the larger wall facing the poles (WallsX of a
// vertical dipole or of a quadrupole, else WallsZ) plus the wall thickness.
bool EddyChamberFitsGap(int position, bool isDipole, double wallThickness);

// What a calculator has computed since the last change of its inputs.
struct TEddyCalculatorResults {
    bool ChamberComputed = false;
    TEddyChamberInput Chamber;
    TEddyModes ChamberTau;
    bool LaminatedComputed = false, SolidComputed = false;
    TEddyYokeInput Yoke;
    TEddyYokeResult YokeResult;
};

// Stores the computed results in set setIndex for the unit at position: chamber data and time constants (with
// the half gap and the walls in every unit of the unit's name), yoke data and time constants, and which sources
// are valid. Nothing is stored of a source that was not computed.
void StoreEddyResults(int position, int setIndex, const TEddyCalculatorResults& r);

}  // namespace latticor
