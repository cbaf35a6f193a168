// Unit records of the lattice file: layouts, the record reader and the conversion of old records.
#include "core/LatticeRecords.h"

#include <climits>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "platform/FileAccess.h"

namespace latticor {

bool IsRFKey(std::string_view t) {
    return t == "RFCAV" || IsRfqCellKey(t);
}

int RoundToInt(double x) {
    if (!(x > INT_MIN && x < INT_MAX)) return x > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(Round(x));
}

int LayoutOf(int code) {
    if (code < 300) return 20;
    const int w = code / 10;
    if (w >= 40) return 40;
    if (w >= 36) return 0;
    return w;
}

void ReadUnitRecord(LineReader& r, int i, int layout) {
    UnitName[i] = r.Text(12);
    if (layout >= 40) UnitAlias[i] = r.Text(30);
    UnitType[i] = r.Text(5);
    UnitLength[i] = r.Real();
    BendAngleX[i] = r.Real();
    BendAngleZ[i] = r.Real();
    EdgeAngle1[i] = r.Real();
    EdgeAngle2[i] = r.Real();
    QuadK[i] = r.Real();
    SextK[i] = r.Real();
    if (layout == 20) return;
    WallsX[2 * i - 1] = r.Real();
    WallsX[2 * i] = r.Real();
    WallsZ[2 * i - 1] = r.Real();
    WallsZ[2 * i] = r.Real();
    if (layout >= 40) {
        char shapes[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
        r.Chars(shapes, 4);
        ChamberShape1[i] = shapes[0];
        ChamberShape2[i] = shapes[1];
        ChamberShape3[i] = shapes[2];
        ChamberShape4[i] = shapes[3];
    } else {
        r.Chars(&ChamberShape1[i], 1);
    }
    if (layout == 30) return;
    HalfGap[i] = r.Real();
    if (layout < 40) return;
    FringeInt[i] = r.Real();
    VaneModulation[i] = r.Real();
    RollAngle[i] = r.Real();
    UnitGroupCode[i] = r.Int();
    NormalisedDef[i] = r.Flag();
}

namespace {

// True when what follows the units of a file of the layout begins at r: nothing, the three integer option lines
// of format 4.x, or the two reals that begin the beam block of formats 3.x. A unit record begins with its name
// and its type key, which is never a number.
bool UnitsEndAt(LineReader r, int layout) {
    if (r.NoItemLeft()) return true;
    if (layout == 40) {
        for (int k = 0; k < 3; ++k) r.Int();
    } else if (layout >= 30) {
        r.Real();
        r.Real();
    } else {
        return false;
    }
    return r.Status() == 0;
}

}  // namespace

int ReadUnitRecords(LineReader& r, int count, int layout, const std::function<void(int)>& readRecord) {
    // Looked for before each record: what follows the units may fill a record or two without a fault.
    for (int k = 1; k <= count && r.Status() == 0; ++k) {
        if (UnitsEndAt(r, layout)) return StatusFewerUnits;
        readRecord(k);
    }
    return r.Status();
}

namespace {

// Writes the block of the positions 1..n for which kept holds: its marker line, their number, then per position
// its number and what writeRecord writes. Nothing for a lattice without such a position.
void WritePositionBlock(LineWriter& w, int n, std::string_view marker, bool (*kept)(int),
                        const std::function<void(int)>& writeRecord) {
    int count = 0;
    for (int i = 1; i <= n; ++i) count += kept(i) ? 1 : 0;
    if (count == 0) return;
    w.Text(marker);
    w.Int(count);
    for (int i = 1; i <= n; ++i) {
        if (!kept(i)) continue;
        w.Int(i);
        writeRecord(i);
    }
}

// Reads a block that WritePositionBlock writes, readRecord(i, where) taking the values of position i and telling
// whether they are ones the writer writes (where it refuses one, it may set where to that value's reader): 0,
// the status of a number missing or malformed, or `refusal` (the line noted in r) for a block of another marker,
// a count above the lattice, positions out of the lattice's order or values readRecord refuses. With
// moreMayFollow the block may be absent or followed by others: r is then
// left where what follows begins, for the readers of those.
int ReadPositionBlock(LineReader& r, int n, std::string_view marker, int refusal, bool moreMayFollow,
                      const std::function<bool(int, LineReader&)>& readRecord) {
    if (r.NoItemLeft()) return 0;
    // On a refusal the reader is set back to where the refused item begins, so that its line is the one named.
    const auto refuse = [&r, refusal](const LineReader& at) {
        r = at;
        r.Refuse(refusal);
        return r.Status();
    };
    LineReader at = r;
    if (r.Text(marker.size() + 1) != marker) {
        if (r.Status() != 0) return r.Status();
        if (!moreMayFollow) return refuse(at);
        r = at;
        return 0;
    }
    at = r;
    const int count = r.Int();
    if (r.Status() != 0) return r.Status();
    if (count < 1 || count > n) return refuse(at);
    for (int k = 1, last = 0; k <= count; ++k) {
        at = r;
        const int i = r.Int();
        if (r.Status() != 0) return r.Status();
        if (i <= last || i > n) return refuse(at);
        last = i;
        LineReader where = at;
        const bool fits = readRecord(i, where);
        if (r.Status() != 0) return r.Status();
        if (!fits) return refuse(where);
    }
    if (!moreMayFollow && !r.NoItemLeft()) return refuse(r);
    return 0;
}

}  // namespace

void WriteAxisPathRecords(LineWriter& w, int n) {
    WritePositionBlock(w, n, AxisPathMarker, AxisPathUsable, [&w](int i) {
        for (double v : AxisPathValuesNow(i)) w.Real(v);
    });
    const auto across = [](int i) { return AxisPathUsable(i) && AxisPathAcross(i); };
    WritePositionBlock(w, n, AxisPathAcrossMarker, across, [&w](int i) {
        for (double* v : AxisAcrossSlots(i)) w.Real(*v);
    });
}

int ReadAxisPathRecords(LineReader& r, int n, bool moreMayFollow) {
    for (int i = 1; i <= n; ++i) ClearAxisPath(i);
    // Where each value begins: a value beyond what the program's orbits give refuses the file at its own line.
    const auto readValues = [&r](auto slots) {
        std::vector<LineReader> value;
        for (double* v : slots) {
            value.push_back(r);
            *v = r.Real();
        }
        return value;
    };
    // The values across the bend plane may follow the paths.
    const int s = ReadPositionBlock(r, n, AxisPathMarker, StatusBadAxisPath, true, [&](int i, LineReader& where) {
        const std::vector<LineReader> value = readValues(AxisPathSlots(i));
        if (r.Status() != 0) return true;
        if (const int bad = AxisPathValueOutOfRange(i); bad >= 0) {
            where = value[static_cast<std::size_t>(bad)];
            return false;
        }
        // The file keeps only paths in force, made for the row it holds with them.
        TieAxisPathToRow(i);
        return AxisPathUsable(i);
    });
    if (s != 0) return s;
    return ReadPositionBlock(r, n, AxisPathAcrossMarker, StatusBadAxisPath, moreMayFollow,
                             [&](int i, LineReader& where) {
        // Only a path read above has values across, and none of all zeros.
        if (!AxisPathUsable(i)) return false;
        const std::vector<LineReader> value = readValues(AxisAcrossSlots(i));
        if (r.Status() != 0) return true;
        if (const int bad = AxisAcrossValueOutOfRange(i); bad >= 0) {
            where = value[static_cast<std::size_t>(bad)];
            return false;
        }
        // What the values across leave unusable is a solenoid's path rolled against its unit.
        if (!AxisPathUsable(i)) {
            where = value[4];
            return false;
        }
        return AxisPathAcross(i);
    });
}

int ExitFringeCount(int n) {
    int count = 0;
    for (int i = 1; i <= n; ++i) count += FacesDiffer(i) ? 1 : 0;
    return count;
}

void WriteExitFringeRecords(LineWriter& w, int n) {
    WritePositionBlock(w, n, ExitFringeMarker, FacesDiffer, [&w](int i) { w.Real(ExitFringeInt(i)); });
}

int ReadExitFringeRecords(LineReader& r, int n, bool newerFormat) {
    return ReadPositionBlock(r, n, ExitFringeMarker, StatusBadFaceFringe, newerFormat, [&r](int i, LineReader&) {
        SetFaceFringeInts(i, FringeInt[i], r.Real());
        return true;
    });
}

void ConvertUnit(int i, int layout) {
    if (UnitType[i] == "THINL") UnitType[i] = "THINQ";
    if (UnitType[i] == "NONLI") UnitType[i] = "MPOLE";
    if (layout < 40) {
        ChamberShape2[i] = ChamberShape1[i];
        ChamberShape3[i] = ChamberShape1[i];
        ChamberShape4[i] = ChamberShape1[i];
        NormalisedDef[i] = true;
        SetFaceFringeInts(i, 0.0, 0.0);
    }
    const std::string_view t = UnitType[i].view();
    if (t == "THINQ") {
        ThinQuadKL[i] = BendAngleX[i];
        BendAngleX[i] = 0;
    } else if (t == "MPOLE" || t == "EPOLE") {
        (t == "MPOLE" ? MultipoleKnL : EMultipoleKnL)[i] = BendAngleX[i];
        MultipoleOrder[i] = RoundToInt(BendAngleZ[i]);
        BendAngleX[i] = 0;
        BendAngleZ[i] = 0;
    } else if (t == "SKEWQ") {
        SkewQuadK[i] = BendAngleX[i];
        BendAngleX[i] = 0;
    } else if (t == "SOLEN") {
        SolenoidK[i] = BendAngleX[i];
        SolenoidEnd1[i] = RoundToInt(EdgeAngle1[i]);
        SolenoidEnd2[i] = RoundToInt(EdgeAngle2[i]);
        BendAngleX[i] = 0;
        EdgeAngle1[i] = 0;
        EdgeAngle2[i] = 0;
    } else if (t == "EBEND" || t == "EDEFL") {
        EBendAngleX[i] = BendAngleX[i];
        EBendAngleZ[i] = BendAngleZ[i];
        BendAngleX[i] = 0;
        BendAngleZ[i] = 0;
    } else if (t == "EQUAD" || t == "EHELQ") {
        EQuadK[i] = BendAngleX[i];
        BendAngleX[i] = 0;
    } else if (IsRFKey(t)) {
        RFVoltage[i] = BendAngleX[i];
        SyncPhase[i] = BendAngleZ[i];
        CavityMode[i] = EdgeAngle1[i];
        RFFrequency[i] = EdgeAngle2[i];
        BendAngleX[i] = 0;
        BendAngleZ[i] = 0;
        EdgeAngle1[i] = 0;
        EdgeAngle2[i] = 0;
    }
    if (layout < 33 && t == "MPOLE" && MultipoleOrder[i] >= 0 && MultipoleOrder[i] <= 4) ++MultipoleOrder[i];
}


}  // namespace latticor
