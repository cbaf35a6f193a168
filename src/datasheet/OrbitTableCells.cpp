// Cells of the tracking (5), kick (6, 9, 21), momentum-kick (31), closed-orbit (7, 33), orbit (13, 22),
// beta-modulation (8) and beam-envelope (10) tables.
#include <cmath>
#include <string>

#include "beam/OrbitGeometry.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "datasheet/ResultCells.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

namespace {


// Whole turns before table row r while several turns are stored, else 0.
int TurnOf(int r) { return (MultiTurn && UnitCount > 0) ? (r - 1) / UnitCount : 0; }

// Global point of the orbit at running position r in the frame of position r - shift: X, Y, Z, horizontal
// angle and elevation (k = 0..4).
TCell OrbitPointCell(int r, int shift, int k) {
    // OrbitPoint delivers eight values; the last three are taken only to satisfy the call. Since k
    // indexes the array of five directly, callers must keep it within 0 to 4.
    double X = 0, Y = 0, Z = 0, angle = 0, elevation = 0, d1 = 0, d2 = 0, d3 = 0;
    OrbitPoint(X, Y, Z, angle, elevation, d1, d2, d3, r, shift);
    const double v[5] = {X, Y, Z, angle, elevation};
    return NumberCell(v[k], k < 3 ? 4 : 5);
}

TCell TurnCell(int t) {
    if (!(WorkingWindow == "ring" && ClosedRing)) return TextCell(std::string(CellWidth, ' '), std::string(NoDataText));
    // The turn index counts from zero within the stored turns: with FirstStoredTurn 5, index 2
    // reads as turn 7.
    const long long n = FirstStoredTurn + t;
    return TextCell("    Turn " + StrInt(n, 6) + "  ", "Turn " + StrInt(n, 6));
}

// The comparison with zero is exact, so even a tiny misalignment in one of the five values counts.
bool Misaligned(int p) {
    return MisalignX[p] != 0 || MisalignXAngle[p] != 0 || MisalignTilt[p] != 0 || MisalignZ[p] != 0 ||
           MisalignZAngle[p] != 0;
}

TCell NormalisedCell(int r, int p, int k) {
    if (!StatusFlags[TwissValid]) return TextCell(std::string(NoDataText), std::string(NoDataText));
    // Each row owns two neighbouring slots, the coordinate at 2r - 1 and its slope at 2r: row 3
    // uses slots 5 and 6. The values are copied because NormaliseCoords works on them in place.
    double x = OrbitX[2 * r - 1], xp = OrbitX[2 * r], z = OrbitZ[2 * r - 1], zp = OrbitZ[2 * r];
    // The orbit comes from running row r but the optics from lattice position p, since the Twiss
    // functions are the same on each turn.
    NormaliseCoords(x, xp, z, zp, p, 0);
    const double v[4] = {x, xp, z, zp};
    return NumberCell(v[k], k % 2 == 0 ? 4 : 5);
}

}  // namespace

// Orbit values are stored for each turn and use r; lengths, kicks, momenta, misalignments and
// group codes are stored once per unit and use p. Mixing the two would read beyond the lattice
// from the second turn on.
TCell TrackingCell(int r, int n) {
    const int t = TurnOf(r);
    // Brings the running row back to 1..UnitCount: with 100 units, row 100 is turn 0 at position
    // 100 and row 101 is turn 1 at position 1.
    const int p = r - t * UnitCount;
    switch (n) {
        case 4:
        case 14: return NumberCell(UnitLength[p], 4);
        case 5:
            return Misaligned(p) ? TextCell("       Yes       ", "-------Yes-------")
                                 : TextCell("       No        ", "-------No--------");
        case 6: return NumberCell(KickMemory[2 * p - 1], 6);
        case 7: return NumberCell(OrbitX[2 * r - 1], 4);
        case 8: return NumberCell(OrbitX[2 * r], 5);
        case 9:
        case 13:
        case 19:
        case 25: return TurnCell(t);
        case 10: return NumberCell(KickMemory[2 * p], 6);
        case 11: return NumberCell(OrbitZ[2 * r - 1], 4);
        case 12: return NumberCell(OrbitZ[2 * r], 5);
        case 15:
        case 16:
        case 17:
        case 18: return NormalisedCell(r, p, n - 15);
        case 20:
        case 21:
        case 22:
        case 23:
        case 24: return OrbitPointCell(r, t * UnitCount, n - 20);
        case 26: return NumberCell(MomentumKickMemory[p], 6);
        case 27: return NumberCell(OrbitLong[2 * r - 1], 4);
        case 28: return NumberCell(Momentum[p], 6);
        case 29: return NumberCell(OrbitLong[2 * r], 5);
        case 30: {
            // Only the lowest bit of the group code decides: code 5 shows 1, code 4 shows 0.
            const std::string ramp = (UnitGroupCode[p] & 1) ? "        1        " : "        0        ";
            return TextCell(ramp, ramp);
        }
        case 31: return EndCell();
        default: return EmptyCell();
    }
}

