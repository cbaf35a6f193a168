// Scatterer physics: range table, Highland angle, elastic scattering, straggling, energy loss, and the
// Monte-Carlo passage of tracked particles.
#include <cmath>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "core/Random.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class ScatterTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        FillPhysicalTables();
    }
};

// Particle data of two materials: Z, A, density, radiation, collision and inelastic lengths.
struct Material {
    const char* name;
    int Z;
    double A, density, X0, Lcoll, Linel;
};
const Material kCopper = {"Copper", 29, 63.546, 8.96, 12.86, 84.2, 137.3};
const Material kCarbon = {"Carbon", 6, 12.011, 2.21, 42.7, 59.2, 85.8};

int SetOf(const Material& m, const char* unit = "S") {
    return AddScatterSet(unit, m.name, m.Z, m.A, m.density, m.X0, m.Lcoll, m.Linel);
}

TEST_F(ScatterTest, RangeTableHoldsTheReferenceRowsAndRises) {
    const int rows[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const double at1MeV[] = {0.0039, 0.0029, 0.0039, 0.0042, 0.0061, 0.008, 0.0116, 0.0039, 0.0057, 0.0108, 0.0112};
    const double at90MeV[] = {6.283, 7.622, 7.149, 8.292, 9.852, 11.174, 13.868, 7.3013, 9.5235, 13.235, 13.59};
    const double at1GeV[] = {321.01, 400.14, 363.19, 409.68, 470.15, 519.66, 619.66, 369.39, 457.42, 596.15, 609.36};
    EXPECT_DOUBLE_EQ(ProtonRangeTable[1][1], 0.001);
    EXPECT_DOUBLE_EQ(ProtonRangeTable[1][30], 0.09);
    EXPECT_DOUBLE_EQ(ProtonRangeTable[1][59], 1.000001);
    for (int n = 2; n <= RangeGridPoints; ++n) EXPECT_GT(ProtonRangeTable[1][n], ProtonRangeTable[1][n - 1]);
    for (int r = 0; r < 11; ++r) {
        const int row = rows[r];
        SCOPED_TRACE(row);
        EXPECT_DOUBLE_EQ(ProtonRangeTable[row][1], at1MeV[r]);
        EXPECT_DOUBLE_EQ(ProtonRangeTable[row][30], at90MeV[r]);
        EXPECT_DOUBLE_EQ(ProtonRangeTable[row][59], at1GeV[r]);
        for (int n = 2; n <= RangeGridPoints; ++n) EXPECT_GT(ProtonRangeTable[row][n], ProtonRangeTable[row][n - 1]);
        // The Bethe stopping power alone reproduces the reference ranges within 3 %.
        ExpectClose(BetheProtonRange(row, 0.09), at90MeV[r], 0.03, 0, "no shell correction below 90 MeV");
        ExpectClose(BetheProtonRange(row, 1.000001), at1GeV[r], 0.015, 0, "shell corrections matter little above");
    }
    EXPECT_EQ(RangeRowOfMaterial("Lucite"), RangeRowOfMaterial("Water"));
    EXPECT_EQ(RangeRowOfMaterial("Vacuum"), 0);
}

TEST_F(ScatterTest, LengthsOfTheMaterial) {
    const int s = SetOf(kCopper);
    double X0, Lc, Li, Le;
    ScatterLengths(s, X0, Lc, Li, Le);
    ExpectClose(X0, 0.01 * 12.86 / 8.96, 1e-14, 0, "g/cm2 over g/cm3 in m");
    ExpectClose(1 / Le, 1 / Lc - 1 / Li, 1e-12, 0, "collision = elastic + inelastic");
    struct Case { double coll, inel, el; };
    for (const Case& c : {Case{84.2, 0, 84.2}, Case{84.2, 84.2, 0}, Case{84.2, 50, 0}}) {
        AuxScatterSets[s].NuclearCollisionLength = c.coll;
        AuxScatterSets[s].NuclearInelasticLength = c.inel;
        ScatterLengths(s, X0, Lc, Li, Le);
        ExpectClose(Le, 0.01 * c.el / 8.96, 1e-12, 0, "elastic length cases");
    }
    AuxScatterSets[s].Material = "Vacuum";
    ScatterLengths(s, X0, Lc, Li, Le);
    EXPECT_EQ(X0 + Lc + Li + Le, 0.0);
    EXPECT_EQ(HighlandAngle(s, 1.0, 0.9, 0.01), 0.0);
    EXPECT_EQ(ProtonStoppingPower(s, 1, 0.01, 0.1), 0.0);
}

TEST_F(ScatterTest, HighlandElasticAndStragglingFollowTheirFormulas) {
    SetNamedBeam(1, 0.2);
    for (const Material& m : {kCopper, kCarbon}) {
        ResetAllTables();
        SetNamedBeam(1, 0.2);
        const int s = SetOf(m);
        AuxScatterSets[s].NuclearSlope = 12.0;
        const double X0 = 0.01 * m.X0 / m.density;
        for (double E : {0.05, 2.0}) {
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(E));
            const double g = 1 + E / RestMass, b = std::sqrt(1 - 1 / (g * g)), p = RestMass * b * g;
            ExpectClose(HighlandAngle(s, p, b, X0), 0.0141 / (p * b), 1e-13, 0, "t = X0: the log term is 0");
            const double t = 0.01 * X0;
            ExpectClose(HighlandAngle(s, p, b, t), 0.0141 * 0.1 * (1 - 2.0 / 9) / (p * b), 1e-12, 0, "t = X0/100");
            ExpectClose(ElasticScatterAngle(s, p), 1 / (p * std::sqrt(2 * 12.0)), 1e-13, 0,
                        "exp(-b p^2 theta^2): sigma per plane 1/(p sqrt(2b))");
            const double t2 = 0.02;  // m
            const double bohr = 0.1569 * m.density * m.Z / m.A * 2.0 * (1 - b * b / 2) / (1 - b * b) * 1e-6;
            ExpectClose(StragglingVariance(m.Z, t2, m.A, m.density, b), bohr, 1e-13, 0, "Bohr, 2 cm");
        }
    }
    ExpectClose(ElasticEventProbability(0.5, 0.01), 0.02 * std::exp(-0.02), 1e-14, 0, "Poisson, one event");
    EXPECT_EQ(ElasticEventProbability(0.0001, 0.1), 0.0);
    // An ion's straggling grows with the square of its charge.
    SetCarbonBeam(0.2);
    EXPECT_NEAR(StragglingVariance(29, 0.01, 63.546, 8.96, 0.5) /
                    (0.1569 * 8.96 * 29 / 63.546 * 1.0 * (1 - 0.125) / 0.75 * 1e-6),
                36.0, 1e-9);
}

