// Temporary table store.
#include "core/TempStore.h"

#include <cstdio>
#include <vector>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

enum Field {
    FName, FAlias, FType, FLength, FBendX, FBendZ, FEdge1, FEdge2, FQuadK, FSextK, FThinQuad, FMultipole, FOrder,
    FSkewQuad, FSolenoid, FEnd1, FEnd2, FEBendX, FEBendZ, FEQuad, FEMultipole, FVoltage, FPhase, FCavityMode,
    FFrequency, FVane, FGroup, FRoll, FHalfGap, FFringe, FChambers, FWallXL, FWallXR, FWallZL, FWallZU, FNormalised,
    FOrbitX, FOrbitXP, FOrbitZ, FOrbitZP
};

const std::vector<Field>& WholeRow() {
    static const std::vector<Field> f = {
        FName,      FAlias,    FType,     FLength,     FBendX,    FBendZ,   FEdge1,      FEdge2,     FQuadK,
        FSextK,     FThinQuad, FMultipole, FOrder,     FSkewQuad, FSolenoid, FEnd1,      FEnd2,      FEBendX,
        FEBendZ,    FEQuad,    FEMultipole, FVoltage,  FPhase,    FCavityMode, FFrequency, FVane,     FGroup,
        FRoll,      FHalfGap,  FFringe,   FChambers,   FWallXL,   FWallXR,  FWallZL,     FWallZU,    FNormalised};
    return f;
}

// The lines of one unit for a data kind; empty for a kind that stores no tables.
std::vector<Field> FieldsOfKind(int kind) {
    if (kind == 100) return WholeRow();
    if (kind >= 190 && kind <= 201) {
        std::vector<Field> f = WholeRow();
        f.insert(f.end(), {FOrbitX, FOrbitXP, FOrbitZ, FOrbitZP});
        return f;
    }
    switch (kind) {
        case 102: return {FName};
        case 103: return {FType};
        case 104: return {FLength};
        case 105: return {FBendX};
        case 106: return {FBendZ};
        case 107: return {FEdge1};
        case 108: return {FEdge2};
        case 109: return {FQuadK};
        case 110: return {FSextK};
        case 111: return {FThinQuad};
        case 112: return {FMultipole};
        case 113: return {FOrder};
        case 114: return {FSkewQuad};
        case 115: return {FSolenoid};
        case 116: return {FEnd1};
        case 117: return {FEnd2};
        case 118: return {FWallXL};
        case 119: return {FWallXR};
        case 120: return {FWallZL};
        case 121: return {FWallZU};
        case 122: return {FChambers};
        case 123: return {FHalfGap};
        case 124: return {FRoll};
        case 125: return {FVoltage};
        case 126: return {FPhase};
        case 127: return {FCavityMode};
        case 128: return {FFrequency};
        case 130: return {FEBendX};
        case 131: return {FEBendZ};
        case 132: return {FEQuad};
        case 133: return {FEMultipole};
        case 134: return {FVane};
        case 135: return {FFringe};
        case 137: return {FNormalised};
        case 138: return {FGroup};
        case 139: return {FAlias};
        default: return {};
    }
}

PosTable* RealTable(Field f) {
    switch (f) {
        case FLength: return &UnitLength;
        case FBendX: return &BendAngleX;
        case FBendZ: return &BendAngleZ;
        case FEdge1: return &EdgeAngle1;
        case FEdge2: return &EdgeAngle2;
        case FQuadK: return &QuadK;
        case FSextK: return &SextK;
        case FThinQuad: return &ThinQuadKL;
        case FMultipole: return &MultipoleKnL;
        case FSkewQuad: return &SkewQuadK;
        case FSolenoid: return &SolenoidK;
        case FEBendX: return &EBendAngleX;
        case FEBendZ: return &EBendAngleZ;
        case FEQuad: return &EQuadK;
        case FEMultipole: return &EMultipoleKnL;
        case FVoltage: return &RFVoltage;
        case FPhase: return &SyncPhase;
        case FCavityMode: return &CavityMode;
        case FFrequency: return &RFFrequency;
        case FVane: return &VaneModulation;
        case FRoll: return &RollAngle;
        case FHalfGap: return &HalfGap;
        case FFringe: return &FringeInt;
        default: return nullptr;
    }
}

