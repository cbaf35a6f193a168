// Small lattices and ions shared by the design-aid tests.
#pragma once

#include <string>

#include "core/Globals.h"

namespace latticor::testing {

// Appends a cleared unit with a name, a type and a length and returns its position.
inline int AppendUnit(const std::string& name, const std::string& type, double length) {
    const int i = ++UnitCount;
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    return i;
}

constexpr double ProtonMassGeV = ProtonMass;      // the catalogue's proton
constexpr double ElectronMassGeV = 0.000511004; // the catalogue's electron
constexpr double Carbon12MassGeV = 11.174862;   // 12 u minus six electron masses

}  // namespace latticor::testing