// Rows are used as lattice positions without reduction by turns. The horizontal kick sits in the
// odd slot and the vertical kick in the even slot of the row's pair.
TCell KickCell(int r, int n) {
    switch (n) {
        case 5: return NumberCell(KickMemory[2 * r - 1], 6);
        case 7: return NumberCell(KickMemory[2 * r], 6);
        case 9: return EndCell();
        default: return EmptyCell();
    }
}

// The single kick per unit needs no pairs, so r indexes it directly; the end column stays at 9 as
// in the transverse kick table.
TCell MomentumKickCell(int r, int n) {
    if (n == 5) return NumberCell(MomentumKickMemory[r], 6);
    return n == 9 ? EndCell() : EmptyCell();
}

TCell ClosedOrbitCell(int r, int n) {
    // Here t counts rows and not turns, unlike in TrackingCell, so it can serve directly as the
    // shift for OrbitPointCell.
    const int t = TurnOf(r) * UnitCount;
    const int p = r - t;
    switch (n) {
        case 4:
        case 11: return NumberCell(UnitLength[p], 4);
        case 5: return NumberCell(KickMemory[2 * p - 1], 6);
        case 6: return NumberCell(OrbitX[2 * r - 1], 4);
        case 8: return NumberCell(KickMemory[2 * p], 6);
        case 9: return NumberCell(OrbitZ[2 * r - 1], 4);
        // Division by the root of beta takes out the growth of the oscillation with the beta
        // function: an orbit of 6 at beta 9 gives 2. Beta must be above zero.
        case 12: return NumberCell(OrbitX[2 * r - 1] / std::sqrt(BetaX[p]), 4);
        case 13: return NumberCell(OrbitZ[2 * r - 1] / std::sqrt(BetaZ[p]), 4);
        case 15:
        case 16:
        case 17:
        case 18:
        case 19: return OrbitPointCell(r, t, n - 15);
        case 20: return EndCell();
        default: return EmptyCell();
    }
}

// The survey arrays are paired like the orbit arrays, with the coordinate in the odd slot. The row
// is taken as it stands, without reduction by turns.
TCell OrbitCell(int r, int n) {
    switch (n) {
        case 4: return NumberCell(UnitLength[r], 5);
        case 5: return NumberCell(OrbitX[2 * r - 1], 5);
        case 6: return NumberCell(OrbitX[2 * r], 6);
        case 7: return NumberCell(OrbitZ[2 * r - 1], 5);
        case 8: return NumberCell(OrbitZ[2 * r], 6);
        case 9: return NumberCell(SurveyX[2 * r - 1], 5);
        case 10: return NumberCell(SurveyY[2 * r - 1], 5);
        case 11: return NumberCell(SurveyZ[2 * r - 1], 5);
        case 12: return NumberCell(SurveyX[2 * r], 6);
        case 13: return NumberCell(SurveyZ[2 * r], 6);
        case 14: return EndCell();
        default: return EmptyCell();
    }
}

// The modulation results are read from OrbitX and OrbitZ, the same arrays the orbit tables show,
// so their content must belong to this table when it is painted.
TCell BetaModulationCell(int r, int n) {
    // A closed ring of the ring window shows tune shifts: the stored phase shifts over 2 pi.
    const double factor = (WorkingWindow == "ring" && ClosedRing) ? 0.5 * 0.3183098861837907 : 1.0;
    // The phase shifts sit in the odd slot of row UnitCount + 2, beyond the lattice rows: 10 units
    // give slot 23. The slot does not depend on r, so columns 9 and 15 repeat one value down the
    // table.
    const int shifts = 2 * (UnitCount + 2) - 1;
    switch (n) {
        case 4: return NumberCell(UnitLength[r], 4);
        case 5: return NumberCell(KickMemory[2 * r - 1], 6);
        case 6: return NumberCell(BetaX[r], 3);
        case 7: return NumberCell(OrbitX[2 * r - 1], 3);
        case 8: return NumberCell(OrbitX[2 * r], 4);
        case 9: return NumberCell(OrbitX[shifts] * factor, 6);
        case 11: return NumberCell(KickMemory[2 * r], 6);
        case 12: return NumberCell(BetaZ[r], 3);
        case 13: return NumberCell(OrbitZ[2 * r - 1], 3);
        case 14: return NumberCell(OrbitZ[2 * r], 4);
        case 15: return NumberCell(OrbitZ[shifts] * factor, 6);
        case 16: return EndCell();
        default: return EmptyCell();
    }
}

