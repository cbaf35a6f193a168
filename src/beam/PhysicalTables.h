// Physical data tables filled once at start-up: the image-force coefficients of two-dimensional space charge
// and the proton range table that the energy loss in scatterers interpolates.
#pragma once

#include "core/Tables.h"

namespace latticor {

constexpr int RangeGridPoints = 59;
constexpr int RangeTableRows = 12;

// Row 1: proton kinetic-energy grid [GeV]; rows 2..12: proton range [g/cm2] at those energies in water (also
// used for Lucite), beryllium, carbon, aluminium, copper, silver (read by no material), lead, air, iron,
// tungsten and gold.
inline Table<Table<double, 1, RangeGridPoints>, 1, RangeTableRows> ProtonRangeTable;

// The row of ProtonRangeTable that a scatterer material name selects, 0 for a name without a row ("Vacuum" and
// names outside the list).
int RangeRowOfMaterial(const char* material);

// Z/A and mean excitation energy [eV] of a scatterer material of the table (ICRU Report 49: water 75 eV, air
// 85.7 eV, lead 823 eV, ...); false for a name outside it.
bool TabulatedStoppingMaterial(const char* material, double& ZOverA, double& meanExcitation);


// Proton range [g/cm2] at kinetic energy E [GeV] in the material of range-table row (2..12) from the Bethe
// stopping power alone (mean excitation energies of ICRU Report 49, no shell or density correction), integrated
// up from the tabulated range at 1 MeV.
double BetheProtonRange(int row, double E);

// Fills ImageCoefTable (declared with the global tables) and ProtonRangeTable.
void FillPhysicalTables();

}  // namespace latticor
