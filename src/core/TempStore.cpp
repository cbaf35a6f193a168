// Temporary table store.
#include "core/TempStore.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/TextFileIO.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

enum Field {
    FName, FAlias, FType, FLength, FBendX, FBendZ, FEdge1, FEdge2, FQuadK, FSextK, FThinQuad, FMultipole, FOrder,
    FSkewQuad, FSolenoid, FEnd1, FEnd2, FEBendX, FEBendZ, FEQuad, FEMultipole, FVoltage, FPhase, FCavityMode,
    FFrequency, FVane, FGroup, FRoll, FHalfGap, FFringe, FFringeExit, FChambers, FWallXL, FWallXR, FWallZL, FWallZU,
    FNormalised, FOrbitX, FOrbitXP, FOrbitZ, FOrbitZP
};

// The lines of one unit for a data kind besides the whole row; empty for a kind that stores no tables.
std::vector<Field> FieldsOfKind(int kind) {
    if (kind >= 190 && kind <= 201) return {FOrbitX, FOrbitXP, FOrbitZ, FOrbitZP};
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
        case 135: return {FFringe, FFringeExit};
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
        case FFringeExit: w.Real(ExitFringeInt(i)); break;
        case FChambers: {
            const char c[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
            w.Text(std::string_view(c, 4));
            break;
        }
        default: break;
    }
}

