// The example lattices of examples/ are what the writer makes of three small lattices, and they read back.
// Setting LATTICOR_WRITE_EXAMPLES rewrites them.
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "FileTestSupport.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"

namespace latticor::testing {
namespace {

// Builds three lattices directly in the global tables, writes each to a scratch directory and
// compares its bytes with the stored example, which is then read back. The builders append units
// through one helper that raises UnitCount first, so rows start at 1 and the returned index
// reaches the unit's other columns. A builder therefore needs cleared tables and a zero count,
// which the test loop provides before each build.
int Add(const std::string& name, const std::string& type, double length) {
    const int i = ++UnitCount;
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    return i;
}

// The date is a constant because the output is compared byte for byte; a date taken from the clock
// would change the header state from run to run.
void Header(const std::string& name, const std::string& treated, const std::string& title) {
    RunDate = "16-12-2026";
    LatticeName = name;
    TreatedAs = treated;
    UserTitle = title;
}

// A proton beam of kinetic energy ek [GeV] and current [A].
void ProtonBeam(double ek, double current) {
    IonName = "proton";
    ParticleIndex = 1;
    RestMass = 0.938272;
    ChargeState = 1;
    KinEnergy[1] = ek;
    BeamCurrent = current;
    SpChFormFactor = 1.0;
}

// Eight cells of QF, drift, bend, drift, QD, drift, bend, drift closing on themselves.
void FodoRing() {
    Header("FODO ring", "ring", "Eight FODO cells with sector bends");
    for (int c = 0; c < 8; ++c) {
        QuadK[Add("QF", "QUADR", 0.2)] = -1.2;
        Add("D", "DRIFT", 0.5);
        // Two bends in each of eight cells make 16, so 2 pi / 16 apiece closes the ring at one
        // full turn.
        BendAngleX[Add("B", "SBEND", 1.5)] = 2 * std::numbers::pi / 16;
        Add("D", "DRIFT", 0.5);
        QuadK[Add("QD", "QUADR", 0.2)] = 1.2;
        Add("D", "DRIFT", 0.5);
        BendAngleX[Add("B", "SBEND", 1.5)] = 2 * std::numbers::pi / 16;
        Add("D", "DRIFT", 0.5);
    }
    // Checked, with a beam, so that the ring analysis can start from the file as it is opened.
    LatticeChecked = true;
    BetaX[1] = 5.0;
    BetaZ[1] = 5.0;
    EmittanceX[1] = EmittanceZ[1] = 1.0;
    EmittanceLong[1] = 100.0;
    ProtonBeam(1.0, 0.0);
}

// A transfer line with a rectangular bend between two quadrupole doublets, with its entry conditions.
void BendLine() {
    Header("bend line", "transfer line", "Doublet, 30 degree bend, doublet");
    Add("START", "MARK", 0.0);
    QuadK[Add("Q1", "QUADR", 0.3)] = -2.0;
    Add("D1", "DRIFT", 0.4);
    QuadK[Add("Q2", "QUADR", 0.3)] = 1.8;
    Add("D2", "DRIFT", 1.0);
    const int b = Add("BH", "RBEND", 2.0);
    BendAngleX[b] = std::numbers::pi / 6;
    // Each pole face takes half of the bend angle, 15 of the 30 degrees, which keeps the two faces
    // of the rectangular magnet parallel.
    EdgeAngle1[b] = EdgeAngle2[b] = std::numbers::pi / 12;
    HalfGap[b] = 0.035;
    FringeInt[b] = 0.5;
    Add("D2", "DRIFT", 1.0);
    QuadK[Add("Q3", "QUADR", 0.3)] = 1.8;
    Add("D1", "DRIFT", 0.4);
    QuadK[Add("Q4", "QUADR", 0.3)] = -2.0;
    Add("HV1", "HVPU", 0.0);
    LatticeChecked = true;
    BetaX[1] = 8.0;
    AlphaX[1] = -0.5;
    BetaZ[1] = 4.0;
    AlphaZ[1] = 0.3;
    DispX[1] = 0.2;
    EmittanceX[1] = 2.0;
    EmittanceZ[1] = 1.5;
    EmittanceLong[1] = 100.0;
    ProtonBeam(0.2, 0.001);
}

// Four FODO cells with one RF cavity in a straight section, and its cavity set.
void RFRing() {
    Header("RF ring", "ring", "Four FODO cells and an RF cavity");
    for (int c = 0; c < 4; ++c) {
        QuadK[Add("QF", "QUADR", 0.25)] = -1.0;
        // In the first cell 0.25 + 0.5 + 0.25 around the cavity replaces the plain drift of 1.0,
        // so all four cells keep the same length. That cell has eight units and the others six: 8
        // + 3 * 6 = 26.
        Add(c == 0 ? "DRF" : "D", "DRIFT", c == 0 ? 0.25 : 1.0);
        if (c == 0) {
            const int rf = Add("CAV", "RFCAV", 0.5);
            RFVoltage[rf] = 50.0;
            SyncPhase[rf] = 0.0;
            RFFrequency[rf] = 4.0;
            Add("DRF", "DRIFT", 0.25);
        }
        BendAngleX[Add("B", "SBEND", 2.0)] = std::numbers::pi / 4;
        QuadK[Add("QD", "QUADR", 0.25)] = 1.0;
        Add("D", "DRIFT", 1.0);
        BendAngleX[Add("B", "SBEND", 2.0)] = std::numbers::pi / 4;
    }
    const int k = FreeCavitySet();
    AuxCavitySets[k] = ClearedCavitySet();
    // The set carries the name of the cavity unit, and its total length is that unit's 0.5;
    // renaming or resizing one means changing the other.
    AuxCavitySets[k].Name = "CAV";
    AuxCavitySets[k].TotalLength = 0.5;
    LatticeChecked = true;
    BetaX[1] = 5.0;
    BetaZ[1] = 6.0;
    BetaLong[1] = 20.0;
    EmittanceX[1] = EmittanceZ[1] = 1.0;
    EmittanceLong[1] = 100.0;
    BunchedBeam = true;
    ProtonBeam(0.05, 0.01);
    NotebookLines = {"RF ring example: one cavity at harmonic number 4."};
}

// The private directory of FileTest takes the writer's output, so the stored examples change only
// when a rewrite is asked for.
class ExamplesTest : public FileTest {};

TEST_F(ExamplesTest, ExamplesAreTheWritersOutputAndReadBack) {
    struct Example {
        const char* file;
        void (*build)();
        int units;
        const char* lastName;
    };
    // The unit counts follow from the builders: 8 cells of 8 units make 64, the bend line adds 11
    // one by one, and the RF ring has 26. They change with any unit added or removed there.
    const Example examples[] = {{"fodo-ring.lat", FodoRing, 64, "D"},
                                {"bend-line.lat", BendLine, 11, "HV1"},
                                {"rf-ring.lat", RFRing, 26, "B"}};
    const std::string dir = std::string(LATTICOR_TEST_DATA) + "/../../examples/";
    for (const Example& e : examples) {
        SCOPED_TRACE(e.file);
        // Values left by the previous example would otherwise end up in the next one. The count
        // goes back to 0 because the builders append behind it.
        ResetAllTables();
        Settings.TempFileStem = dir_ + "/QN123";
        NotebookLines.clear();
        UnitCount = 0;
        e.build();
        ASSERT_EQ(UnitCount, e.units);
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path(e.file), status, false, 0);
        ASSERT_EQ(status, 0);
        // The rewrite comes before the comparison, so a run with the variable set already compares
        // against the new file. Its mere presence counts, whatever its value.
        if (std::getenv("LATTICOR_WRITE_EXAMPLES")) WriteAll(dir + e.file, ReadAll(Path(e.file)));
        EXPECT_EQ(ReadAll(dir + e.file), ReadAll(Path(e.file))) << "the example differs from the writer's output";

        // Without this reset the checks below could pass on the values the builder left in the
        // tables.
        ResetLatticeData(0, false);
        NotebookLines.clear();
        ReadLatticeFile(dir + e.file, status, false);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(UnitCount, e.units);
        EXPECT_EQ(UnitName[e.units].str(), e.lastName);
    }
    // A few values of the read lattices.
    int status = -1;
    // Read once more by name, so that these checks do not depend on which example the loop handles
    // last.
    ReadLatticeFile(dir + "rf-ring.lat", status, false);
    ASSERT_EQ(status, 0);
    // The cavity is unit 3 of the first cell, behind QF and the shortened drift.
    EXPECT_EQ(UnitType[3], "RFCAV");
    EXPECT_EQ(RFVoltage[3], 50.0);
    EXPECT_EQ(RFFrequency[3], 4.0);
    EXPECT_EQ(AuxCavitySets[1].Name, "CAV");
    EXPECT_TRUE(LatticeChecked);
    EXPECT_EQ(NotebookLines.size(), 1u);
    double total = 0;
    for (int i = 1; i <= UnitCount; ++i) total += BendAngleX[i];
    // Eight bends of pi / 4 give 2 pi; the other units add zero, so the sum can run over the whole
    // lattice.
    ExpectClose(total, 2 * std::numbers::pi, 1e-14, 0.0, "bends of the ring add up to one turn");
}

}  // namespace
}  // namespace latticor::testing
