// Whole-row routines and lattice scans over the global lattice table.
#include "core/Globals.h"

#include <cmath>
#include <numbers>

#include "core/AuxSets.h"
#include "core/LatticeHelpers.h"
#include "core/UnitRow.h"

namespace latticor {

// Gives indexed access to the global tables and passes values between them, the settings and the
// switches that describe the lattice. The two lookups turn a 1-based row and column into one of
// the separately named tables. The entry conditions travel between slot 1 of the optics and beam
// tables and the settings record, in matching save and restore lists that must stay in step. The
// lattice scan reads the unit rows up to UnitCount, the auxiliary sets and some matrix tables, so
// these must be current before it runs.
PosTable& RTable(int r, int c) {
    static PosTable* const t[6][6] = {
        {&R11, &R12, &R13, &R14, &R15, &R16}, {&R21, &R22, &R23, &R24, &R25, &R26},
        {&R31, &R32, &R33, &R34, &R35, &R36}, {&R41, &R42, &R43, &R44, &R45, &R46},
        {&R51, &R52, &R53, &R54, &R55, &R56}, {&R61, &R62, &R63, &R64, &R65, &R66}};
    // The check must precede the lookup, which subtracts 1: row 2, column 3 reads t[1][2], which
    // is R23, while row 0 would read before the array.
    if (r < 1 || r > 6) ThrowRangeError(r, 1, 6);
    if (c < 1 || c > 6) ThrowRangeError(c, 1, 6);
    return *t[r - 1][c - 1];
}

PosTable& SigmaTable(int r, int c) {
    static PosTable* const t[4][4] = {{&Sigma11, &Sigma12, &Sigma13, &Sigma14},
                                      {&Sigma21, &Sigma22, &Sigma23, &Sigma24},
                                      {&Sigma31, &Sigma32, &Sigma33, &Sigma34},
                                      {&Sigma41, &Sigma42, &Sigma43, &Sigma44}};
    if (r < 1 || r > 4) ThrowRangeError(r, 1, 4);
    if (c < 1 || c > 4) ThrowRangeError(c, 1, 4);
    return *t[r - 1][c - 1];
}


int UnitNamed(int i) {
    // An empty name gives 0 like an all-blank one, because the loop body never runs.
    for (char c : UnitName[i].view())
        if (c != ' ') return 1;
    return 0;
}

void GetTwissAt(TTwissPoint& p) {
    const int i = p.Index;
    p.BetaX = BetaX[i];
    p.AlphaX = AlphaX[i];
    p.BetaZ = BetaZ[i];
    p.AlphaZ = AlphaZ[i];
    // Without a bunched beam the longitudinal fields of p keep what the caller left there, which
    // matters when one point is reused for several positions.
    if (BunchedBeam) {
        p.BetaLong = BetaLong[i];
        p.AlphaLong = AlphaLong[i];
    }
    p.DispX = DispX[i];
    p.DispPrimeX = DispPrimeX[i];
    p.DispZ = DispZ[i];
    p.DispPrimeZ = DispPrimeZ[i];
}

void SaveEntryConditions() {
    TSettings& s = Settings;
    s.EntryBetaX = BetaX[1];
    s.EntryAlphaX = AlphaX[1];
    s.EntryDispX = DispX[1];
    s.EntryDispPrimeX = DispPrimeX[1];
    s.EntryBetaZ = BetaZ[1];
    s.EntryAlphaZ = AlphaZ[1];
    s.EntryDispZ = DispZ[1];
    s.EntryDispPrimeZ = DispPrimeZ[1];
    s.EntryBetaLong = BetaLong[1];
    s.EntryAlphaLong = AlphaLong[1];
    s.EntryEmittanceX = EmittanceX[1];
    s.EntryEmittanceZ = EmittanceZ[1];
    s.EntryEmittanceLong = EmittanceLong[1];
    s.EntryMomentumOffset = MomentumOffset[1];
    s.EntryMomentumSpread = MomentumSpread[1];
    s.EntrySigmasX = SigmasX;
    s.EntrySigmasZ = SigmasZ;
    s.EntrySigmasLong = SigmasLong;
}

// Writes slot 1 only; results at later positions still belong to the earlier entry values until
// they are computed again.
void RestoreEntryConditions() {
    const TSettings& s = Settings;
    BetaX[1] = s.EntryBetaX;
    AlphaX[1] = s.EntryAlphaX;
    DispX[1] = s.EntryDispX;
    DispPrimeX[1] = s.EntryDispPrimeX;
    BetaZ[1] = s.EntryBetaZ;
    AlphaZ[1] = s.EntryAlphaZ;
    DispZ[1] = s.EntryDispZ;
    DispPrimeZ[1] = s.EntryDispPrimeZ;
    BetaLong[1] = s.EntryBetaLong;
    AlphaLong[1] = s.EntryAlphaLong;
    EmittanceX[1] = s.EntryEmittanceX;
    EmittanceZ[1] = s.EntryEmittanceZ;
    EmittanceLong[1] = s.EntryEmittanceLong;
    MomentumOffset[1] = s.EntryMomentumOffset;
    MomentumSpread[1] = s.EntryMomentumSpread;
    SigmasX = s.EntrySigmasX;
    SigmasZ = s.EntrySigmasZ;
    SigmasLong = s.EntrySigmasLong;
    // The envelope offset has no field of its own in the settings, so it restarts from the saved
    // momentum offset.
    EnvelopeMomentumOffset[1] = s.EntryMomentumOffset;
}

namespace {

bool Near(double r, double a) {
    // The tolerance is absolute, in rad: a roll of 1.5708 is about 3.7e-6 away from pi/2 and so
    // does not count as a quarter turn.
    constexpr double eps = 1e-8;
    return a - eps < r && r < a + eps;
}

bool NearPiOrHalfPi(double r) { return Near(r, std::numbers::pi) || Near(r, std::numbers::pi / 2); }
// A skew quadrupole rolled by an odd multiple of 45 degrees acts as an upright one, which leaves
// the planes uncoupled. The caller passes the absolute roll, so negative angles match too.
bool NearSkewAngles(double r) { return Near(r, 3 * std::numbers::pi / 4) || Near(r, std::numbers::pi / 4); }

// Whether a rolled unit (or a rotation plane) couples the transverse planes.
bool RolledUnitCouples(int i) {
    const double r = std::fabs(RollAngle[i]);
    const auto& t = UnitType[i];
    const int order = MultipoleOrder[i];
    if (t == "DRIFT") return false;
    if (std::abs(order) > 2) return false;
    if ((t == "SBEND" || t == "RBEND" || t == "QUADR" || t == "THINQ") && NearPiOrHalfPi(r)) return false;
    if (t == "SKEWQ" && NearSkewAngles(r)) return false;
    if (t == "MPOLE" && (order == 1 || order == -1 || order == 2) && NearPiOrHalfPi(r)) return false;
    if (t == "MPOLE" && order == -2 && NearSkewAngles(r)) return false;
    // With two round ends a roll changes nothing. The solenoid's own coupling is reported through
    // CouplingElementsPresent instead.
    if (t == "SOLEN" && ((SolenoidEnd1[i] == 0 && SolenoidEnd2[i] == 0) || NearPiOrHalfPi(r))) return false;
    return true;
}

}  // namespace

void ScanLatticeContents() {
    const int n = UnitCount;

    ScatterersPresent = false;
    for (int i = 1; i <= n; ++i) {
        if (UnitType[i] == "SCATR") {
            const int k = ScatterSetOfUnit(i);
            // The test for k > 0 comes first because the sets are numbered from 1; a vacuum
            // scatterer does not count.
            if (k > 0 && !(AuxScatterSets[k].Material == "Vacuum")) {
                ScatterersPresent = true;
                break;
            }
        }
    }

    RFPresent = false;
    for (int i = 1; i <= n && !RFPresent; ++i) {
        const auto& t = UnitType[i];
        const bool rf = t == "RFCAV" || IsRfqCellKey(t.view());
        if (rf && RFVoltage[i] != 0) RFPresent = true;
    }

    CouplingElementsPresent = false;
    for (int i = 1; i <= n && !CouplingElementsPresent; ++i) {
        // Skew elements count here only at zero roll; rolled ones are left to RolledUnitCouples. A
        // solenoid field counts at any roll.
        if ((SkewQuadK[i] != 0 && RollAngle[i] == 0) || SolenoidK[i] != 0 ||
            (MultipoleKnL[i] != 0 && MultipoleOrder[i] == -2 && RollAngle[i] == 0))
            CouplingElementsPresent = true;
    }

    RotationPlanesPresent = false;
    for (int i = 1; i <= n; ++i) {
        const auto& t = UnitType[i];
        if ((t == "MHELQ" && QuadK[i] != 0) || (t == "EHELQ" && EQuadK[i] != 0)) RotationPlanesPresent = true;
        if (t == "MATRX") {
            const int k = MatrixSetOfUnit(i);
            if (k > 0) {
                // Entry (r, c) lies at 6(r - 1) + c, so R23 is m[9]. Summing absolute values keeps
                // entries such as 0.5 and -0.5 from cancelling.
                const auto& m = AuxMatrixSets[k].Matrix;
                // R13, R14, R23, R24 in row-major order of the 36 entries.
                if (std::fabs(m[3]) + std::fabs(m[4]) + std::fabs(m[9]) + std::fabs(m[10]) != 0)
                    RotationPlanesPresent = true;
            }
        }
    }
    if (!RotationPlanesPresent) {
        for (int i = 1; i <= n; ++i) {
            // A ROTPL unit is examined even at zero roll.
            if (RollAngle[i] == 0 && !(UnitType[i] == "ROTPL")) continue;
            if (RolledUnitCouples(i)) {
                RotationPlanesPresent = true;
                break;
            }
        }
    }

    CoupledMatrixPresent = false;
    for (int i = 1; i <= n && !CoupledMatrixPresent; ++i) {
        // This reads the per-position matrix tables, not the auxiliary sets used above, so it
        // reflects the matrices last stored there.
        if (UnitType[i] == "MATRX" && (R15[i] != 0 || R25[i] != 0 || R35[i] != 0 || R45[i] != 0 || R61[i] != 0 ||
                                       R62[i] != 0 || R63[i] != 0 || R64[i] != 0))
            CoupledMatrixPresent = true;
    }

    ElectricElementsPresent = false;
    for (int i = 1; i <= n && !ElectricElementsPresent; ++i) {
        const auto& t = UnitType[i];
        // The type alone decides, so an electric element of zero strength counts too.
        if (t == "EBEND" || t == "EDEFL" || t == "EQUAD" || t == "EPOLE" || t == "EHELQ") ElectricElementsPresent = true;
    }

    // Each scan overwrites the On switches, so a kind switched off earlier comes back on if the
    // lattice holds it. BunchedBeam follows the cavities in the same way.
    ScatterersOn = ScatterersPresent;
    RFOn = RFPresent;
    BunchedBeam = RFPresent;
    RotationPlanesOn = RotationPlanesPresent;
    CouplingElementsOn = CouplingElementsPresent;
}

}  // namespace latticor
