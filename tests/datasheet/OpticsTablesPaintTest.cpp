// Tables 26 to 30 and 34 on the data sheet: radiation, sigma matrices, longitudinal and bunched-beam Twiss
// values, normalised dispersion and Teng-Edwards modes, painted and copied, with the values that the cells
// derive computed here from the physics they name.
#include <cmath>
#include <numbers>
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "datasheet/CellTexts.h"
#include "datasheet/PaintSheet.h"
#include "datasheet/SheetGeometry.h"
#include "datasheet/SheetPaintSupport.h"

namespace latticor::testing {
namespace {

constexpr double C = 299792458.0;

std::string F(double v, int decimals) { return StrFixed(v, 17, decimals); }
std::string T(double v) { return FittedCell(v); }
const std::string None = "<none>";
const std::string NoData(NoDataText);
const std::string End(EndText);
const std::string Mark(EndMark);

class OpticsTablesTest : public SheetPaintTest {
protected:
    void SetUp() override {
        SheetPaintTest::SetUp();
        ConfirmProtonBeam();
        for (int r = 1; r <= 5; ++r) {
            MomentumOffset[r] = 0.001 * r;
            DispX[r] = 0.5 * r;
            DispPrimeX[r] = 0.01 * r;
            DispZ[r] = 0.1 * r;
            DispPrimeZ[r] = -0.02 * r;
            BetaX[r] = 10.0 + r;
            AlphaX[r] = -0.5 * r;
            MuX[r] = 0.25 * r;
            BetaZ[r] = 20.0 - r;
            AlphaZ[r] = 0.3 * r;
            MuZ[r] = 0.2 * r;
            EmittanceX[r] = 2.0;
            EmittanceZ[r] = 1.5;
            BetaLong[r] = 40.0 + r;
            AlphaLong[r] = 0.1 * r;
            MuLong[r] = 0.01 * r;
            EmittanceLong[r] = 3.0 + r;
            MomentumSpread[r] = 0.0004 * r;
            Transmission[r] = 1.0 - 0.01 * r;
        }
        MomentumOffset[4] = 0.0025;
    }