// Reads the field of unit i; into the tables only when store is set, otherwise the lines are only passed over.
void ReadField(LineReader& r, Field f, int i, bool store) {
    auto put = [store](auto& target, auto value) {
        if (store) target = value;
    };
    if (PosTable* t = RealTable(f)) return put((*t)[i], r.Real());
    if (PosIntTable* t = IntTable(f)) return put((*t)[i], r.Int());
    if (double* p = PairElement(f, i)) return put(*p, r.Real());
    switch (f) {
        case FName: put(UnitName[i], r.Text(12)); break;
        case FAlias: put(UnitAlias[i], r.Text(30)); break;
        case FType: put(UnitType[i], r.Text(5)); break;
        case FNormalised: put(NormalisedDef[i], r.Flag()); break;
        // After the entry face's value, which the store holds before it.
        case FFringeExit: {
            const double exit = r.Real();
            if (store) SetFaceFringeInts(i, FringeInt[i], exit);
            break;
        }
        case FChambers: {
            char c[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
            r.Chars(c, 4);
            put(ChamberShape1[i], c[0]);
            put(ChamberShape2[i], c[1]);
            put(ChamberShape3[i], c[2]);
            put(ChamberShape4[i], c[3]);
            break;
        }
        default: break;
    }
}

// Whether a data kind stores the whole unit row (before its own fields).
bool StoresWholeRow(int kind) { return kind == 100 || (kind >= 190 && kind <= 201); }

template <std::size_t N>
void WriteItem(LineWriter& w, const ShortString<N>& v) { w.Text(v.view()); }
void WriteItem(LineWriter& w, double v) { w.Real(v); }
void WriteItem(LineWriter& w, int v) { w.Int(v); }
void WriteItem(LineWriter& w, bool v) { w.Flag(v); }
void WriteItem(LineWriter& w, char v) { w.Text(std::string_view(&v, 1)); }

template <std::size_t N>
void ReadItem(LineReader& r, ShortString<N>& v) { v = r.Text(N); }
void ReadItem(LineReader& r, double& v) { v = r.Real(); }
void ReadItem(LineReader& r, int& v) { v = r.Int(); }
void ReadItem(LineReader& r, bool& v) { v = r.Flag(); }
void ReadItem(LineReader& r, char& v) { r.Chars(&v, 1); }

using ChamberTable = Table<char, 1, MaxSlots>;
bool IsChamberTable(const void* t) {
    return t == &ChamberShape1 || t == &ChamberShape2 || t == &ChamberShape3 || t == &ChamberShape4;
}

// The unit data of row i in the order of the row description: one line per table, two for a pair table, the
// four chamber letters together on one line.
void WriteUnitData(LineWriter& w, int i) {
    ForEachRowTable(RowRole::UnitData, [&](auto& t) {
        using T = std::remove_reference_t<decltype(t)>;
        if constexpr (std::is_same_v<T, ChamberTable>) {
            if (&t == &ChamberShape1) WriteField(w, FChambers, i);
            else if (!IsChamberTable(&t)) WriteItem(w, t[i]);
        } else if constexpr (IsPairTable<T>) {
            w.Real(t[2 * i - 1]);
            w.Real(t[2 * i]);
        } else {
            WriteItem(w, t[i]);
        }
    });
}
// Reads the unit data of row i; into the tables only when store is set.
void ReadUnitData(LineReader& r, int i, bool store) {
    ForEachRowTable(RowRole::UnitData, [&](auto& t) {
        using T = std::remove_reference_t<decltype(t)>;
        if constexpr (std::is_same_v<T, ChamberTable>) {
            if (&t == &ChamberShape1) {
                ReadField(r, FChambers, i, store);
            } else if (!IsChamberTable(&t)) {
                char v = t[i];
                ReadItem(r, v);
                if (store) t[i] = v;
            }
        } else if constexpr (IsPairTable<T>) {
            const double a = r.Real(), b = r.Real();
            if (store) {
                t[2 * i - 1] = a;
                t[2 * i] = b;
            }
        } else {
            auto v = t[i];
            ReadItem(r, v);
            if (store) t[i] = v;
        }
    });
}

// A whole-row copy of a lattice rebuilt about an off-axis or distorted orbit also holds the orbit's path through
// its magnets: after the units, the marker line and, per unit, the nine values of AxisPathSlots with the magnet as
// its row stands (zeros for a unit whose path is not in force), and where paths leave their mid-planes, a second
// marker and the five values of AxisAcrossSlots per unit. A lattice without a path is stored without them, so that
// a copy without the block (every copy of a central lattice) reads back with no path.
void WriteAxisPath(LineWriter& w, int count) {
    bool any = false;
    for (int i = 1; i <= count && !any; ++i) any = AxisPathInForce(i);
    if (!any) return;
    w.Text(AxisPathMarker);
    bool across = false;
    for (int i = 1; i <= count; ++i) {
        const bool inForce = AxisPathInForce(i);
        for (double v : AxisPathValuesNow(i)) w.Real(inForce ? v : 0.0);
        across = across || (inForce && AxisPathAcross(i));
    }
    if (!across) return;
    w.Text(AxisPathAcrossMarker);
    for (int i = 1; i <= count; ++i) {
        const bool inForce = AxisPathInForce(i);
        for (double* v : AxisAcrossSlots(i)) w.Real(inForce ? *v : 0.0);
    }
}

// Reads the orbit path after the units (none: a zero path); into the tables only when store is set.
void ReadAxisPath(LineReader& r, int count, bool store) {
    if (store)
        for (int i = 1; i <= count; ++i) ClearAxisPath(i);
    if (r.AtEnd() || r.Text(AxisPathMarker.size()) != AxisPathMarker) return;
    for (int i = 1; i <= count; ++i) {
        for (double* v : AxisPathSlots(i)) {
            const double x = r.Real();
            if (store) *v = x;
        }
        // The store keeps only paths in force, made for the row it holds with them.
        if (store) TieAxisPathToRow(i);
    }
    if (r.AtEnd() || r.Text(AxisPathAcrossMarker.size()) != AxisPathAcrossMarker) return;
    for (int i = 1; i <= count; ++i)
        for (double* v : AxisAcrossSlots(i)) {
            const double x = r.Real();
            if (store) *v = x;
        }
}

// Reads the units 1..n of a store of the kind after its count; into the tables only when store is set.
void ReadStoredUnits(LineReader& r, int kind, int n, bool store) {
    const std::vector<Field> fields = FieldsOfKind(kind);
    const bool whole = StoresWholeRow(kind);
    for (int i = 1; i <= n; ++i) {
        if (whole) ReadUnitData(r, i, store);
        for (Field f : fields) ReadField(r, f, i, store);
    }
    if (whole && r.Status() == 0) ReadAxisPath(r, n, store);
}

}  // namespace

