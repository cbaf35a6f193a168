// The lattice-file tests' fixtures and lattices: a unit of every type with distinctive values in every field the
// file carries, the beam block and auxiliary sets filled, the rows captured and compared, hand-made file heads,
// a beam for the strength conversions, and the lattice of drifts the import tests insert into.
#pragma once

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/PhysicalConstants.h"
#include "core/Reset.h"
#include "core/ShellServices.h"

namespace latticor::testing {

// Reals survive the file to 15 significant digits.
inline constexpr double FileRel = 1e-14;

// The order gives the positions: BuildEveryTypeLattice puts AllKeys[i - 1] at unit i, so DRIFT is
// unit 1, THINQ unit 19 and EHELQ unit 36. SetUnit derives its values from i, so a key inserted in
// the middle changes the values of the units behind it.
inline const std::vector<std::string> AllKeys = {"DRIFT", "SEXTU", "SCATR", "MARK",  "HPU",   "VPU",   "HCORR", "VCORR",
                                          "HVPU",  "HVCOR", "DWIGG", "MHELB", "QUADR", "EQUAD", "SBEND", "RBEND",
                                          "EBEND", "EDEFL", "THINQ", "MPOLE", "EPOLE", "SKEWQ", "SOLEN", "RFCAV",
                                          "RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5", "RFQC6", "RFQC7", "RFQC8",
                                          "ROTPL", "MATRX", "MHELQ", "EHELQ"};

// rfind from position 0 can match only at the start, which makes this a prefix test: RFQC1 to
// RFQC8 all count as RF.
inline bool IsRF(const std::string& k) { return k == "RFCAV" || k.rfind("RFQC", 0) == 0; }

// Unit i of key k with distinctive values in every field that the file carries for its type.
inline void SetUnit(int i, const std::string& k) {
    UnitName[i] = "U" + std::to_string(i);
    // A byte outside ASCII and a trailing blank, so that a reader or writer that trims or converts
    // text shows up. The blank after \xE9 also ends the hex escape.
    UnitAlias[i] = "alias \xE9 " + std::to_string(i) + " ";
    UnitType[i] = k;
    // The third has no finite decimal form, so the value uses all the digits the file carries.
    UnitLength[i] = 0.1 * i + 1.0 / 3.0;
    QuadK[i] = -0.5 - i / 7.0;
    SextK[i] = 2.0 + i / 9.0;
    // The wall tables hold two slots a unit, 2i - 1 and 2i: unit 3 has -0.053 in slot 5 and 0.063
    // in slot 6.
    WallsX[2 * i - 1] = -0.05 - i * 1e-3;
    WallsX[2 * i] = 0.06 + i * 1e-3;
    WallsZ[2 * i - 1] = -0.03;
    WallsZ[2 * i] = 0.04;
    // Four different letters, so that two shapes exchanged are noticed.
    ChamberShape1[i] = 'R';
    ChamberShape2[i] = 'E';
    ChamberShape3[i] = 'S';
    ChamberShape4[i] = 'D';
    HalfGap[i] = 0.02 + i * 1e-4;
    FringeInt[i] = 0.5;
    VaneModulation[i] = 1.25;
    RollAngle[i] = 0.001 * i;
    UnitGroupCode[i] = 10 * i + 1;
    // False at every fifth unit (5, 10, 15 and so on), so that both values of the flag occur in
    // the lattice.
    NormalisedDef[i] = i % 5 != 0;
    const double a = 0.01 * i + 1e-7, b = -0.002 * i, c = 0.003, d = -0.004;
    // Only the strengths of the unit's own branch are written. The fields of the other branches
    // keep what they held, so a row used before for another key needs a reset first.
    if (k == "THINQ") {
        ThinQuadKL[i] = a;
    } else if (k == "MPOLE") {
        MultipoleKnL[i] = a;
        // MPOLE and EPOLE share this table; one gets a negative order and the other a positive
        // one, so both signs are covered.
        MultipoleOrder[i] = -3;
    } else if (k == "EPOLE") {
        EMultipoleKnL[i] = a;
        MultipoleOrder[i] = 2;
    } else if (k == "SKEWQ") {
        SkewQuadK[i] = a;
    } else if (k == "SOLEN") {
        SolenoidK[i] = a;
        // Opposite signs tell the two ends apart.
        SolenoidEnd1[i] = 1;
        SolenoidEnd2[i] = -1;
    } else if (k == "EBEND" || k == "EDEFL") {
        EBendAngleX[i] = a;
        EBendAngleZ[i] = b;
    } else if (k == "EQUAD" || k == "EHELQ") {
        EQuadK[i] = a;
    } else if (IsRF(k)) {
        RFVoltage[i] = 100.0 + i;
        SyncPhase[i] = -0.5;
        CavityMode[i] = 1.0;
        RFFrequency[i] = 4.0;
    } else {
        // All keys without a branch above end here, DRIFT and MARK as well as the magnets, so they
        // carry bend and edge angles too.
        BendAngleX[i] = a;
        BendAngleZ[i] = b;
        EdgeAngle1[i] = c;
        EdgeAngle2[i] = d;
    }
}

inline void BuildEveryTypeLattice() {
    for (int i = 1; i <= static_cast<int>(AllKeys.size()); ++i) SetUnit(i, AllKeys[i - 1]);
    // Taken from the list, so that a key added there lengthens the lattice without a change here.
    UnitCount = static_cast<int>(AllKeys.size());
    RunDate = "16-12-2026";
    LatticeName = "every type";
    TreatedAs = "transfer line";
    // The blanks at both ends and the byte outside ASCII are part of the title that has to come
    // back.
    UserTitle = " A title with blanks and \xB5 ";
}

// A copy of one unit's values, detached from the global tables, so that it outlasts a reset or a
// read that overwrites them.
struct Row {
    std::string name, alias, type;
    std::vector<double> reals;
    std::vector<int> ints;
    std::string chambers;
    bool norm;
};

// Reads the same tables whatever the unit's type, so a comparison also notices a value that turns
// up in a field the type does not use.
inline Row Capture(int i) {
    Row r;
    r.name = UnitName[i].str();
    r.alias = UnitAlias[i].str();
    r.type = UnitType[i].str();
    // The order decides the number in ExpectRow's message: "real 5" is QuadK. New tables go at the
    // end if those numbers are to keep their meaning.
    for (PosTable* t : {&UnitLength, &BendAngleX, &BendAngleZ, &EdgeAngle1, &EdgeAngle2, &QuadK, &SextK, &SkewQuadK,
                        &ThinQuadKL, &MultipoleKnL, &SolenoidK, &EBendAngleX, &EBendAngleZ, &EQuadK, &EMultipoleKnL,
                        &RFVoltage, &RFFrequency, &SyncPhase, &CavityMode, &VaneModulation, &HalfGap, &FringeInt,
                        &RollAngle})
        r.reals.push_back((*t)[i]);
    // The walls follow the 23 tables above as reals 23 to 26: the X pair, then the Z pair.
    for (PosPairTable* t : {&WallsX, &WallsZ}) {
        r.reals.push_back((*t)[2 * i - 1]);
        r.reals.push_back((*t)[2 * i]);
    }
    r.ints = {MultipoleOrder[i], SolenoidEnd1[i], SolenoidEnd2[i], UnitGroupCode[i]};
    r.chambers = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
    r.norm = NormalisedDef[i];
    return r;
}

// Compares a row captured earlier with what the tables hold now. Pass compareAlias false where the
// alias is not expected to come back; all else is still compared.
inline void ExpectRow(const Row& want, int i, bool compareAlias = true) {
    const Row got = Capture(i);
    SCOPED_TRACE("unit " + std::to_string(i) + " " + want.type);
    EXPECT_EQ(got.name, want.name);
    if (compareAlias) {
        EXPECT_EQ(got.alias, want.alias);
    }
    EXPECT_EQ(got.type, want.type);
    // Both rows come from Capture and so have the same number of reals. Only these get a
    // tolerance; integers, letters and the flag must match exactly.
    for (std::size_t k = 0; k < want.reals.size(); ++k)
        ExpectClose(got.reals[k], want.reals[k], FileRel, 1e-300, "real " + std::to_string(k) + ": 15 digits in file");
    EXPECT_EQ(got.ints, want.ints);
    EXPECT_EQ(got.chambers, want.chambers);
    EXPECT_EQ(got.norm, want.norm);
}

// Unit i is at rows[i - 1]. UnitCount is read at the call, so capture before a reset or a read
// changes it.
inline std::vector<Row> CaptureAll() {
    std::vector<Row> rows;
    for (int i = 1; i <= UnitCount; ++i) rows.push_back(Capture(i));
    return rows;
}

inline void FillBeamBlock() {
    // v counts up through both loops, so that each slot gets its own value and two tables
    // exchanged in the file are noticed: BetaX[1] is 1/3, KinEnergy[1] is 16/3.
    double v = 1.0;
    for (PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong,
                        &AlphaLong, &EmittanceX, &EmittanceZ, &EmittanceLong, &MomentumOffset, &MomentumSpread,
                        &KinEnergy}) {
        (*t)[1] = v / 3.0;
        v += 1.0;
    }
    // v goes on from 17: SurveyX gets 17/7 and -18/11, SurveyY 19/7 and -20/11. The signs tell the
    // two slots of a pair apart.
    for (PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        (*t)[1] = v++ / 7.0;
        (*t)[2] = -v++ / 11.0;
    }
    ElemHalfWidthDipole = 0.91;
    ElemHalfWidthQuad = 0.92;
    SigmasX = 1.5;
    SigmasZ = 2.5;
    SigmasLong = 3.5;
    BunchedBeam = true;
    IonName = "Pb 208 \xC4";
    ParticleIndex = 92;  // lead
    RestMass = 193.7;
    ChargeState = 54;
    NeutronCount = 126;
    BeamCurrent = 0.25;
    SpChFormFactor = 1.75;
    // The two user ions differ in each field, and the second has a negative charge, so that
    // neither a swap nor a lost sign passes.
    UserIonName1 = "mine";
    UserIonMass1 = 3.7;
    UserIonCharge1 = 2;
    UserIonNeutrons1 = 2;
    UserIonA1 = 4;
    UserIonName2 = "other";
    UserIonMass2 = 0.511e-3;
    UserIonCharge2 = -1;
    UserIonNeutrons2 = 0;
    UserIonA2 = 1;
    BeamIonConfirmed = true;
    TransverseLayout = false;
    QuadFringeCorrection = true;
    ChromaticityFormula = 1;
}

