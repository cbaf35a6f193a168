// Element matrices with linear two-dimensional space charge: the defocusing strengths of a uniform elliptic beam
// of the current beam sizes, image forces of the chamber, an RF cage or magnet poles, and the thick builders.
#include "optics/SpaceChargeMatrices.h"

#include <cmath>
#include <string_view>

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeHelpers.h"
#include "core/PhysicalConstants.h"
#include "optics/ArrayStatistics.h"
#include "optics/ElectricMatrices.h"
#include "optics/ElementMatrices.h"
#include "optics/HelicalMatrices.h"
#include "optics/KernelHelpers.h"
#include "optics/LatticeProducts.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/RFMatrices.h"

namespace latticor {

namespace {

// Rebuilds the matrix of each unit in lattice order with linear space charge included. For each
// unit the beam half-axes come from the emittances, Twiss and dispersion values at its two ends,
// so those tables must be filled up to N+1 beforehand. They give a defocusing strength per plane,
// image terms correct it, and the result goes into the globals SpChKx and SpChKz just before the
// builder picked by unit type is called. Stored quadrupole kicks and the lattice products follow
// once every matrix is in place.
constexpr double PoleImageIncoherent = 0.411233517;  // pi^2 / 24
constexpr double PoleImageCoherent = 0.616850275;    // pi^2 / 16

// OwnWithKicks units get the defocusing around their builder's matrix and Plain units get none;
// for the rest it is left to the builder through SpChKx and SpChKz.
enum class ScBuilder { Quad, Bend, EBend, EDeflector, Cavity, Rfq, Helical, OwnWithKicks, Plain };

ScBuilder BuilderOf(int i) {
    const std::string_view t = UnitType[i].view();
    if (t == "RBEND" || t == "SBEND") return ScBuilder::Bend;
    if (t == "EBEND") return ScBuilder::EBend;
    if (t == "EDEFL") return ScBuilder::EDeflector;
    if (t == "RFCAV") return ScBuilder::Cavity;
    if (IsRfqCellKey(t)) return ScBuilder::Rfq;
    if (t == "MHELQ" || t == "EHELQ") return ScBuilder::Helical;
    if (t == "SKEWQ" || t == "SOLEN") return ScBuilder::OwnWithKicks;
    // The signed order decides: 2 is built as a quadrupole, -1, 0 and 1 as an electric bend, and
    // others such as -2 or 3 keep their own matrix between kicks.
    if (t == "EPOLE") {
        const int n = MultipoleOrder[i];
        if (n == 2) return ScBuilder::Quad;
        if (std::abs(n) <= 1) return ScBuilder::EBend;
        return ScBuilder::OwnWithKicks;
    }
    static constexpr std::string_view quadLike[] = {"QUADR", "EQUAD", "DRIFT", "SEXTU", "HPU",   "VPU",
                                                    "HVPU",  "HCORR", "VCORR", "HVCOR", "DWIGG", "MHELB"};
    for (auto k : quadLike)
        if (t == k) return ScBuilder::Quad;
    // A type matched by no test above gets no space-charge term at all, so a new unit type must be
    // added here to feel one.
    return ScBuilder::Plain;
}

// A unit that couples the planes or whose strength is not a gradient keeps its own matrix M; the space-charge
// defocusing of a drift of its length joins it as two thin kicks of half the integrated strength each,
// M := K(L/2) M K(L/2) with x' += SpChKx L/2 x, z' += SpChKz L/2 z (second order in L, symplectic).
void OwnMatrixWithKicks(int i, double AoverM) {
    const double kx = SpChKx * UnitLength[i] / 2, kz = SpChKz * UnitLength[i] / 2;
    // The half kicks are taken first, then the globals are zeroed, so that the builder cannot add
    // the same defocusing a second time.
    SpChKx = SpChKz = 0;
    const std::string_view t = UnitType[i].view();
    if (t == "SKEWQ") SkewQuadMatrix(i, AoverM);
    else if (t == "SOLEN") SolenoidMatrix(i, AoverM);
    else EMultipoleMatrix(i, AoverM);
    // Puts the strengths back for later readers: 0.02 over L = 0.5 gives kx = 0.005, and 2 * 0.005
    // / 0.5 is 0.02 again. L must not be zero, which the caller ensures.
    SpChKx = 2 * kx / UnitLength[i];
    SpChKz = 2 * kz / UnitLength[i];
    TMatrix6 M;
    LoadElemMatrix(i, M);
    // Working in place is sound because rows 1 and 3 are only read here, as columns 2 and 4 are
    // below. A drift block (1, L; 0, 1) ends with M11 = M22 = 1 + kx L and M21 = 2 kx + kx^2 L.
    for (int c = 1; c <= 6; ++c) {  // K M
        M(2, c) += kx * M(1, c);
        M(4, c) += kz * M(3, c);
    }
    for (int r = 1; r <= 6; ++r) {  // (K M) K
        M(r, 1) += kx * M(r, 2);
        M(r, 3) += kz * M(r, 4);
    }
    StoreElemMatrix(M, i);
}

bool IsElectricOrRF(std::string_view t) {
    return t == "EBEND" || t == "EQUAD" || t == "EDEFL" || t == "EHELQ" || t == "EPOLE" || t == "RFCAV" ||
           IsRfqCellKey(t);
}

}  // namespace

void ElemMatricesSpaceCharge(int& status, bool withKicks) {
    const int n = UnitCount;
    const double AoverM = MassNumber / RestMass;
    double bxMax = 1, bzMax = 1;
    // The cage clearance follows sqrt(beta) relative to its largest value along the lattice: where
    // beta is a quarter of the maximum, the clearance is half of CageClearance.
    if (RFCageScaled) {
        bxMax = std::sqrt(ArrayMax(BetaX, 1, n + 1));
        bzMax = std::sqrt(ArrayMax(BetaZ, 1, n + 1));
    }
    const double scale = VacuumPermeability * BeamCurrent / (3.141592653589793 * MagRigidity);
    for (int i = 1; i <= n; ++i) {
        const std::string_view t = UnitType[i].view();
        const double L = UnitLength[i];
        // The zero-length test also protects the division by the length in OwnMatrixWithKicks.
        if (L == 0 || t == "SCATR" || t == "MATRX" || BuilderOf(i) == ScBuilder::Plain) {
            // No space-charge term: the plain matrix, so that a kick pass below never meets an earlier kick.
            int pos = i;
            ElemMatrix(pos, false);
            continue;
        }
        double kx = 0, kz = 0;
        // With the incoherent switch off, the beam moves as a whole and does not feel its own
        // direct field, so kx and kz stay zero until image terms are added.
        if (IncoherentSpaceChargeOn) {
            // The factor 4 makes the half-axis twice the rms size, the edge of a uniform beam:
            // emittance 1 and beta 9 give sqrt(36e-6) = 0.006.
            const double ex = 4e-6 * EmittanceX[i], ez = 4e-6 * EmittanceZ[i];
            const double ax = (std::sqrt(ex * BetaX[i]) + std::sqrt(ex * BetaX[i + 1])) / 2;
            const double az = (std::sqrt(ez * BetaZ[i]) + std::sqrt(ez * BetaZ[i + 1])) / 2;
            const double dx = MomentumSpread[i] * (DispX[i] + DispX[i + 1]) / 4;
            const double dz = MomentumSpread[i] * (DispZ[i] + DispZ[i + 1]) / 4;
            // The dispersive part, half the momentum spread times the mean dispersion, is added in
            // quadrature, whereas the cage below adds it linearly.
            const double X = std::sqrt(ax * ax + dx * dx), Z = std::sqrt(az * az + dz * dz);
            const double gamma = 1 + AoverM * KinEnergy[i];
            RelGamma = gamma;
            // gamma^2 - 1 is (beta gamma)^2. The narrower plane is defocused more: for X = 2Z the
            // denominators hold 6 Z^2 and 3 Z^2, so kz is twice kx.
            kx = SpChFormFactor / ((gamma * gamma - 1) * X * (X + Z));
            kz = SpChFormFactor / ((gamma * gamma - 1) * Z * (X + Z));
        }
        // Electric and RF units keep the direct term alone, without chamber, cage or pole images.
        if (SpaceChargeImages && !IsElectricOrRF(t)) {
            double a, b;
            if (SpaceChargeRFCage) {
                const double sx1 = SigmasX * std::sqrt(1e-6 * EmittanceX[i] * BetaX[i]);
                const double sx2 = SigmasX * std::sqrt(1e-6 * EmittanceX[i] * BetaX[i + 1]);
                const double sz1 = SigmasZ * std::sqrt(1e-6 * EmittanceZ[i] * BetaZ[i]);
                const double sz2 = SigmasZ * std::sqrt(1e-6 * EmittanceZ[i] * BetaZ[i + 1]);
                a = (sx1 + sx2 + MomentumSpread[i] * (DispX[i] + DispX[i + 1]) / 2) / 2;
                b = (sz1 + sz2 + MomentumSpread[i] * (DispZ[i] + DispZ[i + 1]) / 2) / 2;
                a += RFCageScaled ? CageClearance * std::sqrt(BetaX[i]) / bxMax : CageClearance;
                b += RFCageScaled ? CageClearance * std::sqrt(BetaZ[i]) / bzMax : CageClearance;
            } else {
                a = (WallsX[2 * i] - WallsX[2 * i - 1]) / 2;
                b = (WallsZ[2 * i] - WallsZ[2 * i - 1]) / 2;
            }
            // The image terms divide by a^2 and b^2. Leaving here also skips the kick pass and the
            // lattice products.
            if (a <= 0 || b <= 0) {
                status = 2;
                return;
            }
            const double beta2 = RelBeta * RelBeta;
            if (IncoherentSpaceChargeOn) {
                // One coefficient enters with opposite signs, so for a = b the sum kx + kz is
                // unchanged; the coherent case instead adds a term to each plane, with the
                // half-apertures swapped.
                const double g = IncoherentImageCoef(a, b);
                kx -= g / (beta2 * a * a);
                kz += g / (beta2 * b * b);
            } else {
                kx += CoherentImageCoef(b, a) / (beta2 * a * a);
                kz += CoherentImageCoef(a, b) / (beta2 * b * b);
            }
            if (t == "RBEND" || t == "SBEND" || t == "DWIGG") {
                const double g = HalfGap[i];
                if (g <= 0) {
                    status = 3;
                    return;
                }
                // The poles face each other across the bending plane's normal, so a vertical bend
                // exchanges the roles of x and z.
                const bool vertical = BendAngleZ[i] != 0;
                if (IncoherentSpaceChargeOn) {
                    const double p = PoleImageIncoherent / (g * g);
                    if (vertical) {
                        kx += p;
                        kz -= p;
                    } else {
                        kz += p;
                        kx -= p;
                    }
                } else {
                    (vertical ? kx : kz) += PoleImageCoherent / (g * g);
                }
            }
        }
        // The common current and rigidity factor is applied last, to direct and image terms alike;
        // a positive strength defocuses.
        SpChKx = kx * scale;
        SpChKz = kz * scale;
        switch (BuilderOf(i)) {
            case ScBuilder::Bend: BendMatrix(i, AoverM); break;
            case ScBuilder::EBend: EBendMatrix(i, AoverM); break;
            case ScBuilder::EDeflector: EDeflectorMatrix(i, AoverM); break;
            case ScBuilder::Quad: QuadMatrix(i, AoverM); break;
            case ScBuilder::Cavity: CavityMatrices(i, AoverM); break;
            case ScBuilder::Rfq: RfqCellMatrices(i, AoverM); break;
            case ScBuilder::Helical: HelicalQuadMatrix(i, AoverM); break;
            case ScBuilder::OwnWithKicks: OwnMatrixWithKicks(i, AoverM); break;
            case ScBuilder::Plain: break;
        }
    }
    // Kicks must precede the products, which would otherwise be formed from matrices without them.
    // An empty lattice stores no products and still returns status 1.
    if (withKicks && KickMemoryHolds(TKickKind::Quad)) ApplyAllQuadKicks();
    if (n >= 1) StoreLatticeProducts(n);
    status = 1;
}

}  // namespace latticor