TEST_F(ScatterTest, EnergyLossByTableAndByBetheBloch) {
    SetNamedBeam(1, 0.1);
    const int s = AddScatterSet("S", "Water", 10, 18.015, 1.0, 36.08, 59.9, 83.3);
    AuxScatterSets[s].AtomicNumber = 10;
    AuxScatterSets[s].AtomicMass = 18.015;
    // 100 MeV protons in 1 cm of water: PSTAR's stopping power rises from 7.29 to 7.7 MeV cm2/g over the slab.
    ExpectClose(ProtonStoppingPower(s, 1, 0.01, 0.1), 0.0075, 0.03, 0,
                "PSTAR mean; the reference water ranges are 1.7 % shorter than PSTAR's");
    EXPECT_EQ(ProtonStoppingPower(s, 1, 0.01, 0.0009), 0.0009) << "below the table the proton stops";
    EXPECT_EQ(ProtonStoppingPower(s, 1, 1.0, 0.05), 0.05) << "a range shorter than the slab stops it";
    AuxScatterSets[s].Material = "Lucite";
    const double lucite = ProtonStoppingPower(s, 1, 0.01, 0.1);
    AuxScatterSets[s].Material = "Water";
    EXPECT_EQ(lucite, ProtonStoppingPower(s, 1, 0.01, 0.1));
    // Above the table: Bethe-Bloch evaluated at the estimated exit energy.
    const double E = 2.0, t = 0.01;
    const double g = 1 + E / RestMass, b = std::sqrt(1 - 1 / (g * g));
    const double S0 = BetheBlochLoss(1, 10, 1, b, 1.0, 18.015);
    const double g1 = 1 + (E - S0 * t) / RestMass, b1 = std::sqrt(1 - 1 / (g1 * g1));
    ExpectClose(ProtonStoppingPower(s, 1, t, E), BetheBlochLoss(1, 10, 1, b1, 1.0, 18.015) * t, 1e-14, 0, "rounding");
    // Bethe-Bloch: 2 GeV protons in water lose about 2.0 MeV cm2/g (PDG minimum-ionising region).
    ExpectClose(S0, 0.1 * 2.0, 0.1, 0, "16 eV Z^0.9 mean excitation energy is a rough model");
    // A carbon ion at the same velocity loses z^2 / A = 3 times more per nucleon.
    EXPECT_NEAR(BetheBlochLoss(6, 10, 12, b, 1.0, 18.015) / S0, 3.0, 1e-12);
}