inline void FillAuxSets() {
    // Sets count from 1. Many fields are the same in both sets, so it is the names and the values
    // built with k that show two sets exchanged.
    for (int k = 1; k <= 2; ++k) {
        TEddySet& e = AuxEddySets[k];
        e.UnitIndex = k;
        e.Name = "ED" + std::to_string(k);
        e.TypeKey = "SBEND";
        e.WallThickness = 1e-3 * k;
        e.WallResistivity = 7.4e-7;
        e.LaminationThickness = 5e-4;
        e.EndPlateThickness = 0.01;
        e.LaminationResistivity = 5e-7;
        e.EndPlateResistivity = 1.7e-8;
        e.IronPathLength = 1.2;
        e.Reserved = 9.0;
        e.RampStartField = 0.1;
        e.RampEndField = 1.5;
        e.RampDuration = 0.8;
        // Adding k keeps the sets apart and the step keeps the tables apart: in set 2,
        // ChamberTau[3] is 2.003 and YokeTau[3] is 2.006.
        for (int t = 1; t <= 9; ++t) e.ChamberTau[t] = t * 1e-3 + k;
        e.PoleWidth = 0.3;
        e.LaminationTau = 2e-4;
        e.EndPlateTau = 3e-4;
        for (int t = 1; t <= 9; ++t) e.YokeTau[t] = t * 2e-3 + k;
        // The one flag here that differs between the sets.
        e.ChamberIncluded = k == 1;
        e.YokeIncluded = false;
        e.SolidYoke = true;

        TScatterSet& s = AuxScatterSets[k];
        s.Name = "SC" + std::to_string(k);
        s.Steps = 30 + k;
        s.Slices = 2;
        s.TotalLength = 0.5;
        s.Material = "Tungsten";
        s.AtomicNumber = 74;
        s.AtomicMass = 183.85;
        s.NuclearSlope = 355.0;
        s.Density = 19.3;
        s.RadiationLength = 0.0035;
        s.NuclearCollisionLength = 0.06;
        s.NuclearInelasticLength = 0.1;
        // Only this slot is given a value; the others stay as they were.
        s.Reserved[2] = 4.0;
        s.Shape = "G";

        TMatrixSet& m = AuxMatrixSets[k];
        m.Name = "MX" + std::to_string(k);
        m.ShiftX = 0.1;
        m.ShiftS = 0.2;
        m.ShiftZ = 0.3;
        m.ShiftAngleX = 0.4;
        m.ShiftRoll = 0.5;
        m.ShiftElevation = 0.6;
        m.MomentumGain = 0.7;
        for (int q = 1; q <= 36; ++q) m.Matrix[q] = q / 13.0 + k;

        TCavitySet& c = AuxCavitySets[k];
        c.Name = "CV" + std::to_string(k);
        c.Steps = 40;
        c.Slices = 3;
        // The two harmonic tables differ in sign and size, 0.3 against -0.6 at h = 3, so one read
        // in place of the other is noticed.
        for (int h = 1; h <= 12; ++h) {
            c.Harmonics[h] = h * 0.1;
            c.NormHarmonics[h] = -h * 0.2;
        }
        c.TotalLength = 1.1;

        THelixSet& hd = AuxHelDipoleSets[k];
        hd.Name = "HD" + std::to_string(k);
        hd.TypeKey = "MHELB";
        hd.Slices = 8;
        hd.TotalLength = 2.0;
        hd.Value = 1.3;
        hd.Sense = -1;

        // The same struct as the helical dipoles, with another key, sense and sizes, so that the
        // two arrays cannot be mistaken for each other.
        THelixSet& hq = AuxHelQuadSets[k];
        hq.Name = "HQ" + std::to_string(k);
        hq.TypeKey = "EHELQ";
        hq.Slices = 4;
        hq.TotalLength = 1.0;
        hq.Value = 0.5;
        hq.Sense = 1;

        AuxEBendSets[k].Name = "EB" + std::to_string(k);
        AuxEBendSets[k].TransverseCurvature = 0.25 * k;

        TWigglerSet& g = AuxWigglerSets[k];
        g.Name = "WG" + std::to_string(k);
        g.TypeKey = "DWIGG";
        g.Slices = 12;
        g.TotalLength = 3.0;
        for (int h = 1; h <= 6; ++h) g.Harmonics[h] = 1.0 / h;
        g.PoleRatio = 0.3;
        g.EntryBendSign = -1;
        g.MaxField = 1.8;
    }
    // A single record rather than an array, hence outside the loop.
    AuxRFQData.Steps = 17;
    AuxRFQData.Slices = 5;
}

