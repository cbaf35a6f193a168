// Modal time constants of chamber and yoke eddy currents, calculator defaults and the storing of results.
#include "aids/EddyTimeConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace latticor {

namespace {

constexpr double kPi = std::numbers::pi;

// Transverse wave number of order i across a width D: i pi/D for a dipole, 2 i/D for a quadrupole.
double TransverseK(bool isDipole, int i, double D) { return isDipole ? i * kPi / D : 2.0 * i / D; }

// The modes 1/(h (kx^2 + kz^2)) of a sheet of factor h across the width D of a magnet of length L, in set order.
// A magnet of no length has no longitudinal extent for the currents: every mode is 0.
TEddyModes SheetModes(bool isDipole, double h, double D, double L) {
    TEddyModes t;
    if (!(L > 0)) return t;
    const int orders[2][3] = {{1, 3, 5}, {2, 4, 0}};
    const int* iOrders = orders[isDipole ? 0 : 1];
    int entry = 0;
    for (int a = 0; a < 3 && iOrders[a] != 0; ++a) {
        const double kx = TransverseK(isDipole, iOrders[a], D);
        for (int j = 1; j <= 5; j += 2) {
            const double kz = j * kPi / L;
            t[++entry] = 1.0 / (h * (kx * kx + kz * kz));
        }
    }
    return t;
}

// Principal mode of a plate of thickness t (0 for no plate).
double PlateMode(double h, double kx, double t) {
    if (t == 0) return 0.0;
    const double kt = kPi / t;
    return 1.0 / (h * (kx * kx + kt * kt));
}

void SetIfZero(double& field, double value) {
    if (field == 0) field = value;
}

}  // namespace

TAidFault ChamberTimeConstants(const TEddyChamberInput& in, TEddyModes& taus) {
    const double D = in.WallHigh - in.WallLow;
    if (!(D > 0)) return CodeFault(EddyWallLow, CodeNotPositive);
    if (!(in.HalfGap > 0)) return CodeFault(EddyHalfGap, CodeNotPositive);
    if (!(in.Thickness >= 0)) return CodeFault(EddyWallThickness, CodeNegative);
    if (!(in.Resistivity > 0)) return CodeFault(EddyChamberResistivity, CodeNotPositive);
    if (!in.IsDipole && std::max(std::abs(in.WallLow), std::abs(in.WallHigh)) + in.Thickness > in.HalfGap)
        return MessageFault(EddyHalfGap, "Inscribed circle too small to accept chamber with quad. centred.",
                            "PLEASE RE-EDIT");
    if (in.Thickness == 0) {
        taus = TEddyModes{};
        return {};
    }
    const double h = in.HalfGap * in.Resistivity / (EddyMu0 * in.Thickness);
    taus = SheetModes(in.IsDipole, h, D, in.MagnetLength);
    return {};
}

TAidFault YokeTimeConstants(const TEddyYokeInput& in, TEddyYokeResult& result) {
    if (!(in.HalfGap > 0)) return CodeFault(EddyHalfGap, CodeNotPositive);
    if (!(in.PoleWidth > 0)) return CodeFault(EddyPoleWidth, CodeNotPositive);
    if (!(in.YokeResistivity > 0)) return CodeFault(EddyYokeResistivity, CodeNotPositive);
    if (!(in.IronPathLength > 0)) return CodeFault(EddyIronPathLength, CodeNotPositive);
    // Sheet factor of the iron per unit resistivity.
    const double h1 = (2.0 * in.HalfGap + 0.001 * in.IronPathLength) / (EddyMu0 * in.IronPathLength);
    if (in.Solid) {
        result.SolidTau = SheetModes(in.IsDipole, h1 * in.YokeResistivity, in.PoleWidth, in.MagnetLength);
        return {};
    }
    if (!(in.LaminationThickness >= 0)) return CodeFault(EddyLaminationThickness, CodeNegative);
    if (!(in.EndPlateThickness >= 0)) return CodeFault(EddyEndPlateThickness, CodeNegative);
    if (!(in.EndPlateResistivity > 0)) return CodeFault(EddyEndPlateResistivity, CodeNotPositive);
    if (2.0 * in.EndPlateThickness + in.LaminationThickness > in.MagnetLength)
        return MessageFault(EddyEndPlateThickness, "Magnet too short to accept 2 end plates and one lamination.",
                            "PLEASE RE-EDIT");
    const double kx = TransverseK(in.IsDipole, 1, in.PoleWidth);
    result.LaminationTau = PlateMode(h1 * in.YokeResistivity, kx, in.LaminationThickness);
    result.EndPlateTau = PlateMode(h1 * in.EndPlateResistivity, kx, in.EndPlateThickness);
    return {};
}