    double Gamma() const { return 1 + 1.0 / RestMass; }  // 1 GeV protons
};

TEST_F(OpticsTablesTest, RadiationRowsAndTexts) {
    ShowTable(26);
    EXPECT_EQ(Title(), "SYNCHROTRON RADIATION");
    EXPECT_EQ(HeadLine(1), (std::vector<std::string>{"Mom. dev.", "Energy dev.", "Radial shift", "Vertical shift",
                                                      "Delta E", "N photon", "Crit. wave-"}));
    EXPECT_EQ(HeadLine(2), (std::vector<std::string>{"dp/p", "dE/E", "dx [m]", "dz [m]", "[keV/part]", "[1/part]",
                                                      "length [nm]"}));
    const double g = Gamma(), b2 = 1 - 1 / (g * g);
    // The bend at row 3 (2 m, 0.1 rad): radius 20 m, the energy change across it from dp/p 0.003 to 0.0025,
    // dE = beta^2 E_total d(dp/p) for the whole proton (E_total = T + M).
    const double dE = b2 * (1.0 + RestMass) * (0.0025 - 0.003) * 1e6;  // keV
    const double photons = 5 / (2 * std::sqrt(3.0)) / 137.036 * g * 0.1;
    const double lambda = 4 * std::numbers::pi * 20.0 / (3 * g * g * g) * 1e9;  // nm
    ExpectCells({
        {2, 4, F(0.002, 8), T(0.002)},
        {2, 5, F(0.002 * b2, 8), T(0.002 * b2)},
        {2, 6, F(0.002 * 1.0, 8), T(0.002)},
        {2, 7, F(0.002 * 0.2, 8), T(0.0004)},
        {2, 8, "         -       ", "  No radiation   "},
        {2, 9, "        -        ", "  No radiation   "},
        {2, 10, "        -        ", "  No radiation   "},
        {3, 8, F(dE, 4), T(dE)},
        {3, 9, F(photons, 4), T(0.0105328 * g * 0.1)},
        {3, 11, Mark, End},
        {5, 8, "         -       ", "  No radiation   "},  // the exit has no type
        {5, 12, None, NoData},
    });
    // The critical wavelength is the textbook 4 pi rho / (3 gamma^3).
    ExpectClose(std::stod(Text(3, 10)), lambda, 1e-6, 0, "the factor 4.18879e9 is 4 pi / 3 x 1e9 to six digits");
    // A bend of zero angle radiates nothing.
    BendAngleX[3] = 0;
    ExpectCells({{3, 9, F(0, 4), T(0)}, {3, 10, F(0, 4), T(0)}});
}

TEST_F(OpticsTablesTest, SigmaRowsEmittancesAndThePrintedSecondPage) {
    for (int r = 1; r <= 5; ++r)
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) SigmaTable(a, b)[r] = 0.0;
    Sigma11[2] = 4.0;
    Sigma12[2] = Sigma21[2] = 0.5;
    Sigma22[2] = 1.0;
    Sigma33[2] = 9.0;
    Sigma34[2] = Sigma43[2] = 1.0;
    Sigma44[2] = 2.0;
    Sigma24[2] = Sigma42[2] = 0.125;
    ShowTable(27);
    EXPECT_EQ(Title(), "SIGMA MATRIX COEFFICIENTS (On-Axis)");
    EXPECT_EQ(HeadLine(1)[0], "<x^2>");
    const double ex = std::sqrt(4.0 - 0.25), ez = std::sqrt(18.0 - 1.0);
    // Determinant of the whole matrix by cofactors along the first row (only x, x', z' couple through S24).
    const double det = 4.0 * (1.0 * (9.0 * 2.0 - 1.0) - 0.125 * (0.125 * 9.0)) - 0.5 * (0.5 * (9.0 * 2.0 - 1.0));
    ExpectCells({
        {2, 4, F(4, 4), T(4)},
        {2, 5, F(0.5, 4), T(0.5)},
        {2, 11, F(0.125, 4), T(0.125)},
        {2, 20, F(1.0, 4), T(1.0)},
        {2, 21, F(0.02, 5), T(0.02)},
        {2, 24, F(ex, 4), T(ex)},
        {2, 25, F(ez, 4), T(ez)},
        {2, 26, F(std::sqrt(det), 4), T(std::sqrt(det))},
        {2, 27, F(0.98, 4), T(0.98)},
        {2, 29, F(Momentum[2], 6), T(Momentum[2])},
        {2, 31, F(0.0008, 5), T(0.0008)},
        {2, 32, Mark, End},
        {1, 24, F(0, 4), T(0)},
    });
    // A negative radicand leaves the cell empty and copies no number.
    Sigma12[3] = 5.0;
    ExpectCells({{3, 24, None, NoData}});
    BunchedBeam = true;
    ExpectCells({{2, 31, None, NoData}, {2, 30, F(0.002, 5), T(0.002)}});

    // Printed page 2 (target 3 + 7) holds places 11..17: sigma 24 in the first data cell of the row's line.
    PrntLeft = 0;
    PrntTop = 0;
    PrntLen10 = 100;
    PrntLen1 = 10;
    TBitmap page(1100, 1100);
    PaintTableRows(page.Canvas(), false, 1, 5, 4, 10, 3 + 7);
    LayoutPrintRow(10);  // row 2 on line 10: the first row prints on line 9
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[4]), F(0.125, 4));
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[7]), F(9, 4));       // place 14: sigma 33
    EXPECT_EQ(TextIn(page.Canvas(), PrintRowRects[10]), F(0.125, 4));  // place 17: sigma 42
}

// A number too large for its cell is painted in the exponent form or with the decimals that the cell's pixels
// show whole, and copied in the form that fits its 17 characters, never as the head or tail of its digits
// ("10000000000000000" for 1e300); one that fits keeps its fixed form.
TEST_F(OpticsTablesTest, ANumberTooLargeForItsCellIsShownWithAnExponentNotCut) {
    EmittanceX[2] = 1e300;
    EmittanceZ[2] = -2.635231486e16;
    BetaX[2] = 123456789012.5;
    ShowTable(3);
    ExpectCells({
        {2, 8, "1.00000E+300", "1.0000000000E+300"},
        {2, 16, "-2.63523E+16", "-2.6352314860E+16"},
        {2, 5, " 123456789012", T(123456789012.5)},
        {3, 8, F(2, 4), T(2)},
    });
}

