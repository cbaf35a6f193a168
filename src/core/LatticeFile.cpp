// Lattice file writer, reader and import.
#include "core/LatticeFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/TextFileIO.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

using ValueOf = double (*)(int);

// The writers and ConvertUnit share this test, so the four values of an RF unit are packed and
// unpacked by the same choice of types. A key accepted here changes both directions at once.
bool IsRFKey(std::string_view t) {
    return t == "RFCAV" || IsRfqCellKey(t);
}

// Keys that format 3.5 does not know and writes as drifts.
bool IsUnknownTo35(std::string_view t) {
    // The match is exact, against keys of five characters. RF keys are left to IsRFKey below, so a
    // cell key added there also becomes a drift in format 3.5.
    static constexpr std::string_view keys[] = {"ROTPL", "SCATR", "MATRX", "DWIGG", "MHELB", "MHELQ", "EBEND",
                                                "EDEFL", "EQUAD", "EPOLE", "EHELB", "EHELQ"};
    for (auto k : keys)
        if (t == k) return true;
    return IsRFKey(t);
}

// Rounds a file's real number to int without an out-of-range cast, which is undefined in C++. The
// negated test also catches NaN: 3e9 gives INT_MAX, -3e9 gives INT_MIN, and NaN, for which x > 0
// is false, gives INT_MIN.
int RoundToInt(double x) {
    if (!(x > INT_MIN && x < INT_MAX)) return x > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(Round(x));
}

// The unit name written while an off-axis or distorted orbit is active: at most 7 characters of the name, the
// position right-aligned in 5, blanks replaced by underscores.
std::string UniqueFileName(int i) {
    // The position makes units of one name distinct: the name QUADFOC1 at position 12 becomes
    // QUADFOC___12, and at position 340 QUADFOC__340.
    std::string n = UnitName[i].str().substr(0, 7) + StrInt(i, 5);
    // Seven characters of name and five of position fill the 12 that ReadUnitRecord takes for a
    // name, so a wider position is cut at its end.
    if (n.size() > 12) n.resize(12);
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
}

// Both layouts take the unit name from here, so an active off-axis or distorted orbit changes the
// names in either format while UnitName itself stays as it is.
std::string WrittenName(int i) {
    return (OffAxisOrbitOn || DistortedOrbitOn) ? UniqueFileName(i) : UnitName[i].str();
}

// Turns the index of the first free set into the number of sets to write: 4 gives 3, 1 gives 0,
// and -1, a full table, gives AuxSetCount. Sets 1 to that number are written, so the used ones
// must stand together from 1 on. With omit the count is still written, as 0, which keeps the
// reader in step.
int AuxCount(int firstFree, bool omit) {
    if (omit) return 0;
    return firstFree == -1 ? AuxSetCount : firstFree - 1;
}

// Four texts, the version code and the unit count, in the order ReadLatticeFile takes them. The
// code has to come before the unit records because the reader chooses their layout by it;
// ImportLatticeFile skips exactly four texts to reach it.
void WriteHeader(LineWriter& w, double format) {
    w.Text(RunDate.view());
    w.Text(LatticeName.view());
    w.Text(TreatedAs.view());
    w.Text(UserTitle.view());
    w.Int(VersionCodeOf(format));
    w.Int(UnitCount);
}

// The file carries no field names, so ReadEddySet must take the same values in the same order.
// Format 4.0 adds two of them in the middle of the record, the end plate resistivity and the
// reserved value, and both functions have to branch at the same two places.
void WriteEddySet(LineWriter& w, const TEddySet& e, bool format40) {
    w.Int(e.UnitIndex);
    w.Text(e.Name.view());
    w.Text(e.TypeKey.view());
    w.Real(e.WallThickness);
    w.Real(e.WallResistivity);
    w.Real(e.LaminationThickness);
    w.Real(e.EndPlateThickness);
    w.Real(e.LaminationResistivity);
    if (format40) w.Real(e.EndPlateResistivity);
    w.Real(e.IronPathLength);
    if (format40) w.Real(e.Reserved);
    w.Real(e.RampStartField);
    w.Real(e.RampEndField);
    w.Real(e.RampDuration);
    for (int k = 1; k <= 9; ++k) w.Real(e.ChamberTau[k]);
    w.Real(e.PoleWidth);
    w.Real(e.LaminationTau);
    w.Real(e.EndPlateTau);
    for (int k = 1; k <= 9; ++k) w.Real(e.YokeTau[k]);
    w.Flag(e.ChamberIncluded);
    w.Flag(e.YokeIncluded);
    w.Flag(e.SolidYoke);
}

// The chamber walls of unit i (x low, x high, z low, z high) and the survey start (coordinate and angle
// pairs), written alike by both layouts.
void WriteWalls(LineWriter& w, int i) {
    // The walls are stored in pairs, the low one of unit i at 2i - 1 and the high one at 2i: unit
    // 3 has its walls at 5 and 6.
    for (double v : {WallsX[2 * i - 1], WallsX[2 * i], WallsZ[2 * i - 1], WallsZ[2 * i]}) w.Real(v);
}
void WriteSurveyStart(LineWriter& w) {
    for (const PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        w.Real((*t)[1]);
        w.Real((*t)[2]);
    }
}

// The material fields of a scatterer set, written alike by both layouts.
void WriteScatterMaterial(LineWriter& w, const TScatterSet& s) {
    // ReadBlock40 takes these fields back inside its own scatterer loop, not through a matching
    // helper. A field added or moved here has to be added or moved there too.
    w.Text(s.Material.view());
    w.Int(s.AtomicNumber);
    w.Real(s.AtomicMass);
    w.Real(s.NuclearSlope);
    w.Real(s.Density);
    w.Real(s.RadiationLength);
    w.Real(s.NuclearCollisionLength);
    w.Real(s.NuclearInelasticLength);
    for (int r = 1; r <= 3; ++r) w.Real(s.Reserved[r]);
}

// Serves the helical dipole and the helical quadrupole tables alike; ReadHelixSet is its mirror
// image and must keep the same order.
void WriteHelixSet(LineWriter& w, const THelixSet& h) {
    w.Text(h.Name.view());
    w.Text(h.TypeKey.view());
    w.Int(h.Slices);
    w.Real(h.TotalLength);
    w.Real(h.Value);
    w.Int(h.Sense);
}

