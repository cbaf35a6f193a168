// The physical data tables of start-up.
//
// The proton ranges are the integral of 1/S(E) of the Bethe formula (PDG, "Passage of particles through
// matter", eq. 34.5, with the exact maximum energy transfer), from 1 MeV up, for the mean excitation energies
// and Z/A of ICRU Report 49. The range at 1 MeV, at 90 MeV and at 1 GeV is that of the program's reference
// range table; between these points the Bethe ranges are scaled linearly so that they pass through them
// (the pure Bethe ranges lie within 3 % of them, the difference being the shell corrections at low energy).
#include "beam/PhysicalTables.h"

#include <cmath>
#include <cstring>

#include "core/Globals.h"
#include "core/PhysicalConstants.h"

namespace latticor {

namespace {

struct RangeMaterial {
    double ZOverA;
    double MeanExcitation;  // eV
    double Range1MeV, Range90MeV, Range1GeV;  // g/cm2, the reference table's values
};

// Rows 2..12 of the range table.
const RangeMaterial kMaterials[RangeTableRows - 1] = {
    {0.55509, 75.0, 0.0039, 6.283, 321.01},     // water
    {0.44384, 63.7, 0.0029, 7.622, 400.14},     // beryllium
    {0.49955, 78.0, 0.0039, 7.149, 363.19},     // carbon (graphite)
    {0.48181, 166.0, 0.0042, 8.292, 409.68},    // aluminium
    {0.45636, 322.0, 0.0061, 9.852, 470.15},    // copper
    {0.43572, 470.0, 0.008, 11.174, 519.66},    // silver
    {0.39575, 823.0, 0.0116, 13.868, 619.66},   // lead
    {0.49919, 85.7, 0.0039, 7.3013, 369.39},    // air
    {0.46557, 286.0, 0.0057, 9.5235, 457.42},   // iron
    {0.40252, 727.0, 0.0108, 13.235, 596.15},   // tungsten
    {0.40108, 790.0, 0.0112, 13.59, 609.36},    // gold
};

// Z/A and mean excitation energy of Lucite (PMMA, ICRU Report 49), which reads the water row of the range table.
const RangeMaterial kLucite = {0.53937, 74.0, 0, 0, 0};

constexpr double kElectronMass = ElectronMass * 1e3;  // MeV
constexpr double kProtonMass = ProtonMass * 1e3;      // MeV
constexpr int kIndex90MeV = 30;

// Mass stopping power [MeV cm2/g] of a proton of kinetic energy T [MeV].
double BetheStoppingPower(const RangeMaterial& m, double T) {
    const double gamma = 1.0 + T / kProtonMass;
    const double bg2 = gamma * gamma - 1.0;
    const double beta2 = bg2 / (gamma * gamma);
    const double ratio = kElectronMass / kProtonMass;
    const double tmax = 2.0 * kElectronMass * bg2 / (1.0 + 2.0 * gamma * ratio + ratio * ratio);
    const double I = m.MeanExcitation * 1e-6;
    return BetheConstant * m.ZOverA / beta2 * (0.5 * std::log(2.0 * kElectronMass * bg2 * tmax / (I * I)) - beta2);
}

// Integral of dT / S from T0 to T1 [MeV], Simpson's rule in ln T.
double RangeIntegral(const RangeMaterial& m, double T0, double T1) {
    if (T1 <= T0) return 0.0;
    const int n = 200;
    const double u0 = std::log(T0), h = (std::log(T1) - u0) / n;
    double s = 0;
    for (int k = 0; k <= n; ++k) {
        const double T = std::exp(u0 + k * h);
        const double w = (k == 0 || k == n) ? 1.0 : (k % 2 ? 4.0 : 2.0);
        s += w * T / BetheStoppingPower(m, T);
    }
    return s * h / 3.0;
}

double GridEnergy(int n) {
    if (n <= 11) return 0.001 + 0.0004 * (n - 1);
    if (n <= 18) return 0.007 + 0.002 * (n - 12);
    if (n <= 26) return 0.022 + 0.004 * (n - 19);
    if (n <= 31) return 0.06 + 0.01 * (n - 27);
    if (n <= 41) return 0.12 + 0.02 * (n - 32);
    if (n <= 58) return 0.34 + 0.04 * (n - 42);
    return 1.000001;
}

}  // namespace

int RangeRowOfMaterial(const char* material) {
    static const struct {
        const char* name;
        int row;
    } names[] = {{"Lucite", 2}, {"Water", 2}, {"Beryllium", 3}, {"Carbon", 4}, {"Aluminium", 5}, {"Copper", 6},
                 {"Lead", 8},   {"Air", 9},   {"Iron", 10},     {"Tungsten", 11}, {"Gold", 12}};
    for (const auto& n : names)
        if (std::strcmp(material, n.name) == 0) return n.row;
    return 0;
}

bool TabulatedStoppingMaterial(const char* material, double& ZOverA, double& meanExcitation) {
    const int row = RangeRowOfMaterial(material);
    if (row == 0) return false;
    const RangeMaterial& m = std::strcmp(material, "Lucite") == 0 ? kLucite : kMaterials[row - 2];
    ZOverA = m.ZOverA;
    meanExcitation = m.MeanExcitation;
    return true;
}


double BetheProtonRange(int row, double E) {
    if (row < 2 || row > RangeTableRows) ThrowRangeError(row, 2, RangeTableRows);
    const RangeMaterial& m = kMaterials[row - 2];
    return m.Range1MeV + RangeIntegral(m, 1.0, E * 1000.0);
}

void FillPhysicalTables() {
    const double incoherent[8] = {0, 0.0429, 0.0714, 0.1321, 0.1714, 0.1893, 0.2036, 0.2056};
    const double incoherentRatio[8] = {1, 1.1, 1.2, 1.5, 2, 2.5, 3, 3.5};
    const double coherent[8] = {0, 0.025, 0.145, 0.3, 0.43, 0.525, 0.59, 0.6169};
    const double coherentRatio[8] = {0.2, 0.4, 0.6, 0.8, 1, 1.25, 1.67, 2.5};
    for (int k = 0; k < 8; ++k) {
        ImageCoefTable[1 + k] = incoherent[k];
        ImageCoefTable[9 + k] = incoherentRatio[k];
        ImageCoefTable[17 + k] = coherent[k];
        ImageCoefTable[25 + k] = coherentRatio[k];
    }

    for (int n = 1; n <= RangeGridPoints; ++n) ProtonRangeTable[1][n] = GridEnergy(n);
    for (int row = 2; row <= RangeTableRows; ++row) {
        const RangeMaterial& m = kMaterials[row - 2];
        Table<double, 1, RangeGridPoints> bethe;
        bethe[1] = m.Range1MeV;
        for (int n = 2; n <= RangeGridPoints; ++n)
            bethe[n] = bethe[n - 1] + RangeIntegral(m, 1000.0 * GridEnergy(n - 1), 1000.0 * GridEnergy(n));
        const double low = (m.Range90MeV - m.Range1MeV) / (bethe[kIndex90MeV] - m.Range1MeV);
        const double high = (m.Range1GeV - m.Range90MeV) / (bethe[RangeGridPoints] - bethe[kIndex90MeV]);
        for (int n = 1; n <= RangeGridPoints; ++n) {
            ProtonRangeTable[row][n] = n <= kIndex90MeV
                                           ? m.Range1MeV + low * (bethe[n] - m.Range1MeV)
                                           : m.Range90MeV + high * (bethe[n] - bethe[kIndex90MeV]);
        }
        ProtonRangeTable[row][kIndex90MeV] = m.Range90MeV;
        ProtonRangeTable[row][RangeGridPoints] = m.Range1GeV;
    }
}

}  // namespace latticor