// Exact comparison holds because FillAuxSets gives these reals few decimal digits, which 15
// significant digits bring back unchanged.
inline void ExpectHelix(const THelixSet& a, const THelixSet& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.TypeKey, b.TypeKey);
    EXPECT_EQ(a.Slices, b.Slices);
    EXPECT_EQ(a.TotalLength, b.TotalLength);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.Sense, b.Sense);
}

// With format40 false, EndPlateResistivity and Reserved are not compared, so a set that comes back
// without them still passes.
inline void ExpectEddy(const TEddySet& a, const TEddySet& b, bool format40) {
    EXPECT_EQ(a.UnitIndex, b.UnitIndex);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.TypeKey, b.TypeKey);
    // x and y are matched by position: a field added to one list must be added at the same place
    // in the other, here and in the insertions below.
    std::vector<double> x = {a.WallThickness, a.WallResistivity, a.LaminationThickness, a.EndPlateThickness,
                             a.LaminationResistivity, a.IronPathLength, a.RampStartField, a.RampEndField,
                             a.RampDuration, a.PoleWidth, a.LaminationTau, a.EndPlateTau};
    std::vector<double> y = {b.WallThickness, b.WallResistivity, b.LaminationThickness, b.EndPlateThickness,
                             b.LaminationResistivity, b.IronPathLength, b.RampStartField, b.RampEndField,
                             b.RampDuration, b.PoleWidth, b.LaminationTau, b.EndPlateTau};
    if (format40) {
        x.insert(x.end(), {a.EndPlateResistivity, a.Reserved});
        y.insert(y.end(), {b.EndPlateResistivity, b.Reserved});
    }
    for (int t = 1; t <= 9; ++t) {
        x.insert(x.end(), {a.ChamberTau[t], a.YokeTau[t]});
        y.insert(y.end(), {b.ChamberTau[t], b.YokeTau[t]});
    }
    for (std::size_t k = 0; k < x.size(); ++k) ExpectClose(x[k], y[k], FileRel, 0.0, "eddy real: 15 digits in file");
    EXPECT_EQ(a.ChamberIncluded, b.ChamberIncluded);
    EXPECT_EQ(a.YokeIncluded, b.YokeIncluded);
    EXPECT_EQ(a.SolidYoke, b.SolidYoke);
}

