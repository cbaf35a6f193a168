// Sagittas, image-force coefficients, chamber-wall and amplitude loss tests, and the Bessel function I0.
#include <cmath>

#include "OpticsTestSupport.h"
#include "core/Globals.h"
#include "optics/KernelHelpers.h"

namespace latticor::testing {
namespace {

// Each test writes its inputs into the global tables or passes them directly, calls one helper and
// compares with a value worked out independently. The fixture refills the image-coefficient table
// before each test, since the interpolation reads it. The chamber-wall test also reads the tallies
// that a hit leaves in the result arrays, so its steps depend on their order.
class KernelHelpersTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        // The published coefficient tables, as start-up fills them.
        const double values[32] = {0, 0.0429, 0.0714, 0.1321, 0.1714, 0.1893, 0.2036, 0.2056,
                                   1, 1.1, 1.2, 1.5, 2, 2.5, 3, 3.5,
                                   0, 0.025, 0.145, 0.3, 0.43, 0.525, 0.59, 0.6169,
                                   0.2, 0.4, 0.6, 0.8, 1, 1.25, 1.67, 2.5};
        // The table counts from 1. It holds four runs of eight: incoherent coefficients, their
        // ratios, coherent coefficients, their ratios.
        for (int k = 1; k <= 32; ++k) ImageCoefTable[k] = values[k - 1];
    }
};

TEST_F(KernelHelpersTest, SagittaOfArcs) {
    SetProtonBeam(1.0);
    AddUnit(1, "SBEND", "B", 1.0);
    BendAngleX[1] = 0.2;
    AddUnit(2, "QUADR", "Q", 1.0);
    QuadK[2] = -1.0;
    AddUnit(3, "EBEND", "E", 2.0);
    EBendAngleZ[3] = 0.1;
    // The sagitta is rho (1 - cos(angle / 2)). Here rho = 1 / 0.2 = 5 m, written as 0.5 / 0.1,
    // which gives about 0.025 m.
    ExpectClose(SagittaX(1), 0.5 * (1 - std::cos(0.1)) / 0.1, 1e-14, 0, "arc of angle 0.2 over 1 m");
    EXPECT_EQ(SagittaZ(1), 0.0);
    EXPECT_EQ(SagittaX(2), 0.0);
    ExpectClose(SagittaZ(3), 1.0 * (1 - std::cos(0.05)) / 0.05, 1e-14, 0, "vertical electrostatic arc");
    EXPECT_EQ(SagittaX(3), 0.0);
}

TEST_F(KernelHelpersTest, ImageCoefficientInterpolation) {
    struct Case { double a, b, incoherent, coherent; };
    // The incoherent coefficient takes the larger side over the smaller and turns negative when b
    // exceeds a, while the coherent one takes a / b as it is. So (1, 2) reads -0.1714 at ratio 2,
    // but interpolates halfway between 0.4 and 0.6. Ratios beyond either end of a run keep its end
    // value.
    const Case cases[] = {
        {2, 1, 0.1714, 0.59 + (0.6169 - 0.59) * (2 - 1.67) / (2.5 - 1.67)},
        {1, 2, -0.1714, 0.025 + (0.145 - 0.025) * 0.5},
        {1, 1, 0, 0.43},
        {5, 1, 0.2056, 0.6169},
        {1.3, 1, 0.0714 + (0.1321 - 0.0714) / 3, 0.525 + (0.59 - 0.525) * (1.3 - 1.25) / (1.67 - 1.25)},
        {0.1, 1, -0.2056, 0},
        {3, 1, 0.2036, 0.6169},
    };
    for (const Case& c : cases) {
        ExpectClose(IncoherentImageCoef(c.a, c.b), c.incoherent, 1e-12, 1e-15, "linear interpolation");
        ExpectClose(CoherentImageCoef(c.a, c.b), c.coherent, 1e-12, 1e-15, "linear interpolation");
    }
}

TEST_F(KernelHelpersTest, ChamberWallTestsByQuadrantShape) {
    AddUnit(1, "DRIFT", "D", 1.0);
    WallsX[1] = WallsZ[1] = -0.05;
    WallsX[2] = WallsZ[2] = 0.05;
    OrbitX[1] = 0.03;
    OrbitZ[1] = 0.03;
    ChamberShape1[1] = 'D';
    EXPECT_TRUE(HitsChamberWall(1, 0.0));
    // The four hits in this test fall on four different walls, so each expected tally holds
    // without clearing the arrays between them.
    EXPECT_EQ(ResultPairsZ[2], 1.0);  // upper wall (the diagonal counts as top)
    ChamberShape1[1] = 'R';
    EXPECT_FALSE(HitsChamberWall(1, 0.0));
    ChamberShape1[1] = 'E';
    EXPECT_FALSE(HitsChamberWall(1, 0.0));  // 0.6^2 + 0.6^2 < 1
    ChamberShape1[1] = 'S';
    EXPECT_FALSE(HitsChamberWall(1, 0.0));  // 0.6^3 + 0.6^3 < 1

    // Outside a rectangle on the left: counted negative on the left wall.
    OrbitX[1] = -0.06;
    // A small positive z puts the point in the upper left quadrant, which reads ChamberShape4.
    OrbitZ[1] = 0.01;
    ChamberShape4[1] = 'R';
    EXPECT_TRUE(HitsChamberWall(1, 0.0));
    EXPECT_EQ(ResultPairsX[1], -1.0);
    // The same point turned by pi: now beyond the right wall, below the axis (sector 3, fourth quadrant shape).
    ChamberShape2[1] = 'R';
    EXPECT_TRUE(HitsChamberWall(1, std::acos(-1.0)));
    EXPECT_EQ(ResultPairsX[2], 1.0);

    // A scatterer tallies its transmission.
    UnitType[1] = "SCATR";
    Transmission[1] = 0.25;
    OrbitX[1] = 0.0;
    OrbitZ[1] = -0.07;
    ChamberShape2[1] = 'R';
    EXPECT_TRUE(HitsChamberWall(1, 0.0));
    EXPECT_EQ(ResultPairsZ[1], -0.25);
}

TEST_F(KernelHelpersTest, AmplitudeLimitIsExclusive) {
    TrackingAperture = 0.02;
    OrbitX[3] = 0.02;
    // Unit 2 is judged by its exit orbit in slot 3.
    EXPECT_FALSE(OutsideAmplitudeLimit(2));
    OrbitZ[3] = -0.0201;
    EXPECT_TRUE(OutsideAmplitudeLimit(2));
}

TEST_F(KernelHelpersTest, BesselI0AgainstItsSeries) {
    // Each term follows from the last by (x^2 / 4) / k^2. All are positive, so nothing cancels,
    // and at x = 20 they are negligible long before k = 60.
    auto series = [](double x) {
        double term = 1, sum = 1;
        for (int k = 1; k < 60; ++k) {
            term *= (x * x / 4) / (k * k);
            sum += term;
        }
        return sum;
    };
    EXPECT_EQ(BesselI0(0.0), 1.0);
    for (double x : {0.5, -1.0, 2.0, 3.7, 3.75, 5.0, 10.0, 20.0})
        ExpectClose(BesselI0(x), series(x), 2e-7, 0, "the polynomial fits hold to 1.6e-7 and 1.9e-7");
    ExpectClose(BesselI0(std::nextafter(3.75, 0.0)), BesselI0(3.75), 3e-7, 0, "the two fits meet at 3.75");
}

}  // namespace
}  // namespace latticor::testing
