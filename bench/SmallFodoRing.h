// The small ring of the orbit benchmarks: 25 FODO cells of thick quadrupoles, drifts and sector bends turning it
// once (200 units), for 1 GeV protons.
#pragma once

#include <numbers>

#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "optics/TwissPropagation.h"

namespace latticor::bench {

// The ring's units; sextupoles gives its quadrupoles sextupole components of +-2 m-3.
inline void BuildSmallFodoRing(bool sextupoles) {
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = ProtonMass;
    IonName = "proton";
    KinEnergy[1] = 1.0;
    const char* types[8] = {"QUADR", "DRIFT", "SBEND", "DRIFT", "QUADR", "DRIFT", "SBEND", "DRIFT"};
    const char* names[8] = {"QF", "D1", "B", "D1", "QD", "D1", "B", "D1"};
    const double lengths[8] = {0.5, 0.5, 2.0, 0.5, 0.5, 0.5, 2.0, 0.5};
    int i = 0;
    for (int cell = 0; cell < 25; ++cell)
        for (int k = 0; k < 8; ++k) {
            ++i;
            UnitType[i] = types[k];
            UnitName[i] = names[k];
            UnitLength[i] = lengths[k];
            NormalisedDef[i] = true;
            QuadK[i] = k == 0 ? -0.8 : (k == 4 ? 0.8 : 0.0);
            if (sextupoles) SextK[i] = k == 0 ? 2.0 : (k == 4 ? -2.0 : 0.0);
            BendAngleX[i] = types[k][0] == 'S' ? 2 * std::numbers::pi / 50 : 0.0;
        }
    UnitCount = i;
}

// The energy profile, element matrices and periodic optics of the ring in the tables, as the ring window has
// them; false when it has no periodic solution.
inline bool AnalyseSmallFodoRing() {
    int status = 0;
    EnergyProfile(status, true);
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
    double cx = 0, cz = 0;
    PeriodicTwiss(cx, cz);
    if (!PeriodicSolution) return false;
    PropagateTwiss(1, UnitCount, status);
    return status == 1;
}

}  // namespace latticor::bench
