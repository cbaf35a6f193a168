// Unit records of the lattice file: layouts, the record reader and the conversion of old records.
#include "core/LatticeRecords.h"

#include <climits>
#include <cmath>
#include <functional>
#include <string_view>

#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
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
    return !r.Failed();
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