// The six lines before the first unit: four of text, the version code on the fifth and the unit
// count on the sixth. The count is passed as text, so a test can also write one that is no number.
inline std::string Header(int code, const std::string& n) { return "d\r\nname\r\nring\r\ntitle\r\n" + std::to_string(code) + "\r\n" + n + "\r\n"; }

// One drift as 21 lines: name, empty alias, type, length, ten zeros, the chamber letters and six
// more values. The length is text, so that a test can choose its spelling.
inline std::string Unit40(const std::string& name, const std::string& len = " 1.0E+0000") {
    std::string s = name + "\r\n\r\nDRIFT\r\n" + len + "\r\n";
    for (int k = 0; k < 10; ++k) s += "0\r\n";
    s += "RRRR\r\n0.1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n";
    return s;
}

class LatticeFileTest : public FileTest {};

// A beam for the conversions between normalised and field values.
inline void SetBeam() {
    ChargeState = 1;
    ChargeSign = 1;
    MassNumber = 1;
    ParticleIndex = 1;
    RestMass = ProtonMass;  // a named particle reads back with the catalogue's mass
    RevolutionTime = 1e-6;
    // Forty rows cover the 36 units of the every-type lattice; a longer lattice needs a higher
    // bound.
    for (int i = 1; i <= 40; ++i) {
        Momentum[i] = 2.0;
        KinEnergy[i] = 1.3;
    }
}