// Writes one record for each unit, then three settings of the whole lattice, then, for a checked
// lattice, the beam data, auxiliary tables and notebook that ReadBlock40 reads. Four values of
// each record depend on the unit's type: they are gathered in g here, read into the bend and edge
// tables by ReadUnitRecord and sorted out again by ConvertUnit.
void WriteBody40(LineWriter& w, bool omitAux, int mode) {
    // Chooses the form of one strength: mode 1 asks the normalised function, mode 2 the field
    // function, and other modes write the stored value unchanged. The two functions are called
    // only when their mode asks for them.
    auto conv = [mode](int i, double stored, ValueOf norm, ValueOf field) {
        if (mode == 1) return norm(i);
        if (mode == 2) return field(i);
        return stored;
    };
    for (int i = 1; i <= UnitCount; ++i) {
        const std::string_view t = UnitType[i].view();
        double g[4] = {0, 0, 0, 0};
        if (t == "THINQ") {
            g[0] = conv(i, ThinQuadKL[i], ThinQuadKLOf, ThinQuadFieldOf);
        } else if (t == "MPOLE") {
            g[0] = conv(i, MultipoleKnL[i], MultipoleKnLOf, MultipoleFieldOf);
            // The order travels as a real number because the four places of the group are reals;
            // ConvertUnit rounds it back to an integer.
            g[1] = MultipoleOrder[i];
        } else if (t == "SKEWQ") {
            g[0] = conv(i, SkewQuadK[i], SkewQuadKOf, SkewQuadGradientOf);
        } else if (t == "SOLEN") {
            // The second place stays 0 for a solenoid. Its two end values go to places three and
            // four, where ConvertUnit looks for them.
            g[0] = conv(i, SolenoidK[i], SolenoidKOf, SolenoidFieldOf);
            g[2] = SolenoidEnd1[i];
            g[3] = SolenoidEnd2[i];
        } else if (t == "EBEND" || t == "EDEFL") {
            g[0] = conv(i, EBendAngleX[i], EBendAngleXOf, EBendFieldXOf);
            g[1] = conv(i, EBendAngleZ[i], EBendAngleZOf, EBendFieldZOf);
        } else if (t == "EQUAD" || t == "EHELQ") {
            g[0] = conv(i, EQuadK[i], EQuadKOf, EQuadVoltageOf);
        } else if (IsRFKey(t)) {
            // Of the four RF values the last alone depends on the mode: mode 1 writes the harmonic
            // number and mode 2 the frequency. Voltage, phase and cavity mode are written as
            // stored.
            g[0] = RFVoltage[i];
            g[1] = SyncPhase[i];
            g[2] = CavityMode[i];
            g[3] = conv(i, RFFrequency[i], HarmonicNumberOf, RFFrequencyOf);
        } else if (t == "EPOLE") {
            g[0] = conv(i, EMultipoleKnL[i], EMultipoleKnLOf, EMultipoleFieldOf);
            g[1] = MultipoleOrder[i];
        } else {
            // Every type without a branch above ends here, drifts included. A type that keeps its
            // strengths in tables of its own needs a branch here and the matching one in
            // ConvertUnit, or those strengths do not reach the file.
            g[0] = conv(i, BendAngleX[i], BendAngleXOf, BendFieldXOf);
            g[1] = conv(i, BendAngleZ[i], BendAngleZOf, BendFieldZOf);
            g[2] = EdgeAngle1[i];
            g[3] = EdgeAngle2[i];
        }
        // From here on the record has the same order for each type, and it is the order
        // ReadUnitRecord expects for layout 40.
        w.Text(WrittenName(i));
        w.Text(UnitAlias[i].view());
        w.Text(t);
        w.Real(UnitLength[i]);
        for (double v : g) w.Real(v);
        w.Real(conv(i, QuadK[i], QuadKOf, QuadGradientOf));
        w.Real(conv(i, SextK[i], SextKOf, SextGradientOf));
        WriteWalls(w, i);
        // The shapes live in four separate tables, so they are gathered into one text of four
        // characters, which the reader takes back as a group.
        const char shapes[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
        w.Text(std::string_view(shapes, 4));
        w.Real(HalfGap[i]);
        w.Real(FringeInt[i]);
        w.Real(VaneModulation[i]);
        w.Real(RollAngle[i]);
        w.Int(UnitGroupCode[i]);
        // This flag tells how the strengths just written are to be understood, so it must agree
        // with conv. Mode 1 marks each unit normalised, mode 2 marks each as given by field, and
        // with stored values each unit keeps its own flag.
        w.Flag(mode == 1 ? true : mode == 2 ? false : NormalisedDef[i]);
    }
    w.Flag(TransverseLayout);
    w.Flag(QuadFringeCorrection);
    w.Int(ChromaticityFormula);
    // The rest is the block that content digit 3 announces. VersionCodeOf gives a format above 3.0
    // that digit exactly when the lattice is checked, so this test and the header agree; changing
    // one without the other would make the reader look for a block that is not there or miss one
    // that is.
    if (!LatticeChecked) return;

    // Of each table just the value at position 1 is written, not the course along the lattice.
    for (const PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong,
                              &AlphaLong})
        w.Real((*t)[1]);
    WriteSurveyStart(w);
    // The order here is that of the file and differs from the order of the array HalfWidths, which
    // serves the state swap. ReadBlock40 repeats this one.
    for (double hw : {ElemHalfWidthDipole, ElemHalfWidthRF, ElemHalfWidthQuad, ElemHalfWidthSolenoid,
                      ElemHalfWidthSext, ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend,
                      ElemHalfWidthEQuad})
        w.Real(hw);
    w.Real(EmittanceX[1]);
    w.Real(SigmasX);
    w.Real(EmittanceZ[1]);
    w.Real(SigmasZ);
    w.Real(EmittanceLong[1]);
    w.Real(SigmasLong);
    w.Real(MomentumOffset[1]);
    w.Real(MomentumSpread[1]);
    w.Flag(BunchedBeam);
    w.Text(IonName.view());
    w.Int(ParticleIndex);
    w.Real(RestMass);
    w.Int(ChargeState);
    w.Int(NeutronCount);
    w.Real(BeamCurrent);
    w.Real(SpChFormFactor);
    w.Real(KinEnergy[1]);
    w.Text(UserIonName1.view());
    w.Real(UserIonMass1);
    w.Int(UserIonCharge1);
    w.Int(UserIonNeutrons1);
    w.Int(UserIonA1);
    w.Text(UserIonName2.view());
    w.Real(UserIonMass2);
    w.Int(UserIonCharge2);
    w.Int(UserIonNeutrons2);
    w.Int(UserIonA2);
    w.Flag(BeamIonConfirmed);

    // Each table below is its count followed by that many sets. The count is written even when it
    // is 0, since the reader expects one for each table.
    int n = AuxCount(FreeEddySet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteEddySet(w, AuxEddySets[k], true);

    n = AuxCount(FreeScatterSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TScatterSet& s = AuxScatterSets[k];
        w.Text(s.Name.view());
        w.Int(s.Steps);
        w.Int(s.Slices);
        w.Real(s.TotalLength);
        WriteScatterMaterial(w, s);
        w.Text(s.Shape.view());
    }

    n = AuxCount(FreeMatrixSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TMatrixSet& m = AuxMatrixSets[k];
        w.Text(m.Name.view());
        for (double v : {m.ShiftX, m.ShiftS, m.ShiftZ, m.ShiftAngleX, m.ShiftRoll, m.ShiftElevation, m.MomentumGain})
            w.Real(v);
        for (int e = 1; e <= 36; ++e) w.Real(m.Matrix[e]);
    }

    n = AuxCount(FreeCavitySet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TCavitySet& c = AuxCavitySets[k];
        w.Text(c.Name.view());
        w.Int(c.Steps);
        w.Int(c.Slices);
        for (int h = 1; h <= 12; ++h) w.Real(c.Harmonics[h]);
        for (int h = 1; h <= 12; ++h) w.Real(c.NormHarmonics[h]);
        w.Real(c.TotalLength);
    }

    // The RFQ data are one record, not a table: they have no count and are written even when the
    // auxiliary sets are omitted.
    w.Int(AuxRFQData.Steps);
    w.Int(AuxRFQData.Slices);

    n = AuxCount(FreeHelDipoleSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteHelixSet(w, AuxHelDipoleSets[k]);

    n = AuxCount(FreeEBendSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        w.Text(AuxEBendSets[k].Name.view());
        w.Real(AuxEBendSets[k].TransverseCurvature);
    }

    n = AuxCount(FreeHelQuadSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteHelixSet(w, AuxHelQuadSets[k]);

    n = AuxCount(FreeWigglerSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TWigglerSet& g = AuxWigglerSets[k];
        w.Text(g.Name.view());
        w.Text(g.TypeKey.view());
        w.Int(g.Slices);
        w.Real(g.TotalLength);
        for (int h = 1; h <= 6; ++h) w.Real(g.Harmonics[h]);
        w.Real(g.PoleRatio);
        w.Int(g.EntryBendSign);
        w.Real(g.MaxField);
    }

    // The count goes first so that the reader knows where the notebook ends. ReadBlock40 asks for
    // at most 255 characters of a line.
    w.Int(static_cast<long long>(NotebookLines.size()));
    for (const std::string& line : NotebookLines) w.Text(line);
}

// Writes the shorter records of format 3.5. It has no value mode and no flag for one: all
// strengths go out through the normalising functions, and ConvertUnit marks units of such files as
// normalised when they are read.
void WriteBody35(LineWriter& w, bool omitAux) {
    for (int i = 1; i <= UnitCount; ++i) {
        const std::string_view t = UnitType[i].view();
        double g[4] = {0, 0, 0, 0};
        if (t == "SKEWQ") {
            g[0] = SkewQuadKOf(i);
        } else if (t == "THINQ") {
            g[0] = ThinQuadKLOf(i);
        } else if (t == "MPOLE") {
            g[0] = MultipoleKnLOf(i);
            g[1] = MultipoleOrder[i];
        } else if (t == "SOLEN") {
            g[0] = SolenoidKOf(i);
            g[2] = SolenoidEnd1[i];
            g[3] = SolenoidEnd2[i];
        } else {
            g[0] = BendAngleXOf(i);
            g[1] = BendAngleZOf(i);
            g[2] = EdgeAngle1[i];
            g[3] = EdgeAngle2[i];
        }
        w.Text(WrittenName(i));
        // A type the format lacks is named a drift but keeps its length, so the units behind it
        // stay at their places along the lattice.
        w.Text(IsUnknownTo35(t) ? std::string_view("DRIFT") : t);
        w.Real(UnitLength[i]);
        for (double v : g) w.Real(v);
        w.Real(QuadKOf(i));
        w.Real(SextKOf(i));
        WriteWalls(w, i);
        // The format has room for one chamber shape, the first of the four. On reading,
        // ConvertUnit copies it to the other three.
        w.Text(std::string_view(&ChamberShape1[i], 1));
        w.Real(HalfGap[i]);
    }
    // The version code follows the same condition: format 3.5 gives 353 for a checked lattice,
    // otherwise 350 or, when compressed, 352.
    if (!LatticeChecked) return;

    for (const PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ})
        w.Real((*t)[1]);
    WriteSurveyStart(w);
    // Both emittances come before both sigmas here, whereas the 4.0 body writes each emittance
    // followed by its sigmas. ReadOldBlock follows this order, so the two bodies cannot share
    // these lines.
    w.Real(EmittanceX[1]);
    w.Real(EmittanceZ[1]);
    w.Real(SigmasX);
    w.Real(SigmasZ);
    w.Real(MomentumOffset[1]);
    w.Real(MomentumSpread[1]);
    w.Text(IonName.view());
    w.Int(ParticleIndex);
    w.Real(RestMass);
    w.Int(ChargeState);
    w.Int(NeutronCount);
    w.Real(BeamCurrent);
    w.Real(SpChFormFactor);
    w.Real(KinEnergy[1]);

    int n = AuxCount(FreeEddySet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteEddySet(w, AuxEddySets[k], false);

    n = AuxCount(FreeScatterSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TScatterSet& s = AuxScatterSets[k];
        w.Int(1);
        w.Text(s.Name.view());
        w.Text("DRIFT");
        WriteScatterMaterial(w, s);
        w.Real(0.002);
        w.Text(s.Shape.view());
    }
}

// ---- Reading ------------------------------------------------------------------------------------------------

// The layout family of a version code: trunc(code / 10), 20 for every code below 300; 0 when no layout fits.
int LayoutOf(int code) {
    // Examples: 353 gives 35, 403 and 413 both give 40, and 361 gives 0, which the callers refuse
    // as an invalid number. The last digit is dropped by the integer division, since it tells the
    // content and not the layout.
    if (code < 300) return 20;
    const int w = code / 10;
    if (w >= 40) return 40;
    if (w >= 36) return 0;
    return w;
}

// Each newer layout extends the record, so an older one leaves early: 20 ends after the sextupole
// strength, 30 after the walls and one shape, 31 to 35 after the half gap. Fields not reached keep
// what they held. The unit is not usable until ConvertUnit has run on it with the same layout.
void ReadUnitRecord(LineReader& r, int i, int layout) {
    UnitName[i] = r.Text(12);
    if (layout >= 40) UnitAlias[i] = r.Text(30);
    UnitType[i] = r.Text(5);
    UnitLength[i] = r.Real();
    // These four values mean bend and edge angles just for some types. They are parked in those
    // tables whatever the type is, and ConvertUnit moves them to where they belong.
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
        // The array starts from the unit's present shapes, so a place that Chars leaves untouched
        // keeps its shape when the four are stored back.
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

// Brings one unit read from a file of the given layout into the current model: old keys renamed, fields the
// format lacks fixed, the group of four moved to the tables of the type, old multipole orders raised.
void ConvertUnit(int i, int layout) {
    // The old keys have to be replaced before the type is compared below, since the branches know
    // just the new ones. A NONLI unit thus also gets the treatment of an MPOLE.
    if (UnitType[i] == "THINL") UnitType[i] = "THINQ";
    if (UnitType[i] == "NONLI") UnitType[i] = "MPOLE";
    // Files before format 4.0 give one shape for the whole chamber, hold normalised strengths and
    // have no fringe integral. These fields are set here so that nothing of the previous lattice
    // stays in them.
    if (layout < 40) {
        ChamberShape2[i] = ChamberShape1[i];
        ChamberShape3[i] = ChamberShape1[i];
        ChamberShape4[i] = ChamberShape1[i];
        NormalisedDef[i] = true;
        FringeInt[i] = 0.0;
    }
    const std::string_view t = UnitType[i].view();
    if (t == "THINQ") {
        // The value is moved, not copied: left in BendAngleX it would count as a bend angle of a
        // thin quadrupole. The branches below clear each parking place they empty for the same
        // reason. It also means that this function must run once per unit read; a second run would
        // move the zeros.
        ThinQuadKL[i] = BendAngleX[i];
        BendAngleX[i] = 0;
    } else if (t == "MPOLE" || t == "EPOLE") {
        (t == "MPOLE" ? MultipoleKnL : EMultipoleKnL)[i] = BendAngleX[i];
        // Undoes the writer's conversion of the order to a real number; a value beyond the range
        // of int is clamped by RoundToInt.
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
        // For an RF unit all four parking places are in use, so both bend and both edge angles are
        // cleared.
        RFVoltage[i] = BendAngleX[i];
        SyncPhase[i] = BendAngleZ[i];
        CavityMode[i] = EdgeAngle1[i];
        RFFrequency[i] = EdgeAngle2[i];
        BendAngleX[i] = 0;
        BendAngleZ[i] = 0;
        EdgeAngle1[i] = 0;
        EdgeAngle2[i] = 0;
    }
    // Layouts 20 to 32 count multipole orders 0 to 4 one lower than the program does: 2 becomes 3,
    // while 5 stays 5. This has to follow the branch above, which sets the order from the file.
    if (layout < 33 && t == "MPOLE" && MultipoleOrder[i] >= 0 && MultipoleOrder[i] <= 4) ++MultipoleOrder[i];
}

constexpr int Pos1Count = 17;
// The readers write position 1 alone in these tables, so a backup needs 17 numbers and not 17
// whole tables. A table of which a reader starts to fill position 1 belongs in this list, with
// Pos1Count raised.
PosTable* const Pos1Tables[Pos1Count] = {&BetaX,      &AlphaX,     &DispX,          &DispPrimeX,     &BetaZ,
                                         &AlphaZ,     &DispZ,      &DispPrimeZ,     &BetaLong,       &AlphaLong,
                                         &EmittanceX, &EmittanceZ, &EmittanceLong,  &MomentumOffset, &MomentumSpread,
                                         &EnvelopeMomentumOffset, &KinEnergy};

// Everything the reader may write, kept so that a refused file leaves the program as it was.
struct ReaderState {
    Table<TUnitName, 1, MaxPositions> name;
    Table<TUnitAlias, 1, MaxPositions> alias;
    Table<TTypeKey, 1, MaxPositions> type;
    PosTable length, bx, bz, e1, e2, qk, sk, hg, fi, vm, roll;
    PosTable skew, thin, knl, sol, ebx, ebz, eqk, eknl, volt, phase, cmode, freq;
    PosIntTable group, order, end1, end2;
    PosPairTable wx, wz;
    Table<char, 1, MaxPositions> c1, c2, c3, c4;
    Table<bool, 1, MaxPositions> norm;
    ShortString<12> runDate;
    ShortString<18> latticeName, treatedAs;
    ShortString<69> userTitle;
    int unitCount = 0;
    double fileFormat = 0;
    Table<bool, 0, StatusFlagCount - 1> flags;
    bool checked = false, compressed = false;
    // In the order of Pos1Tables; the index is the only link between a value and its table.
    double pos1[Pos1Count] = {};
    double survey[6] = {};
    double sigmas[3] = {};
    double halfWidths[9] = {};
    bool layout = false, quadFringe = false, bunched = false, confirmed = false;
    int chromFormula = 0;
    TIonName ion, user1, user2;
    int particle = 0, charge = 0, neutrons = 0, massNumber = 0;
    double restMass = 0, current = 0, formFactor = 0;
    double uMass1 = 0, uMass2 = 0;
    int uCharge1 = 0, uCharge2 = 0, uNeutrons1 = 0, uNeutrons2 = 0, uA1 = 0, uA2 = 0;
    // These two belong to the program's settings, but ReadOldBlock stores the momentum offset and
    // spread of layouts 31 to 33 there, so they are part of what a backup has to hold.
    double entryOffset = 0, entrySpread = 0;
    Table<TEddySet, 1, AuxSetCount> eddy;
    Table<TScatterSet, 1, AuxSetCount> scatter;
    Table<TMatrixSet, 1, AuxSetCount> matrix;
    Table<TCavitySet, 1, AuxSetCount> cavity;
    Table<THelixSet, 1, AuxSetCount> helDipole, helQuad;
    Table<TEBendSet, 1, AuxSetCount> ebend;
    Table<TWigglerSet, 1, AuxSetCount> wiggler;
    TRFQData rfq;
    std::vector<std::string> notebook;
};

// Any order would do here, as the same index is used on both swaps. It is not the order of the
// half widths in a file.
double* const HalfWidths[9] = {&ElemHalfWidthDipole, &ElemHalfWidthQuad,     &ElemHalfWidthSext,
                               &ElemHalfWidthThinLens, &ElemHalfWidthRF,     &ElemHalfWidthSolenoid,
                               &ElemHalfWidthMonitor, &ElemHalfWidthEBend,   &ElemHalfWidthEQuad};

// Swaps the program's state with s; called twice it restores what was there.
void ExchangeState(ReaderState& s) {
    std::swap(s.name, UnitName);
    std::swap(s.alias, UnitAlias);
    std::swap(s.type, UnitType);
    std::swap(s.length, UnitLength);
    std::swap(s.bx, BendAngleX);
    std::swap(s.bz, BendAngleZ);
    std::swap(s.e1, EdgeAngle1);
    std::swap(s.e2, EdgeAngle2);
    std::swap(s.qk, QuadK);
    std::swap(s.sk, SextK);
    std::swap(s.hg, HalfGap);
    std::swap(s.fi, FringeInt);
    std::swap(s.vm, VaneModulation);
    std::swap(s.roll, RollAngle);
    std::swap(s.group, UnitGroupCode);
    std::swap(s.skew, SkewQuadK);
    std::swap(s.thin, ThinQuadKL);
    std::swap(s.knl, MultipoleKnL);
    std::swap(s.sol, SolenoidK);
    std::swap(s.ebx, EBendAngleX);
    std::swap(s.ebz, EBendAngleZ);
    std::swap(s.eqk, EQuadK);
    std::swap(s.eknl, EMultipoleKnL);
    std::swap(s.volt, RFVoltage);
    std::swap(s.phase, SyncPhase);
    std::swap(s.cmode, CavityMode);
    std::swap(s.freq, RFFrequency);
    std::swap(s.order, MultipoleOrder);
    std::swap(s.end1, SolenoidEnd1);
    std::swap(s.end2, SolenoidEnd2);
    std::swap(s.wx, WallsX);
    std::swap(s.wz, WallsZ);
    std::swap(s.c1, ChamberShape1);
    std::swap(s.c2, ChamberShape2);
    std::swap(s.c3, ChamberShape3);
    std::swap(s.c4, ChamberShape4);
    std::swap(s.norm, NormalisedDef);
    std::swap(s.runDate, RunDate);
    std::swap(s.latticeName, LatticeName);
    std::swap(s.treatedAs, TreatedAs);
    std::swap(s.userTitle, UserTitle);
    std::swap(s.unitCount, UnitCount);
    std::swap(s.fileFormat, FileFormat);
    std::swap(s.flags, StatusFlags);
    std::swap(s.checked, LatticeChecked);
    std::swap(s.compressed, LatticeCompressed);
    // Unlike the unit tables above, these are swapped at position 1 alone; the other positions
    // stay with the program.
    for (int k = 0; k < Pos1Count; ++k) std::swap(s.pos1[k], (*Pos1Tables[k])[1]);
    std::swap(s.survey[0], SurveyX[1]);
    std::swap(s.survey[1], SurveyX[2]);
    std::swap(s.survey[2], SurveyY[1]);
    std::swap(s.survey[3], SurveyY[2]);
    std::swap(s.survey[4], SurveyZ[1]);
    std::swap(s.survey[5], SurveyZ[2]);
    std::swap(s.sigmas[0], SigmasX);
    std::swap(s.sigmas[1], SigmasZ);
    std::swap(s.sigmas[2], SigmasLong);
    for (int k = 0; k < 9; ++k) std::swap(s.halfWidths[k], *HalfWidths[k]);
    std::swap(s.layout, TransverseLayout);
    std::swap(s.quadFringe, QuadFringeCorrection);
    std::swap(s.bunched, BunchedBeam);
    std::swap(s.confirmed, BeamIonConfirmed);
    std::swap(s.chromFormula, ChromaticityFormula);
    std::swap(s.ion, IonName);
    std::swap(s.user1, UserIonName1);
    std::swap(s.user2, UserIonName2);
    std::swap(s.particle, ParticleIndex);
    std::swap(s.charge, ChargeState);
    std::swap(s.neutrons, NeutronCount);
    std::swap(s.massNumber, MassNumber);
    std::swap(s.restMass, RestMass);
    std::swap(s.current, BeamCurrent);
    std::swap(s.formFactor, SpChFormFactor);
    std::swap(s.uMass1, UserIonMass1);
    std::swap(s.uMass2, UserIonMass2);
    std::swap(s.uCharge1, UserIonCharge1);
    std::swap(s.uCharge2, UserIonCharge2);
    std::swap(s.uNeutrons1, UserIonNeutrons1);
    std::swap(s.uNeutrons2, UserIonNeutrons2);
    std::swap(s.uA1, UserIonA1);
    std::swap(s.uA2, UserIonA2);
    std::swap(s.entryOffset, Settings.EntryMomentumOffset);
    std::swap(s.entrySpread, Settings.EntryMomentumSpread);
    std::swap(s.eddy, AuxEddySets);
    std::swap(s.scatter, AuxScatterSets);
    std::swap(s.matrix, AuxMatrixSets);
    std::swap(s.cavity, AuxCavitySets);
    std::swap(s.helDipole, AuxHelDipoleSets);
    std::swap(s.helQuad, AuxHelQuadSets);
    std::swap(s.ebend, AuxEBendSets);
    std::swap(s.wiggler, AuxWigglerSets);
    std::swap(s.rfq, AuxRFQData);
    std::swap(s.notebook, NotebookLines);
}

// A copy of the program's state that is put back by Restore().
class StateBackup {
public:
    // The first swap moves the program's state into s_ and leaves the empty one in the globals.
    // The copy made from s_ is then swapped in, so the globals hold their old values again and the
    // empty state goes away with copy. The states are on the heap because each holds many tables
    // of MaxPositions entries.
    StateBackup() : s_(std::make_unique<ReaderState>()) {
        ExchangeState(*s_);
        auto copy = std::make_unique<ReaderState>(*s_);  // the program goes on with a copy of its own state
        ExchangeState(*copy);
    }
    // This is a swap and not a copy, so it may be called once: a second call would bring back the
    // state that was refused. When it is not called, the saved state is dropped with the object.
    void Restore() { ExchangeState(*s_); }

private:
    std::unique_ptr<ReaderState> s_;
};

// Mirror of WriteEddySet. format40 must be true for layout 40 and false for older ones; with the
// wrong choice each value after the lamination resistivity would land in the wrong field.
void ReadEddySet(LineReader& r, TEddySet& e, bool format40) {
    e.UnitIndex = r.Int();
    e.Name = r.Text(12);
    e.TypeKey = r.Text(5);
    e.WallThickness = r.Real();
    e.WallResistivity = r.Real();
    e.LaminationThickness = r.Real();
    e.EndPlateThickness = r.Real();
    e.LaminationResistivity = r.Real();
    if (format40) e.EndPlateResistivity = r.Real();
    e.IronPathLength = r.Real();
    if (format40) e.Reserved = r.Real();
    e.RampStartField = r.Real();
    e.RampEndField = r.Real();
    e.RampDuration = r.Real();
    for (int k = 1; k <= 9; ++k) e.ChamberTau[k] = r.Real();
    e.PoleWidth = r.Real();
    e.LaminationTau = r.Real();
    e.EndPlateTau = r.Real();
    for (int k = 1; k <= 9; ++k) e.YokeTau[k] = r.Real();
    e.ChamberIncluded = r.Flag();
    e.YokeIncluded = r.Flag();
    e.SolidYoke = r.Flag();
}

void ReadHelixSet(LineReader& r, THelixSet& h) {
    h.Name = r.Text(12);
    h.TypeKey = r.Text(5);
    h.Slices = r.Int();
    h.TotalLength = r.Real();
    h.Value = r.Real();
    h.Sense = r.Int();
}

// Reads an auxiliary-table count; false when it lies outside the table.
bool ReadAuxCount(LineReader& r, int& n) {
    // The callers fill sets 1 to n of fixed tables, so the count is checked before the first set
    // is read; a larger one would write past the table's end. 0 is accepted and reads no sets.
    n = r.Int();
    return n >= 0 && n <= AuxSetCount;
}

// The block of a format 4.x file with content digit 3; false when a table count is out of range.
bool ReadBlock40(LineReader& r) {
    for (PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong,
                        &AlphaLong})
        (*t)[1] = r.Real();
    for (PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        (*t)[1] = r.Real();
        (*t)[2] = r.Real();
    }
    for (double* hw : {&ElemHalfWidthDipole, &ElemHalfWidthRF, &ElemHalfWidthQuad, &ElemHalfWidthSolenoid,
                       &ElemHalfWidthSext, &ElemHalfWidthThinLens, &ElemHalfWidthMonitor, &ElemHalfWidthEBend,
                       &ElemHalfWidthEQuad})
        *hw = r.Real();
    EmittanceX[1] = r.Real();
    SigmasX = r.Real();
    EmittanceZ[1] = r.Real();
    SigmasZ = r.Real();
    EmittanceLong[1] = r.Real();
    SigmasLong = r.Real();
    MomentumOffset[1] = r.Real();
    // A 4.x file gives one momentum offset, which serves both tables.
    EnvelopeMomentumOffset[1] = MomentumOffset[1];
    MomentumSpread[1] = r.Real();
    BunchedBeam = r.Flag();
    IonName = r.Text(14);
    ParticleIndex = r.Int();
    RestMass = r.Real();
    ChargeState = r.Int();
    NeutronCount = r.Int();
    BeamCurrent = r.Real();
    SpChFormFactor = r.Real();
    KinEnergy[1] = r.Real();
    UserIonName1 = r.Text(14);
    UserIonMass1 = r.Real();
    UserIonCharge1 = r.Int();
    UserIonNeutrons1 = r.Int();
    UserIonA1 = r.Int();
    UserIonName2 = r.Text(14);
    UserIonMass2 = r.Real();
    UserIonCharge2 = r.Int();
    UserIonNeutrons2 = r.Int();
    UserIonA2 = r.Int();
    BeamIonConfirmed = r.Flag();

    int n = 0;
    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) ReadEddySet(r, AuxEddySets[k], true);

    if (!ReadAuxCount(r, n)) return false;
    // Name, steps, slices and length come first, then the fields of WriteScatterMaterial, then the
    // shape, just as the writer sets them down.
    for (int k = 1; k <= n; ++k) {
        TScatterSet& s = AuxScatterSets[k];
        s.Name = r.Text(12);
        s.Steps = r.Int();
        s.Slices = r.Int();
        s.TotalLength = r.Real();
        s.Material = r.Text(14);
        s.AtomicNumber = r.Int();
        s.AtomicMass = r.Real();
        s.NuclearSlope = r.Real();
        s.Density = r.Real();
        s.RadiationLength = r.Real();
        s.NuclearCollisionLength = r.Real();
        s.NuclearInelasticLength = r.Real();
        for (int q = 1; q <= 3; ++q) s.Reserved[q] = r.Real();
        s.Shape = r.Text(12);
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TMatrixSet& m = AuxMatrixSets[k];
        m.Name = r.Text(12);
        for (double* v : {&m.ShiftX, &m.ShiftS, &m.ShiftZ, &m.ShiftAngleX, &m.ShiftRoll, &m.ShiftElevation,
                          &m.MomentumGain})
            *v = r.Real();
        for (int e = 1; e <= 36; ++e) m.Matrix[e] = r.Real();
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TCavitySet& c = AuxCavitySets[k];
        c.Name = r.Text(12);
        c.Steps = r.Int();
        c.Slices = r.Int();
        for (int h = 1; h <= 12; ++h) c.Harmonics[h] = r.Real();
        for (int h = 1; h <= 12; ++h) c.NormHarmonics[h] = r.Real();
        c.TotalLength = r.Real();
    }

    // No count precedes these two values, so they are read without a check.
    AuxRFQData.Steps = r.Int();
    AuxRFQData.Slices = r.Int();

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) ReadHelixSet(r, AuxHelDipoleSets[k]);

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        AuxEBendSets[k].Name = r.Text(12);
        AuxEBendSets[k].TransverseCurvature = r.Real();
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) ReadHelixSet(r, AuxHelQuadSets[k]);

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TWigglerSet& g = AuxWigglerSets[k];
        g.Name = r.Text(12);
        g.TypeKey = r.Text(5);
        g.Slices = r.Int();
        g.TotalLength = r.Real();
        for (int h = 1; h <= 6; ++h) g.Harmonics[h] = r.Real();
        g.PoleRatio = r.Real();
        g.EntryBendSign = r.Int();
        g.MaxField = r.Real();
    }

    // The notebook is replaced only by lines that were all there.
    const int lines = r.Int();
    std::vector<std::string> notebook;
    // The status is tested on each turn, so a count far above the lines the file holds ends at the
    // first failed line instead of running to the end of the count. A count of 0 or less reads
    // nothing and leaves the notebook empty.
    for (int k = 1; k <= lines && r.Status() == 0; ++k) notebook.push_back(r.Text(255));
    if (r.Status() == 0) NotebookLines = std::move(notebook);
    return true;
}

