// Scatterer physics: range table, Highland angle, elastic scattering, straggling, energy loss, and the
// Monte-Carlo passage of tracked particles.
#include <cmath>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/PhysicalTables.h"
#include "beam/ScatterPhysics.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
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
    // Above the table: Bethe-Bloch integrated through the slab, with water's own Z/A and I.
    const double E = 2.0, t = 0.01;
    const double g = 1 + E / RestMass, b = std::sqrt(1 - 1 / (g * g));
    const double S0 = BetheBlochLoss(1, 0.55509, 75.0, 1, b, 1.0);
    ExpectClose(ProtonStoppingPower(s, 1, t, E), E - BetheExit(s, 1, E, t), 1e-8, 0,
                "the bisection on Simpson's rule, far finer than the loss's own change over the slab");
    // Bethe-Bloch: 2 GeV protons in water lose about 2.0 MeV cm2/g (PDG minimum-ionising region).
    ExpectClose(S0, 0.1 * 2.0, 0.03, 0, "no density correction");
    // A carbon ion at the same velocity loses z^2 / A = 3 times more per nucleon.
    EXPECT_NEAR(BetheBlochLoss(6, 0.55509, 75.0, 12, b, 1.0) / S0, 3.0, 1e-12);
}

TEST_F(ScatterTest, IonsLoseEnergyWithTheMaterialsOwnMeanExcitationEnergy) {
    // 12C6+ through a thin slab, against Bethe-Bloch with the mean excitation energies and Z/A of ICRU Report 49
    // (PDG, "Passage of particles through matter", eq. 34.5 with T_max = 2 m_e c^2 beta^2 gamma^2, no shell or
    // density correction): S = K z^2 (Z/A) / beta^2 (ln(2 m_e c^2 beta^2 gamma^2 / I) - beta^2) per nucleus.
    // The sets are as the scatterer dialog makes them (water as Z 3, A 5.68); a material without a tabulated
    // value takes I = 16 eV Z^0.9 and the set's Z / A.
    const struct {
        const char* material;
        int Z;
        double A, density, ZOverA, I;
    } materials[] = {{"Water", 3, 5.68, 0.998, 0.55509, 75.0},   {"Air", 7, 14.01, 0.001184, 0.49919, 85.7},
                     {"Lead", 82, 207.19, 11.343, 0.39575, 823.0}, {"Lucite", 6, 12.58, 1.18, 0.53937, 74.0},
                     {"Unobtainium", 50, 118.7, 7.3, 50 / 118.7, 16.0 * std::pow(50.0, 0.9)}};
    for (double E : {0.010, 0.083}) {
        for (const auto& m : materials) {
            SCOPED_TRACE(std::string(m.material) + " at " + std::to_string(E) + " GeV/u");
            ResetAllTables();
            FillPhysicalTables();
            SetCarbonBeam(E);
            const int s = AddScatterSet("S", m.material, m.Z, m.A, m.density, 36.08, 0, 0);
            const double t = 1e-9 / m.density;  // 1e-7 g/cm2
            const double perNucleon = ProtonStoppingPower(s, 12, t, E) / (100 * t * m.density) * 1e3;  // MeV cm2/g
            const double M = 11.174862, gamma = 1 + 12 * E / M, b2 = 1 - 1 / (gamma * gamma);
            const double I = m.I * 1e-6, me = 0.51099895;  // MeV
            const double bethe = 0.307075 * 36 * m.ZOverA / b2 * (std::log(2 * me * b2 * gamma * gamma / I) - b2) / 12;
            ExpectClose(perNucleon, bethe, 1e-4, 0, "the slab changes the stopping power by less");
            // Bohr's straggling with the same Z/A: 0.1569 z^2 rho Z/A t [cm] (1 - beta^2/2)/(1 - beta^2) MeV^2.
            const double omega2 = 36 * 0.1569 * m.density * m.ZOverA * 100 * t * (1 - b2 / 2) / (1 - b2) * 1e-6;
            const double dp = std::sqrt(omega2) / 12 / (b2 * (E + M / 12));  // dE = beta^2 E_total dp/p
            MassNumber = 12;
            ExpectClose(StragglingMomentumVariance(s, t, E), dp * dp, 1e-12, 0, "rounding");


        }
    }
}