void ApplyEddyDefaults(TEddySet& s, bool isDipole, double halfGap) {
    SetIfZero(s.WallThickness, 0.0015);
    SetIfZero(s.WallResistivity, 7.2e-7);
    SetIfZero(s.PoleWidth, (isDipole ? 10.0 : 0.7) * halfGap);
    SetIfZero(s.LaminationThickness, 0.0015);
    SetIfZero(s.LaminationResistivity, 1e-7);
    SetIfZero(s.EndPlateResistivity, 1e-7);
    SetIfZero(s.IronPathLength, (isDipole ? 40.0 : 10.0) * halfGap);
    SetIfZero(s.RampDuration, 1.0);
}

bool EddyWallsVertical(int position, bool isDipole) { return isDipole && BendAngleZ[position] != 0; }

void EddyChamberWalls(int position, bool isDipole, double& low, double& high) {
    const PosPairTable& walls = EddyWallsVertical(position, isDipole) ? WallsZ : WallsX;
    low = walls[2 * position - 1];
    high = walls[2 * position];
}

bool EddyChamberFitsGap(int position, bool isDipole, double wallThickness) {
    // The walls that face the poles lie in the plane across the one shown.
    const PosPairTable& walls = isDipole && !EddyWallsVertical(position, isDipole) ? WallsZ : WallsX;
    const double m = std::max(std::abs(walls[2 * position - 1]), std::abs(walls[2 * position]));
    return !(HalfGap[position] < m + wallThickness);
}

void StoreEddyResults(int position, int setIndex, const TEddyCalculatorResults& r) {
    TEddySet& s = AuxEddySets[setIndex];
    const bool isDipole = r.Chamber.IsDipole;
    if (r.ChamberComputed) {
        s.ChamberIncluded = true;
        s.WallThickness = r.Chamber.Thickness;
        s.WallResistivity = r.Chamber.Resistivity;
        const bool vertical = EddyWallsVertical(position, isDipole);
        // The chamber is a property of the magnet: every unit of its name gets the gap and walls.
        const TUnitName name = UnitName[position];
        for (int i = 1; i <= UnitCount; ++i) {
            if (i != position && UnitName[i] != name) continue;
            HalfGap[i] = r.Chamber.HalfGap;
            PosPairTable& walls = vertical ? WallsZ : WallsX;
            walls[2 * i - 1] = r.Chamber.WallLow;
            walls[2 * i] = r.Chamber.WallHigh;
        }
        const int modes = isDipole ? 9 : 6;
        for (int k = 1; k <= modes; ++k) s.ChamberTau[k] = r.ChamberTau[k];
    }
    if (r.LaminatedComputed || r.SolidComputed) {
        const int modes = r.Yoke.IsDipole ? 9 : 6;
        s.YokeIncluded = true;
        s.PoleWidth = r.Yoke.PoleWidth;
        s.IronPathLength = r.Yoke.IronPathLength;
        s.LaminationResistivity = r.Yoke.YokeResistivity;
        for (int k = 1; k <= modes; ++k) s.YokeTau[k] = r.YokeResult.SolidTau[k];
        if (r.LaminatedComputed) {
            s.SolidYoke = false;
            s.LaminationThickness = r.Yoke.LaminationThickness;
            s.EndPlateThickness = r.Yoke.EndPlateThickness;
            s.EndPlateResistivity = r.Yoke.EndPlateResistivity;
            s.LaminationTau = r.YokeResult.LaminationTau;
            s.EndPlateTau = r.YokeResult.EndPlateTau;
        }
        if (r.SolidComputed) s.SolidYoke = true;
    }
}

}  // namespace latticor