// Tracks n particles from the axis through one SCATR unit and returns the rms of x' and z'.
void RmsAngles(int n, double& rmsX, double& rmsZ) {
    double sx = 0, sz = 0;
    for (int i = 0; i < n; ++i) {
        for (int k = 1; k <= 4; ++k) {
            OrbitX[k] = 0;
            OrbitZ[k] = 0;
            OrbitLong[k] = 0;
        }
        int status = 0;
        ScatterThroughElement(1, 1, false, true, status);
        EXPECT_EQ(status, ScatterDone);
        sx += OrbitX[4] * OrbitX[4];
        sz += OrbitZ[4] * OrbitZ[4];
    }
    rmsX = std::sqrt(sx / n);
    rmsZ = std::sqrt(sz / n);
}

TEST_F(ScatterTest, MonteCarloReproducesTheRmsAngle) {
    SetNamedBeam(1, 0.5);
    IonName = "proton beam";  // no nuclear elastic scattering in this test
    AddUnit("S", "SCATR", 0.001);
    AddUnit("D", "DRIFT", 1.0);
    const int s = SetOf(kCopper);
    ScatterersOn = true;
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    const int n = 20000;
    // The two-plane Gaussian cut at 4 sigma has a per-plane variance of theta0^2 (1 - 9 e^-8 / (1 - e^-8)).
    const double cut = std::sqrt(1 - 9 * std::exp(-8.0) / (1 - std::exp(-8.0)));
    const double statistical = 3.0 / std::sqrt(2.0 * n);  // three standard errors of an rms
    for (int steps : {1, 10}) {
        SCOPED_TRACE(steps);
        AuxScatterSets[s].Steps = steps;
        const double g = 1 + 0.5 / RestMass, b = std::sqrt(1 - 1 / (g * g)), p = RestMass * b * g;
        const double theta0 = HighlandAngle(s, p, b, 0.001 / steps) * std::sqrt(steps) * cut;
        double rx, rz;
        RmsAngles(n, rx, rz);
        ExpectClose(rx, theta0, statistical + 0.002, 0, "statistics plus the energy loss over the steps");
        ExpectClose(rz, theta0, statistical + 0.002, 0, "same");
    }
}

TEST_F(ScatterTest, WithoutScatteringOnlyEnergyIsLost) {
    SetNamedBeam(1, 0.2);
    AddUnit("S", "SCATR", 0.01);
    AddUnit("D", "DRIFT", 1.0);
    SetOf(kCopper);
    AuxScatterSets[1].Steps = 5;
    ScatterersOn = true;
    UnitGroupCode[1] = 1;  // the reference follows the loss
    int status = 0;
    EnergyProfile(status, true);
    OrbitX[1] = 0.001;
    OrbitX[2] = 0.002;
    OrbitZ[1] = 0;
    OrbitZ[2] = -0.001;
    OrbitLong[1] = 0;
    OrbitLong[2] = 0;
    Transmission[1] = 1;
    ScatterThroughElement(1, 1, true, true, status);
    EXPECT_EQ(status, ScatterDone);
    EXPECT_DOUBLE_EQ(OrbitX[4], 0.002);
    EXPECT_DOUBLE_EQ(OrbitZ[4], -0.001);
    const double cs = 1 / std::sqrt(1 + 0.002 * 0.002 + 0.001 * 0.001);
    ExpectClose(OrbitX[3], 0.001 + 0.01 * 0.002 * cs, 1e-12, 0, "straight path of length L through the slab");
    ExpectClose(OrbitLong[4], 0, 0, 1e-12, "an on-momentum particle stays on the slowed reference");
    const double Linel = 0.01 * kCopper.Linel / kCopper.density;
    ExpectClose(Transmission[2], std::exp(-0.01 * cs / Linel), 1e-12, 0, "path s = L cs");
}

}  // namespace
}  // namespace latticor::testing