TEST_F(ScatterTest, ThickLayersLoseTheIntegratedStoppingPowerAndNoMoreThanTheEnergy) {
    // Degraders: the loss over a thickness is the stopping power integrated through it (here by Simpson's rule
    // on the range integral, BetheDepth), a layer loses what its two halves lose one after the other, and an ion
    // whose range is shorter than the layer stops and loses its energy, no more.
    struct Case {
        bool proton;
        double E;  // GeV/u
        const char* material;
        int Z;
        double A, density, t;  // g/cm3, m
    };
    const Case cases[] = {
        {false, 0.083, "Water", 3, 5.68, 1.0, 0.005},    {false, 0.083, "Water", 3, 5.68, 1.0, 0.01},
        {false, 0.083, "Water", 3, 5.68, 1.0, 0.015},    {false, 0.083, "Water", 3, 5.68, 1.0, 0.02},
        {false, 0.083, "Water", 3, 5.68, 1.0, 0.03},     {false, 0.4, "Lead", 82, 207.19, 11.343, 0.05},
        {false, 0.4, "Unobtainium", 50, 118.7, 7.3, 0.02}, {false, 0.4, "Unobtainium", 50, 118.7, 7.3, 0.08},
        {false, 0.4, "Lead", 82, 207.19, 11.343, 1e-6},  // a foil: the energy changes by 1e-5 of itself
        {true, 3.0, "Water", 3, 5.68, 1.0, 0.5},         {true, 5.0, "Iron", 26, 55.845, 7.874, 0.3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.proton ? "proton " : "carbon ") + std::to_string(k.E) + " GeV/u, " +
                     k.material + " " + std::to_string(k.t) + " m");
        ResetAllTables();
        FillPhysicalTables();
        if (k.proton) SetNamedBeam(1, k.E);
        else SetCarbonBeam(k.E);
        const int A = k.proton ? 1 : 12;
        const int s = AddScatterSet("S", k.material, k.Z, k.A, k.density, 36.08, 0, 0);
        const double exit = BetheExit(s, A, k.E, k.t);
        const double loss = ProtonStoppingPower(s, A, k.t, k.E);
        if (exit == 0) EXPECT_EQ(loss, k.E) << "the ion stops in the layer";
        else ExpectClose(loss, k.E - exit, 1e-6, 0, "Runge-Kutta steps of 5 % of the energy leave some 1e-7");
        const double first = ProtonStoppingPower(s, A, k.t / 2, k.E);
        const double second = ProtonStoppingPower(s, A, k.t / 2, k.E - first);
        ExpectClose(first + second, loss, 1e-6, 0, "the two integrations' step errors");
    }

    // Over any thickness the loss grows with the thickness and never exceeds the energy.
    SetCarbonBeam(0.083);
    const int s = AddScatterSet("W", "Water", 3, 5.68, 1.0, 36.08, 0, 0);
    double before = 0;
    for (double t = 0; t <= 0.03; t += 2.5e-4) {
        const double loss = ProtonStoppingPower(s, 12, t, 0.083);
        EXPECT_LE(loss, 0.083) << t;
        EXPECT_GE(loss, before) << t;
        before = loss;
    }
    EXPECT_EQ(before, 0.083) << "3 cm stop 83 MeV/u carbon ions";
}

TEST_F(ScatterTest, ProtonsLoseByTheRangeTableOverAnyThicknessAndFromAboveIt) {
    // The range table holds ranges at grid energies: a thickness that takes the range from one grid point to
    // another takes the energy there. A proton above the table is slowed by Bethe-Bloch to its top first.
    struct Case {
        const char* material;
        int Z;
        double A, density;
        int from, to;  // grid points; from 0: 1.5 GeV, above the table
    };
    const Case cases[] = {{"Water", 3, 5.68, 1.0, 45, 30},  {"Water", 3, 5.68, 1.0, 30, 3},
                          {"Lead", 82, 207.19, 11.343, 59, 12}, {"Iron", 26, 55.845, 7.874, 0, 40},
                          {"Carbon", 6, 12.011, 2.21, 0, 20}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.material) + " from " + std::to_string(k.from) + " to " + std::to_string(k.to));
        ResetAllTables();
        FillPhysicalTables();
        SetNamedBeam(1, 0.1);
        const int s = AddScatterSet("S", k.material, k.Z, k.A, k.density, 36.08, 0, 0);
        const auto& energy = ProtonRangeTable[1];
        const auto& range = ProtonRangeTable[RangeRowOfMaterial(k.material)];
        const double top = energy[RangeGridPoints];
        const double E = k.from > 0 ? energy[k.from] : 1.5;
        const double above = k.from > 0 ? 0 : BetheDepth(s, 1, top, E);
        const double t = above + (range[k.from > 0 ? k.from : RangeGridPoints] - range[k.to]) / (100 * k.density);
        const double loss = ProtonStoppingPower(s, 1, t, E);
        ExpectClose(loss, E - energy[k.to], k.from > 0 ? 1e-9 : 1e-6, 0,
                    k.from > 0 ? "the table's inversion" : "Runge-Kutta steps against Simpson's rule above the table");
        const double first = ProtonStoppingPower(s, 1, t / 2, E);
        const double second = ProtonStoppingPower(s, 1, t / 2, E - first);
        ExpectClose(first + second, loss, 1e-7, 0, "the inversions' and the steps' errors");
        EXPECT_EQ(ProtonStoppingPower(s, 1, t + range[k.to] / (100 * k.density), E), E)
            << "a layer longer than the range stops the proton";
    }
}

