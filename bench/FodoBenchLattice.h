// The lattice of the kernel benchmarks: 625 FODO cells of thick quadrupoles, drifts and sector bends and a
// closing marker (5001 units, the largest lattice), for 1 GeV protons.
#pragma once

#include <cmath>
#include <string>

#include "core/Globals.h"

namespace latticor::bench {

// uniqueNames: every unit its own name, so that no matrix is shared by a series; bendEdges: pole-face angles of
// 0.01 rad with a half gap and fringe integral on every unit.
inline void BuildFodoLattice(bool uniqueNames, bool bendEdges) {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = ProtonMass;
    const double ek = 1.0, p = std::sqrt(ek * ek + 2 * ek * RestMass);
    const char* types[8] = {"QUADR", "DRIFT", "SBEND", "DRIFT", "QUADR", "DRIFT", "SBEND", "DRIFT"};
    const char* names[8] = {"QF", "D1", "B", "D1", "QD", "D1", "B", "D1"};
    const double lengths[8] = {0.5, 0.5, 2.0, 0.5, 0.5, 0.5, 2.0, 0.5};
    int i = 0;
    for (int cell = 0; cell < 625; ++cell)
        for (int k = 0; k < 8; ++k) {
            ++i;
            UnitType[i] = types[k];
            UnitName[i] = uniqueNames ? "U" + std::to_string(i) : std::string(names[k]);
            UnitLength[i] = lengths[k];
            NormalisedDef[i] = true;
            QuadK[i] = k == 0 ? -0.8 : (k == 4 ? 0.8 : 0.0);
            BendAngleX[i] = types[k][0] == 'S' ? 2 * 3.141592653589793 / 1250 : 0.0;
            if (bendEdges) {
                EdgeAngle1[i] = EdgeAngle2[i] = types[k][0] == 'S' ? 0.01 : 0.0;
                HalfGap[i] = 0.03;
                FringeInt[i] = 0.5;
            }
        }
    ++i;
    UnitType[i] = "MARK";
    UnitName[i] = "END";
    UnitCount = i;
    for (int k = 1; k <= UnitCount + 1; ++k) {
        KinEnergy[k] = ek;
        Momentum[k] = p;
    }
}

}  // namespace latticor::bench