PosIntTable* IntTable(Field f) {
    switch (f) {
        case FOrder: return &MultipoleOrder;
        case FEnd1: return &SolenoidEnd1;
        case FEnd2: return &SolenoidEnd2;
        case FGroup: return &UnitGroupCode;
        default: return nullptr;
    }
}

// Pair-table element of a field at position i.
double* PairElement(Field f, int i) {
    switch (f) {
        case FWallXL: return &WallsX[2 * i - 1];
        case FWallXR: return &WallsX[2 * i];
        case FWallZL: return &WallsZ[2 * i - 1];
        case FWallZU: return &WallsZ[2 * i];
        case FOrbitX: return &OrbitX[2 * i - 1];
        case FOrbitXP: return &OrbitX[2 * i];
        case FOrbitZ: return &OrbitZ[2 * i - 1];
        case FOrbitZP: return &OrbitZ[2 * i];
        default: return nullptr;
    }
}

void WriteField(LineWriter& w, Field f, int i) {
    if (PosTable* t = RealTable(f)) return w.Real((*t)[i]);
    if (PosIntTable* t = IntTable(f)) return w.Int((*t)[i]);
    if (double* p = PairElement(f, i)) return w.Real(*p);
    switch (f) {
        case FName: w.Text(UnitName[i].view()); break;
        case FAlias: w.Text(UnitAlias[i].view()); break;
        case FType: w.Text(UnitType[i].view()); break;
        case FNormalised: w.Flag(NormalisedDef[i]); break;
        case FChambers: {
            const char c[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
            w.Text(std::string_view(c, 4));
            break;
        }
        default: break;
    }
}

void ReadField(LineReader& r, Field f, int i) {
    if (PosTable* t = RealTable(f)) {
        (*t)[i] = r.Real();
        return;
    }
    if (PosIntTable* t = IntTable(f)) {
        (*t)[i] = r.Int();
        return;
    }
    if (double* p = PairElement(f, i)) {
        *p = r.Real();
        return;
    }
    switch (f) {
        case FName: UnitName[i] = r.Text(12); break;
        case FAlias: UnitAlias[i] = r.Text(30); break;
        case FType: UnitType[i] = r.Text(5); break;
        case FNormalised: NormalisedDef[i] = r.Flag(); break;
        case FChambers: {
            char c[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
            r.Chars(c, 4);
            ChamberShape1[i] = c[0];
            ChamberShape2[i] = c[1];
            ChamberShape3[i] = c[2];
            ChamberShape4[i] = c[3];
            break;
        }
        default: break;
    }
}

}  // namespace

std::string TempFileName(int fileNumber) { return Settings.TempFileStem + StrInt(fileNumber, 3) + ".tmp"; }

void ReportStoreFailure(int code, int& status) {
    ShowErrorCode("ABORTING", code);
    status = StatusStoreFailed;
}

void SaveTempTables(int& status, int kind, int fileNumber, int count) {
    status = StatusStoreOk;
    if (count < 0 || count > MaxPositions) return ReportStoreFailure(StoreCodeOutOfRange, status);
    const std::vector<Field> fields = FieldsOfKind(kind);
    LineWriter w;
    w.Int(count);
    for (int i = 1; i <= count; ++i)
        for (Field f : fields) WriteField(w, f, i);
    const int e = WriteFileReplacing(TempFileName(fileNumber), w.Content());
    if (e != 0) ReportStoreFailure(e, status);
}

void LoadTempTables(int& status, int kind, int fileNumber, int& count, int mode) {
    status = StatusStoreOk;
    const std::string name = TempFileName(fileNumber);
    std::string content;
    const int e = ReadFileBytes(name, content);
    if (mode == 0) {
        if (e == 0) std::remove(name.c_str());
        return;
    }
    if (e != 0) return ReportStoreFailure(e, status);
    LineReader r(std::move(content));
    const int n = r.Int();
    if (r.Status() != 0) return ReportStoreFailure(r.Status(), status);
    if (n < 0 || n > MaxPositions) return ReportStoreFailure(StoreCodeOutOfRange, status);
    const std::vector<Field> fields = FieldsOfKind(kind);
    for (int i = 1; i <= n; ++i)
        for (Field f : fields) ReadField(r, f, i);
    count = n;
    if (r.Status() != 0) return ReportStoreFailure(r.Status(), status);
    if (mode != 1) std::remove(name.c_str());
}

}  // namespace latticor
