// What the cells of tables 1 to 4 show, painted and as text. Both forms read the same values; the painted
// form uses the decimals fixed per column, the text form the fitted decimals.
#include "datasheet/TableCellTexts.h"

#include <cmath>
#include <stdexcept>

#include "core/Accessors.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "datasheet/CellTexts.h"
#include "optics/KernelHelpers.h"

namespace latticor {

namespace {

// ---- Table 1 -----------------------------------------------------------------------------------------------

// Stored value of a real column of the lattice table.
double LatticeStored(int n, int i) {
    // The cases are logical column numbers. Columns absent here, such as 13, 16, 17, 27 and 33,
    // hold integers or letters, and both callers deal with them before they ask for a real value;
    // the default 0 covers the rest.
    switch (n) {
        case 4: return UnitLength[i];
        case 5: return BendAngleX[i];
        case 6: return BendAngleZ[i];
        case 7: return EdgeAngle1[i];
        case 8: return EdgeAngle2[i];
        case 9: return QuadK[i];
        case 10: return SextK[i];
        case 11: return ThinQuadKL[i];
        case 12: return MultipoleKnL[i];
        case 14: return SkewQuadK[i];
        case 15: return SolenoidK[i];
        case 18: return EBendAngleX[i];
        case 19: return EBendAngleZ[i];
        case 20: return EQuadK[i];
        case 21: return EMultipoleKnL[i];
        case 23: return RFVoltage[i];
        case 24: return RFFrequency[i];
        case 25: return SyncPhase[i];
        case 26: return CavityMode[i];
        case 28: return VaneModulation[i];
        // The exit value comes from a function, while column 31 reads its array directly.
        case 29: return ExitFringeInt(i);
        case 30: return HalfGap[i];
        case 31: return FringeInt[i];
        case 32: return RollAngle[i];
        // The wall arrays hold two entries per element, at 2i-1 and 2i, so element 3 uses entries
        // 5 and 6. The index i must therefore start at 1.
        case 34: return WallsX[2 * i - 1];
        case 35: return WallsX[2 * i];
        case 36: return WallsZ[2 * i - 1];
        case 37: return WallsZ[2 * i];
        default: return 0;
    }
}

// This list must match the cases of LatticeConverted. A column added only here would fall to the
// default there and show its stored value as if it had been converted.
bool Convertible(int n) {
    switch (n) {
        case 5: case 6: case 9: case 10: case 11: case 12: case 14: case 15: case 18: case 19: case 20: case 21:
        case 24:
            return true;
        default:
            return false;
    }
}

// The value of a convertible column in the asked form (normalised or field).
double LatticeConverted(int n, int i, bool normalised) {
    switch (n) {
        case 5: return normalised ? BendAngleXOf(i) : BendFieldXOf(i);
        case 6: return normalised ? BendAngleZOf(i) : BendFieldZOf(i);
        case 9: return normalised ? QuadKOf(i) : QuadGradientOf(i);
        case 10: return normalised ? SextKOf(i) : SextGradientOf(i);
        case 11: return normalised ? ThinQuadKLOf(i) : ThinQuadFieldOf(i);
        case 12: return normalised ? MultipoleKnLOf(i) : MultipoleFieldOf(i);
        case 14: return normalised ? SkewQuadKOf(i) : SkewQuadGradientOf(i);
        case 15: return normalised ? SolenoidKOf(i) : SolenoidFieldOf(i);
        case 18: return normalised ? EBendAngleXOf(i) : EBendFieldXOf(i);
        case 19: return normalised ? EBendAngleZOf(i) : EBendFieldZOf(i);
        case 20: return normalised ? EQuadKOf(i) : EQuadVoltageOf(i);
        case 21: return normalised ? EMultipoleKnLOf(i) : EMultipoleFieldOf(i);
        // For the RF column the normalised form is the harmonic number and the other form the
        // frequency.
        case 24: return normalised ? HarmonicNumberOf(i) : RFFrequencyOf(i);
        default: return LatticeStored(n, i);
    }
}

// These decimals apply to stored values in the painted form. Converted values are painted with six
// decimals whatever the column, and the text form does not use this function.
int LatticeDecimals(int n) {
    switch (n) {
        case 4: case 23: case 24: case 25: case 26: case 28: case 30: case 32: case 34: case 35: case 36: case 37:
            return 4;
        case 7: case 8: return 5;
        case 29: case 31: return 3;
        default: return 6;
    }
}

// KinEnergy is multiplied by MassNumber before it is divided by the rest mass. A product equal to
// RestMass gives gamma 2, and BeamBeta then gives the square root of 0.75, about 0.866. Zero
// energy gives exactly gamma 1 and beta 0, which the stopped-beam test in LatticeText relies on.
double BeamGamma(int i) { return 1 + MassNumber * KinEnergy[i] / RestMass; }
double BeamBeta(double gamma) { return std::sqrt(1 - 1 / (gamma * gamma)); }

// The default serves column 43. Both callers take out the end column 44 before they get here.
double BeamValue(int n, int i) {
    switch (n) {
        case 39: return KinEnergy[i];
        case 40: return Momentum[i];
        case 41: return BeamGamma(i);
        case 42: return BeamBeta(BeamGamma(i));
        default: return MomentumOffset[i];
    }
}

std::string ChamberLetters(int i) {
    return std::string{ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
}

// Only the lowest bit of the group code counts: code 5 shows 1 and code 4 shows 0.
std::string RampText(int i) { return (UnitGroupCode[i] & 1) ? "        1        " : "        0        "; }

// Painted cell of table 1; confirmed chooses the form after the beam ion has been confirmed.
std::optional<TPaintedCell> LatticeCell(int i, int n, bool confirmed) {
    // NormalisedDef tells in which form the element was entered, ShowNormalised which form the
    // table displays. A conversion is needed only when they differ.
    const bool sameForm = NormalisedDef[i] == ShowNormalised;
    switch (n) {
        case 13: return TPaintedCell{IntegerCell(MultipoleOrder[i])};
        case 16: return TPaintedCell{IntegerCell(SolenoidEnd1[i])};
        case 17: return TPaintedCell{IntegerCell(SolenoidEnd2[i])};
        case 22: return std::nullopt;
        case 27: return TPaintedCell{RampText(i)};
        case 33: {
            const std::string letters = ChamberLetters(i);
            // Four equal letters shrink to one in the painted cell; the text form keeps all four.
            const bool same = letters[1] == letters[0] && letters[2] == letters[0] && letters[3] == letters[0];
            return TPaintedCell{same ? letters.substr(0, 1) : letters, true};
        }
        // Before confirmation the table ends at column 38. Afterwards the beam columns 39 to 43
        // follow it and the end mark sits in column 44.
        case 38:
            if (confirmed) return std::nullopt;
            return TPaintedCell{std::string(EndMark)};
        case 44: return TPaintedCell{std::string(EndMark)};
        default: break;
    }
    // This test has to come after the switch, which has already returned for column 44; otherwise
    // the end mark would be painted as a momentum offset.
    if (n >= 39) return NumberPainted(BeamValue(n, i), 6);
    // With the RF off the painted voltage is a fixed zero text, whatever voltage is stored.
    if (n == 23 && !RFOn) return TPaintedCell{"           0.0000"};
    // A phase of 999.0 is the marker for one still to be calculated. Once the ion is confirmed the
    // painted form shows the stored number as it is.
    if (n == 25 && !confirmed && SyncPhase[i] == 999.0) return TPaintedCell{"   To be calc    "};
    const double stored = LatticeStored(n, i);
    if (Convertible(n) && !sameForm) {
        // Without a confirmed ion no conversion is attempted, so the cell only names the form in
        // which the element was defined. A zero is still painted as a number.
        if (!confirmed) {
            if (stored == 0) return NumberPainted(stored, LatticeDecimals(n));
            return TPaintedCell{NormalisedDef[i] ? "   Norm. defn    " : "   Field defn    "};
        }
        // The RF frequency converts whenever the forms differ, a stored 0 included.
        if (stored == 0 && n != 24) return NumberPainted(stored, LatticeDecimals(n));
        return NumberPainted(LatticeConverted(n, i, ShowNormalised), 6);
    }
    return NumberPainted(stored, LatticeDecimals(n));
}

// Unlike LatticeCell, which is told the state by its caller, this reads BeamIonConfirmed itself.
std::string LatticeText(int i, int n) {
    const bool confirmed = BeamIonConfirmed;
    switch (n) {
        case 22: return std::string(NoDataText);
        case 38: return std::string(confirmed ? NoDataText : EndText);
        case 44: return std::string(confirmed ? EndText : NoDataText);
        case 13: return IntegerCell(MultipoleOrder[i]);
        case 16: return IntegerCell(SolenoidEnd1[i]);
        case 17: return IntegerCell(SolenoidEnd2[i]);
        case 27: return RampText(i);
        case 33: return ChamberLetters(i);
        default: break;
    }
    if (n >= 39) {
        if (!confirmed) return std::string(NoDataText);
        const double v = BeamValue(n, i);
        // Exact comparisons work here because zero kinetic energy gives gamma 1 and beta 0 without
        // rounding. Column 43 has no stopped value and is always fitted as a number.
        const bool stopped = (n == 39 && v == 0) || (n == 40 && v == 0) || (n == 41 && v == 1) || (n == 42 && v == 0);
        return stopped ? "--Beam stopped---" : FittedCell(v);
    }
    if (n == 25 && SyncPhase[i] == 999.0) return "---To be calc----";
    const double stored = LatticeStored(n, i);
    if (Convertible(n) && NormalisedDef[i] != ShowNormalised && stored != 0) {
        if (!confirmed) return NormalisedDef[i] ? "Normalised defn. " : "Field definition ";
        return FittedCell(LatticeConverted(n, i, ShowNormalised));
    }
    return FittedCell(stored);
}

// ---- Table 2 and 11 -----------------------------------------------------------------------------------------

double MatrixValue(int position, int n) {
    // Columns 4 to 39 run through the 6 by 6 matrix row by row: column 4 is element (1,1), column
    // 12 gives k = 8 and so element (2,3), and column 39 is (6,6). Callers must check the range
    // first.
    const int k = n - 4;
    return RTable(k / 6 + 1, k % 6 + 1)[position];
}

// ---- Table 3 and 12 -----------------------------------------------------------------------------------------

bool ScatterMark() { return ScatterersPresent || ScatterersOn; }

// Value and screen decimals of a number column of the Twiss table at position p (length columns at row).
bool TwissValue(int row, int n, double& v, int& decimals) {
    // With RowOffset 1, row 3 takes its length from entry 3 and its optics from entry 4. When the
    // result is false, v and decimals stay untouched and must not be used.
    const int p = row + RowOffset;
    switch (n) {
        case 4: case 12:
            if (TableId != 3) return false;
            v = UnitLength[row]; decimals = 4; return true;
        case 5: v = BetaX[p]; decimals = 3; return true;
        case 6: v = AlphaX[p]; decimals = 4; return true;
        case 7: v = MuX[p]; decimals = 4; return true;
        case 8: v = EmittanceX[p]; decimals = 4; return true;
        case 9: v = DispX[p]; decimals = 4; return true;
        case 10: v = DispPrimeX[p]; decimals = 5; return true;
        case 13: v = BetaZ[p]; decimals = 3; return true;
        case 14: v = AlphaZ[p]; decimals = 4; return true;
        case 15: v = MuZ[p]; decimals = 4; return true;
        case 16: v = EmittanceZ[p]; decimals = 4; return true;
        case 17: v = DispZ[p]; decimals = 4; return true;
        case 18: v = DispPrimeZ[p]; decimals = 5; return true;
        case 20: v = Transmission[p]; decimals = 4; return true;
        case 21: v = KinEnergy[p]; decimals = 6; return true;
        case 22: v = Momentum[p]; decimals = 6; return true;
        case 23: v = MomentumOffset[p]; decimals = 5; return true;
        case 24:
            // The momentum spread column has a value only for an unbunched beam.
            if (BunchedBeam) return false;
            v = MomentumSpread[p]; decimals = 5; return true;
        default: return false;
    }
}

// ---- Table 4 ------------------------------------------------------------------------------------------------

bool GeometryValue(int i, int n, double& v, int& decimals) {
    switch (n) {
        // Survey points come in pairs per element, so element 4 reads entries 7 and 8. The first
        // point has four decimals, the second five.
        case 4: v = SurveyX[2 * i - 1]; decimals = 4; return true;
        case 5: v = SurveyY[2 * i - 1]; decimals = 4; return true;
        case 6: v = SurveyZ[2 * i - 1]; decimals = 4; return true;
        case 7: v = SurveyX[2 * i]; decimals = 5; return true;
        case 8: v = SurveyY[2 * i]; decimals = 5; return true;
        case 9: v = SurveyZ[2 * i]; decimals = 5; return true;
        case 10: v = UnitLength[i]; decimals = 4; return true;
        case 11: v = PathLengthBetween(1, i); decimals = 4; return true;
        case 12: v = ChordLength(i); decimals = 4; return true;
        // The bend angles are always angles; an electrostatic bend, or dipole, takes the place of the magnetic one.
        case 14:
            // The electric dipole is tested first, then a nonzero electric bend angle, and the
            // magnetic bend is what remains. Column 15 makes the same choice from the vertical
            // angle, so the two planes of one element can take different sources.
            v = IsElectricDipole(i) ? EDipoleAngleXOf(i) : EBendAngleX[i] == 0 ? BendAngleXOf(i) : EBendAngleXOf(i);
            decimals = 6;
            return true;
        case 15:
            v = IsElectricDipole(i) ? EDipoleAngleZOf(i) : EBendAngleZ[i] == 0 ? BendAngleZOf(i) : EBendAngleZOf(i);
            decimals = 6;
            return true;
        case 16: v = BendRadiusX(i); decimals = 4; return true;
        case 17: v = BendRadiusZ(i); decimals = 4; return true;
        case 18: v = SagittaX(i); decimals = 5; return true;
        case 19: v = SagittaZ(i); decimals = 5; return true;
        default: return false;
    }
}

}  // namespace

// ---- Cell texts ---------------------------------------------------------------------------------------------
// A value that cannot be formed (a conversion with an undefined rigidity) gives the no-data text.

void LatticeCellText(int row, int place) {
    // Declared outside the try block, so it lives until the buffer has been written, on the
    // exception path as well.
    const TBeamScalarsKeeper keep;
    try {
        // The text functions receive a display place and translate it to a logical column; the
        // painted functions further down take the logical column directly.
        CellTextBuffer = LatticeText(row, LogicalColumnAt(place));
    } catch (const std::domain_error&) {
        CellTextBuffer = NoDataText;
    }
}

void MatrixCellText(int row, int place) {
    const int n = LogicalColumnAt(place);
    // This range check is what keeps MatrixValue inside the matrix.
    if (n >= 4 && n <= 39)
        CellTextBuffer = FittedCell(MatrixValue(row + RowOffset, n));
    else
        CellTextBuffer = n == 40 ? EndText : NoDataText;
}

void TwissCellText(int row, int place) {
    const int n = LogicalColumnAt(place);
    double v = 0;
    int decimals = 0;
    // The scatterer test must precede TwissValue, which would otherwise deliver a phase for
    // columns 7 and 15.
    if ((n == 7 || n == 15) && ScatterMark())
        CellTextBuffer = "Phase not valid with scatterers";
    else if (n == 25)
        CellTextBuffer = EndText;
    else if (TwissValue(row, n, v, decimals))
        CellTextBuffer = FittedCell(v);
    else
        CellTextBuffer = NoDataText;
}

void GeometryCellText(int row, int place) {
    const TBeamScalarsKeeper keep;
    const int n = LogicalColumnAt(place);
    double v = 0;
    // GeometryValue has to fill this in, but FittedCell chooses its own decimals, so it goes
    // unused here.
    int decimals = 0;
    try {
        if (n == 20)
            CellTextBuffer = EndText;
        else if (GeometryValue(row, n, v, decimals))
            CellTextBuffer = FittedCell(v);
        else
            CellTextBuffer = NoDataText;
    } catch (const std::domain_error&) {
        CellTextBuffer = NoDataText;
    }
}

// ---- Painted cells ------------------------------------------------------------------------------------------

TPaintedCell NumberPainted(double v, int decimals) {
    TPaintedCell c(FixedCell(v, decimals));
    // The cell keeps the full number beside its text, so rounding to the column's decimals loses
    // nothing for whoever reads Value.
    c.Value = v;
    return c;
}

std::optional<TPaintedCell> StoredLatticeScreenCell(int row, int n) {
    try {
        // With confirmed false LatticeCell returns before it reaches LatticeConverted, so no value
        // is converted on this path.
        return LatticeCell(row, n, false);
    } catch (const std::domain_error&) {
        return std::nullopt;
    }
}

std::optional<TPaintedCell> LatticeScreenCell(int row, int n) {
    try {
        // Here a conversion can throw. The cell is then absent, where LatticeCellText would show
        // the no-data text.
        return LatticeCell(row, n, true);
    } catch (const std::domain_error&) {
        return std::nullopt;
    }
}

std::optional<TPaintedCell> MatrixScreenCell(int row, int n) {
    if (n >= 4 && n <= 39) return NumberPainted(MatrixValue(row + RowOffset, n), 6);
    if (n == 40) return TPaintedCell{std::string(EndMark)};
    return std::nullopt;
}

std::optional<TPaintedCell> TwissScreenCell(int row, int n) {
    if ((n == 7 || n == 15) && ScatterMark()) return TPaintedCell{"    Not valid    "};
    if (n == 25) return TPaintedCell{std::string(EndMark)};
    double v = 0;
    int decimals = 0;
    if (TwissValue(row, n, v, decimals)) return NumberPainted(v, decimals);
    return std::nullopt;
}

std::optional<TPaintedCell> GeometryScreenCell(int row, int n) {
    if (n == 20) return TPaintedCell{std::string(EndMark)};
    // The closing row shows no chord.
    if (n == 12 && row >= TableRows) return std::nullopt;
    double v = 0;
    int decimals = 0;
    try {
        // An exception leaves through the empty handler to the final return, so a value that
        // cannot be formed ends like a column without data.
        if (GeometryValue(row, n, v, decimals)) return NumberPainted(v, decimals);
    } catch (const std::domain_error&) {
    }
    return std::nullopt;
}

}  // namespace latticor
