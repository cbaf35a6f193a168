// Group codes of the units.
#include "core/GroupCodes.h"

#include <string_view>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"

namespace latticor {

namespace {

bool IsRfqCell(int i) { return IsRfqCellKey(UnitType[i].view()); }

// Kind 1 RFCAV, 2 RFQ cells, 3 SCATR, 4 DWIGG, 5 MHELB, 6 MHELQ and EHELQ; 0 any other type.
int KindOf(int i) {
    const auto& t = UnitType[i];
    if (t == "RFCAV") return 1;
    if (IsRfqCell(i)) return 2;
    if (t == "SCATR") return 3;
    if (t == "DWIGG") return 4;
    if (t == "MHELB") return 5;
    if (t == "MHELQ" || t == "EHELQ") return 6;
    return 0;
}

// Slices of the element starting at unit i of the given kind; 0 when its name has no set.
int SliceCount(int i, int kind) {
    // Set numbers start at 1, so a lookup result of 0 or less means no set. RFQ cells need no
    // lookup: they share one slice count.
    int k = -1;
    switch (kind) {
        case 1: k = CavitySetOfUnit(i); return k > 0 ? AuxCavitySets[k].Slices : 0;
        case 2: return AuxRFQData.Slices;
        case 3: k = ScatterSetOfUnit(i); return k > 0 ? AuxScatterSets[k].Slices : 0;
        case 4: k = WigglerSetOfUnit(i); return k > 0 ? AuxWigglerSets[k].Slices : 0;
        case 5: k = HelDipoleSetOfUnit(i); return k > 0 ? AuxHelDipoleSets[k].Slices : 0;
        case 6: k = HelQuadSetOfUnit(i); return k > 0 ? AuxHelQuadSets[k].Slices : 0;
        default: return 0;
    }
}

// For kind 3 the codes 30, 31, 130 and 131 give 1; the ramp bit and the rotation's 100 do not
// affect the answer. The index is tested first, before it reaches a table.
int Parity(int i, int kind) {
    if (i < 1 || KindOf(i) != kind) return -1;
    const int code = UnitGroupCode[i];
    const int odd = 10 * kind;
    return (code == odd || code == odd + 1 || code == odd + 100 || code == odd + 101) ? 1 : 0;
}

}  // namespace

void MarkElementGroups() {
    const int n = UnitCount;
    bool rotated = false;
    // Indexed by kind, 1 to 6, so each kind alternates on its own; element 0 is unused.
    bool odd[7] = {};
    int a = 0;
    while (a < n) {
        ++a;
        int code = UnitGroupCode[a] & 1;
        // The switch comes before the 100 is added, so the ROTPL that opens a stretch is itself
        // marked rotated and the one that closes it is not.
        if (UnitType[a] == "ROTPL") rotated = !rotated;
        if (rotated) code += 100;
        const int kind = KindOf(a);
        if (kind == 0) {
            UnitGroupCode[a] = code;
            continue;
        }
        odd[kind] = !odd[kind];
        if (odd[kind]) code += 10 * kind;
        UnitGroupCode[a] = code;
        const int s = SliceCount(a, kind);
        // Later slices copy the first one's code, so the group does not flip inside an element.
        // With a = 5 and three slices, j stops at 8 and a becomes 7, and the outer loop goes on at
        // 8. A slice count of 0 or 1 covers the first unit alone.
        int j = a + 1;
        while (j <= a + s - 1 && j <= n && UnitName[j] == UnitName[a]) {
            UnitGroupCode[j] = code;
            ++j;
        }
        a = j - 1;
    }
}

int RotatedSectionFlag(int i) {
    if (i < 1) return -1;
    // Without rotation the largest code is 61, so 100 or more can only come from a rotated
    // stretch.
    return UnitGroupCode[i] >= 100 ? 1 : 0;
}

int CavityGroupParity(int i) { return Parity(i, 1); }
int RfqGroupParity(int i) { return Parity(i, 2); }
int ScatterGroupParity(int i) { return Parity(i, 3); }
int WigglerGroupParity(int i) { return Parity(i, 4); }
int HelDipoleGroupParity(int i) { return Parity(i, 5); }
int HelQuadGroupParity(int i) { return Parity(i, 6); }

// The alternating code is what separates two neighbouring elements of the same name, so
// MarkElementGroups must have run after the last lattice change. The result is at least 1,
// whatever slices is.
int SliceNumber(int q, int slices) {
    int n = 1;
    while (n < slices && q - n >= 1 && UnitType[q - n] == UnitType[q] && UnitName[q - n] == UnitName[q] &&
           UnitGroupCode[q - n] == UnitGroupCode[q])
        ++n;
    return n;
}

bool ContinuesElement(int q) {
    if (q < 2 || q > MaxPositions) return false;
    const int kind = KindOf(q);
    if (kind == 0 || KindOf(q - 1) != kind) return false;
    const int slices = SliceCount(q, kind);
    if (slices < 2) return false;
    const int n = SliceNumber(q, slices);
    // The count is capped at slices, so in a longer run of equal units the fourth unit of
    // three-slice elements gets 3, as does the third; 3 is not 3 + 1, and the unit is not taken as
    // a continuation.
    return n > 1 && n == SliceNumber(q - 1, slices) + 1;
}

}  // namespace latticor
