// The lattice check of the editor.
#include "editor/LatticeCheck.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>

#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "editor/SliceGroups.h"

namespace latticor {

namespace {

// The value tables that the type rules handle, as bits of a kept set.
enum Value : unsigned {
    // Each table gets its own bit, so a type rule can state the values it keeps as one OR of
    // names. Every bit here must also have an entry in one of the two lists of ClearUnkept, or its
    // table would never be cleared.
    VLength = 1u << 0, VBendX = 1u << 1, VBendZ = 1u << 2, VEdge1 = 1u << 3, VEdge2 = 1u << 4, VQuad = 1u << 5,
    VSext = 1u << 6, VSkew = 1u << 7, VThin = 1u << 8, VKnL = 1u << 9, VOrder = 1u << 10, VSol = 1u << 11,
    VEnd1 = 1u << 12, VEnd2 = 1u << 13, VHalfGap = 1u << 14, VRoll = 1u << 15, VVane = 1u << 16, VVolt = 1u << 17,
    VFreq = 1u << 18, VPhase = 1u << 19, VMode = 1u << 20, VGroup = 1u << 21, VFint = 1u << 22, VEBendX = 1u << 23,
    VEBendZ = 1u << 24, VEQuad = 1u << 25, VEKnL = 1u << 26,
};

// Zeroes at position i the tables whose bit is missing from kept, so values left from an earlier
// type of the unit do not survive. A unit retyped as a drift keeps only VLength, and its QuadK
// goes to 0. The tables are changed in place, before the type's own checks, so the clearing stays
// even when the check then fails.
void ClearUnkept(int i, unsigned kept) {
    struct Real {
        unsigned bit;
        PosTable* t;
    };
    for (const Real& r : {Real{VLength, &UnitLength}, {VBendX, &BendAngleX}, {VBendZ, &BendAngleZ},
                          {VEdge1, &EdgeAngle1}, {VEdge2, &EdgeAngle2}, {VQuad, &QuadK}, {VSext, &SextK},
                          {VSkew, &SkewQuadK}, {VThin, &ThinQuadKL}, {VKnL, &MultipoleKnL}, {VSol, &SolenoidK},
                          {VHalfGap, &HalfGap}, {VRoll, &RollAngle}, {VVane, &VaneModulation}, {VVolt, &RFVoltage},
                          {VFreq, &RFFrequency}, {VPhase, &SyncPhase}, {VMode, &CavityMode}, {VFint, &FringeInt},
                          {VEBendX, &EBendAngleX}, {VEBendZ, &EBendAngleZ}, {VEQuad, &EQuadK}, {VEKnL, &EMultipoleKnL}})
        if (!(kept & r.bit)) (*r.t)[i] = 0;
    // The exit face's fringe integral goes with the entry face's.
    if (!(kept & VFint)) SetFaceFringeInts(i, 0.0, 0.0);
    struct Int {
        unsigned bit;
        PosIntTable* t;
    };
    for (const Int& r : {Int{VOrder, &MultipoleOrder}, {VEnd1, &SolenoidEnd1}, {VEnd2, &SolenoidEnd2},
                         {VGroup, &UnitGroupCode}})
        if (!(kept & r.bit)) (*r.t)[i] = 0;
}

// Matches a part anywhere in t, not just at its start, so short parts catch many spellings and the
// order of the calls in CheckedTypeKey decides between them.
bool Contains(std::string_view t, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (t.find(p) != std::string_view::npos) return true;
    return false;
}

std::string Upper(std::string_view s) {
    std::string u(s);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

char UpperChar(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The display place of logical column k of the lattice table.
int PlaceOf(int k) { return ColumnOrder[k]; }

}  // namespace

// Turns free type text into a fixed key: the first matching line wins, so reordering the tests
// changes results. The bend, edge and strength arguments matter only for the ambiguous dipole and
// QS spellings near the end. On failure the result is empty and fault holds 29 or 5; otherwise
// fault stays 0.
std::string CheckedTypeKey(const std::string& typed, double bendX, double bendZ, double edge1, double edge2,
                           double quadK, double thinKL, double skewK, int& fault) {
    fault = 0;
    const std::string t = Upper(typed);
    // Must come before the QU test, since EQUAD contains both parts and would otherwise become a
    // magnetic quadrupole.
    if (Contains(t, {"EQ"})) return "EQUAD";
    if (Contains(t, {"QU", "QF", "QD"})) return "QUADR";
    if (Contains(t, {"DR", "SS"})) return "DRIFT";
    if (Contains(t, {"RB"})) return "RBEND";
    if (Contains(t, {"SB"})) return "SBEND";
    if (Contains(t, {"SE", "SX", "XT"})) return "SEXTU";
    if (Contains(t, {"SK", "SQ", "EW"})) return "SKEWQ";
    if (Contains(t, {"SO", "OI"})) return "SOLEN";
    if (Contains(t, {"TL", "TH"})) return "THINQ";
    if (Contains(t, {"MU", "MP", "NL", "NO"})) return "MPOLE";
    if (Contains(t, {"HELB", "HELD"})) return "MHELB";
    if (Contains(t, {"WIG"}) || t == "MOD") return "DWIGG";
    if (t == "MHELQ") return "MHELQ";
    if (Contains(t, {"EB"})) return "EBEND";
    if (Contains(t, {"ED"})) return "EDEFL";
    if (Contains(t, {"EP"})) return "EPOLE";
    if (t == "EHELQ") return "EHELQ";
    if (Contains(t, {"CAV", "GAP"})) return "RFCAV";
    // The accepted RFQ cell names are returned as they are; any other text that still contains RFQ
    // at this point is refused with fault 29 instead of falling through to the later tests.
    if (IsRfqCellKey(t)) return t;
    if (Contains(t, {"RFQ"})) {
        fault = 29;
        return "";
    }
    // The combined two-plane names are tested before the single-plane ones: HVPU also contains VP
    // and would otherwise end as VPU. The same holds for HVCOR, which contains VC.
    if (Contains(t, {"HVP", "PHV", "VHP", "PVH"})) return "HVPU";
    if (Contains(t, {"HP", "PH", "PUH"})) return "HPU";
    if (Contains(t, {"VP", "PV", "PUV"})) return "VPU";
    if (Contains(t, {"HVC", "CHV", "VHC", "CVH"})) return "HVCOR";
    if (Contains(t, {"HC", "CH"})) return "HCORR";
    if (Contains(t, {"VC", "CV"})) return "VCORR";
    if (Contains(t, {"SC", "AB"})) return "SCATR";
    if (Contains(t, {"MAT", "IX"})) return "MATRX";
    if (Contains(t, {"RO", "PL"})) return "ROTPL";
    if (Contains(t, {"MAR", "RK"})) return "MARK";
    // Unit compares with this exact string, including its three blanks. Text holding both kinds of
    // bracket counts as an opening one, because this test comes first.
    if (Contains(t, {"("})) return "((   ";
    if (Contains(t, {")"})) return ")";
    // A dipole is rectangular only if both edges equal exactly half the bend: bendX 0.2 with edges
    // 0.1 and 0.1 gives RBEND, with edges 0 it gives SBEND. A DI text without any bend is settled
    // here as SBEND, and one with bends in both planes matches neither dipole test and can end in
    // fault 5.
    if (Contains(t, {"HB"}) || (Contains(t, {"DI"}) && bendZ == 0))
        return bendX != 0 && edge1 == 0.5 * bendX && edge2 == 0.5 * bendX ? "RBEND" : "SBEND";
    if (Contains(t, {"VB"}) || (Contains(t, {"DI"}) && bendX == 0))
        return bendZ != 0 && edge1 == 0.5 * bendZ && edge2 == 0.5 * bendZ ? "RBEND" : "SBEND";
    // The first nonzero strength, in the order thick, thin, skew, picks the type. With all three
    // zero the text stays undecided and falls to fault 5.
    if (Contains(t, {"QS"})) {
        if (quadK != 0) return "QUADR";
        if (thinKL != 0) return "THINQ";
        if (skewK != 0) return "SKEWQ";
    }
    fault = 5;
    return "";
}

// The codes are those that CheckedTypeKey and TChecker put into the fault. A code without a case,
// such as the 0 left by SliceRepair, gives an empty text.
std::string LatticeFaultText(int code) {
    switch (code) {
        case 1: return "Elements cannot have negative lengths.";
        case 2:
            return "Only drifts, magnetic thin lenses, markers, pickups, correctors, matrices, rotation planes and RF "
                   "cavities can have zero length.";
        case 3: return "There is no bracket to close";
        case 4: return "One or more brackets are not closed.";
        case 5: return "This is not a recognisable element type.";
        case 6: return "Edge angles in sector dipoles are restricted to +/-0.7 radian.";
        case 7: return "Lattice must contain at least ONE element with a finite length.";
        case 8: return "Bending is only permitted in one plane, either horizontal or vertical.";
        case 9:
            return "Sector dipoles (SBEND) and electrostatic bends (EBEND) are limited to 2.1 radian.\r\nUnit can be "
                   "subdivided to overcome this limit.";
        case 10:
            return "Rectangular dipoles (RBEND) are limited to 1.4 radian.\r\nPlease use two or more separate units.";
        case 11: return "Too many brackets. Only 30 allowed.";
        case 12: return "Cannot decipher number of repetitions.";
        case 13:
            return "Repetition number is out of range.\r\n-2=Reflect, -1=Invert, 0=Erase and 1-99(max)=Repetitons.";
        case 14: return "Fint, Fringe field integral must be in range 0 to 1.";
        case 17:
            return "Multipole order n is out of range. 2|n|= no. of poles, where 0<|n|<6. \r\nNegative n=skew "
                   "multipoles. Positive n=normal multipoles. \r\n5=decapole,4=octupole,3=sextupole,2=quadrupole, "
                   "1=H-dip., -1=V-dip., -2=skew quad. etc.";
        case 18: return "Pole gap can be zero (i.e. program ignores it), but it cannot be negative.";
        case 19:
            return "Electrostatic multipoles (EPOLE) cannot have zero length because the deflection depends on the "
                   "transit time.\r\nThe length should therefore reflect reality.\r\nUnfortunately there is no "
                   "equivalent of the MPOLE for correcting the optics without affecting the geometry.";
        case 25: return "Thin lens dipoles and thin lens electrostatic bends are limited to 2.1 radian.";
        case 26:
            return "Electrostatic bend has zero angles in, both planes.\r\nHave you put the angle in the column for "
                   "magnetic bends by mistake?";
        case 27:
            return "In the FIRST cavity seen by the beam, the cavity MODE must be zero AND\r\nthe SYNCHRONOUS PHASE "
                   "must be set and in the range -Pi to +Pi.";
        case 28: return "RF frequency cannot be zero or negative.";
        case 29: return "Type contains text \"RFQ\" but is not one of the accepted forms \"RFQC1, RFQC2...RFQC8\".";
        case 30:
            return "Inconsistent geometry for matrix region.\r\nThe shift in position from entry to exit must be the "
                   "same or smaller than the orbit length.";
        case 34: return "The cavity mode cannot be negative.";
        case 35: return "The synchronous phase must be in the range -Pi to +Pi.";
        case 36:
            return "Both the cavity mode and the synchronous phase have been set.\r\nOnly one can be used to fix the "
                   "cavity phase.To switch one off, set either mode=0, or synch. phase=0\r\n[Note that if mode=0 then "
                   "syn. phase=0 is a valid.setting]";
        case 37:
            return "Vertical dipoles cannot be given a normal sextupole component.\r\nRotating a horizontal dipole "
                   "with a sextupole component gives a skew sextupole\r\nSee HELP for explanation.";
        case 38: return "RF frequency must equal that of lead cavity.Please check other phase-locked cavities.";
        case 39: return "Magnetic thin lenses, markers and rotation planes must have zero length.";
        case 40:
            return "Electrostatic deflectors (beam switches) (EDEFL) are limited to 0.2 radian.\r\nFor bigger angles "
                   "use an EBEND.";
        case 42:
            return "Modulation of RFQ vanes is outside allowed limts.\r\nModulation must be positive and in the range "
                   "1.0 to 2.0";
        case 44:
            return "The inscribed circle radius (half gap) in an electrostatic element must be greater than "
                   "zero.\r\nPlease check other electrostatic elements.";
        case 45: return ShortUnitLengthText;
        case 46: return LongUnitLengthText;
        default: return "";
    }
}

// Only the wording differs for code 26: ElectricBend still ends the check with it, like any other
// fault.
std::string LatticeFaultCaption(int code, int row) {
    return (code == 26 ? "WARNING FOR LATTICE DATA : IN UNIT " : "FAULT IN LATTICE DATA : IN UNIT ") + StrInt(row, 5);
}

namespace {

// Holds the bracket counters of one run, so each check needs a new object. The fault is a
// reference to the caller's variable and must outlive the checker.
class TChecker {
public:
    TChecker(bool forSubdivision, TLatticeFault& fault) : forSubdivision_(forSubdivision), fault_(fault) {}

    // Works in passes and stops at the first failure: each unit by itself, the bracket balance,
    // the slice groups, then the cavities. The cavity passes rely on type keys that Unit has
    // already normalised and on modes it has found not to be negative.
    bool Run() {
        int n = CountUnits();
        UnitCount = n;
        LatticeChecked = false;
        LatticeCompressed = false;
        if (n == 0) return Fail(7, 1, 4);
        MarkElementGroups();
        for (int c = 1; c <= n; ++c)
            if (!Unit(c)) return false;
        // Closing has already refused a closing bracket without an opening one, so a difference
        // here means brackets left open. The fault points to the row after the last unit.
        if (opened_ != closed_) return Fail(4, n + 1, 3);

        // The group checks report through status, and 2 ends the run by way of SliceRepair. The
        // units are counted again afterwards so that the cavity passes work with the current
        // number.
        int status = 1;
        CheckScatterGroups(status);
        if (status == 2) return SliceRepair();
        CheckCavityGroups(status);
        if (status == 2) return SliceRepair();
        n = CountUnits();
        UnitCount = n;
        if (!CavityPhases(n) || !CavityFrequencies(n)) return false;

        MarkElementGroups();
        // At this point opened_ equals closed_, so either would give the number of bracket pairs.
        BracketCount = opened_;
        UnitCount = n;
        return true;
    }

private:
    // Records the fault and returns false, so that a rule can leave with one return statement.
    // UnitCount goes to MaxUnits, so after a failed check it no longer holds the number of units
    // counted. The place is a display place, used as given.
    bool Fail(int code, int row, int place) {
        fault_ = {code, row, place};
        UnitCount = MaxUnits;
        return false;
    }
    // For columns known by their logical number: ColumnOrder turns it into the display place that
    // Fail expects.
    bool FailAt(int code, int row, int logicalColumn) { return Fail(code, row, PlaceOf(logicalColumn)); }
    // Ends the run without a fault code. A false result with code 0 therefore tells the caller
    // that the slice groups stopped the check, not a faulty value.
    bool SliceRepair() {
        MarkElementGroups();
        fault_ = {0, 0, 0};
        UnitCount = MaxUnits;
        return false;
    }

    // Length and gap are tested before the type is read, so a negative length is reported even
    // when the type is also unknown. Shapes and walls are corrected without a fault.
    bool Unit(int c) {
        if (UnitLength[c] < 0) return Fail(1, c, 4);
        if (UnitLengthTooShort(UnitLength[c])) return Fail(45, c, 4);
        if (UnitLengthTooLong(UnitLength[c])) return Fail(46, c, 4);
        if (HalfGap[c] < 0) return FailAt(18, c, 30);
        UnitType[c] = Upper(UnitType[c].view());
        for (auto* s : {&ChamberShape1, &ChamberShape2, &ChamberShape3, &ChamberShape4}) {
            char& ch = (*s)[c];
            ch = UpperChar(ch);
            if (ch != 'R' && ch != 'E' && ch != 'S' && ch != 'D') ch = 'R';
        }
        // The two walls of unit c lie at 2c-1 and 2c, so unit 3 uses entries 5 and 6. Equal values
        // leave no opening, for example both 0, and are replaced by -0.1 and 0.1.
        if (WallsX[2 * c] == WallsX[2 * c - 1]) {
            WallsX[2 * c - 1] = -0.1;
            WallsX[2 * c] = 0.1;
        }
        if (WallsZ[2 * c] == WallsZ[2 * c - 1]) {
            WallsZ[2 * c - 1] = -0.1;
            WallsZ[2 * c] = 0.1;
        }
        int code = 0;
        const std::string key = CheckedTypeKey(UnitType[c].str(), BendAngleX[c], BendAngleZ[c], EdgeAngle1[c],
                                               EdgeAngle2[c], QuadK[c], ThinQuadKL[c], SkewQuadK[c], code);
        if (code != 0) return Fail(code, c, 3);
        // Brackets branch off before the key is stored in UnitType, because Closing still has to
        // read the repeat number from the original text.
        if (key == "((   ") return Opening(c);
        if (key == ")") return Closing(c);
        UnitType[c] = key;
        return Rules(c, key);
    }

    bool Opening(int c) {
        UnitType[c] = "((   ";
        ClearUnkept(c, VVane);
        // The counter rises before the test and then serves as the index, so BracketOpenRow is
        // filled from 1 in the order of opening.
        if (++opened_ > MaxBrackets) return Fail(11, c, 3);
        BracketOpenRow[opened_] = c;
        return true;
    }

    // The repeat number is whatever remains after dropping the closing brackets: "))  3" leaves 3.
    // The text is then rewritten in a fixed form that a later check can read again.
    bool Closing(int c) {
        std::string text;
        for (char ch : UnitType[c].view())
            if (ch != ')') text += ch;
        ClearUnkept(c, VVane);
        if (++closed_ > opened_) return Fail(3, c, 3);
        // Numbered in the order of closing, so index k need not join the two ends of one pair.
        // With openings in rows 1 and 2 and closings in rows 3 and 4, index 1 holds rows 1 and 3,
        // although row 3 closes row 2.
        BracketCloseRow[closed_] = c;
        const auto a = text.find_first_not_of(' ');
        const auto b = text.find_last_not_of(' ');
        int count = 0;
        // A missing number is a fault, not a default of one. The npos test must come first, since
        // substr throws when its start lies beyond the text.
        if (a == std::string::npos || !ParseInt(std::string_view(text).substr(a, b - a + 1), count))
            return Fail(12, c, 3);
        if (count < -2 || count > 99) return Fail(13, c, 3);
        BracketRepeat[closed_] = count;
        UnitType[c] = "))" + StrInt(count, 3);
        return true;
    }

    // The bend angle [rad] that a field-defined bend of length L gives: field x L / rigidity.
    static double FieldAngle(double field, double length, double rigidity) {
        // A field of 1 over length 2 at rigidity 10 gives 0.2 rad. A rigidity that is not positive
        // gives 0 instead of a division by zero.
        return rigidity > 0 ? field * length / rigidity : 0.0;
    }

    // With NormalisedDef set, the bend tables hold angles; otherwise they hold fields, and the
    // angle limits are not applied to them.
    bool Dipole(int c, bool sector) {
        ClearUnkept(c, VLength | VBendX | VBendZ | VEdge1 | VEdge2 | VQuad | VSext | VHalfGap | VRoll | VFint);
        const bool norm = NormalisedDef[c];
        if (BendAngleX[c] != 0 && BendAngleZ[c] != 0) return FailAt(8, c, 5);
        // The extra 0.0001 lets an angle entered as exactly 2.1 or 1.4 pass despite rounding.
        const double limit = sector ? 2.1001 : 1.4001;
        const int code = sector ? 9 : 10;
        // A check for subdivision lets sector dipoles exceed the limit, since splitting the unit
        // is the way to bring the angle down. Rectangular dipoles are still held to theirs.
        if (norm && !(sector && forSubdivision_)) {
            if (std::fabs(BendAngleX[c]) > limit) return FailAt(code, c, 5);
            if (std::fabs(BendAngleZ[c]) > limit) return FailAt(code, c, 6);
        }
        // The sextupole value is erased before the fault is reported, so a repeated check no
        // longer stops here for this unit.
        if (BendAngleZ[c] != 0 && SextK[c] != 0) {
            SextK[c] = 0;
            return FailAt(37, c, 10);
        }
        if (sector) {
            if (std::fabs(EdgeAngle1[c]) > 0.7001) return FailAt(6, c, 7);
            if (std::fabs(EdgeAngle2[c]) > 0.7001) return FailAt(6, c, 8);
        } else {
            // The edges of a rectangular dipole are derived, so entered values are overwritten: a
            // bend of -0.2 gives both edges 0.1. For a field definition the angle comes first from
            // field, length and rigidity.
            double a = 0;
            if (norm) {
                a = BendAngleX[c] != 0 ? BendAngleX[c] : BendAngleZ[c];
            } else {
                const double field = BendAngleX[c] != 0 ? BendAngleX[c] : BendAngleZ[c];
                a = FieldAngle(field, UnitLength[c], MagRigidity);
            }
            EdgeAngle1[c] = EdgeAngle2[c] = 0.5 * std::fabs(a);
        }
        if (UnitLength[c] == 0) return Fail(2, c, 4);
        // The cursor goes to the face's own column: the entry's (31) or the exit's (29).
        for (const TBendFace face : {TBendFace::Entry, TBendFace::Exit})
            if (FaceFringeInt(c, face) > 1 || FaceFringeInt(c, face) < 0)
                return FailAt(14, c, face == TBendFace::Entry ? 31 : 29);
        return true;
    }

    bool NeedsLength(int c) { return UnitLength[c] == 0 ? Fail(2, c, 4) : true; }
    bool ZeroLength(int c) { return UnitLength[c] != 0 ? FailAt(39, c, 4) : true; }
    // Stricter than the test in Unit, which refuses only negative gaps: an electrostatic element
    // also needs a gap above zero.
    bool ElectricGap(int c) { return HalfGap[c] <= 0 ? FailAt(44, c, 30) : true; }

    // Serves both kinds: the magnetic one must have zero length, the electric one a finite length
    // and a gap. The angle limit applies only to order 1 or -1, where the strength is a bend
    // angle. Order 0 is refused, as is anything beyond 5 either way.
    bool Multipole(int c, PosTable& knl, int knlColumn, bool electric) {
        const bool norm = NormalisedDef[c];
        const int n = MultipoleOrder[c];
        if (!electric && !ZeroLength(c)) return false;
        if (norm && std::abs(n) == 1 && std::fabs(knl[c]) > 2.1001) return FailAt(25, c, knlColumn);
        if (n < -5 || n > 5 || n == 0) return FailAt(17, c, 13);
        if (electric) {
            if (UnitLength[c] == 0) return Fail(19, c, 4);
            return ElectricGap(c);
        }
        return true;
    }

    // A deflector may have zero angle in both planes, a bend may not. ClearUnkept has zeroed the
    // edge angles, which is final for a bend, while a deflector gets its exit edge below.
    bool ElectricBend(int c, bool deflector) {
        ClearUnkept(c, VLength | VEBendX | VEBendZ | VHalfGap | VRoll);
        const bool norm = NormalisedDef[c];
        if (EBendAngleX[c] != 0 && EBendAngleZ[c] != 0) return FailAt(8, c, 18);
        if (!deflector) {
            if (EBendAngleX[c] == 0 && EBendAngleZ[c] == 0) return FailAt(26, c, 18);
            if (norm && std::fabs(EBendAngleX[c]) > 2.1001) return FailAt(9, c, 18);
            if (norm && std::fabs(EBendAngleZ[c]) > 2.1001) return FailAt(9, c, 19);
        } else {
            if (norm && std::fabs(EBendAngleX[c]) > 0.2001) return FailAt(40, c, 18);
            if (norm && std::fabs(EBendAngleZ[c]) > 0.2001) return FailAt(40, c, 19);
            double a = 0;
            if (norm) {
                a = EBendAngleX[c] != 0 ? EBendAngleX[c] : EBendAngleZ[c];
            } else {
                const double field = EBendAngleX[c] != 0 ? EBendAngleX[c] : EBendAngleZ[c];
                a = FieldAngle(field, UnitLength[c], ElecRigidity);
            }
            // The whole bend goes to the exit edge: an angle of -0.1 gives edges 0 and 0.1. Field
            // definitions use the electric rigidity here, not the magnetic one.
            EdgeAngle1[c] = 0;
            EdgeAngle2[c] = std::fabs(a);
        }
        if (!NeedsLength(c)) return false;
        return ElectricGap(c);
    }

    // Expects a key from CheckedTypeKey. A branch first clears what its type does not use, then
    // tests the rest, so a leftover value from another type cannot raise a fault.
    bool Rules(int c, const std::string& k) {
        if (k == "EQUAD") {
            ClearUnkept(c, VLength | VEQuad | VHalfGap | VRoll);
            return NeedsLength(c) && ElectricGap(c);
        }
        if (k == "QUADR") {
            ClearUnkept(c, VLength | VQuad | VSext | VHalfGap | VRoll);
            return NeedsLength(c);
        }
        if (k == "DRIFT") {
            ClearUnkept(c, VLength);
            return true;
        }
        if (k == "RBEND") return Dipole(c, false);
        if (k == "SBEND") return Dipole(c, true);
        if (k == "SEXTU") {
            ClearUnkept(c, VLength | VSext | VRoll);
            return NeedsLength(c);
        }
        if (k == "SKEWQ") {
            ClearUnkept(c, VLength | VSkew | VRoll);
            return NeedsLength(c);
        }
        if (k == "SOLEN") {
            ClearUnkept(c, VLength | VSol | VEnd1 | VEnd2 | VRoll);
            // Only 1, -1 and -999 are kept as end codes; any other value becomes 0 without a
            // fault.
            for (auto* e : {&SolenoidEnd1, &SolenoidEnd2}) {
                int& v = (*e)[c];
                if (v != 1 && v != -1 && v != -999) v = 0;
            }
            return NeedsLength(c);
        }
        if (k == "THINQ") {
            // The length is kept although it must be zero, so that ZeroLength can report a wrong
            // one instead of having it erased unseen.
            ClearUnkept(c, VLength | VThin | VRoll);
            return ZeroLength(c);
        }
        if (k == "MPOLE") {
            ClearUnkept(c, VLength | VKnL | VOrder | VRoll);
            return Multipole(c, MultipoleKnL, 12, false);
        }
        if (k == "MHELB" || k == "DWIGG") {
            ClearUnkept(c, VLength | VHalfGap | VRoll);
            return NeedsLength(c);
        }
        if (k == "MHELQ") {
            ClearUnkept(c, VLength | VQuad | VRoll);
            return NeedsLength(c);
        }
        if (k == "EBEND") return ElectricBend(c, false);
        if (k == "EDEFL") return ElectricBend(c, true);
        if (k == "EPOLE") {
            ClearUnkept(c, VLength | VEKnL | VOrder | VHalfGap | VRoll);
            return Multipole(c, EMultipoleKnL, 21, true);
        }
        if (k == "EHELQ") {
            ClearUnkept(c, VLength | VEQuad | VHalfGap | VRoll);
            return NeedsLength(c) && ElectricGap(c);
        }
        if (k == "RFCAV") {
            // A cavity of no length is a thin gap (MAD-X rings have many).
            ClearUnkept(c, VLength | VVolt | VFreq | VPhase | VMode | VGroup);
            if (CavityMode[c] < 0) return FailAt(34, c, 26);
            if (RFFrequency[c] <= 0) return FailAt(28, c, 24);
            return true;
        }
        if (IsRfqCellKey(k)) {
            ClearUnkept(c, VLength | VVolt | VFreq | VPhase | VVane | VHalfGap);
            // The group code is not in the kept set, so this must follow ClearUnkept, which has
            // just set it to 0.
            UnitGroupCode[c] = 1;
            if (!NeedsLength(c)) return false;
            // The sign is dropped before the range test, so -1.5 is stored as 1.5 and accepted,
            // while 0 is refused.
            VaneModulation[c] = std::fabs(VaneModulation[c]);
            if (VaneModulation[c] > 2.001 || VaneModulation[c] < 1.0) return FailAt(42, c, 28);
            if (RFFrequency[c] <= 0) return FailAt(28, c, 24);
            return true;
        }
        if (k == "HVPU" || k == "HPU" || k == "VPU" || k == "HVCOR" || k == "HCORR" || k == "VCORR") {
            ClearUnkept(c, VLength | VVane);
            return true;
        }
        if (k == "SCATR") {
            ClearUnkept(c, VLength | VVane | VGroup);
            return NeedsLength(c);
        }
        if (k == "MATRX") {
            ClearUnkept(c, VLength | VRoll | VVane | VGroup);
            // The orbit length cannot be shorter than the straight shift from entry to exit.
            // Squares are compared, which avoids a root: shifts 3, 4 and 0 give 25, so length 5
            // passes and 4.9 (24.01) fails. A unit without a matrix set is not tested.
            const int m = MatrixSetOfUnit(c);
            if (m > 0) {
                const TMatrixSet& s = AuxMatrixSets[m];
                const double shift2 = s.ShiftX * s.ShiftX + s.ShiftS * s.ShiftS + s.ShiftZ * s.ShiftZ;
                if (UnitLength[c] * UnitLength[c] < shift2) return Fail(30, c, 2);
            }
            return true;
        }
        if (k == "ROTPL") {
            ClearUnkept(c, VLength | VRoll | VVane);
            return ZeroLength(c);
        }
        if (k == "MARK") {
            ClearUnkept(c, VLength | VVane);
            return ZeroLength(c);
        }
        return Fail(5, c, 3);
    }

    // Visits the first unit of each cavity and copies its mode and group code to the other slices.
    // The lead cavity gets mode 0 and needs a phase within Pi; later ones may use either mode or
    // phase, not both.
    bool CavityPhases(int n) {
        bool first = true;
        int i = 1;
        while (i <= n) {
            if (!(UnitType[i] == "RFCAV")) {
                ++i;
                continue;
            }
            const int set = CavitySetOfUnit(i);
            // At least 1, so that the step at the end of the loop always moves on.
            const int s = set > 0 ? std::max(AuxCavitySets[set].Slices, 1) : 1;
            const double phase = std::fabs(SyncPhase[i]);
            if (first) {
                CavityMode[i] = 0;
                if (phase > std::numbers::pi) return FailAt(27, i, 25);
                first = false;
            } else if (CavityMode[i] == 0) {
                if (phase > std::numbers::pi) return FailAt(35, i, 25);
            } else if (phase > std::numbers::pi || SyncPhase[i] == 0) {
                SyncPhase[i] = 999.0;
            } else {
                return FailAt(36, i, 25);
            }
            // The slices get phase 999 even when their mode is 0, which would fail the range test
            // if they were visited themselves; the jump by s skips them. The limit n guards
            // against a set that claims more slices than there are units.
            for (int k = i + 1; k <= i + s - 1 && k <= n; ++k) {
                CavityMode[k] = CavityMode[i];
                UnitGroupCode[k] = UnitGroupCode[i];
                SyncPhase[k] = 999.0;
            }
            i += s;
        }
        return true;
    }

    // Compares the cavities of a group with its first unit f and reports the first one that
    // differs. The comparison is exact, so even a rounding difference counts. Units of other types
    // between f and l are passed over, and l of 0 means no further group.
    bool CavityFrequencies(int n) {
        int start = 1;
        while (start <= n) {
            int f = 0, l = 0;
            NextCavityGroup(start, f, l);
            if (l == 0) break;
            for (int k = f + 1; k <= l; ++k)
                if (UnitType[k] == "RFCAV" && RFFrequency[k] != RFFrequency[f]) return FailAt(38, k, 24);
            if (l >= n) break;
            start = l + 1;
        }
        return true;
    }

    bool forSubdivision_;
    TLatticeFault& fault_;
    int opened_ = 0, closed_ = 0;
};

}  // namespace

// The entry point: it clears the caller's fault and runs a new checker, so the bracket counters
// start at 0. Besides testing, it normalises types, clears unused values and derives edges in the
// global tables, and changes made before a failure are not undone.
bool CheckLatticeData(bool forSubdivision, TLatticeFault& fault) {
    fault = {};
    TChecker checker(forSubdivision, fault);
    return checker.Run();
}

}  // namespace latticor
