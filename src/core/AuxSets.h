// Auxiliary data sets: lookup of a free set, of the set of a unit (by its name) and deletion, for each of the
// eight name-keyed tables; and the cleared values of each record type. The used sets of a table always form
// the prefix 1..m.
#pragma once

#include <string_view>

#include "core/Globals.h"

namespace latticor {

// Cleared records. The cavity record takes Settings.DefaultCavityHarmonics and its scaled copy.
TEddySet ClearedEddySet();
TScatterSet ClearedScatterSet();
TMatrixSet ClearedMatrixSet();
TCavitySet ClearedCavitySet();
THelixSet ClearedHelDipoleSet();
THelixSet ClearedHelQuadSet();
TEBendSet ClearedEBendSet();
TWigglerSet ClearedWigglerSet();
TRFQData ClearedRFQData();

// Sets NormHarmonics from Harmonics: NormHarmonics[k] = Harmonics[k] (pi/2) / S, S = A1 - A3/3 + A5/5 - ...
// over the non-zero harmonics (S := 1 when it is 0), so that the scaled field profile integrates to unity.
void ScaleCavityHarmonics(TCavitySet& set);
// S = A1 - A3/3 + A5/5 - ... over the non-zero harmonics of set.Harmonics (0 when the profile has no net area).
double CavityHarmonicSum(const TCavitySet& set);

// The sets that hold the length of a sliced element (a cavity's, scatterer's, helical dipole's, helical
// quadrupole's or wiggler's) follow its units' length. FollowSliceLength: the set of unit i's name and type takes
// v as the length of one of its slices, its element's length its slices times v; a helical quadrupole keeps its
// turns per element, its period scaled with the length (call it before UnitLength[i] takes v).
// SetsFollowUnitLengths: every such set takes the length of its element (SlicedElementLength) at the first unit of
// its name and type, as a lattice read from a file does.
void FollowSliceLength(int i, double v);
void SetsFollowUnitLengths();
// The length [m] of the sliced element whose first unit is i, as every computation takes it: the lengths of its
// units i .. i + slices - 1 (clipped to the lattice) summed; setLength, its set's copy, where that agrees with the
// sum to rounding (1e-12 of it), so that an element whose set and units agree keeps the set's value to its digit.
double SlicedElementLength(int i, int slices, double setLength);

// Clears all 25 sets of every table and AuxRFQData.
void ClearAllAuxSets();

// Free set: the lowest k in 1..25 whose Name is BlankName exactly, -1 when all are used.
// Set of a unit: the lowest k whose Name equals UnitName[i] exactly, -1 when none.
// Delete: k < 1 looks up the set named name (nothing changes when there is none); sets k+1..25 move down one
// place and set 25 is cleared; k >= 25 only clears set 25.
int FreeEddySet();
int EddySetOfUnit(int i);
void DeleteEddySet(int k, std::string_view name);
int FreeScatterSet();
int ScatterSetOfUnit(int i);
void DeleteScatterSet(int k, std::string_view name);
int FreeMatrixSet();
int MatrixSetOfUnit(int i);
void DeleteMatrixSet(int k, std::string_view name);
int FreeCavitySet();
int CavitySetOfUnit(int i);
void DeleteCavitySet(int k, std::string_view name);
int FreeHelDipoleSet();
int HelDipoleSetOfUnit(int i);
void DeleteHelDipoleSet(int k, std::string_view name);
int FreeEBendSet();
int EBendSetOfUnit(int i);
void DeleteEBendSet(int k, std::string_view name);
int FreeHelQuadSet();
int HelQuadSetOfUnit(int i);
void DeleteHelQuadSet(int k, std::string_view name);
int FreeWigglerSet();
int WigglerSetOfUnit(int i);
void DeleteWigglerSet(int k, std::string_view name);

}  // namespace latticor