// Tracks n particles from the axis through the SCATR units 1..units and returns the rms of x' and z'.
void RmsAngles(int n, int units, double& rmsX, double& rmsZ) {
    double sx = 0, sz = 0;
    const int e = units + 1;
    for (int i = 0; i < n; ++i) {
        OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = OrbitLong[1] = OrbitLong[2] = 0;
        TrackElements(1, e, false, false, false, true, false, false, false);
        EXPECT_LT(std::abs(OrbitX[2 * e - 1]), 1.0) << "the particle crosses";
        sx += OrbitX[2 * e] * OrbitX[2 * e];
        sz += OrbitZ[2 * e] * OrbitZ[2 * e];
    }
    rmsX = std::sqrt(sx / n);
    rmsZ = std::sqrt(sz / n);
}

TEST_F(ScatterTest, MonteCarloGivesTheHighlandAngleOfTheWholeScattererInAnyNumberOfSteps) {
    // The Highland angle of a thickness does not add over steps (its logarithm): the steps share the variance
    // of the whole scatterer's angle, over all its slices.
    const Material aluminium = {"Aluminium", 13, 26.98, 2.699, 24.01, 69.7, 107.2};
    struct Case {
        const Material* M;
        double E, Thickness;  // GeV, m
        int Slices, Steps;
    };
    const Case cases[] = {
        {&kCopper, 0.5, 0.001, 1, 1}, {&kCopper, 0.5, 0.001, 1, 10},      {&aluminium, 0.1, 0.001, 1, 1},
        {&aluminium, 0.1, 0.001, 1, 10}, {&aluminium, 0.1, 0.001, 1, 100}, {&aluminium, 0.1, 0.001, 2, 5},
    };
    const int n = 20000;
    // The two-plane Gaussian cut at 4 sigma has a per-plane variance of theta0^2 (1 - 9 e^-8 / (1 - e^-8)).
    const double cut = std::sqrt(1 - 9 * std::exp(-8.0) / (1 - std::exp(-8.0)));
    const double statistical = 3.0 / std::sqrt(2.0 * n);  // three standard errors of an rms
    for (const Case& k : cases) {
        ResetAllTables();
        FillPhysicalTables();
        SCOPED_TRACE(std::string(k.M->name) + ", " + std::to_string(k.Slices) + " slices of " +
                     std::to_string(k.Steps) + " steps");
        SetNamedBeam(1, k.E);
        IonName = "proton beam";  // no nuclear elastic scattering in this test
        for (int j = 0; j < k.Slices; ++j) AddUnit("S", "SCATR", k.Thickness / k.Slices);
        AddUnit("D", "DRIFT", 1.0);
        const int s = SetOf(*k.M);
        AuxScatterSets[s].Steps = k.Steps;
        AuxScatterSets[s].Slices = k.Slices;
        ScatterersOn = true;
        int status = 0;
        EnergyProfile(status, true);
        ASSERT_EQ(status, ProfileDone);
        const double g = 1 + k.E / RestMass, b = std::sqrt(1 - 1 / (g * g)), p = RestMass * b * g;
        const double theta0 = HighlandAngle(s, p, b, k.Thickness) * cut;
        SeedRandom(11);
        double rx, rz;
        RmsAngles(n, k.Slices, rx, rz);
        // statistics, and the energy loss over the slab, which widens the angle of the later steps (up to 1.6 %
        // in the variance of 0.1 GeV protons in 1 mm of aluminium)
        ExpectClose(rx, theta0, statistical + 0.006, 0, "horizontal");
        ExpectClose(rz, theta0, statistical + 0.006, 0, "vertical");
    }
}