// Writes only name, type and length; all other tables keep their values. The length equals the
// unit's number, so F3 is 3 long and can be recognised after an insertion has moved it.
inline void BuildDrifts(int n, const std::string& prefix) {
    for (int i = 1; i <= n; ++i) {
        UnitName[i] = prefix + std::to_string(i);
        UnitType[i] = "DRIFT";
        UnitLength[i] = i;
    }
    UnitCount = n;
}

class ImportTest : public FileTest {
protected:
    // A file of m units named F1..Fm, written by the program, then a lattice of n units named L1..Ln.
    void Prepare(int m, int n, double format = 4.0) {
        BuildDrifts(m, "F");
        // One unit that is no drift, with a strength of its own, so that an import has more to
        // carry than names and lengths.
        UnitType[1] = "THINQ";
        ThinQuadKL[1] = 0.3;
        SaveFormat = format;
        // Starts at a value other than success, so that a write that never sets the status fails
        // the check.
        int status = -1;
        WriteLatticeFile(Path("in.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        // SaveFormat is global: put back, so that what the test writes later does not inherit the
        // format of this file.
        SaveFormat = 4.0;
        // The tables hold one lattice at a time, so the file is written before this. Without the
        // reset unit 1 would keep ThinQuadKL 0.3, which BuildDrifts does not overwrite.
        ResetLatticeData(0, false);
        BuildDrifts(n, "L");
        // Marks the L units in a table BuildDrifts does not touch, so that a test can see whether
        // a unit's other values move with it.
        for (int i = 1; i <= n; ++i) RFVoltage[i] = 50.0;
    }
};

}  // namespace latticor::testing
