// The integration steps of each slice of an RF element, and the cells and steps of an RF cavity.
#include "core/RfSlices.h"

#include <algorithm>
#include <cmath>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"

namespace latticor {

int RfSliceSteps(int steps, int slices, int j) { return steps / slices + (j <= steps % slices ? 1 : 0); }

int CavityCells(double L, double fMHz, double beta) {
    if (!(L > 0 && fMHz > 0 && beta > 0)) return 1;
    // A structure of more cells than the lattice table has units is no RF cavity of this program.
    const double cells = std::min(std::nearbyint(2.0 * L * fMHz * 1e6 / (beta * LightSpeed)), 5000.0);
    return std::max(1, static_cast<int>(cells));
}

int CavityIntegrationSteps(int steps, int cells) {
    return cells > 1 ? std::max(steps, 12 * cells) : std::max(steps, 1);
}

TCavityElement CavityElementAt(int i, double p) {
    TCavityElement e;
    e.Set = CavitySetOfUnit(i);
    if (e.Set >= 1) {
        e.Slices = AuxCavitySets[e.Set].Slices;
        e.Steps = AuxCavitySets[e.Set].Steps;
        e.Length = AuxCavitySets[e.Set].TotalLength;
    } else {
        e.Length = UnitLength[i];
    }
    e.Slices = std::clamp(e.Slices, 1, std::max(1, UnitCount + 1 - i));
    double beta = 0;
    if (RestMass > 0 && p > 0) {
        const double bg = MassNumber * p / RestMass;
        beta = bg / std::sqrt(1.0 + bg * bg);
    }
    const double f = RFVoltage[i] != 0 && RFFrequency[i] != 0 ? RFFrequencyOf(i) : 0.0;
    e.Cells = CavityCells(e.Length, f, beta);
    // A cavity of no length is a thin gap, crossed in one step.
    e.Steps = e.Length == 0 ? 1 : CavityIntegrationSteps(e.Steps, e.Cells);
    return e;
}

}  // namespace latticor
