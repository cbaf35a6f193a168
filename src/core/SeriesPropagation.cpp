// Series propagation of unit parameters and matching marks.
#include "core/SeriesPropagation.h"

#include <algorithm>
#include <initializer_list>

#include "core/AuxSets.h"
#include "core/Globals.h"

namespace latticor {

namespace {

PosTable* const StrengthFields[] = {&BendAngleX, &BendAngleZ, &QuadK,      &SextK,       &ThinQuadKL,
                                    &MultipoleKnL, &SkewQuadK, &SolenoidK, &EBendAngleX, &EBendAngleZ,
                                    &EQuadK,     &EMultipoleKnL, &RFFrequency};

bool IsType(int i, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (UnitType[i] == k) return true;
    return false;
}

// Before unit i changes type to that of unit pos: the auxiliary set of i's old kind is deleted when pos is
// not of that kind.
void DropAuxSetsOnTypeChange(int i, int pos) {
    const auto name = UnitName[i].view();
    const auto changes = [&](std::initializer_list<const char*> keys) { return IsType(i, keys) && !IsType(pos, keys); };
    if (changes({"SCATR"})) DeleteScatterSet(0, name);
    if (changes({"MATRX"})) DeleteMatrixSet(0, name);
    if (changes({"RFCAV"})) DeleteCavitySet(0, name);
    if (changes({"MHELB"})) DeleteHelDipoleSet(0, name);
    if (changes({"EBEND"})) DeleteEBendSet(0, name);
    if (changes({"MHELQ"})) DeleteHelQuadSet(0, name);
    if (changes({"EHELQ"})) DeleteHelQuadSet(0, name);
    if (changes({"DWIGG"})) DeleteWigglerSet(0, name);
}

// Copies logical column j of unit pos to unit i.
void CopyColumn(int j, int i, int pos, bool copyPerUnit) {
    if (PosTable* f = StrengthField(j)) {
        if (NormalisedDef[i] != NormalisedDef[pos]) {
            // A series holds equal values: the member takes the edited unit's definition and all its strengths,
            // since its own strengths mean something else in the other definition.
            NormalisedDef[i] = NormalisedDef[pos];
            for (PosTable* s : StrengthFields) (*s)[i] = (*s)[pos];
        }
        (*f)[i] = (*f)[pos];
        return;
    }
    switch (j) {
        case 3:
            DropAuxSetsOnTypeChange(i, pos);
            UnitType[i] = UnitType[pos];
            return;
        case 4: UnitLength[i] = UnitLength[pos]; return;
        case 7: EdgeAngle1[i] = EdgeAngle1[pos]; return;
        case 8: EdgeAngle2[i] = EdgeAngle2[pos]; return;
        case 13: MultipoleOrder[i] = MultipoleOrder[pos]; return;
        case 16: SolenoidEnd1[i] = SolenoidEnd1[pos]; return;
        case 17: SolenoidEnd2[i] = SolenoidEnd2[pos]; return;
        case 23: RFVoltage[i] = RFVoltage[pos]; return;
        case 28: VaneModulation[i] = VaneModulation[pos]; return;
        case 30: HalfGap[i] = HalfGap[pos]; return;
        case 31: FringeInt[i] = FringeInt[pos]; return;
        default: break;
    }
    if (!copyPerUnit) return;
    switch (j) {
        case 25: SyncPhase[i] = SyncPhase[pos]; return;
        case 26: CavityMode[i] = CavityMode[pos]; return;
        case 27: UnitGroupCode[i] = UnitGroupCode[pos]; return;
        case 32: RollAngle[i] = RollAngle[pos]; return;
        case 33:
            ChamberShape1[i] = ChamberShape1[pos];
            ChamberShape2[i] = ChamberShape2[pos];
            ChamberShape3[i] = ChamberShape3[pos];
            ChamberShape4[i] = ChamberShape4[pos];
            return;
        case 34: WallsX[2 * i - 1] = WallsX[2 * pos - 1]; return;
        case 35: WallsX[2 * i] = WallsX[2 * pos]; return;
        case 36: WallsZ[2 * i - 1] = WallsZ[2 * pos - 1]; return;
        case 37: WallsZ[2 * i] = WallsZ[2 * pos]; return;
        default: return;
    }
}

}  // namespace

PosTable* StrengthField(int column) {
    switch (column) {
        case 5: return &BendAngleX;
        case 6: return &BendAngleZ;
        case 9: return &QuadK;
        case 10: return &SextK;
        case 11: return &ThinQuadKL;
        case 12: return &MultipoleKnL;
        case 14: return &SkewQuadK;
        case 15: return &SolenoidK;
        case 18: return &EBendAngleX;
        case 19: return &EBendAngleZ;
        case 20: return &EQuadK;
        case 21: return &EMultipoleKnL;
        case 24: return &RFFrequency;
        default: return nullptr;
    }
}

void SetUnitParameter(int row, int column, int count, bool sheetRelative, bool copyPerUnit) {
    if (column == 2 && ShowAlias) return;
    int pos = row;
    int place = column;
    if (sheetRelative) {
        pos = TopRow + row - 1;
        place = column <= 3 ? column : column + FirstDataColumn - 1;
    }
    if (UnitName[pos] == BlankName) return;

    if (place == 2) {
        for (int i = 1; i <= count; ++i) {
            if (i != pos && UnitName[i] == UnitName[pos]) {
                CopyUnitRow(pos, i);
                return;
            }
        }
        return;
    }

    int j = ColumnCount;
    for (int c = 3; c <= ColumnCount; ++c) {
        if (ColumnOrder[c] == place) {
            j = c;
            break;
        }
    }
    for (int i = 1; i <= count; ++i) {
        if (i == pos || !(UnitName[i] == UnitName[pos])) continue;
        CopyColumn(j, i, pos, copyPerUnit);
    }
}

void ShareMatchMarks(int i) {
    if (i > MatchMarkPositions || UnitName[i] == BlankName) return;  // positions above 1000 carry no marks
    const int last = std::min(UnitCount, MatchMarkPositions);
    for (int j = 1; j <= last; ++j) {
        if (j == i || !(UnitName[j] == UnitName[i])) continue;
        for (int k = 1; k <= 9; ++k) {
            MatchCellText[j][k] = MatchCellText[i][k];
            MatchCellVar[j][k] = MatchCellVar[i][k];
        }
    }
}

}  // namespace latticor
