// Row moves and names of inserted thin units.
#include "beam/UnitInsertion.h"

#include "core/Globals.h"
#include "core/OrbitAxis.h"

namespace latticor {

void MoveUnitRowsUp(int first, int k, bool withKicks) {
    // A unit's orbit path (of a lattice rebuilt about an orbit) is part of the unit and moves with it.
    for (int j = UnitCount; j >= first; --j) {
        CopyUnitRow(j + k, j);
        CopyAxisPath(j + k, j);
    }
    // The kicks move with their units, those of the lattice exit N + 1 to the new exit.
    if (withKicks) {
        for (int j = UnitCount + 1; j >= first; --j) {
            KickMemory[2 * (j + k) - 1] = KickMemory[2 * j - 1];
            KickMemory[2 * (j + k)] = KickMemory[2 * j];
        }
    }
    UnitCount += k;
}

void MakeThinMultipole(int i, int order, const std::string& name, double knL, bool withKicks) {
    CopyUnitRow(i, 0);
    ClearAxisPath(i);
    UnitName[i] = name;
    UnitType[i] = "MPOLE";
    NormalisedDef[i] = true;
    MultipoleOrder[i] = order;
    MultipoleKnL[i] = knL;
    if (withKicks) KickMemory[2 * i - 1] = KickMemory[2 * i] = 0;
}

std::string InsertedUnitName(int number, int width, char fill, std::string_view tag) {
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), fill);
    return digits + std::string(tag);
}

std::string_view OrbitUnitTag(int i) {
    const std::string_view name = UnitName[i].view();
    if (name.size() < 7) return {};
    for (std::size_t k = 0; k < 5; ++k)
        if (name[k] != '%' && (name[k] < '0' || name[k] > '9')) return {};
    for (std::size_t k = 7; k < name.size(); ++k)
        if (name[k] != ' ') return {};
    return name.substr(5, 2);
}

}  // namespace latticor
