// Cells of the radiation (26), sigma-matrix (27), longitudinal (28), bunched-beam (29), normalised-dispersion
// (30) and Teng-Edwards (34) tables. Rows are lattice positions, the closing row the lattice exit.
#include <cmath>

#include "beam/Envelopes.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"
#include "datasheet/ResultCells.h"
#include "optics/ArrayStatistics.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {


// Turns a row and column of the optics tables into a formatted cell, reading the lattice arrays at
// that row and deriving emittances, radiation figures and unit conversions on the spot. Data
// columns start at 4, and an end cell closes each table. Tables that show the same quantities
// share the helpers for the longitudinal block and the beam columns, passing a column index
// counted from zero. The functions keep no state, so cells can be asked for in any order once the
// arrays are filled.
bool Radiates(int r) {
    if (r > UnitCount) return false;
    const auto t = UnitType[r].view();
    return t == "SBEND" || t == "RBEND" || t == "EBEND" || t == "EDEFL" || t == "DWIGG" || t == "MHELB" ||
           IsElectricDipole(r);
}

// The factor F = (gamma + 1) T / (gamma beta c) that turns the longitudinal emittance [pi mm mrad] into pi eV s
// (times 1000): from dE = beta^2 E_total dp/p and dt = ds / (beta c), with gamma of the effective momentum.
double LongFactor(int r) {
    const double p = Momentum[r] * (1 + MomentumOffset[r]);
    // This ratio is beta gamma, so gamma follows as the root of its square plus one: 0.75 gives
    // gamma 1.25 and beta 0.6.
    const double a = MassNumber * p / RestMass;
    const double gamma = std::sqrt(a * a + 1);
    const double beta = std::sqrt(1 - 1 / (gamma * gamma));
    return (gamma + 1) * KinEnergy[r] / (gamma * beta * LightSpeed);
}

// Columns of the longitudinal block: length, beta, alpha, phase, emittance in three units.
TCell LongBlockCell(int r, int k) {
    switch (k) {
        case 0: return NumberCell(UnitLength[r], 4);
        case 1: return NumberCell(BetaLong[r], 3);
        case 2: return NumberCell(AlphaLong[r], 4);
        case 3: return NumberCell(MuLong[r], 4);
        case 4: return NumberCell(EmittanceLong[r], 4);
        case 5: return NumberCell(EmittanceLong[r] * LongFactor(r) * 1000, 6);
        case 6: {
            const double f = CommonRFFrequency;
            // Written as a negated comparison, so zero, negative and NaN frequencies all end here
            // instead of giving a meaningless phase emittance.
            if (!(f > 0)) return TextCell("", "-Not Applicable--");
            // With f in MHz the result is in keV degrees: 1000 leads to eV s, 1e6 turns MHz into
            // Hz, and a division by 1000 turns eV into keV.
            return NumberCell(EmittanceLong[r] * LongFactor(r) * f * 360 * 1e6, 6);
        }
        default: return EmptyCell();
    }
}

TCell BeamCell(int r, int k) {
    switch (k) {
        case 0: return NumberCell(KinEnergy[r], 6);
        case 1: return NumberCell(Momentum[r], 6);
        default: return NumberCell(MomentumOffset[r], 5);
    }
}

}  // namespace

TCell RadiationCell(int r, int n) {
    const double T = KinEnergy[r], delta = MomentumOffset[r];
    // Here gamma comes from the kinetic energy and belongs to the nominal momentum; LongFactor
    // takes it at the offset momentum.
    const double gamma = 1 + MassNumber * T / RestMass;
    const double beta2 = 1 - 1 / (gamma * gamma);
    switch (n) {
        case 4: return NumberCell(delta, 8);
        // The relative change of total energy is beta squared times the relative change of
        // momentum.
        case 5: return NumberCell(delta * beta2, 8);
        case 6: return NumberCell(delta * DispX[r], 8);
        case 7: return NumberCell(delta * DispZ[r], 8);
        case 11: return EndCell();
        default: break;
    }
    // Unknown columns leave before the radiation test, so they stay empty instead of reading "No
    // radiation".
    if (n < 8 || n > 10) return EmptyCell();
    if (!Radiates(r)) return TextCell(n == 8 ? "         -       " : "        -        ", "  No radiation   ");
    switch (n) {
        case 8: {
            // Energy change of the whole particle: dE = beta^2 E_total d(dp/p), E_total = A T + M.
            const double total = MassNumber * T + RestMass;
            // The change is the offset at the next row minus the one here, so a loss comes out
            // negative. Radiates refuses rows beyond UnitCount, which keeps r + 1 no further than
            // the closing row.
            return NumberCell(1e6 * beta2 * total * (MomentumOffset[r + 1] - delta), 4);
        }
        case 9: return NumberCell(0.0105328 * gamma * UnitLength[r] * std::fabs(CurvatureX(r) + CurvatureZ(r)), 4);
        // Critical wavelength 4 pi rho / (3 gamma^3), in nm.
        default:
            // The constant is 4 pi / 3 times 1e9 for metres to nm: a radius of 10 m at gamma 1000
            // gives 41.8879 nm.
            return NumberCell(4188790000.0 * std::fabs(BendRadiusX(r) + BendRadiusZ(r)) / (gamma * gamma * gamma), 4);
    }
}

