// The magnet of a rebuilt unit's orbit path as its row stands (see OrbitAxis.h).
#include "core/OrbitAxis.h"

#include <cmath>

#include "core/Accessors.h"

namespace latticor {

namespace {

// The bend angle [rad] of a row value v of position i over the length L: v itself for a normalised value, the
// angle of the field v at the unit's rigidity otherwise (-v L / Brho; 0 where the unit has no rigidity, a lattice
// without its beam, whose fields give no angle).
double AngleOfRowValue(int i, double v, double L, bool normalised) {
    if (normalised || v == 0) return v;
    const double rigidity = SignedMagRigidity(i);
    return rigidity == 0 ? 0.0 : -v * L / rigidity;
}

}  // namespace

TAxisMagnet AxisMagnetNow(int i) {
    const bool horizontal = AxisPathHorizontal(i);
    const double row = horizontal ? BendAngleX[i] : BendAngleZ[i], tied = AxisRowAngles[horizontal ? 2 * i - 1 : 2 * i];
    const bool normalised = AxisRowNormalised[i] != 0;
    // A row as it was made for has the path's own angle as it stands, whatever its numbers.
    const bool asMade = row == tied && UnitLength[i] == AxisRowLength[i] && NormalisedDef[i] == normalised;
    const double now = asMade ? 0.0 : AngleOfRowValue(i, row, UnitLength[i], NormalisedDef[i]);
    const double made = asMade ? 0.0 : AngleOfRowValue(i, tied, AxisRowLength[i], normalised);
    TAxisMagnet m;
    m.Angle = AxisMagnet[2 * i - 1] + (AxisRowSolenoid(i) ? 0.0 : now - made);
    // An edit that leaves less than the smallest angle of a path leaves a straight magnet.
    if (std::fabs(m.Angle) < MinAxisAngle) m.Angle = 0;
    // Each moved by its row's change, or left as it stands where the row is as made.
    auto moved = [](double own, double now, double made) { return now == made ? own : own + (now - made); };
    m.Length = moved(AxisMagnet[2 * i], UnitLength[i], AxisRowLength[i]);
    if (AxisRowSolenoid(i)) {
        m.Face1 = AxisFaces[2 * i - 1], m.Face2 = AxisFaces[2 * i];
        return m;
    }
    m.Face1 = moved(AxisFaces[2 * i - 1], EdgeAngle1[i], AxisRowFaces[2 * i - 1]);
    m.Face2 = moved(AxisFaces[2 * i], EdgeAngle2[i], AxisRowFaces[2 * i]);
    return m;
}

bool AxisPathUsableHeld(int i) {
    const bool solenoid = UnitType[i] == "SOLEN";
    if (!solenoid && !(UnitType[i] == "SBEND" || UnitType[i] == "RBEND")) return false;
    if (!AxisPathInForce(i) || !(UnitLength[i] > 0)) return false;
    const std::array<double, 9> v = AxisPathValuesNow(i);
    if (AxisPathValueOutOfRange(v) >= 0 || AxisAcrossValueOutOfRange(i) >= 0) return false;
    // A solenoid's path is the orbit in the unit's own frame through a magnet that neither bends nor has faces.
    return !solenoid || (v[4] == 0 && v[6] == 0 && v[7] == 0 && AxisRoll[i] == 0);
}

std::array<double, 9> AxisPathValuesNow(int i) {
    std::array<double, 9> v;
    const std::array<double*, 9> slots = AxisPathSlots(i);
    for (std::size_t k = 0; k < 9; ++k) v[k] = *slots[k];
    const TAxisMagnet m = AxisMagnetNow(i);
    v[4] = m.Angle, v[5] = m.Length, v[6] = m.Face1, v[7] = m.Face2;
    return v;
}

}  // namespace latticor
