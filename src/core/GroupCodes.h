// Group codes of the units: which of two alternating groups the element of a sliced unit belongs to, and
// whether the unit lies in a stretch rotated by ROTPL markers. Bit 0 is the unit's own RF-ramp switch.
#pragma once

namespace latticor {

// Rebuilds UnitGroupCode[1..UnitCount] from the types, names and auxiliary sets, keeping bit 0.
void MarkElementGroups();
// -1 for i < 1; 1 when the unit lies in a rotated stretch; else 0.
int RotatedSectionFlag(int i);
// -1 for i < 1 or a unit of another type; 1 for a unit of an odd-numbered element of its kind; else 0.
int CavityGroupParity(int i);
int RfqGroupParity(int i);
int ScatterGroupParity(int i);
int WigglerGroupParity(int i);
int HelDipoleGroupParity(int i);
int HelQuadGroupParity(int i);
// Slice number (1..slices) of the unit at lattice position q within its element of `slices` slices: 1 plus the
// directly preceding units of its type, name and group code, at most slices - 1 of them.
int SliceNumber(int q, int slices);
// Whether the unit at q is the next slice of the element of the unit before it, an element of the kinds that
// their sets divide into slices (RF cavities, RFQ cells, scatterers, wigglers, helical magnets): of one kind,
// name and group code, q's slice number that of q - 1 plus one. False for q < 2.
bool ContinuesElement(int q);

}  // namespace latticor