TCell SigmaCell(int r, int n) {
    if (n >= 4 && n <= 19) {
        // The sixteen elements run row by row: column 4 is element (1,1), column 10 has k = 6 and
        // is (2,3), column 19 is (4,4).
        const int k = n - 4;
        return NumberCell(SigmaTable(k / 4 + 1, k % 4 + 1)[r], 4);
    }
    switch (n) {
        case 20: return NumberCell(DispX[r], 4);
        case 21: return NumberCell(DispPrimeX[r], 5);
        case 22: return NumberCell(DispZ[r], 4);
        case 23: return NumberCell(DispPrimeZ[r], 5);
        // The root of the determinant of one plane's 2x2 block is the emittance of that plane.
        case 24: return NumberCell(std::sqrt(Sigma11[r] * Sigma22[r] - Sigma12[r] * Sigma12[r]), 4);
        case 25: return NumberCell(std::sqrt(Sigma33[r] * Sigma44[r] - Sigma34[r] * Sigma34[r]), 4);
        case 26:
            // The root of the full determinant is the four-dimensional emittance; without coupling
            // between the planes it equals the product of the two columns before it.
            return NumberCell(std::sqrt(Det4x4(Sigma11[r], Sigma12[r], Sigma13[r], Sigma14[r], Sigma21[r], Sigma22[r],
                                               Sigma23[r], Sigma24[r], Sigma31[r], Sigma32[r], Sigma33[r], Sigma34[r],
                                               Sigma41[r], Sigma42[r], Sigma43[r], Sigma44[r])),
                              4);
        case 27: return NumberCell(Transmission[r], 4);
        case 28:
        case 29:
        case 30: return BeamCell(r, n - 28);
        case 31: return BunchedBeam ? EmptyCell() : NumberCell(MomentumSpread[r], 5);
        case 32: return EndCell();
        default: return EmptyCell();
    }
}

TCell LongTwissCell(int r, int n) {
    if (n >= 4 && n <= 10) return LongBlockCell(r, n - 4);
    if (n >= 11 && n <= 13) return BeamCell(r, n - 11);
    return n == 14 ? EndCell() : EmptyCell();
}

TCell BunchedTwissCell(int r, int n) {
    if (n == 4) return NumberCell(UnitLength[r], 4);
    if (n == 11) return NumberCell(EmittanceLong[r], 4);
    if (n == 12) return TextCell(std::string(EndMark), std::string(NoDataText));
    if (n < 5 || n > 10) return EmptyCell();
    // This is the squared momentum spread, (1 + alpha^2) emittance / beta, with 1e-6 taking mm
    // mrad to m rad: alpha 0, emittance 2 and beta 50 give 4e-8.
    const double s2 = (1 + AlphaLong[r] * AlphaLong[r]) * 1e-6 * EmittanceLong[r] / BetaLong[r];
    double emitX = 1e-6 * EmittanceX[r], betaX = BetaX[r], alphaX = AlphaX[r];
    double emitZ = 1e-6 * EmittanceZ[r], betaZ = BetaZ[r], alphaZ = AlphaZ[r];
    // Local copies go in, so the stored Twiss arrays stay as they are. The argument order is
    // uneven: vertical dispersion precedes horizontal, and the vertical Twiss values run alpha,
    // beta, emittance.
    EffectiveTwiss(emitX, betaX, alphaX, s2, DispPrimeZ[r], DispZ[r], DispPrimeX[r], DispX[r], alphaZ, betaZ, emitZ);
    switch (n) {
        case 5: return NumberCell(betaX, 3);
        case 6: return NumberCell(alphaX, 4);
        case 7: return NumberCell(emitX * 1e6, 4);
        case 8: return NumberCell(betaZ, 3);
        case 9: return NumberCell(alphaZ, 4);
        default: return NumberCell(emitZ * 1e6, 4);
    }
}

TCell NormDispersionCell(int r, int n) {
    if (n == 4) return NumberCell(UnitLength[r], 4);
    if (n == 9) return TextCell(std::string(EndMark), std::string(NoDataText));
    if (n < 5 || n > 8) return EmptyCell();
    double dnX = 0, dnXp = 0, dnZ = 0, dnZp = 0;
    NormalisedDispersion(dnX, dnXp, dnZ, dnZp, r);
    switch (n) {
        case 5: return NumberCell(dnX, 4);
        case 6: return NumberCell(dnXp, 5);
        case 7: return NumberCell(dnZ, 4);
        default: return NumberCell(dnZp, 5);
    }
}

TCell TengEdwardsCell(int r, int n) {
    switch (n) {
        case 4: return NumberCell(UnitLength[r], 4);
        case 5: return NumberCell(BetaX[r], 3);
        case 6: return NumberCell(AlphaX[r], 4);
        case 7: return NumberCell(MuX[r], 4);
        case 8: return NumberCell(BetaZ[r], 3);
        case 9: return NumberCell(AlphaZ[r], 4);
        case 10: return NumberCell(MuZ[r], 4);
        case 11:
        case 12:
        case 13: return BeamCell(r, n - 11);
        default: break;
    }
    // The table's length depends on the beam: unbunched it ends at column 15 after the momentum
    // spread, bunched it leaves 14 empty, shows the longitudinal block in 15 to 21 and ends at 22.
    if (!BunchedBeam) {
        if (n == 14) return NumberCell(MomentumSpread[r], 5);
        return n == 15 ? EndCell() : EmptyCell();
    }
    if (n >= 15 && n <= 21) return LongBlockCell(r, n - 15);
    return n == 22 ? EndCell() : EmptyCell();
}

}  // namespace latticor