// The block of formats 3.0 to 3.5 with content digit 3; false when a table count is out of range.
bool ReadOldBlock(LineReader& r, int layout) {
    for (PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ})
        (*t)[1] = r.Real();
    if (layout == 30) return true;
    for (PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        (*t)[1] = r.Real();
        (*t)[2] = r.Real();
    }
    EmittanceX[1] = r.Real();
    EmittanceZ[1] = r.Real();
    SigmasX = r.Real();
    SigmasZ = r.Real();
    // The same two lines of the file have different targets: layouts 34 and 35 fill position 1 of
    // the tables, 31 to 33 the entry values of the settings.
    if (layout >= 34) {
        EnvelopeMomentumOffset[1] = r.Real();
        MomentumSpread[1] = r.Real();
    } else {
        Settings.EntryMomentumOffset = r.Real();
        Settings.EntryMomentumSpread = r.Real();
    }
    IonName = r.Text(14);
    ParticleIndex = r.Int();
    RestMass = r.Real();
    ChargeState = r.Int();
    NeutronCount = r.Int();
    BeamCurrent = r.Real();
    if (layout < 33) return true;
    SpChFormFactor = r.Real();
    KinEnergy[1] = r.Real();
    if (layout < 34) return true;
    int n = 0;
    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) ReadEddySet(r, AuxEddySets[k], false);
    return true;
}

}  // namespace