std::string TempFileName(int fileNumber) { return Settings.TempFileStem + StrInt(fileNumber, 3) + ".tmp"; }

void ReportStoreFailure(int code, int& status, std::string_view file) {
    if (file.empty()) ShowErrorCode("ABORTING", code);
    else ShowFileError("ABORTING", code, file, MaxTempStoreBytes);
    status = StatusStoreFailed;
}

void SaveTempTables(int& status, int kind, int fileNumber, int count) {
    status = StatusStoreOk;
    const std::string name = TempFileName(fileNumber);
    if (count < 0 || count > MaxPositions) return ReportStoreFailure(StoreCodeOutOfRange, status, name);
    const std::vector<Field> fields = FieldsOfKind(kind);
    LineWriter w;
    w.Int(count);
    const bool whole = StoresWholeRow(kind);
    for (int i = 1; i <= count; ++i) {
        if (whole) WriteUnitData(w, i);
        for (Field f : fields) WriteField(w, f, i);
    }
    if (whole) WriteAxisPath(w, count);
    const int e = WriteFileReplacing(name, w.Content());
    if (e != 0) ReportStoreFailure(e, status, name);
}

void LoadTempTables(int& status, int kind, int fileNumber, int& count, int mode) {
    status = StatusStoreOk;
    const std::string name = TempFileName(fileNumber);
    std::string content;
    const int e = ReadFileBytes(name, content, MaxTempStoreBytes);
    if (mode == 0) {
        if (e == 0) std::remove(name.c_str());
        return;
    }
    if (e != 0) return ReportStoreFailure(e, status, name);
    // The whole store is read once without storing; only a store read to its end changes the tables.
    const auto bytes = std::make_shared<const FileBytes>(std::move(content));
    LineReader check(bytes);
    const int n = check.Int();
    if (check.Status() != 0) return ReportStoreFailure(check.Status(), status, name);
    if (n < 0 || n > MaxPositions) return ReportStoreFailure(StoreCodeOutOfRange, status, name);
    ReadStoredUnits(check, kind, n, false);
    if (check.Status() != 0) return ReportStoreFailure(check.Status(), status, name);
    LineReader r(bytes);
    r.Int();
    ReadStoredUnits(r, kind, n, true);
    count = n;
    if (mode != 1) std::remove(name.c_str());
}

bool RefuseWhileOrbitSet() {
    if (!OffAxisOrbitOn && !DistortedOrbitOn) return false;
    MessageBox("The lattice cannot be edited while an off-axis or distorted orbit is set.\r\nPlease reset the "
               "central orbit first.",
               "NO ACTION", MB_OK | MB_ICONERROR);
    return true;
}

bool CentralLatticeHeld() { return OffAxisOrbitOn || DistortedOrbitOn || EddyCurrentsActive; }

void KeepRecoveryLattice(int& status) {
    if (CentralLatticeHeld()) {
        SaveTempTables(status, 190, OrbitStateRecoveryFile, UnitCount);
        if (status == StatusStoreOk) status = StatusCentralLatticeKept;
        return;
    }
    for (int k = 1; k <= LatticeCopyCount; ++k) {
        int count = 0;
        LoadTempTables(status, 190, 190 + k, count, 0);
    }
    LatticeCopyCount = 0;
    OffAxisCount = 1;
    OffAxisCurrent = 1;
    SaveTempTables(status, 190, RecoveryLatticeFile, UnitCount);
    if (status == StatusStoreOk) LatticeCopyCount = 1;
}

}  // namespace latticor
