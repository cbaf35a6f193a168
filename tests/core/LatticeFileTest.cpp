// Lattice file writer, reader and import: exact bytes, round trips field by field in formats 4.1, 4.0 and 3.5,
// hand-made files of the older formats, and every error status.
#include "core/LatticeFile.h"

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
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/PhysicalConstants.h"
#include "core/Reset.h"
#include "core/ShellServices.h"

namespace latticor::testing {
namespace {

// Reals survive the file to 15 significant digits.
constexpr double FileRel = 1e-14;

const std::vector<std::string> AllKeys = {"DRIFT", "SEXTU", "SCATR", "MARK",  "HPU",   "VPU",   "HCORR", "VCORR",
                                          "HVPU",  "HVCOR", "DWIGG", "MHELB", "QUADR", "EQUAD", "SBEND", "RBEND",
                                          "EBEND", "EDEFL", "THINQ", "MPOLE", "EPOLE", "SKEWQ", "SOLEN", "RFCAV",
                                          "RFQC1", "RFQC2", "RFQC3", "RFQC4", "RFQC5", "RFQC6", "RFQC7", "RFQC8",
                                          "ROTPL", "MATRX", "MHELQ", "EHELQ"};

bool IsRF(const std::string& k) { return k == "RFCAV" || k.rfind("RFQC", 0) == 0; }

// Unit i of key k with distinctive values in every field that the file carries for its type.
void SetUnit(int i, const std::string& k) {
    UnitName[i] = "U" + std::to_string(i);
    UnitAlias[i] = "alias \xE9 " + std::to_string(i) + " ";
    UnitType[i] = k;
    UnitLength[i] = 0.1 * i + 1.0 / 3.0;
    QuadK[i] = -0.5 - i / 7.0;
    SextK[i] = 2.0 + i / 9.0;
    WallsX[2 * i - 1] = -0.05 - i * 1e-3;
    WallsX[2 * i] = 0.06 + i * 1e-3;
    WallsZ[2 * i - 1] = -0.03;
    WallsZ[2 * i] = 0.04;
    ChamberShape1[i] = 'R';
    ChamberShape2[i] = 'E';
    ChamberShape3[i] = 'S';
    ChamberShape4[i] = 'D';
    HalfGap[i] = 0.02 + i * 1e-4;
    FringeInt[i] = 0.5;
    VaneModulation[i] = 1.25;
    RollAngle[i] = 0.001 * i;
    UnitGroupCode[i] = 10 * i + 1;
    NormalisedDef[i] = i % 5 != 0;
    const double a = 0.01 * i + 1e-7, b = -0.002 * i, c = 0.003, d = -0.004;
    if (k == "THINQ") {
        ThinQuadKL[i] = a;
    } else if (k == "MPOLE") {
        MultipoleKnL[i] = a;
        MultipoleOrder[i] = -3;
    } else if (k == "EPOLE") {
        EMultipoleKnL[i] = a;
        MultipoleOrder[i] = 2;
    } else if (k == "SKEWQ") {
        SkewQuadK[i] = a;
    } else if (k == "SOLEN") {
        SolenoidK[i] = a;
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
        BendAngleX[i] = a;
        BendAngleZ[i] = b;
        EdgeAngle1[i] = c;
        EdgeAngle2[i] = d;
    }
}

void BuildEveryTypeLattice() {
    for (int i = 1; i <= static_cast<int>(AllKeys.size()); ++i) SetUnit(i, AllKeys[i - 1]);
    UnitCount = static_cast<int>(AllKeys.size());
    RunDate = "16-12-2026";
    LatticeName = "every type";
    TreatedAs = "transfer line";
    UserTitle = " A title with blanks and \xB5 ";
}

struct Row {
    std::string name, alias, type;
    std::vector<double> reals;
    std::vector<int> ints;
    std::string chambers;
    bool norm;
};

Row Capture(int i) {
    Row r;
    r.name = UnitName[i].str();
    r.alias = UnitAlias[i].str();
    r.type = UnitType[i].str();
    for (PosTable* t : {&UnitLength, &BendAngleX, &BendAngleZ, &EdgeAngle1, &EdgeAngle2, &QuadK, &SextK, &SkewQuadK,
                        &ThinQuadKL, &MultipoleKnL, &SolenoidK, &EBendAngleX, &EBendAngleZ, &EQuadK, &EMultipoleKnL,
                        &RFVoltage, &RFFrequency, &SyncPhase, &CavityMode, &VaneModulation, &HalfGap, &FringeInt,
                        &RollAngle})
        r.reals.push_back((*t)[i]);
    for (PosPairTable* t : {&WallsX, &WallsZ}) {
        r.reals.push_back((*t)[2 * i - 1]);
        r.reals.push_back((*t)[2 * i]);
    }
    r.ints = {MultipoleOrder[i], SolenoidEnd1[i], SolenoidEnd2[i], UnitGroupCode[i]};
    r.chambers = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
    r.norm = NormalisedDef[i];
    return r;
}

void ExpectRow(const Row& want, int i, bool compareAlias = true) {
    const Row got = Capture(i);
    SCOPED_TRACE("unit " + std::to_string(i) + " " + want.type);
    EXPECT_EQ(got.name, want.name);
    if (compareAlias) {
        EXPECT_EQ(got.alias, want.alias);
    }
    EXPECT_EQ(got.type, want.type);
    for (std::size_t k = 0; k < want.reals.size(); ++k)
        ExpectClose(got.reals[k], want.reals[k], FileRel, 1e-300, "real " + std::to_string(k) + ": 15 digits in file");
    EXPECT_EQ(got.ints, want.ints);
    EXPECT_EQ(got.chambers, want.chambers);
    EXPECT_EQ(got.norm, want.norm);
}

std::vector<Row> CaptureAll() {
    std::vector<Row> rows;
    for (int i = 1; i <= UnitCount; ++i) rows.push_back(Capture(i));
    return rows;
}

void FillBeamBlock() {
    double v = 1.0;
    for (PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong,
                        &AlphaLong, &EmittanceX, &EmittanceZ, &EmittanceLong, &MomentumOffset, &MomentumSpread,
                        &KinEnergy}) {
        (*t)[1] = v / 3.0;
        v += 1.0;
    }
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

void FillAuxSets() {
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
        for (int t = 1; t <= 9; ++t) e.ChamberTau[t] = t * 1e-3 + k;
        e.PoleWidth = 0.3;
        e.LaminationTau = 2e-4;
        e.EndPlateTau = 3e-4;
        for (int t = 1; t <= 9; ++t) e.YokeTau[t] = t * 2e-3 + k;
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
    AuxRFQData.Steps = 17;
    AuxRFQData.Slices = 5;
}

void ExpectHelix(const THelixSet& a, const THelixSet& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.TypeKey, b.TypeKey);
    EXPECT_EQ(a.Slices, b.Slices);
    EXPECT_EQ(a.TotalLength, b.TotalLength);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.Sense, b.Sense);
}

void ExpectEddy(const TEddySet& a, const TEddySet& b, bool format40) {
    EXPECT_EQ(a.UnitIndex, b.UnitIndex);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.TypeKey, b.TypeKey);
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

std::string Header(int code, const std::string& n) { return "d\r\nname\r\nring\r\ntitle\r\n" + std::to_string(code) + "\r\n" + n + "\r\n"; }

std::string Unit40(const std::string& name, const std::string& len = " 1.0E+0000") {
    std::string s = name + "\r\n\r\nDRIFT\r\n" + len + "\r\n";
    for (int k = 0; k < 10; ++k) s += "0\r\n";
    s += "RRRR\r\n0.1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n";
    return s;
}

class LatticeFileTest : public FileTest {};