int VersionCodeOf(double formatNumber) {
    // Format 2.0 has no format digits in its code: it is 0 or 1, and LayoutOf takes anything below
    // 300 as layout 20.
    if (formatNumber == 2.0) return LatticeChecked ? 1 : 0;
    // The small addend keeps the truncation from losing a unit: 4.1 * 100 comes out just below 410
    // in binary arithmetic and would otherwise give 409.
    const int t = static_cast<int>(Trunc(formatNumber * 100.0 + 1e-6));
    // The last digit tells the content, and later lines override earlier ones. For format 4.0 an
    // unchecked lattice gives 400, an unchecked compressed one 402 and a checked one 403,
    // compressed or not.
    int code = LatticeChecked ? t + 1 : t;
    if (LatticeCompressed) code = t + 2;
    // Digit 3 announces the beam block, which is written only for a checked lattice.
    if (StatusFlags[TwissValid] && LatticeChecked) code = t + 3;
    // Above format 3.0 the bodies write the beam block for each checked lattice, whether or not
    // the Twiss data are valid, so the digit must be 3 in that case.
    if (LatticeChecked && formatNumber > 3.0) code = t + 3;
    return code;
}

// The integer division drops the content digit before the format is formed: 413 gives 41 and then
// 4.1, 353 gives 3.5. Codes below 300 all count as 2.0.
double FormatOfVersionCode(int code) {
    if (code < 300) return 2.0;
    return static_cast<double>(code / 10) / 10.0;
}