TEST_F(OpticsTablesTest, LongitudinalEmittanceInItsThreeUnits) {
    BunchedBeam = true;
    CommonRFFrequency = 200.0;
    ShowTable(28);
    EXPECT_EQ(Title(), "LONGITUDINAL TWISS PARAMETERS (On-Axis)");
    EXPECT_EQ(HeadLine(2, 3)[4], "[Pi keV deg]");  // place 10 in screen column 8
    // eV s from dE = beta^2 E_total dp/p and dt = ds / v at the effective momentum of the row; 360 deg per period.
    const int r = 2;
    const double p = Momentum[r] * (1 + MomentumOffset[r]);
    const double E = std::sqrt(p * p + RestMass * RestMass);
    const double beta = p / E, gamma = E / RestMass;
    const double Etot = (gamma + 1) / gamma * 1.0 / (beta * beta);  // T (1 + 1/gamma) / beta^2 per nucleon
    const double eVs = 1e-6 * EmittanceLong[r] * beta * beta * Etot * 1e9 / (beta * C);
    const double keVdeg = eVs * 1e-3 * 200e6 * 360;
    ExpectCells({
        {r, 4, F(0.5, 4), T(0.5)},
        {r, 5, F(42, 3), T(42)},
        {r, 8, F(5, 4), T(5)},
        {r, 9, F(eVs, 6), T(eVs)},
        {r, 10, F(keVdeg, 6), T(keVdeg)},
        {r, 13, F(0.002, 5), T(0.002)},
        {r, 14, Mark, End},
    });
    CommonRFFrequency = 0;
    ExpectCells({{r, 10, None, "-Not Applicable--"}, {r, 9, F(eVs, 6), T(eVs)}});
    // An unbunched beam paints the rows but copies none of them.
    BunchedBeam = false;
    ExpectCells({{r, 9, F(eVs, 6), NoData}, {r, 14, Mark, NoData}});
}

TEST_F(OpticsTablesTest, BunchedBeamTwissFoldsTheMomentumSpreadIn) {
    ShowTable(29);
    EXPECT_EQ(Title(), "TWISS-STYLED, TRANSVERSE, BUNCHED-BEAM PARAMETERS");
    const int r = 3;
    const double s2 = (1 + 0.09) * 1e-6 * 6.0 / 43.0;
    const double e = 2e-6, b = 13.0, a = -1.5, d = 1.5, dp = 0.03;
    const double s11 = e * b + d * d * s2, s12 = -e * a + d * dp * s2, s22 = e * (1 + a * a) / b + dp * dp * s2;
    const double eff = std::sqrt(s11 * s22 - s12 * s12);
    ExpectCells({
        {r, 5, F(s11 / eff, 3), T(s11 / eff)},
        {r, 6, F(-s12 / eff, 4), T(-s12 / eff)},
        {r, 7, F(eff * 1e6, 4), T(eff * 1e6)},
        {r, 11, F(6, 4), T(6)},
        {r, 12, Mark, NoData},
    });
    // Without dispersion in a plane its effective values are the stored ones.
    DispZ[r] = DispPrimeZ[r] = 0;
    ExpectCells({{r, 8, F(17, 3), T(17)}, {r, 9, F(0.9, 4), T(0.9)}, {r, 10, F(1.5, 4), T(1.5)}});
}

TEST_F(OpticsTablesTest, NormalisedDispersion) {
    ShowTable(30);
    const int r = 4;
    const double sb = std::sqrt(14.0);
    ExpectCells({
        {r, 4, F(0.5, 4), T(0.5)},
        {r, 5, F(2.0 / sb, 4), T(2.0 / sb)},
        {r, 6, F(sb * 0.04 + (-2.0) * 2.0 / sb, 5), T(sb * 0.04 - 4.0 / sb)},
        {r, 7, F(0.4 / 4.0, 4), T(0.1)},
        {r, 9, Mark, NoData},
    });
}

TEST_F(OpticsTablesTest, TengEdwardsColumnsFollowTheBunchedBeam) {
    ShowTable(34);
    EXPECT_EQ(Title(), "TENG-EDWARDS, TWISS-STYLE PARAMETERS");
    EXPECT_EQ(HeadLine(1, 8)[3], "Spread dp/p");  // place 14
    ExpectCells({
        {1, 5, F(11, 3), T(11)},
        {1, 10, F(0.2, 4), T(0.2)},
        {1, 14, F(0.0004, 5), T(0.0004)},
        {1, 15, Mark, End},
        {1, 16, None, NoData},
    });
    BunchedBeam = true;
    CommonRFFrequency = 0;
    ShowTable(34);
    EXPECT_EQ(HeadLine(1, 8)[3], "<none>");
    ExpectCells({
        {1, 14, None, NoData},
        {1, 15, F(1.0, 4), T(1.0)},
        {1, 16, F(41, 3), T(41)},
        {1, 21, None, "-Not Applicable--"},
        {1, 22, Mark, End},
    });
}

}  // namespace
}  // namespace latticor::testing
