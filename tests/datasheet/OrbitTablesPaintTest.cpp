// Tables 5 to 13 (and 21, 22, 31, 33) on the data sheet: tracking, kicks, closed orbits and orbits, beta
// modulation and beam envelopes, painted (screen and paper) and copied, with their summary boxes.
#include <cmath>
#include <numbers>
#include <string>

#include "beam/OrbitGeometry.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"

namespace latticor::testing {
namespace {

// The tests here write known values into the global tables, open a table with ShowTable and give
// ExpectCells entries of row, place, painted text and copied text. Rows and units count from 1,
// and entry n of a pair table owns slots 2n - 1 and 2n. With four units, row 5 is the exit of a
// single pass, while in multi-turn mode row r belongs to unit (r - 1) % 4 + 1. Beam mode, turn
// settings and window are globals that the painting reads, so a test may change them between two
// checks.
constexpr double C = 299792458.0;

// A painted number has a fixed count of decimals, right-aligned in 17 characters, while a copied
// one takes the form FittedCell picks: 0.0001 is painted as 0.000100 and copied as 0.0001000000.
std::string F(double v, int decimals) { return StrFixed(v, 17, decimals); }
std::string T(double v) { return FittedCell(v); }
// Stands for a cell in which nothing was painted, which is not the same as a cell painted with
// blanks or with the NoData text.
const std::string None = "<none>";
const std::string NoData(NoDataText);
const std::string End(EndText);
const std::string Mark(EndMark);
const std::string Blank17(17, ' ');
using Heads = std::vector<std::string>;

// A straight survey along X and orbits that differ in every row.
void FillOrbits(int rows) {
    double s = 0;
    for (int p = 1; p <= UnitCount + 1; ++p) {
        // The odd slots take the path length at the entry of position p, summed before its own
        // length is added. The even slots are left to the tests that need them.
        SurveyX[2 * p - 1] = s;
        s += UnitLength[p];
        // BetaX differs at each position, so a cell that reads the wrong unit gives another root;
        // BetaZ is 9 everywhere, so the vertical root is exactly 3.
        BetaX[p] = 4.0 * p;
        AlphaX[p] = -0.5;
        BetaZ[p] = 9.0;
        AlphaZ[p] = 0.25;
    }
    // Orbits are stored per table row, so rows may run past the exit into later turns, while the
    // survey and Twiss values above exist once per position.
    for (int r = 1; r <= rows; ++r) {
        OrbitX[2 * r - 1] = 0.001 * r;
        OrbitX[2 * r] = -0.0001 * r;
        OrbitZ[2 * r - 1] = 0.0002 * r;
        OrbitZ[2 * r] = 0.00003 * r;
        OrbitLong[2 * r - 1] = 0.01 * r;
        OrbitLong[2 * r] = 0.0001 * r;
    }
    StatusFlags[GeometryValid] = true;
}

// The expected text comes from OrbitPoint itself, so these cells are checked for agreement with
// that function and not against separate arithmetic. Index k picks one of its first five results:
// 0 to 2 are painted with 4 decimals, 3 and 4 with 5.
std::string OrbitPointText(int r, int shift, int k, bool copied) {
    double v[5], d1, d2, d3;
    OrbitPoint(v[0], v[1], v[2], v[3], v[4], d1, d2, d3, r, shift);
    return copied ? T(v[k]) : F(v[k], k < 3 ? 4 : 5);
}

// Three turns of four units and a closing row make 3 x 4 + 1 = 13 rows. Row 6 has one full turn
// before it, so it shows turn 5 + 1 = 6 and unit 2; row 13 shows turn 5 + 3 = 8. Length, kicks and
// momentum are read at the unit, the orbit at the row.
TEST_F(SheetPaintTest, TrackingOverThreeTurnsOfARing) {
    for (int p = 1; p <= 5; ++p) Momentum[p] = 1.5 + 0.1 * p;
    KickMemory[3] = 0.0002;
    KickMemory[4] = -0.0003;
    MomentumKickMemory[2] = 0.001;
    UnitGroupCode[2] = 1;
    MisalignTilt[2] = 0.002;  // a tilt alone makes a unit misaligned
    MultiTurn = true;
    StoredTurns = 3;
    FirstStoredTurn = 5;
    WorkingWindow = "ring";
    ClosedRing = true;
    FillOrbits(13);
    ShowTable(5);
    EXPECT_EQ(TableRows, 13);
    EXPECT_EQ(Title(), "TRACKING (Transverse, On-axis matrices)");
    EXPECT_EQ(HeadLine(1), (Heads{"Length", "Misaligned", "Kick-x", "x-Track", "dx/ds-Track", "Turn", "Kick-z"}))
        << "every column has a head, the turn columns too";
    // Row 6 is unit 2 of the second stored turn, number 6.
    ExpectCells({
        {6, 4, F(0.5, 4), T(0.5)},
        {6, 5, "       Yes       ", "-------Yes-------"},
        {7, 5, "       No        ", "-------No--------"},
        {6, 6, F(0.0002, 6), T(0.0002)},
        {6, 7, F(0.006, 4), T(0.006)},
        {6, 8, F(-0.0006, 5), T(-0.0006)},
        {6, 9, "    Turn      6  ", "Turn      6"},
        {1, 13, "    Turn      5  ", "Turn      5"},
        {13, 25, "    Turn      8  ", "Turn      8"},
        {6, 10, F(-0.0003, 6), T(-0.0003)},
        {6, 15, NoData, NoData},  // no Twiss functions yet
        {6, 20, OrbitPointText(6, 4, 0, false), OrbitPointText(6, 4, 0, true)},
        {6, 24, OrbitPointText(6, 4, 4, false), OrbitPointText(6, 4, 4, true)},
        {6, 26, F(0.001, 6), T(0.001)},
        {6, 27, F(0.06, 4), T(0.06)},
        {6, 28, F(1.7, 6), T(1.7)},
        {6, 29, F(0.0006, 5), T(0.0006)},
        {6, 30, "        1        ", "        1        "},
        {7, 30, "        0        ", "        0        "},
        {6, 31, Mark, End},
        {6, 32, None, NoData},
    });
    // With Twiss functions the coordinates are normalised at the unit of the first turn.
    StatusFlags[TwissValid] = true;
    // Normalising gives x / sqrt(beta) and sqrt(beta) x' + alpha x / sqrt(beta). With beta 8 and
    // alpha -0.5 of unit 2 this is 0.00212 and -0.00170 - 0.00106 = -0.00276.
    const double X = 0.006 / std::sqrt(8.0), Xp = std::sqrt(8.0) * -0.0006 + -0.5 * 0.006 / std::sqrt(8.0);
    ExpectCells({{6, 15, F(X, 4), T(X)}, {6, 16, F(Xp, 5), T(Xp)}, {6, 17, F(0.0012 / 3, 4), T(0.0004)}});

    // The summary box is not made of table cells, so its words are searched for on a whole painted
    // sheet.
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_TRUE(sheet.Canvas().HasText("TRAJECTORY"));
    EXPECT_TRUE(sheet.Canvas().HasText("start at #      5"));

    // A line: one pass, the turn columns blank and copied as no data.
    WorkingWindow = "line";
    MultiTurn = false;
    // Opening the table again brings the row count back to one pass: row 6 is now empty although
    // FillOrbits wrote 13 rows.
    ShowTable(5);
    ExpectCells({{2, 9, Blank17, NoData}, {2, 7, F(0.002, 4), T(0.002)}, {6, 4, None, NoData}});
}

TEST_F(SheetPaintTest, KickTablesShareTheirRows) {
    KickMemory[3] = 0.0001;
    KickMemory[4] = -0.25;
    KickMemory[9] = 0.5;  // the exit slot
    MomentumKickMemory[2] = 0.0001;
    // These three tables show the same KickMemory pairs, the odd slot in place 5 and the even one
    // in place 7; the heads and the unit tell dipole from quadrupole kicks.
    for (int id : {6, 9, 21}) {
        ShowTable(id);
        const bool dipole = id == 6;
        EXPECT_EQ(HeadLine(1)[1], dipole ? "Kick-x" : "Quad-kick-x") << id;
        EXPECT_EQ(HeadLine(2)[3], dipole ? "[rad]" : "[m-1]") << id;
        ExpectCells({
            {2, 5, "         0.000100", "     0.0001000000"},
            {2, 7, F(-0.25, 6), T(-0.25)},
            {5, 5, F(0.5, 6), T(0.5)},
            {2, 4, None, NoData},
            {2, 6, None, NoData},
            {1, 9, Mark, End},
            {5, 9, Mark, End},
        });
    }
    // MomentumKickMemory has one slot per unit instead of a pair, so place 7, which held the
    // second kick above, must stay empty.
    ShowTable(31);
    EXPECT_EQ(Title(), "MOMENTUM KICKS");
    EXPECT_EQ(HeadLine(1)[1], "Kick");
    ExpectCells({{2, 5, "         0.000100", "     0.0001000000"}, {3, 9, Mark, End}, {2, 7, None, NoData}});
}

TEST_F(SheetPaintTest, ClosedOrbitAndOrbitTables) {
    FillOrbits(5);
    OrbitX[3] = 999.0;  // lost before unit 2
    OrbitZ[3] = 999.0;
    KickMemory[1] = 0.0004;
    // SurveyX gets only its even slots here and keeps the path lengths from FillOrbits in the odd
    // ones. Row 3 therefore shows 1.0 + 0.5 = 1.5 in place 9 and 0.5 x 3 = 1.5 from SurveyY in
    // place 10 of tables 13 and 22.
    for (int p = 1; p <= 5; ++p) {
        SurveyX[2 * p] = 0.01 * p;
        SurveyZ[2 * p] = -0.02 * p;
        SurveyY[2 * p - 1] = 0.5 * p;
    }
    ShowTable(7);
    EXPECT_EQ(Title(), "CLOSED ORBITS (On-Axis)");
    ExpectCells({
        {2, 6, F(999, 4), T(999)},
        {2, 9, F(999, 4), T(999)},
        {1, 5, F(0.0004, 6), T(0.0004)},
        {3, 12, F(0.003 / std::sqrt(12.0), 4), T(0.003 / std::sqrt(12.0))},
        {3, 13, F(0.0006 / 3, 4), T(0.0002)},
        {3, 15, OrbitPointText(3, 0, 0, false), OrbitPointText(3, 0, 0, true)},
        {3, 7, None, NoData},
        {3, 10, None, NoData},
        {3, 14, None, NoData},
        {3, 20, Mark, End},
    });
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_TRUE(sheet.Canvas().HasText("CLOSED ORBIT"));
    EXPECT_TRUE(sheet.Canvas().HasText("Max. horiz. pk-to-pk excursion"));
    // Table 33 is painted on a canvas of its own, so that words left from table 7 cannot satisfy
    // the check.
    ShowTable(33);
    TBitmap monitors(700, 480);
    PaintDataSheet(monitors.Canvas());
    EXPECT_TRUE(monitors.Canvas().HasText("RECORDED AT MONITORS ONLY"));

    // Multi-turn: the last row is position 1 of the second turn.
    MultiTurn = true;
    ShowTable(7);
    // Row 5 now takes the length 1.0 and beta 4 of unit 1, not the values of the exit, but still
    // its own orbit: 0.005 / sqrt(4) = 0.0025.
    ExpectCells({{5, 4, F(1.0, 4), T(1.0)}, {5, 6, F(0.005, 4), T(0.005)}, {5, 12, F(0.005 / 2, 4), T(0.0025)}});
    // The next two tables are checked as a single pass, so the global must be put back first.
    MultiTurn = false;

    for (int id : {13, 22}) {
        ShowTable(id);
        ExpectCells({
            {2, 5, F(999, 5), T(999)},
            {3, 4, F(2.0, 5), T(2.0)},
            {3, 6, F(-0.0003, 6), T(-0.0003)},
            {3, 8, F(0.00009, 6), T(0.00009)},
            {3, 9, F(1.5, 5), T(1.5)},
            {3, 10, F(1.5, 5), T(1.5)},
            {3, 12, F(0.03, 6), T(0.03)},
            {3, 13, F(-0.06, 6), T(-0.06)},
            {3, 14, Mark, End},
        });
    }
}

// Place 9 and place 15 hold one shift for the whole machine, so rows 2 and 4 read the same closing
// pair. A ring shows it as a tune, 0.0628318 / (2 pi) = 0.01, and a line shows the phase in
// radians as stored.
TEST_F(SheetPaintTest, BetaModulationShiftsInRingAndLine) {
    KickMemory[3] = 0.02;
    BetaX[2] = 12.5;
    OrbitX[3] = 0.4;
    OrbitX[4] = 0.032;
    OrbitX[11] = 0.0628318;  // pair N + 2: the shifts
    OrbitZ[11] = -0.0314159;
    WorkingWindow = "ring";
    ClosedRing = true;
    ShowTable(8);
    EXPECT_EQ(HeadLine(1)[5], "Qx-shift");
    ExpectCells({
        {2, 5, F(0.02, 6), T(0.02)},
        {2, 6, F(12.5, 3), T(12.5)},
        {2, 7, F(0.4, 3), T(0.4)},
        {2, 8, F(0.032, 4), T(0.032)},
        {2, 9, "         0.010000", T(0.0628318 / (2 * std::numbers::pi))},
        {4, 15, F(-0.005, 6), T(-0.0314159 / (2 * std::numbers::pi))},
        {2, 10, None, NoData},
        {2, 16, Mark, End},
    });
    WorkingWindow = "line";
    ClosedRing = false;
    // The heads are read again without another ShowTable, so they must follow the window at the
    // time of painting.
    EXPECT_EQ(HeadLine(1)[5], "mux-shift");
    EXPECT_EQ(HeadLine(2)[5], "[rad]");
    ExpectCells({{2, 9, F(0.0628318, 6), T(0.0628318)}});
    // An unstable result is shown as the number stored.
    for (int k = 1; k <= 12; ++k) OrbitX[k] = OrbitZ[k] = -999.0;
    // The ring still divides the shift by 2 pi, so a stored -999 appears as -158.995788 in place 9
    // and unchanged in place 7.
    WorkingWindow = "ring";
    ClosedRing = true;
    ExpectCells({{2, 7, "         -999.000", T(-999)}, {2, 9, "      -158.995788", T(-999 / (2 * std::numbers::pi))}});
}

class EnvelopeTableTest : public SheetPaintTest {
protected:
    void SetUp() override {
        SheetPaintTest::SetUp();
        // The bunched columns convert through the beam's speed and rest mass, so the beam has to
        // be set before a table is shown.
        ConfirmProtonBeam();
        for (int p = 1; p <= 5; ++p) {
            BetaX[p] = 4.0 * p;
            EmittanceX[p] = 1.0;
            BetaZ[p] = 9.0;
            EmittanceZ[p] = 4.0;
            BetaLong[p] = 16.0;
            EmittanceLong[p] = 4.0;
            AlphaLong[p] = 0.75;
            EnvelopeCentreX[p] = 0.001 * p;
            EnvelopeCentreZ[p] = -0.0005 * p;
            EnvelopeCentreLong[p] = 0.02 * p;
            EnvelopeMomentumOffset[p] = 0.0001 * p;
            // These widths differ on purpose from sqrt(beta x emittance), which shows that the
            // edges of the envelope come from the stored pairs and only places 5 and 13 from the
            // Twiss values.
            ResultPairsX[2 * p - 1] = 0.002;
            ResultPairsX[2 * p] = 0.0005;
            ResultPairsZ[2 * p - 1] = 0.003;
            ResultPairsZ[2 * p] = 0.0007;
            ResultPairsLong[2 * p - 1] = 0.05;
            ResultPairsLong[2 * p] = 0.0012;
        }
        CommonRFFrequency = 100.0;
    }
};

TEST_F(EnvelopeTableTest, UnbunchedEnvelopes) {
    ShowTable(10);
    EXPECT_EQ(Title(), "BEAM ENVELOPES (On-axis matrices)");
    int count = 0, last = 0;
    TableColumnRange(10, count, last);
    EXPECT_EQ(count, 19);
    // For x in row 2 the centre is 0.002. The outer edges use both slots of the pair, 0.002 -+
    // (0.002 + 0.0005), giving -0.0005 and 0.0045; the inner ones use the second slot alone,
    // giving 0.0015 and 0.0025. The z edges follow the same pattern around -0.001.
    ExpectCells({
        {2, 5, F(std::sqrt(8.0) * 1e-3, 4), T(std::sqrt(8.0) * 1e-3)},
        {2, 6, F(0.002 - 0.0025, 4), T(-0.0005)},
        {2, 7, F(0.0015, 4), T(0.0015)},
        {2, 8, F(0.002, 4), T(0.002)},
        {2, 9, F(0.0025, 4), T(0.0025)},
        {2, 10, F(0.0045, 4), T(0.0045)},
        {2, 11, None, NoData},
        {2, 13, F(0.006, 4), T(0.006)},
        {2, 14, F(-0.001 - 0.0037, 4), T(-0.0047)},
        {2, 18, F(-0.001 + 0.0037, 4), T(0.0027)},
        {2, 19, Mark, End},
        {2, 20, None, NoData},
    });
    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_TRUE(sheet.Canvas().HasText("TRANSVERSE ENVELOPES"));
}

TEST_F(EnvelopeTableTest, BunchedEnvelopesInMetresNanosecondsDegreesAndKeV) {
    BunchedBeam = true;
    ShowTable(10);
    EXPECT_EQ(Title(), "BUNCHED BEAM ENVELOPES (On-axis matrices)");
    int count = 0, last = 0;
    TableColumnRange(10, count, last);
    EXPECT_EQ(count, 44);
    // The first data column 35 puts place 3 + 35 = 38 at index 0, so index 6 is place 44, the end
    // mark.
    EXPECT_EQ(HeadLine(1, 35)[6], "End");
    // The beam speed from the momentum, t = s / v, 360 degrees per RF period, dE = beta^2 E_total dp/p per
    // nucleon with E_total = T + M.
    const double p = Momentum[2], E = std::sqrt(p * p + RestMass * RestMass), beta = p / E, v = beta * C;
    // Emittance is in units of 1e-6, hence the factor 1e-3 after the root: sqrt(16 x 4) x 1e-3 =
    // 0.008 m.
    const double sigmaS = std::sqrt(16.0 * 4.0) * 1e-3;  // m
    const double trail = 0.04 - 0.05, lead = 0.04 + 0.05;
    const double deg = 360.0 * 100e6 / v;                // per metre
    // Kinetic energy 1 and RestMass are in GeV, so 1e6 turns the product into keV.
    const double keV = beta * beta * (1.0 + RestMass) * 1e6;
    // The momentum width uses (1 + alpha^2) / beta in place of beta: sqrt(1.5625 x 4 / 16) x 1e-3
    // = 0.000625.
    const double sigmaDp = std::sqrt((1 + 0.75 * 0.75) * 4.0 / 16.0) * 1e-3;
    ExpectCells({
        {2, 7, "    Included     ", "dp/p width included in \"x-left\""},
        {2, 9, "    Included     ", "dp/p width included in \"x-right\""},
        {2, 15, "    Included     ", "dp/p width included in \"z-lower\""},
        {2, 17, "    Included     ", "dp/p width included in \"z-upper\""},
        {2, 19, None, NoData},
        {2, 20, F(sigmaS, 4), T(sigmaS)},
        {2, 21, F(trail, 4), T(trail)},
        {2, 23, F(lead, 4), T(lead)},
        {2, 25, F(sigmaS / v * 1e9, 3), T(sigmaS / v * 1e9)},
        {2, 26, F(trail / v * 1e9, 3), T(trail / v * 1e9)},
        {2, 30, F(sigmaS * deg, 3), T(sigmaS * deg)},
        {2, 33, F(lead * deg, 3), T(lead * deg)},
        {2, 35, F(sigmaDp, 6), T(sigmaDp)},
        {2, 36, F(0.0002 - 0.0012, 6), T(-0.001)},
        {2, 38, F(0.0014, 6), T(0.0014)},
        {2, 40, F(sigmaDp * keV, 3), T(sigmaDp * keV)},
        {2, 41, F(-0.001 * keV, 4), T(-0.001 * keV)},
        {2, 43, F(0.0014 * keV, 4), T(0.0014 * keV)},
        {2, 44, Mark, End},
        {2, 24, None, NoData},
    });
    // Cavities of different frequencies: no phase.
    CommonRFFrequency = -1;
    // A negative common frequency marks cavities that differ, and both the painted and the copied
    // cell say so; at zero the painted cell shows 0.000 while the copied one keeps the message.
    ExpectCells({{2, 31, "   Multi-freq.   ", "Multi-frequency, cannot calculate phase"}});
    CommonRFFrequency = 0;
    ExpectCells({{2, 31, F(0, 3), "Multi-frequency, cannot calculate phase"}});
    CommonRFFrequency = 100.0;

    // Printed page 2 shows places 11..17.
    PrntLeft = PrntTop = 0;
    PrntLen10 = 100;
    PrntLen1 = 10;
    TBitmap page(1100, 1100);
    PaintTableRows(page.Canvas(), false, 1, 5, 4, 10, 3 + 7);
    LayoutPrintRow(10);
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[4]), None);  // place 11 is empty
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[5]), F(0.5, 4));
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[8]), "    Included     ");
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[9]), F(-0.001, 4));
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[10]), "    Included     ");

    TBitmap sheet(700, 480);
    PaintDataSheet(sheet.Canvas());
    EXPECT_TRUE(sheet.Canvas().HasText("TRANSVERSE AND LONGITUDNAL ENVELOPES"));
    EXPECT_TRUE(sheet.Canvas().HasText("Envelope is added to an off-momentum orbit calculated with dispersion function"));
}

TEST_F(EnvelopeTableTest, MultiTurnEnvelopeReadsTheUnitOfItsTurn) {
    MultiTurn = true;
    StoredTurns = 3;
    // SetUp filled the centres of five positions only, and every row of the three turns needs its
    // own.
    for (int r = 1; r <= 13; ++r) EnvelopeCentreX[r] = 0.01 * r;
    ShowTable(10);
    // Row 11 is unit 3 of turn 3: its own centre, the half-widths of unit 3.
    ExpectCells({{11, 8, F(0.11, 4), T(0.11)}, {11, 5, F(std::sqrt(12.0) * 1e-3, 4), T(std::sqrt(12.0) * 1e-3)},
                 {11, 4, F(2.0, 4), T(2.0)}});
}

}  // namespace
}  // namespace latticor::testing