namespace {

// Transverse envelope columns of one plane: the betatron and momentum half-widths around the centre.
TCell TransverseEnvelopeCell(int k, double centre, double betatron, double momentum, const char* lower,
                             const char* upper) {
    // The five columns run from the outer lower edge to the outer upper one: centre 1, betatron 3
    // and momentum 2 give -4, -1, 1, 3 and 6.
    switch (k) {
        case 0: return NumberCell(centre - momentum - betatron, 4);
        case 1:
        case 3:
            // For a bunched beam the momentum-only edges are not shown apart; the copied text
            // names the outer edge that holds the momentum width.
            if (BunchedBeam)
                return TextCell("    Included     ",
                                std::string("dp/p width included in \"") + (k == 1 ? lower : upper) + "\"");
            return NumberCell(k == 1 ? centre - momentum : centre + momentum, 4);
        case 2: return NumberCell(centre, 4);
        default: return NumberCell(centre + momentum + betatron, 4);
    }
}

}  // namespace

TCell EnvelopeCell(int r, int n) {
    // Envelope centres follow the orbit and are read at running row r, while the widths are stored
    // per unit and read at p.
    const int p = r - TurnOf(r) * UnitCount;
    switch (n) {
        case 4:
        case 12: return NumberCell(UnitLength[p], 4);
        case 5: return NumberCell(0.001 * HalfWidthX(p), 4);
        case 13: return NumberCell(0.001 * HalfWidthZ(p), 4);
        // An unbunched beam ends the table here; a bunched one leaves this column empty and goes
        // on to column 44.
        case 19: return BunchedBeam ? EmptyCell() : EndCell();
        default: break;
    }
    if (n >= 6 && n <= 10)
        return TransverseEnvelopeCell(n - 6, EnvelopeCentreX[r], ResultPairsX[2 * p - 1], ResultPairsX[2 * p],
                                      "x-left", "x-right");
    if (n >= 14 && n <= 18)
        return TransverseEnvelopeCell(n - 14, EnvelopeCentreZ[r], ResultPairsZ[2 * p - 1], ResultPairsZ[2 * p],
                                      "z-lower", "z-upper");
    // Everything below is longitudinal and has a meaning only for a bunched beam.
    if (!BunchedBeam || n < 20) return EmptyCell();

    const double centre = EnvelopeCentreLong[r], half = ResultPairsLong[2 * p - 1];
    const double edges[3] = {centre - half, centre, centre + half};
    const double dpCentre = EnvelopeMomentumOffset[r], dpHalf = ResultPairsLong[2 * p];
    const double dpEdges[3] = {dpCentre - dpHalf, dpCentre, dpCentre + dpHalf};
    const double T = KinEnergy[p];
    const double gamma = MassNumber * T / RestMass + 1;
    const double beta2 = 1 - 1 / (gamma * gamma);
    // The speed divides the time and phase columns below, so they need a kinetic energy above
    // zero.
    const double v = std::sqrt(beta2) * LightSpeed;
    const double f = CommonRFFrequency;
    // dE = beta^2 E_total dp/p, E_total the total energy per nucleon, in keV.
    const double keVPerDp = 1e6 * beta2 * (T + RestMass / MassNumber);
    switch (n) {
        case 20: return NumberCell(0.001 * HalfLengthLong(p), 4);
        case 21:
        case 22:
        case 23: return NumberCell(edges[n - 21], 4);
        // The half-length is in mm and the edges are in m, hence 1e6 here and 1e9 below for ns: at
        // v = 1e8 m/s a half-length of 200 mm and an edge at 0.2 m both give 2 ns.
        case 25: return NumberCell(HalfLengthLong(p) * 1e6 / v, 3);
        case 26:
        case 27:
        case 28: return NumberCell(edges[n - 26] * 1e9 / v, 3);
        // Column 30 is the half-length and 31 to 33 the edges, with f in MHz: 200 mm at v = 1e8
        // m/s and 10 MHz is 2 ns, or 7.2 degrees.
        case 30:
        case 31:
        case 32:
        case 33: {
            // 360 degrees per RF period: phase = 360 f t.
            TCell c = n == 30 ? NumberCell(HalfLengthLong(p) * 360000 * f / v, 3)
                              : NumberCell(edges[n - 31] * 3.6e8 * f / v, 3);
            // A negative frequency stands for several RF frequencies. The number is dropped along
            // with its painted text, so that no phase is left in the cell.
            if (f < 0) {
                c.Painted = "   Multi-freq.   ";
                c.Value.reset();
            }
            // This also covers zero, where the painted number stays and only the copied text
            // changes.
            if (!(f > 0)) c.Copied = "Multi-frequency, cannot calculate phase";
            return c;
        }
        case 35: return NumberCell(0.001 * HalfSpreadLong(p), 6);
        case 36:
        case 37:
        case 38: return NumberCell(dpEdges[n - 36], 6);
        case 40: return NumberCell(0.001 * HalfSpreadLong(p) * keVPerDp, 3);
        // The edges of dp/p are already plain ratios, so the factor 0.001 of the half-spread is
        // not needed here.
        case 41:
        case 42:
        case 43: return NumberCell(dpEdges[n - 41] * keVPerDp, 4);
        case 44: return EndCell();
        default: return EmptyCell();
    }
}

}  // namespace latticor