// The whole text is built in memory before the file is touched, and status is what
// WriteFileReplacing returns. The value mode reaches just the 4.x body, since format 3.5 stores
// normalised strengths. Comparing with 3.5 by equality works because that number is exact in
// binary.
void WriteLatticeFile(const std::string& fileName, int& status, bool omitAuxSets, int valueMode) {
    LineWriter w;
    WriteHeader(w, SaveFormat);
    if (SaveFormat == 3.5)
        WriteBody35(w, omitAuxSets);
    else if (SaveFormat >= 4.0)
        WriteBody40(w, omitAuxSets, valueMode);
    status = WriteFileReplacing(fileName, w.Content());
}

void ReadLatticeFile(const std::string& fileName, int& status, bool acceptNewer) {
    std::string content;
    status = ReadFileBytes(fileName, content);
    if (status != 0) return;
    LineReader r(std::move(content));

    // The header goes into local variables first, so that a file refused for its header, its unit
    // count or its layout leaves the program's texts and count alone.
    std::string date = r.Text(12), name = r.Text(18), treated = r.Text(18), title = r.Text(69);
    const int code = r.Int();
    const int n = r.Int();
    if (r.Status() != 0) {
        status = r.Status();
        return;
    }
    const int layout = LayoutOf(code);
    // The count is used as an index limit for all unit tables, so it is checked before any record
    // is read. 0 is allowed and gives a lattice without units.
    if (n < 0 || n > MaxUnits) {
        status = StatusOutOfRange;
        return;
    }
    if (layout == 0) {
        status = IoInvalidNumber;
        return;
    }
    // Taken just before the first global is set and after the checks on the header, which
    // therefore need no restoring and no copy of all the tables.
    StateBackup backup;
    RunDate = date;
    LatticeName = name;
    TreatedAs = treated;
    UserTitle = title;
    UnitCount = n;
    FileFormat = FormatOfVersionCode(code);
    // The last digit tells the content: 3 announces the beam block, and the switch below derives
    // the checked and compressed flags from it.
    const int digit = code % 10;
    // Codes 400 to 409 pass without a question. From 410 on the caller has to set acceptNewer, and
    // the file is then read as layout 40.
    if (layout == 40 && code >= 410 && !acceptNewer) {
        status = StatusNewerFormat;
        return;
    }

    for (int i = 1; i <= n; ++i) ReadUnitRecord(r, i, layout);
    if (layout == 20) UnitName[n + 1] = "Exit   ";
    bool countsFit = true;
    // These three settings stand in each 4.x file, checked or not, so they are read outside the
    // block that depends on the digit.
    if (layout == 40) {
        TransverseLayout = r.Flag();
        QuadFringeCorrection = r.Flag();
        ChromaticityFormula = r.Int();
        if (digit == 3) countsFit = ReadBlock40(r);
    } else if (layout >= 30 && digit == 3) {
        countsFit = ReadOldBlock(r, layout);
    }
    // A count out of range leaves the reader at an unknown place in the file, so nothing read so
    // far can be kept.
    if (!countsFit) {
        backup.Restore();
        status = StatusOutOfRange;
        return;
    }

    bool eddy = false;
    // The flag is not stored in the file. It is derived from the sets: one with its chamber or its
    // yoke included is enough.
    for (int k = 1; k <= AuxSetCount; ++k) eddy = eddy || AuxEddySets[k].ChamberIncluded || AuxEddySets[k].YokeIncluded;
    StatusFlags[EddyDataPresent] = eddy;
    status = r.Status();
    if (status != 0) return;

    StatusFlags[LatticePresent] = true;
    // Digits 1 and 3 both mean a checked lattice and differ in the beam block alone. Digits 4 to 9
    // leave both flags as they were.
    switch (digit) {
        case 0: LatticeChecked = false; break;
        case 1:
        case 3: LatticeChecked = true; LatticeCompressed = false; break;
        case 2: LatticeCompressed = true; LatticeChecked = false; break;
        default: break;
    }
    // Conversion waits until the whole file has been read without an error, since it moves values
    // between tables and needs complete records.
    for (int i = 1; i <= n; ++i) ConvertUnit(i, layout);
    // Layouts 20 and 30 hold no ion: the first has no beam block and the second ends after the
    // lattice functions. The ion and its energy therefore come from the settings.
    if (layout < 31) {
        IonName = Settings.DefIonName;
        ParticleIndex = Settings.DefParticleIndex;
        NeutronCount = Settings.DefNeutronCount;
        ChargeState = Settings.DefChargeState;
        MassNumber = Settings.DefMassNumber;
        RestMass = Settings.DefRestMass;
        KinEnergy[1] = Settings.DefKinEnergy;
    }
    ElemHalfWidthDipole = Settings.DefHalfWidthDipole;
    ElemHalfWidthQuad = Settings.DefHalfWidthQuad;
    ElemHalfWidthSext = Settings.DefHalfWidthSext;
    ElemHalfWidthThinLens = Settings.DefHalfWidthThinLens;
    ElemHalfWidthRF = Settings.DefHalfWidthRF;
    ElemHalfWidthSolenoid = Settings.DefHalfWidthSolenoid;
    ElemHalfWidthMonitor = Settings.DefHalfWidthMonitor;
    ElemHalfWidthEBend = Settings.DefHalfWidthEBend;
    ElemHalfWidthEQuad = Settings.DefHalfWidthEQuad;
    TransverseLayout = true;
}