TEST_F(ScatterTest, DrawnStragglingHasTheBohrWidthAsItsRms) {
    // The deviation is drawn from a Gaussian cut at 2 sigma, which alone would keep 0.88 of the width.
    SetNamedBeam(1, 0.2);
    IonName = "proton beam";
    AddUnit("S", "SCATR", 0.01);
    AddUnit("D", "DRIFT", 1.0);
    const int s = SetOf(kCopper);
    AuxScatterSets[s].Steps = 4;
    ScatterersOn = true;
    UnitGroupCode[1] = 1;  // the reference follows the loss
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    const double width = std::sqrt(StragglingMomentumVariance(s, 0.01, KinEnergy[2])) * Momentum[1] / Momentum[2];
    const int n = 40000;
    const double statistical = 3.0 / std::sqrt(2.0 * n);  // three standard errors of an rms
    for (bool noScattering : {true, false}) {
        SCOPED_TRACE(noScattering ? "straight path" : "scattered path");
        SeedRandom(5);
        std::vector<double> dp;
        double mean = 0;
        for (int i = 0; i < n; ++i) {
            OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = OrbitLong[1] = OrbitLong[2] = 0;
            ScatterThroughElement(1, 1, noScattering, false, status);
            ASSERT_EQ(status, ScatterDone);
            dp.push_back(OrbitLong[4]);
            mean += OrbitLong[4] / n;
        }
        double var = 0;
        for (double d : dp) var += (d - mean) * (d - mean) / n;
        ExpectClose(std::sqrt(var), width, statistical, 0, "rms of the drawn momentum deviations");
        ExpectClose(mean, 0, 0, 4 * width / std::sqrt(n), "about the slowed reference: four standard errors");
    }
}

TEST_F(ScatterTest, TableStoppingPowerIsContinuousAndFollowsBetheBetweenGridPoints) {
    // The stopping power of a thin slab, dE / (rho t), read from the range table, against the Bethe-Bloch
    // formula between 10 MeV and 1 GeV and across each grid point. A range interpolated linearly in energy
    // holds the stopping power constant between grid points: 7 % below Bethe at 50 MeV, jumps of 11 %.
    const Material aluminium = {"Aluminium", 13, 26.98, 2.699, 24.01, 69.7, 107.2};
    const Material iron = {"Iron", 26, 55.845, 7.874, 13.84, 81.7, 132.1};
    SetNamedBeam(1, 0.1);
    for (const Material* m : {&aluminium, &kCopper, &iron, &kCarbon}) {
        SCOPED_TRACE(m->name);
        ResetAllTables();
        FillPhysicalTables();
        SetNamedBeam(1, 0.1);
        const int s = SetOf(*m);
        const double t = 1e-7 / m->density;  // 1e-5 g/cm2: the stopping power does not change across it
        const auto stopping = [&](double E) { return ProtonStoppingPower(s, 1, t, E) / (100 * t * m->density); };
        for (double E = 0.01; E < 0.999; E *= 1.013) {
            const double g = 1 + E / RestMass, b = std::sqrt(1 - 1 / (g * g));
            double ZOverA = 0, I = 0;
            StoppingMaterial(s, ZOverA, I);
            const double bethe = BetheBlochLoss(1, ZOverA, I, 1, b, m->density) / (100 * m->density);
            // the table's ranges pass through the reference ranges at 1 MeV, 90 MeV and 1 GeV

            ExpectClose(stopping(E), bethe, 0.02, 0, "at " + std::to_string(E) + " GeV");
        }
        for (int n = 12; n < RangeGridPoints; ++n) {
            const double E = ProtonRangeTable[1][n];
            // the stopping power's own change over 2e-6 of the energy
            ExpectClose(stopping(E * (1 + 1e-6)), stopping(E * (1 - 1e-6)), 1e-4, 0,
                        "across the grid point " + std::to_string(E) + " GeV");
        }
    }
}

TEST_F(ScatterTest, TrackedIonsLoseTheIntegratedLossStepByStep) {
    // 83 MeV/u carbon ions through 15 mm of water in ten steps, the reference kept at the entrance momentum: the
    // exit dp/p is that of the stopping power integrated through the slab, whether the particle goes straight
    // (one column step for the unit) or is scattered step by step; 20 mm stop it.
    SetCarbonBeam(0.083);
    AddUnit("W", "SCATR", 0.015);
    AddUnit("D", "DRIFT", 1.0);
    const int s = AddScatterSet("W", "Water", 3, 5.68, 1.0, 36.08, 0, 0, 10);
    ScatterersOn = true;
    int status = 0;
    EnergyProfile(status, true);
    ASSERT_EQ(status, ProfileDone);
    const double E = BetheExit(s, 12, 0.083, 0.015);
    const double g = 1 + 12 * E / RestMass, p = RestMass * std::sqrt(g * g - 1) / 12;
    SeedRandom(3);
    for (bool noScattering : {true, false}) {
        SCOPED_TRACE(noScattering ? "straight path" : "scattered path");
        for (double length : {0.015, 0.02}) {
            UnitLength[1] = length;
            OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = OrbitLong[1] = OrbitLong[2] = 0;
            ScatterThroughElement(1, 1, noScattering, true, status);
            if (length > 0.0185) {
                EXPECT_EQ(status, ScatterStopped);
                continue;
            }
            ASSERT_EQ(status, ScatterDone);
            ExpectClose(OrbitLong[4], p / Momentum[1] - 1, 1e-6, 0, "Runge-Kutta steps against Simpson's rule");
        }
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