TEST_F(LatticeFileTest, RealsAreWrittenInTheTwentyThreeCharacterForm) {
    struct Case {
        double x;
        const char* text;
    };
    const Case cases[] = {
        {0.1, " 1.00000000000000E-0001"},  {-2.5, "-2.50000000000000E+0000"},
        {0.0, " 0.00000000000000E+0000"},  {1.0 / 3.0, " 3.33333333333333E-0001"},
        {2.0 / 3.0, " 6.66666666666667E-0001"}, {-123456.789e300, "-1.23456789000000E+0305"},
        {9.999999999999999, " 1.00000000000000E+0001"}, {4.9e-324, " 4.94065645841247E-0324"},
    };
    for (const Case& c : cases) {
        UnitCount = 1;
        UnitType[1] = "DRIFT";
        UnitName[1] = "D";
        UnitLength[1] = c.x;
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path("r.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        const auto lines = Lines(ReadAll(Path("r.lat")));
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ(lines[9], c.text) << c.x;
        EXPECT_EQ(lines[9].size(), 23u);
    }
}

// An unchecked lattice is written whole: the unit records and options byte for byte, then the beam block and
// the tables as for a checked one, under the content digit 4.
TEST_F(LatticeFileTest, UncheckedLatticeIsWrittenByteForByte) {
    RunDate = "01-02-2026";
    LatticeName = "fodo";
    TreatedAs = "";
    UserTitle = "  padded title ";
    UnitCount = 1;
    UnitName[1] = "QF";
    UnitAlias[1] = "";
    UnitType[1] = "QUADR";
    UnitLength[1] = 0.5;
    QuadK[1] = -1.2;
    WallsX[1] = -0.1;
    WallsX[2] = 0.1;
    WallsZ[1] = -0.1;
    WallsZ[2] = 0.1;
    ChamberShape1[1] = ChamberShape2[1] = ChamberShape3[1] = ChamberShape4[1] = 'R';
    HalfGap[1] = 0.1;
    UnitGroupCode[1] = -7;
    NormalisedDef[1] = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("fodo.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const std::string z = " 0.00000000000000E+0000";
    const std::string expected = Crlf({"01-02-2026", "fodo", "", "  padded title ", "404", "1",
                                       "QF", "", "QUADR", " 5.00000000000000E-0001", z, z, z, z,
                                       "-1.20000000000000E+0000", z, "-1.00000000000000E-0001",
                                       " 1.00000000000000E-0001", "-1.00000000000000E-0001", " 1.00000000000000E-0001",
                                       "RRRR", " 1.00000000000000E-0001", z, z, z, "-7", "1",
                                       "1", "0", "2"});
    const std::string text = ReadAll(Path("fodo.lat"));
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(Lines(text).size(), 6u + 21 + 3 + 53 + 10 + 1) << "beam block, eight set counts, RFQ, notebook";
}

// A file far larger than a small one is mapped rather than read: its lattice reads and imports the same.
TEST_F(LatticeFileTest, ALargeFileReadsAndImportsAsASmallOne) {
    UnitCount = 2400;
    for (int i = 1; i <= UnitCount; ++i) {
        UnitName[i] = "Q" + std::to_string(i);
        UnitType[i] = i % 2 ? "QUADR" : "DRIFT";
        UnitLength[i] = i / 8.0;
        QuadK[i] = i % 2 ? -0.5 - i / 1024.0 : 0;  // exact in 15 digits
    }
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("big.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ASSERT_GT(std::filesystem::file_size(Path("big.lat")), 1u << 16) << "more than a small file";
    ResetAllTables();
    SetMessageBoxHandler([](std::string_view, std::string_view, unsigned) { return IDOK; });
    ReadLatticeFile(Path("big.lat"), status, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(UnitCount, 2400);
    EXPECT_EQ(UnitName[2399].view(), "Q2399");
    EXPECT_EQ(QuadK[2399], -0.5 - 2399 / 1024.0);
    EXPECT_EQ(UnitLength[2400], 300.0);
    ImportLatticeFile(Path("big.lat"), status, 2401, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountUnits(), 4800);
    EXPECT_EQ(UnitName[4799].view(), "Q2399");
    EXPECT_EQ(QuadK[4799], -0.5 - 2399 / 1024.0);
}

// Checked, unchecked or compressed, a lattice reads back with every field it was saved with, and in its state.
TEST_F(LatticeFileTest, Format40RoundTripKeepsEveryFieldOfEveryType) {
    struct State {
        bool checked, compressed;
        const char* code;
    };
    for (const State& c : {State{true, false, "403"}, State{false, false, "404"}, State{false, true, "405"},
                           State{true, true, "403"}}) {
        SCOPED_TRACE(c.code);
        ResetAllTables();
        BuildEveryTypeLattice();
        FillBeamBlock();
        FillAuxSets();
        NotebookLines = {"first line", "", "  \xE4 8-bit text  "};
        LatticeChecked = c.checked;
        LatticeCompressed = c.compressed;
        const std::vector<Row> rows = CaptureAll();
        const double beta = BetaX[1], kin = KinEnergy[1], mom = MomentumOffset[1], ex = EmittanceX[1];
        const double sx1 = SurveyX[1], sz2 = SurveyZ[2];
        const auto eddy = AuxEddySets;
        const auto scatter = AuxScatterSets;
        const auto matrix = AuxMatrixSets;
        const auto cavity = AuxCavitySets;
        const auto helD = AuxHelDipoleSets;
        const auto helQ = AuxHelQuadSets;
        const auto ebend = AuxEBendSets;
        const auto wig = AuxWigglerSets;
        const auto notebook = NotebookLines;
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path("all.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(Lines(ReadAll(Path("all.lat")))[4], c.code);

        ResetLatticeData(0, false);
        NotebookLines = {"old notebook"};
        LatticeChecked = !c.checked;
        LatticeCompressed = c.checked || !c.compressed;
        ReadLatticeFile(Path("all.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(UnitCount, 36);
        EXPECT_EQ(RunDate, "16-12-2026");
        EXPECT_EQ(UserTitle, " A title with blanks and \xB5 ");
        EXPECT_EQ(FileFormat, 4.0);
        EXPECT_TRUE(StatusFlags[LatticePresent]);
        EXPECT_EQ(LatticeChecked, c.checked);
        EXPECT_EQ(LatticeCompressed, !c.checked && c.compressed);
        for (int i = 1; i <= 36; ++i) ExpectRow(rows[i - 1], i);

        ExpectClose(BetaX[1], beta, FileRel, 0.0, "15 digits in file");
        ExpectClose(KinEnergy[1], kin, FileRel, 0.0, "15 digits in file");
        ExpectClose(EmittanceX[1], ex, FileRel, 0.0, "15 digits in file");
        ExpectClose(MomentumOffset[1], mom, FileRel, 0.0, "15 digits in file");
        ExpectClose(EnvelopeMomentumOffset[1], mom, FileRel, 0.0, "the reader copies the entry momentum offset");
        ExpectClose(SurveyX[1], sx1, FileRel, 0.0, "15 digits in file");
        ExpectClose(SurveyZ[2], sz2, FileRel, 0.0, "15 digits in file");
        EXPECT_EQ(SigmasLong, 3.5);
        EXPECT_TRUE(BunchedBeam);
        EXPECT_EQ(IonName, "Pb 208 \xC4");
        EXPECT_EQ(ParticleIndex, 92);
        ExpectClose(RestMass, 193.7, FileRel, 0.0, "an ion keeps the mass of its file");
        EXPECT_EQ(ChargeState, 54);
        EXPECT_EQ(NeutronCount, 126);
        EXPECT_EQ(UserIonName2, "other");
        EXPECT_EQ(UserIonCharge2, -1);
        EXPECT_EQ(UserIonA1, 4);
        ExpectClose(UserIonMass2, 0.511e-3, FileRel, 0.0, "15 digits in file");
        EXPECT_TRUE(BeamIonConfirmed);
        EXPECT_TRUE(QuadFringeCorrection);
        EXPECT_EQ(ChromaticityFormula, 1);
        // Half widths and the layout switch come from the settings, not from the file.
        EXPECT_EQ(ElemHalfWidthDipole, Settings.DefHalfWidthDipole);
        EXPECT_EQ(ElemHalfWidthQuad, Settings.DefHalfWidthQuad);
        EXPECT_TRUE(TransverseLayout);

        for (int k = 1; k <= AuxSetCount; ++k) {
            SCOPED_TRACE("set " + std::to_string(k));
            ExpectEddy(AuxEddySets[k], eddy[k], true);
            EXPECT_EQ(AuxScatterSets[k].Name, scatter[k].Name);
            EXPECT_EQ(AuxScatterSets[k].Material, scatter[k].Material);
            EXPECT_EQ(AuxScatterSets[k].Steps, scatter[k].Steps);
            EXPECT_EQ(AuxScatterSets[k].AtomicNumber, scatter[k].AtomicNumber);
            EXPECT_EQ(AuxScatterSets[k].Shape, scatter[k].Shape);
            EXPECT_EQ(AuxScatterSets[k].Reserved[2], scatter[k].Reserved[2]);
            ExpectClose(AuxScatterSets[k].RadiationLength, scatter[k].RadiationLength, FileRel, 0.0, "file digits");
            EXPECT_EQ(AuxMatrixSets[k].Name, matrix[k].Name);
            EXPECT_EQ(AuxMatrixSets[k].MomentumGain, matrix[k].MomentumGain);
            for (int q = 1; q <= 36; ++q)
                ExpectClose(AuxMatrixSets[k].Matrix[q], matrix[k].Matrix[q], FileRel, 0.0, "file digits");
            EXPECT_EQ(AuxCavitySets[k].Name, cavity[k].Name);
            EXPECT_EQ(AuxCavitySets[k].Slices, cavity[k].Slices);
            for (int h = 1; h <= 12; ++h) {
                ExpectClose(AuxCavitySets[k].Harmonics[h], cavity[k].Harmonics[h], FileRel, 0.0, "file digits");
                ExpectClose(AuxCavitySets[k].NormHarmonics[h], cavity[k].NormHarmonics[h], FileRel, 0.0, "file digits");
            }
            ExpectHelix(AuxHelDipoleSets[k], helD[k]);
            ExpectHelix(AuxHelQuadSets[k], helQ[k]);
            EXPECT_EQ(AuxEBendSets[k].Name, ebend[k].Name);
            EXPECT_EQ(AuxEBendSets[k].TransverseCurvature, ebend[k].TransverseCurvature);
            EXPECT_EQ(AuxWigglerSets[k].Name, wig[k].Name);
            EXPECT_EQ(AuxWigglerSets[k].EntryBendSign, wig[k].EntryBendSign);
            for (int h = 1; h <= 6; ++h)
                ExpectClose(AuxWigglerSets[k].Harmonics[h], wig[k].Harmonics[h], FileRel, 0.0, "file digits");
        }
        EXPECT_EQ(AuxRFQData.Steps, 17);
        EXPECT_EQ(AuxRFQData.Slices, 5);
        EXPECT_TRUE(StatusFlags[EddyDataPresent]);
        EXPECT_EQ(NotebookLines, notebook);
    }
}

TEST_F(LatticeFileTest, ANamedParticleReadsWithTheCatalogueMassAndItsKineticEnergy) {
    // Files of older versions hold the proton as 0.938255 GeV and the electron as 0.000511004 GeV.
    BuildEveryTypeLattice();
    FillBeamBlock();
    FillAuxSets();
    LatticeChecked = true;  // the beam block goes with a checked lattice
    SaveFormat = 4.0;

    const struct {
        int index;
        double stored, read;
    } cases[] = {{1, 0.938255, 0.93827208816}, {2, 0.000511004, 0.00051099895}, {7, 0.105666, 0.1056583755}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ParticleIndex = c.index;
        ChargeState = 1;
        RestMass = c.stored;
        KinEnergy[1] = 1.25;
        int status = -1;
        WriteLatticeFile(Path("named.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        RestMass = 0;
        ReadLatticeFile(Path("named.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(RestMass, c.read) << "CODATA 2018";
        EXPECT_EQ(KinEnergy[1], 1.25) << "the kinetic energy is kept";
        // Written again, the file holds the catalogue's mass and the same kinetic energy.
        WriteLatticeFile(Path("named.lat"), status, false, 0);
        ReadLatticeFile(Path("named.lat"), status, false);
        EXPECT_EQ(RestMass, c.read);
        EXPECT_EQ(KinEnergy[1], 1.25);
    }
}

TEST_F(LatticeFileTest, OmittedAuxiliarySetsWriteZeroCountsButKeepRfqLinesAndNotebook) {
    BuildEveryTypeLattice();
    FillAuxSets();
    LatticeChecked = true;
    NotebookLines = {"kept"};
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("omit.lat"), status, true, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("omit.lat")));
    // After the header, units, options and the 53-line beam block: 4 zero counts, RFQ, 4 zero counts, notebook.
    const std::size_t tables = 6 + 36 * 21 + 3 + 53;
    ASSERT_EQ(lines.size(), tables + 4 + 2 + 4 + 2);
    const std::vector<std::string> tail(lines.begin() + tables, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"0", "0", "0", "0", "17", "5", "0", "0", "0", "0", "1", "kept"}));
}

TEST_F(LatticeFileTest, FullAuxiliaryTableWritesTwentyFiveRecords) {
    UnitCount = 0;
    LatticeChecked = true;
    for (int k = 1; k <= AuxSetCount; ++k) AuxEBendSets[k].Name = "E" + std::to_string(k);
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("full.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("full.lat")));
    // header, options, beam block, four empty tables, RFQ, one empty table, then the electrostatic bends.
    const std::size_t at = 6 + 3 + 53 + 4 + 2 + 1;
    ASSERT_GT(lines.size(), at + 50);
    EXPECT_EQ(lines[at], "25");
    EXPECT_EQ(lines[at + 1], "E1");
    EXPECT_EQ(lines[at + 49], "E25");
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("full.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(AuxEBendSets[25].Name, "E25");
}

// A beam for the conversions between normalised and field values.
void SetBeam() {
    ChargeState = 1;
    ChargeSign = 1;
    MassNumber = 1;
    ParticleIndex = 1;
    RestMass = ProtonMass;  // a named particle reads back with the catalogue's mass
    RevolutionTime = 1e-6;
    for (int i = 1; i <= 40; ++i) {
        Momentum[i] = 2.0;
        KinEnergy[i] = 1.3;
    }
}

TEST_F(LatticeFileTest, FieldAndNormalisedModesConvertStrengthsAndSetTheFlag) {
    BuildEveryTypeLattice();
    for (int i = 1; i <= UnitCount; ++i) NormalisedDef[i] = true;
    SetBeam();
    const int bend = 15, quad = 13, cavity = 24, equad = 14;
    const double angle = BendAngleXOf(bend), k = QuadKOf(quad), h = HarmonicNumberOf(cavity), ek = EQuadKOf(equad);
    const double field = BendFieldXOf(bend), freq = RFFrequencyOf(cavity);
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("field.lat"), status, false, 2);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    SetBeam();
    ReadLatticeFile(Path("field.lat"), status, false);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= 36; ++i) EXPECT_FALSE(NormalisedDef[i]) << i;
    ExpectClose(BendAngleX[bend], field, FileRel, 0.0, "stored as the field");
    ExpectClose(RFFrequency[cavity], freq, FileRel, 0.0, "stored as MHz");
    ExpectClose(BendAngleXOf(bend), angle, 1e-13, 0.0, "conversion there and back");
    ExpectClose(QuadKOf(quad), k, 1e-13, 0.0, "conversion there and back");
    ExpectClose(HarmonicNumberOf(cavity), h, 1e-13, 0.0, "conversion there and back");
    ExpectClose(EQuadKOf(equad), ek, 1e-13, 0.0, "conversion there and back");

    WriteLatticeFile(Path("norm.lat"), status, false, 1);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    SetBeam();
    ReadLatticeFile(Path("norm.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(NormalisedDef[cavity]);
    ExpectClose(RFFrequency[cavity], h, 1e-13, 0.0, "harmonic number on line 8 of the group");
    ExpectClose(BendAngleX[bend], angle, 1e-13, 0.0, "normalised angle");
}

TEST_F(LatticeFileTest, Format35RoundTripSubstitutesTypesAndKeepsEddySets) {
    BuildEveryTypeLattice();
    for (int i = 1; i <= UnitCount; ++i) NormalisedDef[i] = true;
    FillBeamBlock();
    FillAuxSets();
    LatticeChecked = true;
    const std::vector<Row> rows = CaptureAll();
    const auto eddy = AuxEddySets;
    const double offset = MomentumOffset[1];
    SaveFormat = 3.5;
    int status = -1;
    WriteLatticeFile(Path("old.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("old.lat")));
    EXPECT_EQ(lines[4], "353");
    ASSERT_EQ(lines.size(), 6 + 36 * 15 + 28 + 1 + 2 * 36 + 1 + 2 * 16u);

    ResetLatticeData(0, false);
    const TScatterSet resetScatter = AuxScatterSets[1];
    ReadLatticeFile(Path("old.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FileFormat, 3.5);
    const std::vector<std::string> asDrift = {"ROTPL", "SCATR", "MATRX", "DWIGG", "MHELB", "MHELQ", "EBEND",
                                              "EDEFL", "EQUAD", "EPOLE", "EHELQ", "RFCAV", "RFQC1", "RFQC8"};
    for (int i = 1; i <= 36; ++i) {
        SCOPED_TRACE(AllKeys[i - 1]);
        const Row& w = rows[i - 1];
        const bool drift = std::find(asDrift.begin(), asDrift.end(), w.type) != asDrift.end() ||
                           w.type.rfind("RFQC", 0) == 0;
        EXPECT_EQ(UnitType[i].str(), drift ? "DRIFT" : w.type);
        EXPECT_EQ(UnitName[i].str(), w.name);
        ExpectClose(UnitLength[i], w.reals[0], FileRel, 0.0, "file digits");
        ExpectClose(QuadK[i], w.reals[5], FileRel, 0.0, "file digits");
        ExpectClose(HalfGap[i], w.reals[20], FileRel, 0.0, "file digits");
        ExpectClose(WallsX[2 * i], w.reals[24], FileRel, 0.0, "file digits");
        EXPECT_EQ(ChamberShape4[i], 'R') << "the first letter fills all four quadrants";
        EXPECT_EQ(FringeInt[i], 0.0);
        if (w.type == "SBEND") {
            ExpectClose(EdgeAngle2[i], w.reals[4], FileRel, 0.0, "file digits");
        }
        if (w.type == "MPOLE") {
            EXPECT_EQ(MultipoleOrder[i], -3);
        }
        if (w.type == "SOLEN") {
            EXPECT_EQ(SolenoidEnd2[i], -1);
        }
        if (w.type == "EQUAD") {
            EXPECT_EQ(BendAngleX[i], 0.0) << "written as a drift with its (zero) bends";
        }
    }
    ExpectClose(EnvelopeMomentumOffset[1], offset, FileRel, 0.0, "format 3.5 keeps the momentum offset as the envelope's");
    EXPECT_EQ(MomentumOffset[1], 0.0);
    for (int k = 1; k <= 2; ++k) ExpectEddy(AuxEddySets[k], eddy[k], false);
    EXPECT_EQ(AuxScatterSets[1].Name, resetScatter.Name) << "the scatterer sets of format 3.5 are not read";
    EXPECT_EQ(IonName, "Pb 208 \xC4");
}

// Format 3.5 carries the beam block of an unchecked lattice too, and says that the lattice is unchecked.
TEST_F(LatticeFileTest, UncheckedFormat35CarriesItsBeamBlock) {
    UnitCount = 1;
    UnitName[1] = "D";
    UnitType[1] = "DRIFT";
    HalfGap[1] = 0.25;
    FillBeamBlock();
    KinEnergy[1] = 3.0;
    EmittanceX[1] = 2.0;
    SaveFormat = 3.5;
    int status = -1;
    WriteLatticeFile(Path("u35.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("u35.lat")));
    ASSERT_EQ(lines.size(), 6u + 15u + 28u + 2u);
    EXPECT_EQ(lines[4], "354");
    EXPECT_EQ(lines[20], " 2.50000000000000E-0001");
    ResetLatticeData(0, false);
    LatticeChecked = true;
    ReadLatticeFile(Path("u35.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_FALSE(LatticeChecked);
    EXPECT_EQ(KinEnergy[1], 3.0);
    EXPECT_EQ(EmittanceX[1], 2.0);
    EXPECT_EQ(IonName, "Pb 208 \xC4");
}

// The content digit sets the lattice's switches; files of the older saves, which end after the options of an
// unchecked or compressed lattice, still read.
TEST_F(LatticeFileTest, ContentDigitSetsTheLatticeSwitches) {
    struct Case {
        int code;
        bool withBlock;
        bool readChecked, readCompressed;
    };
    const std::string options = "1\r\n0\r\n2\r\n";
    const Case cases[] = {{400, false, false, false}, {401, false, true, false}, {402, false, false, true},
                          {350, false, false, false}, {403, true, true, false},  {404, true, false, false},
                          {405, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ResetAllTables();
        std::string text = Header(c.code, "1") + Unit40("D") + options;
        if (c.code < 400) {
            text = Header(c.code, "1") + "D\r\nDRIFT\r\n1\r\n";
            for (int k = 0; k < 10; ++k) text += "0\r\n";
            text += "R\r\n0.1\r\n";
        }
        if (c.withBlock) {
            UnitCount = 1;
            UnitName[1] = "D";
            UnitType[1] = "DRIFT";
            UnitLength[1] = 1;
            KinEnergy[1] = 3.0;
            LatticeChecked = c.code == 403;
            LatticeCompressed = c.code == 405;
            SaveFormat = 4.0;
            int status = -1;
            WriteLatticeFile(Path("d.lat"), status, false, 0);
            ASSERT_EQ(status, 0);
            ASSERT_EQ(Lines(ReadAll(Path("d.lat")))[4], std::to_string(c.code));
            ResetLatticeData(0, false);
        } else {
            WriteAll(Path("d.lat"), text);
        }
        LatticeChecked = !c.readChecked;
        LatticeCompressed = !c.readCompressed;
        KinEnergy[1] = 2.0;
        int status = -1;
        ReadLatticeFile(Path("d.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(UnitName[1], "D");
        EXPECT_EQ(UnitLength[1], 1.0);
        EXPECT_EQ(LatticeChecked, c.readChecked);
        if (c.readCompressed || c.readChecked || c.withBlock) {
            EXPECT_EQ(LatticeCompressed, c.readCompressed);
        }
        EXPECT_EQ(KinEnergy[1], c.withBlock ? 3.0 : 2.0);
    }
}

TEST_F(LatticeFileTest, VersionCodeSaysInWhatStateTheLatticeWasSaved) {
    struct Case {
        double format;
        bool checked, compressed, twiss;
        int code;
    };
    const Case cases[] = {
        {4.0, false, false, false, 404}, {4.0, true, false, false, 403}, {4.0, false, true, false, 405},
        {4.0, true, false, true, 403},   {4.0, false, false, true, 404}, {4.0, false, true, true, 405},
        {4.0, true, true, false, 403},   {3.5, true, false, false, 353}, {3.5, false, false, true, 354},
        {3.5, false, true, false, 355},  {2.0, true, false, false, 1},   {2.0, false, true, true, 0},
    };
    for (const Case& c : cases) {
        LatticeChecked = c.checked;
        LatticeCompressed = c.compressed;
        StatusFlags[TwissValid] = c.twiss;
        EXPECT_EQ(VersionCodeOf(c.format), c.code) << c.format << c.checked << c.compressed << c.twiss;
    }
    const std::pair<int, double> formats[] = {{0, 2.0}, {1, 2.0}, {299, 2.0}, {300, 3.0}, {313, 3.1},
                                              {353, 3.5}, {403, 4.0}, {417, 4.1}};
    for (auto [code, f] : formats) EXPECT_DOUBLE_EQ(FormatOfVersionCode(code), f) << code;
}

TEST_F(LatticeFileTest, UnitNamesAreMadeUniqueWhileAnOffAxisOrbitIsActive) {
    UnitCount = 12;
    for (int i = 1; i <= 12; ++i) {
        UnitType[i] = "DRIFT";
        UnitName[i] = "D";
    }
    UnitName[1] = "ABCDEFGHIJKL";
    UnitName[12] = "QF";
    OffAxisOrbitOn = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("u.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    auto lines = Lines(ReadAll(Path("u.lat")));
    EXPECT_EQ(lines[6], "ABCDEFG____1");
    EXPECT_EQ(lines[6 + 11 * 21], "QF___12");
    OffAxisOrbitOn = false;
    DistortedOrbitOn = true;
    SaveFormat = 3.5;
    WriteLatticeFile(Path("u.lat"), status, false, 0);
    lines = Lines(ReadAll(Path("u.lat")));
    EXPECT_EQ(lines[6 + 11 * 15], "QF___12");
}

TEST_F(LatticeFileTest, FailedSaveLeavesThePreviousFile) {
    int status = -1;
    SaveFormat = 4.0;
    WriteLatticeFile(dir_ + "/missing-dir/x.lat", status, false, 0);
    EXPECT_EQ(status, ENOENT);
    // The new file cannot replace what is in the way: that stays, and no partial file is left beside it.
    std::filesystem::create_directory(Path("keep.lat"));
    WriteAll(Path("keep.lat/inside"), "previous");
    WriteLatticeFile(Path("keep.lat"), status, false, 0);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ReadAll(Path("keep.lat/inside")), "previous");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
    EXPECT_EQ(entries, 1);
    // A successful save replaces the old file.
    WriteAll(Path("old.lat"), "previous");
    WriteLatticeFile(Path("old.lat"), status, false, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Lines(ReadAll(Path("old.lat")))[4], "404");
}

// ---- Reading hand-made files of every format -------------------------------------------------------------------

TEST_F(LatticeFileTest, Format20FileGetsDefaultsForWhatItLacks) {
    Settings.DefIonName = "deuteron";
    Settings.DefKinEnergy = 0.25;
    Settings.DefMassNumber = 2;
    int status = -1;
    ReadLatticeFile(DataPath("format20.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FileFormat, 2.0);
    EXPECT_EQ(UnitCount, 3);
    EXPECT_EQ(UnitType[1], "THINQ");
    EXPECT_EQ(ThinQuadKL[1], 0.2);
    EXPECT_EQ(BendAngleX[1], 0.0);
    EXPECT_EQ(UnitType[2], "MPOLE");
    EXPECT_EQ(MultipoleKnL[2], 5.0);
    EXPECT_EQ(MultipoleOrder[2], 3) << "an order of 2 from before format 3.3 is raised by one";
    EXPECT_EQ(UnitType[3], "SBEND");
    EXPECT_EQ(BendAngleX[3], 0.1);
    EXPECT_EQ(EdgeAngle2[3], 0.05);
    EXPECT_EQ(UnitName[4], "Exit   ");
    EXPECT_EQ(WallsX[1], -0.1);
    EXPECT_EQ(HalfGap[2], 0.1);
    EXPECT_EQ(ChamberShape3[3], 'R');
    EXPECT_TRUE(NormalisedDef[3]);
    EXPECT_EQ(IonName, "deuteron");
    EXPECT_EQ(KinEnergy[1], 0.25);
    EXPECT_EQ(MassNumber, 2);
    EXPECT_TRUE(LatticeChecked) << "content digit 1";
}

TEST_F(LatticeFileTest, Format30FileReadsWallsAndTheEightOpticsValues) {
    int status = -1;
    ReadLatticeFile(DataPath("format30.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FileFormat, 3.0);
    EXPECT_EQ(WallsX[1], -0.07);
    EXPECT_EQ(WallsZ[2], 0.03);
    EXPECT_EQ(ChamberShape1[1], 'E');
    EXPECT_EQ(ChamberShape4[1], 'E');
    EXPECT_EQ(HalfGap[1], 0.1) << "format 3.0 has no half gap";
    EXPECT_EQ(BetaX[1], 12.5);
    EXPECT_EQ(DispPrimeZ[1], -0.01);
    EXPECT_EQ(UnitType[1], "SOLEN");
    EXPECT_EQ(SolenoidK[1], 0.4);
    EXPECT_EQ(SolenoidEnd1[1], 1);
    EXPECT_EQ(SolenoidEnd2[1], -1);
    EXPECT_EQ(EdgeAngle1[1], 0.0);
    EXPECT_EQ(IonName, Settings.DefIonName);
}

TEST_F(LatticeFileTest, Format31To33FilesReadTheirOwnBeamBlocks) {
    struct Case {
        const char* file;
        double format;
        double formFactor, kin;
        int order;
    };
    const Case cases[] = {{"format31.lat", 3.1, -1, -1, 3}, {"format32.lat", 3.2, -1, -1, 3},
                          {"format33.lat", 3.3, 1.4, 0.6, 2}};
    for (const Case& c : cases) {
        ResetAllTables();
        const double formFactor = c.formFactor < 0 ? SpChFormFactor : c.formFactor;
        const double kin = c.kin < 0 ? KinEnergy[1] : c.kin;
        SCOPED_TRACE(c.file);
        int status = -1;
        ReadLatticeFile(DataPath(c.file), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(FileFormat, c.format);
        EXPECT_EQ(HalfGap[1], 0.035);
        EXPECT_EQ(SurveyY[2], 0.5);
        EXPECT_EQ(SigmasZ, 3.0);
        EXPECT_EQ(Settings.EntryMomentumOffset, 0.001) << "the momentum values go to the saved entry conditions";
        EXPECT_EQ(Settings.EntryMomentumSpread, 0.002);
        EXPECT_EQ(MomentumOffset[1], 0.0);
        EXPECT_EQ(IonName, "alpha");
        EXPECT_EQ(ChargeState, 2);
        EXPECT_EQ(BeamCurrent, 0.01);
        EXPECT_EQ(SpChFormFactor, formFactor);
        EXPECT_EQ(KinEnergy[1], kin);
        EXPECT_EQ(MultipoleOrder[2], c.order);
        EXPECT_EQ(UnitType[2], "MPOLE");
    }
}

TEST_F(LatticeFileTest, ReadersAcceptLineFeedsAlone) {
    UnitCount = 2;
    for (int i = 1; i <= 2; ++i) SetUnit(i, i == 1 ? "QUADR" : "RFCAV");
    LatticeChecked = true;
    FillBeamBlock();
    const std::vector<Row> rows = CaptureAll();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("crlf.lat"), status, false, 0);
    std::string text = ReadAll(Path("crlf.lat"));
    std::string lf;
    for (char c : text)
        if (c != '\r') lf += c;
    WriteAll(Path("lf.lat"), lf);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("lf.lat"), status, false);
    ASSERT_EQ(status, 0);
    for (int i = 1; i <= 2; ++i) ExpectRow(rows[i - 1], i);
    EXPECT_EQ(IonName, "Pb 208 \xC4");
}

// ---- Reader errors -----------------------------------------------------------------------------------------------

TEST_F(LatticeFileTest, ReaderErrorStatusesLeaveEverythingAsBefore) {
    struct Case {
        std::string name, content;
        int status;
    };
    const std::string options = "1\r\n0\r\n2\r\n";
    const Case cases[] = {
        {"newer", Header(437, "1") + Unit40("A") + options, 1001},
        {"too many units", Header(400, "5002") + Unit40("A"), 1003},
        {"negative count", Header(400, "-1"), 1003},
        {"no layout", Header(365, "1"), 106},
        {"bad count line", Header(400, "x"), 106},
        {"bad number", Header(400, "1") + Unit40("A", "1.0.0") + options, 106},
        {"number ends early", Header(400, "1") + Unit40("A", "1.5x") + options, 106},
        {"fewer units than the head says", Header(400, "2") + Unit40("A") + options, StatusFewerUnits},
        {"cut inside a unit", Header(400, "2") + Unit40("A") + Unit40("B").substr(0, 30), StatusFileEndsEarly},
        {"cut between units", Header(400, "2") + Unit40("A"), StatusFewerUnits},
        {"beam block missing", Header(403, "1") + Unit40("A") + options, StatusFileEndsEarly},
        {"last line without its end", Header(400, "1") + Unit40("A") + "1\r\n0\r\n2", StatusLastLineOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        NotebookLines = {"note"};
        UnitCount = 7;
        LatticeName = "before";
        FileFormat = 3.5;
        // Rows beyond those the file announces, and a result, are kept too.
        UnitName[2] = "OLD2";
        UnitName[3] = "OLD3";
        QuadK[3] = 0.25;
        BetaX[2] = 7.5;
        WriteAll(Path("e.lat"), c.content);
        int status = -1;
        ReadLatticeFile(Path("e.lat"), status, false);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(StatusFlags[LatticePresent]) << "no post-processing after a failure";
        EXPECT_EQ(LatticeName, "before");
        EXPECT_EQ(UnitCount, 7);
        EXPECT_EQ(FileFormat, 3.5);
        EXPECT_EQ(UnitName[1], BlankName);
        EXPECT_EQ(UnitLength[1], 0.0);
        EXPECT_EQ(UnitName[2].view(), "OLD2");
        EXPECT_EQ(UnitName[3].view(), "OLD3");
        EXPECT_EQ(QuadK[3], 0.25);
        EXPECT_EQ(BetaX[2], 7.5);
        EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
    }
    int status = -1;
    ReadLatticeFile(Path("does-not-exist.lat"), status, false);
    EXPECT_EQ(status, ENOENT);
}

// Fuzz findings: short files that announce 2010 units are refused after their last line, with the tables as
// they were (before the reader stopped at the first error it read every announced record to the end; the
// second took too long in the roll-back copy of the rows it would write). Read twice, so that the second read's
// roll-back copy is made in the block of the first.
TEST_F(LatticeFileTest, ShortFileAnnouncingThousandsOfUnitsIsRefusedAndChangesNothing) {
    for (const char* finding : {"short-file-announcing-2010-units", "short-file-with-mpole-announcing-2010-units"}) {
        SCOPED_TRACE(finding);
        ResetAllTables();
        UnitCount = 2;
        UnitName[1] = "KEEP1";
        UnitName[2000] = "KEEP2000";
        QuadK[2011] = 0.5;
        for (int pass = 1; pass <= 2; ++pass) {
            int status = -1;
            ReadLatticeFile(std::string(LATTICOR_TEST_DATA "/../../fuzz/findings/lattice/") + finding, status,
                            true);
            EXPECT_NE(status, 0);
            EXPECT_EQ(UnitCount, 2);
            EXPECT_EQ(UnitName[1].view(), "KEEP1");
            EXPECT_EQ(UnitName[2000].view(), "KEEP2000");
            EXPECT_EQ(QuadK[2011], 0.5);
            EXPECT_FALSE(StatusFlags[LatticePresent]);
        }
    }
}

TEST_F(LatticeFileTest, NewerFormatReadsAsFormat40WhenAccepted) {
    WriteAll(Path("n.lat"), Header(437, "1") + Unit40("A") + "1\r\n0\r\n2\r\n");
    int status = -1;
    ReadLatticeFile(Path("n.lat"), status, true);
    ASSERT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(FileFormat, 4.3);
    EXPECT_EQ(UnitName[1], "A");
    EXPECT_EQ(UnitLength[1], 1.0);
}

TEST_F(LatticeFileTest, AuxiliaryCountAboveTheTableIsRefusedAndTheTablesStayAsBefore) {
    BuildEveryTypeLattice();
    FillBeamBlock();
    FillAuxSets();
    LatticeChecked = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("a.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    auto lines = Lines(ReadAll(Path("a.lat")));
    // The count of the eddy-current sets follows the header, the units, the options and the beam block.
    const std::size_t at = 6 + 36 * 21 + 3 + 53;
    ASSERT_EQ(lines[at], "2");
    lines[at] = "26";
    WriteAll(Path("b.lat"), Crlf(lines));

    ResetAllTables();
    UnitCount = 1;
    UnitType[1] = "QUADR";
    UnitName[1] = "MINE";
    QuadK[1] = 0.7;
    IonName = "kept ion";
    AuxCavitySets[1].Name = "KEEP";
    NotebookLines = {"note"};
    const double beta = BetaX[1];
    const std::string lattice = LatticeName.str();
    ReadLatticeFile(Path("b.lat"), status, false);
    EXPECT_EQ(status, 1003);
    EXPECT_EQ(UnitCount, 1);
    EXPECT_EQ(UnitName[1], "MINE");
    EXPECT_EQ(UnitType[2], BlankType);
    EXPECT_EQ(QuadK[1], 0.7);
    EXPECT_EQ(IonName, "kept ion");
    EXPECT_EQ(BetaX[1], beta);
    EXPECT_EQ(AuxCavitySets[1].Name, "KEEP");
    EXPECT_EQ(AuxEddySets[1].Name, BlankName);
    EXPECT_EQ(LatticeName.str(), lattice);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
}

// The notebook of a lattice file is read whole, however many lines it has, a line longer than a line of the
// notebook holds as several, and a save writes it whole again; one that the notebook's editor could not hold (more
// than MaxNotebookBytes with some 500 bytes a line) is not written, and refused as a whole when read, and so is a
// line longer than a line of the notebook when written; a negative line count is refused.
TEST_F(LatticeFileTest, TheNotebookOfALatticeFileIsReadWholeOrRefused) {
    SaveFormat = 4.0;
    const std::size_t fit = MaxNotebookBytes / NotebookLineCost;
    struct Case {
        const char* name;
        std::size_t lines, longLine;
        int status;
        int readStatus;
    };
    const Case cases[] = {
        {"120000 lines, one of 307 characters", 120000, 307, 0, 0},
        {"as many empty lines as fit", fit - 2, 0, 0, 0},
        {"one line more than fits", fit, 0, StatusNotebookTooLarge, StatusNotebookTooLarge},
        {"a line as long as the notebook lays out", 3, MaxNotebookLineLength, 0, 0},
        {"a line longer than that", 3, MaxNotebookLineLength + 1, StatusNotebookTooLarge, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildEveryTypeLattice();
        FillBeamBlock();
        NotebookLines.assign(c.lines, "");
        NotebookLines[1] = std::string(c.longLine, 'x');
        NotebookLines.back() = "last";
        const std::vector<std::string> written = NotebookLines;
        int status = -1;
        WriteLatticeFile(Path("n.lat"), status, false, 0);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            // A file the program did not write, holding that notebook.
            NotebookLines = {"a"};
            WriteLatticeFile(Path("n.lat"), status, false, 0);
            ASSERT_EQ(status, 0);
            std::string text = ReadAll(Path("n.lat"));
            text.replace(text.size() - 6, 6, std::to_string(c.lines) + "\r\n");
            for (const std::string& line : written) text += line + "\r\n";
            WriteAll(Path("n.lat"), text);
        }
        ResetAllTables();
        NotebookLines = {"note"};
        ReadLatticeFile(Path("n.lat"), status, false);
        EXPECT_EQ(status, c.readStatus);
        // A line longer than a line of the notebook comes as two, the second its last character.
        std::vector<std::string> read = written;
        if (c.longLine > MaxNotebookLineLength) {
            read[1].resize(MaxNotebookLineLength);
            read.insert(read.begin() + 2, "x");
        }
        EXPECT_EQ(NotebookLines == read, c.readStatus == 0) << "read whole, or not at all";
        if (c.readStatus != 0) {
            EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
            EXPECT_EQ(UnitCount, 0) << "nothing of the file is taken";
        }
    }

    NotebookLines = {"a", "b"};
    int status = -1;
    WriteLatticeFile(Path("n.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    std::string text = ReadAll(Path("n.lat"));
    const std::string tail = "\r\n2\r\na\r\nb\r\n";
    ASSERT_EQ(text.substr(text.size() - tail.size()), tail);
    text.replace(text.size() - tail.size(), tail.size(), "\r\n-1\r\n");
    WriteAll(Path("m.lat"), text);
    ResetAllTables();
    NotebookLines = {"note"};
    ReadLatticeFile(Path("m.lat"), status, false);
    EXPECT_EQ(status, StatusOutOfRange);
    EXPECT_EQ(UnitCount, 0);
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
}

// ---- Import -------------------------------------------------------------------------------------------------------

void BuildDrifts(int n, const std::string& prefix) {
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
        UnitType[1] = "THINQ";
        ThinQuadKL[1] = 0.3;
        SaveFormat = format;
        int status = -1;
        WriteLatticeFile(Path("in.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        SaveFormat = 4.0;
        ResetLatticeData(0, false);
        BuildDrifts(n, "L");
        for (int i = 1; i <= n; ++i) RFVoltage[i] = 50.0;
    }
};

TEST_F(ImportTest, UnitsFromTheInsertionPointMoveUp) {
    Prepare(3, 10);
    int status = -1;
    ImportLatticeFile(Path("in.lat"), status, 5, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(UnitCount, 10) << "the caller recounts";
    EXPECT_EQ(CountUnits(), 13);
    const std::vector<std::string> names = {"L1", "L2", "L3", "L4", "F1", "F2", "F3", "L5", "L6", "L7",
                                            "L8", "L9", "L10"};
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    EXPECT_EQ(UnitType[5], "THINQ");
    EXPECT_EQ(ThinQuadKL[5], 0.3);
    EXPECT_EQ(BendAngleX[5], 0.0);
    EXPECT_EQ(UnitLength[13], 10.0);
    EXPECT_EQ(RFVoltage[8], 50.0) << "moved rows keep all their values";
    EXPECT_EQ(RFVoltage[5], 0.0) << "an imported row starts as a new unit";
}

// An imported unit joins the lattice's series of its name only where it holds that series' data: F2 does, F3 (of
// another voltage in the lattice) is given a name of its own, and the lines say so.
TEST_F(ImportTest, ImportedUnitsJoinTheLatticesSeriesOnlyWithItsData) {
    Prepare(3, 10);
    UnitName[2] = "F2", RFVoltage[2] = 0;
    UnitName[3] = "F3";
    int status = -1, stopLine = -1;
    std::vector<std::string> renamed;
    ImportLatticeFile(Path("in.lat"), status, 5, false, stopLine, &renamed);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> names = {"L1", "F2", "F3", "L4", "F1", "F2", "F3.2", "L5"};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    EXPECT_EQ(renamed, std::vector<std::string>({"Unit 7 named F3:", "  not the kind or data of unit 3 of that name: "
                                                 "renamed F3.2, a series of its own."}));
    EXPECT_EQ(RFVoltage[3], 50.0) << "the lattice's own unit is as it was";
}

TEST_F(ImportTest, ImportAfterTheLastUnitAppendsAndOldFormatsAreConverted) {
    Prepare(2, 4, 3.5);
    int status = -1;
    ImportLatticeFile(Path("in.lat"), status, 5, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountUnits(), 6);
    EXPECT_EQ(UnitName[5], "F1");
    EXPECT_EQ(UnitName[6], "F2");
    EXPECT_EQ(UnitType[5], "THINQ");
    EXPECT_EQ(ThinQuadKL[5], 0.3);
    EXPECT_EQ(ChamberShape3[6], ChamberShape1[6]);
}

TEST_F(ImportTest, ErrorStatusesLeaveTheLatticeAsItWas) {
    Prepare(3, 10);
    std::string good = ReadAll(Path("in.lat"));
    struct Case {
        std::string name, content;
        int index;
        int status;
    };
    std::string newer = good;
    newer.replace(newer.find("\r\n404\r\n"), 7, "\r\n437\r\n");
    std::string bad = good;
    bad.replace(bad.find(" 2.00000000000000E+0000"), 23, "2.0.0");
    const Case cases[] = {
        {"newer format", newer, 5, 1001},
        {"malformed number", bad, 5, 106},
        {"file cut inside a line", good.substr(0, good.size() / 2), 5, StatusLastLineOpen},
        // Only the units are taken, but a file cut after them is no whole lattice file either.
        {"file cut inside its last line", good.substr(0, good.size() - 2), 5, StatusLastLineOpen},
        {"file cut at a line end after the units", good.substr(0, good.rfind("\r\n", good.size() - 3) + 2), 5,
         StatusFileEndsEarly},
        {"insertion point beyond the lattice", good, 12, 1003},
        {"insertion point zero", good, 0, 1003},
        {"unit count too large", Header(400, "5002"), 1, 1003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("x.lat"), c.content);
        int status = -1;
        ImportLatticeFile(Path("x.lat"), status, c.index, false);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(CountUnits(), 10);
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(UnitName[i].str(), "L" + std::to_string(i));
        EXPECT_EQ(RFVoltage[5], 50.0);
    }
    int status = -1;
    ImportLatticeFile(Path("none.lat"), status, 1, false);
    EXPECT_EQ(status, ENOENT);
}

TEST_F(ImportTest, SpaceWarningsCancelOrCutTheImportAtTheUnitLimit) {
    Prepare(3, 4999);
    AnswerBoxes(IDCANCEL);
    int status = -1;
    ImportLatticeFile(Path("in.lat"), status, 10, false);
    EXPECT_EQ(status, 2001);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "WARNING");
    EXPECT_EQ(boxes_[0].text, "Insufficent space for both lattices. If import is continued some units will be lost.");
    EXPECT_EQ(CountUnits(), 4999);

    // Both warnings: the file's units that fit behind the insertion point are taken, moved units beyond the
    // lattice's limit are dropped.
    boxes_.clear();
    AnswerBoxes(IDOK);
    ImportLatticeFile(Path("in.lat"), status, 5000, false);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text,
              "Insufficent space for imported lattice after insertion point. If import is continued some units will "
              "be lost.");
    EXPECT_EQ(CountUnits(), MaxUnits);
    EXPECT_EQ(UnitName[4999], "L4999");
    EXPECT_EQ(UnitName[5000], "F1");
    EXPECT_EQ(UnitName[5001], "F2");
    EXPECT_EQ(UnitType[5002], BlankType);

    ResetLatticeData(0, false);
    BuildDrifts(4999, "L");
    boxes_.clear();
    AnswerBoxes(IDCANCEL);
    SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned flags) {
        boxes_.push_back({std::string(text), std::string(caption), flags});
        return boxes_.size() == 1 ? IDOK : IDCANCEL;
    });
    ImportLatticeFile(Path("in.lat"), status, 5000, false);
    EXPECT_EQ(status, 2002);
    EXPECT_EQ(UnitType[5000], BlankType);
    EXPECT_EQ(CountUnits(), 4999);
}

// A file whose head announces more units than it holds is refused as such by the reader and by the import,
// whatever its records run into: the option lines and beam block of format 4.0, the beam block of 3.5, the end
// of a file without them. A bad number in a unit stays a bad number.
TEST_F(LatticeFileTest, AHeadAnnouncingMoreUnitsThanTheFileHoldsIsRefusedAsSuch) {
    struct Case {
        const char* name;
        double format;
        bool beamBlock;
        int more, status;
    };
    const Case cases[] = {
        {"4.0, one more", 4.0, true, 1, StatusFewerUnits},
        {"4.0, two more", 4.0, true, 2, StatusFewerUnits},
        {"4.0, a thousand more", 4.0, true, 1000, StatusFewerUnits},
        {"3.5, one more", 3.5, true, 1, StatusFewerUnits},
        {"3.5, three more", 3.5, true, 3, StatusFewerUnits},
        {"4.0 without beam block, one more", 4.0, false, 1, StatusFewerUnits},
        {"4.0, as many as it holds", 4.0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllTables();
        BuildEveryTypeLattice();
        FillBeamBlock();
        SetBeam();
        LatticeChecked = true;
        SaveFormat = c.format;
        const int n = UnitCount;
        int status = -1;
        WriteLatticeFile(Path("w.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        SaveFormat = 4.0;
        auto lines = Lines(ReadAll(Path("w.lat")));
        ASSERT_EQ(lines[5], std::to_string(n));
        lines[5] = std::to_string(n + c.more);
        if (!c.beamBlock) {
            // A file of an older save: version code 401, the units and the three option lines only.
            lines[4] = "401";
            lines.resize(6 + static_cast<std::size_t>(n) * 21 + 3);
        }
        WriteAll(Path("f.lat"), Crlf(lines));

        ResetAllTables();
        UnitCount = 1;
        UnitName[1] = "MINE";
        ReadLatticeFile(Path("f.lat"), status, false);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            EXPECT_EQ(UnitCount, 1);
            EXPECT_EQ(UnitName[1], "MINE");
        }

        ResetAllTables();
        BuildDrifts(4, "L");
        SetBeam();
        ImportLatticeFile(Path("f.lat"), status, 3, false);
        EXPECT_EQ(status, c.status) << "import";
        if (c.status != 0) {
            EXPECT_EQ(CountUnits(), 4);
            EXPECT_EQ(UnitName[3], "L3");
        }
    }
    EXPECT_EQ(ErrorCodeText(StatusFewerUnits),
              "The file holds fewer units than its head says: it has been cut short or edited. Nothing has been "
              "taken from it.");
}

// ---- Orbit paths of rebuilt magnets ----------------------------------------------------------------------------

// The paths that a rebuild about an off-axis orbit leaves: bends 3 and 7 of eight units, crossed off their axes,
// and bend 5 on its own axis, without a path; drift 1 keeps a path no matrix is made from (a bend retyped in the
// editor), which the file does not keep. Values of at most 15 digits, which the file holds exactly.
constexpr double RebuiltPaths[2][9] = {{1.5e-3, -2.25e-3, 1e-4, -3.125e-5, 0.3, 3.0, 0.05, -0.02, 0.997},
                                       {-4e-4, 7.5e-4, 0.0, 2e-5, 0.0, 1.25, 0.0, 0.0, 1.003}};

void BuildRebuiltLattice() {
    BuildDrifts(8, "R");
    for (int i : {3, 5, 7}) {
        UnitType[i] = "SBEND";
        BendAngleX[i] = 0.1 * i;
    }
    for (int k = 0; k < 2; ++k)
        for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(k == 0 ? 3 : 7)[v] = RebuiltPaths[k][v];
    for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(1)[v] = RebuiltPaths[0][v];
    for (int i = 1; i <= 8; ++i) TieAxisPathToRow(i);
    LatticeChecked = true;
}

// The path values of positions 1..n, each slot in order.
std::vector<double> PathValues(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i)
        for (double* p : AxisPathSlots(i)) v.push_back(*p);
    return v;
}

// The path values that BuildRebuiltLattice leaves, moved by shift positions, in a lattice of n units.
std::vector<double> ExpectedPaths(int n, int shift) {
    std::vector<double> v(static_cast<std::size_t>(9 * n), 0.0);
    for (int k = 0; k < 2; ++k)
        for (std::size_t s = 0; s < 9; ++s)
            v[static_cast<std::size_t>(9 * ((k == 0 ? 3 : 7) + shift - 1)) + s] = RebuiltPaths[k][s];
    return v;
}

// A lattice saved while it holds magnets rebuilt about an orbit gives each its path back, after the notebook;
// one saved without paths (every older file), or in format 3.5, which has no place for them, reads with none.
TEST_F(LatticeFileTest, RebuiltMagnetsKeepTheirOrbitPathsThroughTheFile) {
    BuildRebuiltLattice();
    NotebookLines = {"note"};
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("r.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("r.lat")));
    ASSERT_GE(lines.size(), 24u);
    const std::size_t t = lines.size();
    EXPECT_EQ(lines[t - 24], "1") << "the notebook's count";
    EXPECT_EQ(lines[t - 23], "note");
    EXPECT_EQ(lines[t - 22], "AXIS PATH");
    EXPECT_EQ(lines[t - 21], "2");
    EXPECT_EQ(lines[t - 20], "3");
    EXPECT_EQ(lines[t - 10], "7");

    ResetLatticeData(0, false);
    // A path in memory at a unit that has none in the file does not survive the read.
    AxisOffset[9] = 1e-3;
    ReadLatticeFile(Path("r.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0));

    EXPECT_EQ(lines[4], "403 AXIS PATH") << "the version code's line names the paths";
    std::vector<std::string> older(lines.begin(), lines.end() - 22);
    older[4] = "403";
    WriteAll(Path("old.lat"), Crlf(older));
    ReadLatticeFile(Path("old.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), std::vector<double>(72, 0.0)) << "a file without paths";
    EXPECT_EQ(NotebookLines, std::vector<std::string>{"note"});
    // What a newer format may add after the notebook is passed over once the user accepts that format.
    older[4] = "433";
    older.push_back("SOMETHING NEWER");
    WriteAll(Path("newer.lat"), Crlf(older));
    ReadLatticeFile(Path("newer.lat"), status, true);
    EXPECT_EQ(status, 0);
    older[4] = "403";
    WriteAll(Path("newer.lat"), Crlf(older));
    ReadLatticeFile(Path("newer.lat"), status, true);
    EXPECT_EQ(status, StatusBadAxisPath) << "format 4.0 has nothing else there";
    // So it is behind the paths.
    std::vector<std::string> newerWithPaths(lines.begin(), lines.end());
    newerWithPaths[4] = "433";
    newerWithPaths.push_back("SOMETHING NEWER");
    WriteAll(Path("newer-paths.lat"), Crlf(newerWithPaths));
    ReadLatticeFile(Path("newer-paths.lat"), status, true);
    EXPECT_EQ(status, 0) << "a newer format's lines behind the paths";
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0)) << "and the paths are read";
    newerWithPaths[4] = "403";
    WriteAll(Path("newer-paths.lat"), Crlf(newerWithPaths));
    ReadLatticeFile(Path("newer-paths.lat"), status, true);
    EXPECT_EQ(status, StatusBadAxisPath) << "format 4.0 has nothing behind its paths";

    BuildRebuiltLattice();
    SaveFormat = 3.5;
    WriteLatticeFile(Path("r35.lat"), status, false, 0);
    SaveFormat = 4.0;
    ASSERT_EQ(status, 0);
    ReadLatticeFile(Path("r35.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), std::vector<double>(72, 0.0)) << "format 3.5";
}

// The writer keeps the paths the reader takes: one whose values lie beyond what the program's orbits give (an
// offset beyond half its bend's radius, a roll across the bend plane beyond pi) is not written, and the file reads
// back; so for the values a path takes from an edit of its row, where an edit that leaves the magnet less than the
// smallest angle of a path makes it straight, whose path the file keeps with the angle 0.
TEST_F(LatticeFileTest, APathOutOfItsRangesIsNotWritten) {
    struct Case {
        const char* name;
        std::function<void()> change;
        double offset, angle;  // of the path at 3 read back
    };
    const Case cases[] = {
        {"an offset beyond half the radius",
         [] {
             AxisMagnet[2 * 3 - 1] = 6.0;  // a radius of 0.5 m
             AxisOffset[2 * 3 - 1] = 0.3;
             ASSERT_EQ(AxisPathValueOutOfRange(3), 0);
         },
         0.0, 0.0},
        {"a roll beyond pi",
         [] {
             AxisRoll[3] = 4.0;
             ASSERT_EQ(AxisAcrossValueOutOfRange(3), 4);
         },
         0.0, 0.0},
        {"an edit to a straight magnet",
         [] {
             NormalisedDef[3] = true;
             TieAxisPathToRow(3);
             BendAngleX[3] = 1e-13;  // the magnet's own angle 0.3 moved by 1e-13 - 0.3
             EXPECT_EQ(AxisMagnetNow(3).Angle, 0.0);
         },
         RebuiltPaths[0][0], 0.0},
    };
    SaveFormat = 4.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildRebuiltLattice();
        c.change();
        int status = -1;
        WriteLatticeFile(Path("r.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        ResetLatticeData(0, false);
        ReadLatticeFile(Path("r.lat"), status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(AxisOffset[2 * 3 - 1], c.offset) << "the path at 3";
        EXPECT_EQ(AxisMagnet[2 * 3 - 1], c.angle);
        EXPECT_EQ(AxisRoll[3], 0.0);
        EXPECT_EQ(AxisOffset[2 * 7 - 1], RebuiltPaths[1][0]) << "the other path";
    }
}

// Imported units take their paths to where they are inserted; the units that move up keep theirs.
TEST_F(ImportTest, ImportedRebuiltMagnetsKeepTheirOrbitPaths) {
    BuildRebuiltLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("r.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    BuildDrifts(3, "L");
    UnitType[3] = "SBEND";
    BendAngleX[3] = 0.2;
    AxisOffset[5] = 2e-3;
    ImportLatticeFile(Path("r.lat"), status, 2, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(CountUnits(), 11);
    std::vector<double> want = ExpectedPaths(11, 1);
    want[9 * 10] = 2e-3;
    EXPECT_EQ(PathValues(11), want);
}

// A line of a file changed (line 0: none) and the refusal it gives, with the line reading stops at.
struct TLineRefusal {
    const char* name;
    int line;
    const char* text;
    int status, stopLine;
};

// The lines of a file with the change of c: its line (from 1) given its text, or for a line of 0 the lines first ..
// last (from 1) zeros, as the writer writes a real.
std::vector<std::string> LinesWith(std::vector<std::string> lines, const TLineRefusal& c, int first, int last) {
    if (c.line > 0) lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    if (c.line == 0)
        for (int l = first; l <= last; ++l) lines[static_cast<std::size_t>(l - 1)] = " 0.00000000000000E+0000";
    return lines;
}

// The file at path is refused with status at stopLine, by the Open and by the import, and the lattice in memory
// stays as it was: two drifts named MINE1 and MINE2, and what mine adds to them and kept checks.
void ExpectRefusedAtItsLine(const std::string& path, int status, int stopLine, const std::function<void()>& mine,
                            const std::function<void()>& kept) {
    ResetAllTables();
    BuildDrifts(2, "MINE");
    mine();
    int read = -1, line = -1;
    ReadLatticeFile(path, read, false, line);
    EXPECT_EQ(read, status);
    EXPECT_EQ(line, stopLine);
    EXPECT_EQ(UnitCount, 2);
    EXPECT_EQ(UnitName[1], "MINE1");
    kept();
    ImportLatticeFile(path, read, 2, false, line);
    EXPECT_EQ(read, status) << "import";
    EXPECT_EQ(line, stopLine) << "import";
    EXPECT_EQ(CountUnits(), 2);
    EXPECT_EQ(UnitName[2], "MINE2");
    kept();
}

// A path record that is cut, malformed or not one the writer writes refuses the file with the line where it
// stands, in the Open and in the import, and nothing changes.
TEST_F(LatticeFileTest, AMalformedOrbitPathRefusesTheFileWithItsLine) {
    BuildRebuiltLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("r.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("r.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the marker t - 21, the count t - 20, the first record t - 19 (its position) to t - 10, the
    // second t - 9 to t; in a record the position, then offsets, slopes, angle, length, faces and momentum.
    const TLineRefusal cases[] = {
        {"marker misspelt", t - 21, "AXIS PATHS", StatusBadAxisPath, t - 21},
        {"other text after the notebook", t - 21, "more notes", StatusBadAxisPath, t - 21},
        {"count zero", t - 20, "0", StatusBadAxisPath, t - 20},
        {"count above the units", t - 20, "9", StatusBadAxisPath, t - 20},
        {"count below the records", t - 20, "1", StatusBadAxisPath, t - 9},
        {"count malformed", t - 20, "two", IoInvalidNumber, t - 20},
        {"position of a drift", t - 19, "2", StatusBadAxisPath, t - 19},
        {"positions out of order", t - 9, "3", StatusBadAxisPath, t - 9},
        {"position beyond the lattice", t - 9, "9", StatusBadAxisPath, t - 9},
        {"offset malformed", t - 17, "1.0.0", IoInvalidNumber, t - 17},
        // A value outside what the program's orbits give is refused at its own line.
        {"magnet length zero", t - 13, " 0.00000000000000E+0000", StatusBadAxisPath, t - 13},
        {"momentum negative", t - 10, "-9.97000000000000E-0001", StatusBadAxisPath, t - 10},
        {"an offset of 1 km", t - 18, " 1.00000000000000E+0003", StatusBadAxisPath, t - 18},
        {"a slope of 2 rad", t - 15, "-2.00000000000000E+0000", StatusBadAxisPath, t - 15},
        {"an angle of 1e300 rad", t - 14, " 1.00000000000000E+0300", StatusBadAxisPath, t - 14},
        {"an angle of 1e-320 rad", t - 14, " 1.00000000000000E-0320", StatusBadAxisPath, t - 14},
        {"a face of pi/2", t - 12, " 1.57079632679490E+0000", StatusBadAxisPath, t - 12},
        {"a momentum ratio of 1e-300", t - 10, " 1.00000000000000E-0300", StatusBadAxisPath, t - 10},
        // Ratios whose orbits no map about them takes (the analysis found the magnet's matrix singular).
        {"a momentum ratio of 0.001", t - 10, " 1.00000000000000E-0003", StatusBadAxisPath, t - 10},
        {"a momentum ratio of 0.1", t - 10, " 1.00000000000000E-0001", StatusBadAxisPath, t - 10},
        {"a momentum ratio of 0.5", t - 10, " 5.00000000000000E-0001", StatusBadAxisPath, t - 10},
        {"a momentum ratio of 2", t - 10, " 2.00000000000000E+0000", StatusBadAxisPath, t - 10},
        {"a path along the axis", 0, "", StatusBadAxisPath, t - 9},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.lat"), Crlf(LinesWith(good, c, t - 8, t - 5)));
        ExpectRefusedAtItsLine(
            Path("f.lat"), c.status, c.stopLine, [] { AxisOffset[3] = 5e-3; },
            [] {
                EXPECT_EQ(AxisOffset[3], 5e-3);
                EXPECT_EQ(AxisOffset[5], 0.0);
            });
    }
    // Cut anywhere inside the paths, or before them: the file ends before what it announces.
    for (int keep = t - 22; keep < t; ++keep) {
        WriteAll(Path("f.lat"), Crlf(std::vector<std::string>(good.begin(), good.begin() + keep)));
        ReadLatticeFile(Path("f.lat"), status, false);
        EXPECT_EQ(status, StatusFileEndsEarly) << keep;
    }
    EXPECT_NE(ErrorCodeText(StatusBadAxisPath), ErrorCodeText(-12345)) << "the refusal has its own reason";
}

// A path that leaves its magnet's mid-plane, or is rolled against its unit, keeps its values across the bend plane
// in a block of their own behind the paths: read back whole in the Open and the import, and a block cut,
// malformed or not one the writer writes refuses the file with its line.
TEST_F(LatticeFileTest, PathsAcrossTheBendPlaneKeepTheirValuesThroughTheFile) {
    BuildRebuiltLattice();
    const double across[5] = {2e-4, -3e-4, 1.5e-5, -2.5e-5, 0.03};
    for (std::size_t v = 0; v < 5; ++v) *AxisAcrossSlots(7)[v] = across[v];
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("a.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("a.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the marker t - 7, the count t - 6, the position t - 5, the five values t - 4 .. t.
    EXPECT_EQ(good[static_cast<std::size_t>(t - 8)], "AXIS PATH ACROSS");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 7)], "1");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 6)], "7");
    auto acrossValues = [](int i) {
        std::vector<double> v;
        for (double* p : AxisAcrossSlots(i)) v.push_back(*p);
        return v;
    };
    const std::vector<double> want(across, across + 5), none(5, 0.0);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("a.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0));
    EXPECT_EQ(acrossValues(7), want);
    EXPECT_EQ(acrossValues(3), none);
    ResetLatticeData(0, false);
    BuildDrifts(3, "L");
    ImportLatticeFile(Path("a.lat"), status, 2, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(acrossValues(8), want) << "imported at 2, the unit of 7 is at 8";
    const TLineRefusal cases[] = {
        {"count above the lattice", t - 6, "9", StatusBadAxisPath, t - 6},
        {"count zero", t - 6, "0", StatusBadAxisPath, t - 6},
        {"position of a unit without a path", t - 5, "5", StatusBadAxisPath, t - 5},
        {"value malformed", t - 1, "x", IoInvalidNumber, t - 1},
        // A value outside what the program's orbits give is refused at its own line.
        {"an offset across of 1 km", t - 3, " 1.00000000000000E+0003", StatusBadAxisPath, t - 3},
        {"a slope across of 2 rad", t - 2, "-2.00000000000000E+0000", StatusBadAxisPath, t - 2},
        {"a roll of 4 rad", t, " 4.00000000000000E+0000", StatusBadAxisPath, t},
        {"values all zero", 0, "", StatusBadAxisPath, t - 5},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.lat"), Crlf(LinesWith(good, c, t - 4, t)));
        ExpectRefusedAtItsLine(
            Path("f.lat"), c.status, c.stopLine, [] { AxisCross[3] = 5e-3; },
            [] { EXPECT_EQ(AxisCross[3], 5e-3); });
    }
    for (int keep = t - 7; keep < t; ++keep) {
        WriteAll(Path("f.lat"), Crlf(std::vector<std::string>(good.begin(), good.begin() + keep)));
        ReadLatticeFile(Path("f.lat"), status, false);
        EXPECT_EQ(status, StatusFileEndsEarly) << keep;
    }
}

// A solenoid rebuilt about an off-axis orbit keeps the orbit's path through it in both planes: read back whole, its
// row's field and ends with it; a solenoid's path of a magnet that bends, or rolled against its unit, is none the
// writer writes and refuses the file at its own line.
TEST_F(LatticeFileTest, RebuiltSolenoidsKeepTheirOrbitPathsThroughTheFile) {
    BuildDrifts(4, "S");
    for (int i : {2, 4}) {
        UnitType[i] = "SOLEN";
        SolenoidK[i] = 0.8;
        SolenoidEnd1[i] = 1, SolenoidEnd2[i] = -1;
    }
    // The orbit crosses the solenoid at 2 off its axis; the one at 4 on it, without a path.
    constexpr double path[9] = {-6.125e-3, -5.5e-3, 6.25e-4, 1.5e-4, 0.0, 2.0, 0.0, 0.0, 1.003};
    constexpr double across[5] = {-2.625e-3, -2.375e-3, 2.5e-4, 1.25e-4, 0.0};
    for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(2)[v] = path[v];
    for (std::size_t v = 0; v < 5; ++v) *AxisAcrossSlots(2)[v] = across[v];
    TieAxisPathToRow(2);
    ASSERT_TRUE(AxisPathUsable(2));
    LatticeChecked = true;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("s.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("s.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the path's marker t - 19, its count, position 2 at t - 17 and nine values to t - 8; the marker
    // across t - 7, its count, position 2 at t - 5 and five values to t.
    ASSERT_GE(t, 20);
    EXPECT_EQ(good[static_cast<std::size_t>(t - 20)], "AXIS PATH");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 19)], "1");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 18)], "2");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 8)], "AXIS PATH ACROSS");
    EXPECT_EQ(good[static_cast<std::size_t>(t - 6)], "2");
    auto values = [](int i) {
        std::vector<double> v;
        for (double* p : AxisPathSlots(i)) v.push_back(*p);
        for (double* p : AxisAcrossSlots(i)) v.push_back(*p);
        return v;
    };
    std::vector<double> want(path, path + 9);
    want.insert(want.end(), across, across + 5);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("s.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(values(2), want);
    EXPECT_EQ(values(4), std::vector<double>(14, 0.0));
    EXPECT_TRUE(AxisPathUsable(2));
    EXPECT_EQ(UnitType[2], "SOLEN");
    EXPECT_EQ(SolenoidK[2], 0.8);
    EXPECT_EQ(SolenoidEnd1[2], 1);
    EXPECT_EQ(SolenoidEnd2[2], -1);
    const TLineRefusal cases[] = {
        {"a solenoid that bends", t - 12, " 1.00000000000000E-0002", StatusBadAxisPath, t - 17},
        {"a solenoid with a face", t - 10, " 1.00000000000000E-0002", StatusBadAxisPath, t - 17},
        {"a solenoid rolled against its unit", t, " 1.00000000000000E-0002", StatusBadAxisPath, t},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("f.lat"), Crlf(LinesWith(good, c, t - 15, t)));
        ExpectRefusedAtItsLine(
            Path("f.lat"), c.status, c.stopLine, [] { AxisCross[3] = 5e-3; },
            [] { EXPECT_EQ(AxisCross[3], 5e-3); });
    }
}

// ---- Fringe integrals of the exit faces ------------------------------------------------------------------------

// The rebuilt lattice with bends whose faces differ: bend 3 with an exit face without fringe field (a MAD-X
// FINTX=0), bend 5 the last slice of a cut bend (its fringe field at the exit only), and bend 7 one value on
// both faces, which needs no record.
void BuildFaceLattice() {
    BuildRebuiltLattice();
    for (int i : {3, 5, 7}) HalfGap[i] = 0.02;
    SetFaceFringeInts(3, 0.5, 0.0);
    SetFaceFringeInts(5, 0.0, 0.4);
    SetFaceFringeInts(7, 0.3, 0.3);
}

// The fringe integrals of both faces of units 1..n.
std::vector<double> FaceValues(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) {
        v.push_back(FringeInt[i]);
        v.push_back(ExitFringeInt(i));
    }
    return v;
}

// A lattice whose faces differ is written in format 4.1, the exit faces after the orbit paths, where a reader
// of format 4.0 passes them over, and read back whole; a lattice whose faces are equal is written in format 4.0
// as before, and a file without the block gives each unit its one value on both faces.
TEST_F(LatticeFileTest, ExitFacesOfTheirOwnAreWrittenAfterThePathsAndReadBackWhole) {
    BuildFaceLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("f.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto lines = Lines(ReadAll(Path("f.lat")));
    const std::size_t t = lines.size();
    EXPECT_EQ(lines[4], "413 AXIS PATH, EXIT FRINGE") << "format 4.1 of a checked lattice, and its blocks";
    EXPECT_EQ(lines[t - 28], "AXIS PATH") << "the paths first";
    const std::vector<std::string> block(lines.end() - 6, lines.end());
    EXPECT_EQ(block, (std::vector<std::string>{"EXIT FRINGE", "2", "3", " 0.00000000000000E+0000", "5",
                                               " 4.00000000000000E-0001"}));
    const std::vector<double> faces = FaceValues(8);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("f.lat"), status, false);
    ASSERT_EQ(status, 0) << "format 4.1 is the reader's own";
    EXPECT_EQ(FaceValues(8), faces);
    EXPECT_EQ(PathValues(8), ExpectedPaths(8, 0));
    EXPECT_FALSE(ExitFringeOwn[7]) << "equal faces are one value";
    EXPECT_DOUBLE_EQ(FileFormat, 4.1);

    // The unit records hold the entry faces: without the block every unit has its one value on both faces.
    std::vector<std::string> withoutBlock(lines.begin(), lines.end() - 6);
    withoutBlock[4] = "403";
    WriteAll(Path("old.lat"), Crlf(withoutBlock));
    SetFaceFringeInts(2, 0.1, 0.2);  // an exit of its own in memory does not survive the read
    ReadLatticeFile(Path("old.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FaceValues(8), (std::vector<double>{0, 0, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0.3, 0.3, 0, 0}));

    // Equal faces: format 4.0 and no block, the file of before.
    SetFaceFringeInts(3, 0.5, 0.5);
    WriteLatticeFile(Path("e.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto equal = Lines(ReadAll(Path("e.lat")));
    EXPECT_EQ(equal[4], "403 AXIS PATH");
    EXPECT_EQ(equal.back(), lines[t - 7]) << "the paths end the file";

    // Format 3.5 holds no fringe integral at all.
    BuildFaceLattice();
    SaveFormat = 3.5;
    WriteLatticeFile(Path("f35.lat"), status, false, 0);
    SaveFormat = 4.0;
    ASSERT_EQ(status, 0);
    ReadLatticeFile(Path("f35.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(FaceValues(8), std::vector<double>(16, 0.0));
}

// The import brings each unit's exit face along; units read without one have their one value on both faces.
TEST_F(ImportTest, ImportedUnitsKeepTheirExitFaces) {
    BuildFaceLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("f.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    BuildDrifts(3, "L");
    SetFaceFringeInts(2, 0.2, 0.1);
    ImportLatticeFile(Path("f.lat"), status, 2, false);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(CountUnits(), 11);
    EXPECT_EQ(FaceValues(11), (std::vector<double>{0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.4, 0, 0, 0.3, 0.3, 0, 0,
                                                   0.2, 0.1, 0, 0}));
}

// An exit-face record that is cut, malformed or not one the writer writes refuses the file with the line where it
// stands, in the Open and in the import, and nothing changes; behind the block only a newer format holds more.
TEST_F(LatticeFileTest, AMalformedExitFaceRefusesTheFileWithItsLine) {
    BuildFaceLattice();
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("f.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    const auto good = Lines(ReadAll(Path("f.lat")));
    const int t = static_cast<int>(good.size());
    // Lines from 1: the marker t - 5, the count t - 4, the records t - 3 (position), t - 2 (value), t - 1, t.
    const TLineRefusal cases[] = {
        {"marker misspelt", t - 5, "EXIT FRINGES", StatusBadFaceFringe, t - 5},
        {"count zero", t - 4, "0", StatusBadFaceFringe, t - 4},
        {"count above the units", t - 4, "9", StatusBadFaceFringe, t - 4},
        {"count below the records", t - 4, "1", StatusBadFaceFringe, t - 1},
        {"positions out of order", t - 1, "3", StatusBadFaceFringe, t - 1},
        {"position beyond the lattice", t - 1, "9", StatusBadFaceFringe, t - 1},
        {"value malformed", t - 2, "0.0.5", IoInvalidNumber, t - 2},
    };
    for (const TLineRefusal& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = good;
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        WriteAll(Path("x.lat"), Crlf(lines));
        ExpectRefusedAtItsLine(
            Path("x.lat"), c.status, c.stopLine, [] { SetFaceFringeInts(2, 0.2, 0.1); },
            [] { EXPECT_EQ(FaceValues(2), (std::vector<double>{0, 0, 0.2, 0.1})); });
    }
    // Cut anywhere inside the block, or before it: the file ends before what it announces.
    for (int keep = t - 6; keep < t; ++keep) {
        WriteAll(Path("x.lat"), Crlf(std::vector<std::string>(good.begin(), good.begin() + keep)));
        ReadLatticeFile(Path("x.lat"), status, false);
        EXPECT_EQ(status, StatusFileEndsEarly) << keep;
    }
    // What follows the block: refused in format 4.1, passed over in a newer format once the user accepts it.
    std::vector<std::string> more = good;
    more.push_back("SOMETHING NEWER");
    WriteAll(Path("x.lat"), Crlf(more));
    int stopLine = -1;
    ReadLatticeFile(Path("x.lat"), status, false, stopLine);
    EXPECT_EQ(status, StatusBadFaceFringe);
    EXPECT_EQ(stopLine, t + 1);
    more[4] = "433";
    WriteAll(Path("x.lat"), Crlf(more));
    ReadLatticeFile(Path("x.lat"), status, false);
    EXPECT_EQ(status, StatusNewerFormat);
    ReadLatticeFile(Path("x.lat"), status, true);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ExitFringeInt(5), 0.4) << "the block is read";
    // A format 4.1 file without paths may hold the block right after the notebook.
    BuildFaceLattice();
    for (int i = 1; i <= 8; ++i) ClearAxisPath(i);
    WriteLatticeFile(Path("np.lat"), status, false, 0);
    ResetLatticeData(0, false);
    ReadLatticeFile(Path("np.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ExitFringeInt(3), 0.0);
    EXPECT_EQ(ExitFringeInt(5), 0.4);
    EXPECT_NE(ErrorCodeText(StatusBadFaceFringe), ErrorCodeText(StatusBadAxisPath)) << "a reason of its own";
}

}  // namespace
}  // namespace latticor::testing