// Inserts the units of a file before the unit at insertionIndex, or at the end for an index one
// past the last unit. Just the unit records are used: the header texts, settings, beam data and
// auxiliary sets of the file are not taken over.
void ImportLatticeFile(const std::string& fileName, int& status, int insertionIndex, bool acceptNewer) {
    const int n0 = CountUnits();
    std::string content;
    status = ReadFileBytes(fileName, content);
    if (status != 0) return;
    LineReader r(std::move(content));
    // Skips the four texts of the header, which an import does not use, to reach the version code.
    for (int k = 0; k < 4; ++k) r.Text(255);
    const int code = r.Int();
    int m = r.Int();
    if (r.Status() != 0) {
        status = r.Status();
        return;
    }
    // Positions 1 to n0 + 1 are valid, the last one appending to the lattice. This range also
    // keeps the number of units taken, computed below, from becoming negative.
    if (m < 0 || m > MaxUnits || insertionIndex < 1 || insertionIndex > n0 + 1) {
        status = StatusOutOfRange;
        return;
    }
    const int layout = LayoutOf(code);
    if (layout == 0) {
        status = IoInvalidNumber;
        return;
    }
    // The lattice holds at most MaxUnits units: the warnings say when units of either lattice will be lost.
    if (MaxUnits - n0 < m &&
        MessageBox("Insufficent space for both lattices. If import is continued some units will be lost.",
                   "WARNING", MB_OKCANCEL | MB_ICONERROR) != IDOK) {
        status = StatusImportCancelled1;
        return;
    }
    // This asks about the file's own units, the question above about the total. Whenever this
    // condition holds the first one held too, so the user has then agreed twice, and the two
    // cancel codes tell at which question the import stopped.
    if (MaxUnits - insertionIndex + 1 < m) {
        if (MessageBox("Insufficent space for imported lattice after insertion point. If import is continued some "
                       "units will be lost.",
                       "WARNING", MB_OKCANCEL | MB_ICONERROR) != IDOK) {
            status = StatusImportCancelled2;
            return;
        }
    }
    if (layout == 40 && code >= 410 && !acceptNewer) {
        status = StatusNewerFormat;
        return;
    }
    // Units beyond the lattice's capacity are dropped: first those of the file that would not fit after the
    // insertion point, then the moved units at the lattice's end.
    const int taken = std::min(m, MaxUnits - insertionIndex + 1);
    StateBackup backup;
    // Runs downwards because source and target rows overlap; upwards, a row would be overwritten
    // before it had been moved. The start drops units whose target lies beyond MaxUnits: in the
    // example with insertion at 60, units 70 down to 60 move to 100 down to 90, and 71 to 80 are
    // lost.
    for (int j = std::min(n0, MaxUnits - taken); j >= insertionIndex; --j) CopyUnitRow(j + taken, j);
    for (int j = insertionIndex; j < insertionIndex + taken; ++j) {
        // Row j still holds the unit that was moved away. It is overwritten with row 0 first, so
        // that fields an older layout does not give do not keep that unit's values.
        CopyUnitRow(j, 0);
        ReadUnitRecord(r, j, layout);
    }
    // Covers the records taken and nothing behind them, since reading stops there. On a failure
    // the units have already been moved, and Restore puts them back along with the overwritten
    // rows.
    status = r.Status();
    if (status != 0) {
        backup.Restore();
        return;
    }
    // The inserted rows alone are converted. The moved units are already in the current model, and
    // a second conversion would overwrite their strengths with the cleared parking places.
    for (int j = insertionIndex; j < insertionIndex + taken; ++j) ConvertUnit(j, layout);
}

}  // namespace latticor
