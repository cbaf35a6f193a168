// Matrix builders of the electrostatic units.
#include "optics/ElectricMatrices.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"

namespace latticor {

void EBendMatrix(int i, double AoverM) {
    if (EBendAngleX[i] == 0.0 && EBendAngleZ[i] == 0.0 && EMultipoleKnL[i] == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    const double L = UnitLength[i];
    if (L == 0.0) RefuseUndefined("An electrostatic bend of zero length has no curvature (position " +
                                  std::to_string(i) + ").");
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const double beta2 = 1.0 - 1.0 / (gamma * gamma);
    const int set = EBendSetOfUnit(i);
    const double c = set >= 1 ? AuxEBendSets[set].TransverseCurvature : 0.0;

    // Bend-plane and other-plane strengths for the curvature h of the bending plane.
    auto bendPlaneK = [&](double h) { return h * h * (2.0 - beta2) - c * h; };
    double Kx, Kz;
    // An electrostatic dipole's frame angle (the EBEND's it is): -knL horizontally, knL vertically.
    double dipoleAngle = 0.0;
    if (UnitType[i] == "EPOLE") {
        const double knl = EMultipoleKnLOf(i);
        const double h = knl / L;
        const int n = MultipoleOrder[i];
        if (IsElectricDipole(i)) dipoleAngle = n == 1 ? -knl : knl;
        if (n == 1) {
            Kx = bendPlaneK(h) - SpChKx;
            Kz = c * h - SpChKz;
        } else if (n == -1) {
            Kx = c * h - SpChKx;
            Kz = bendPlaneK(h) - SpChKz;
        } else {
            Kx = -SpChKx;
            Kz = -SpChKz;
        }
    } else if (EBendAngleX[i] != 0.0) {
        const double h = EBendAngleXOf(i) / L;
        Kx = bendPlaneK(h) - SpChKx;
        Kz = c * h - SpChKz;
    } else {
        const double h = EBendAngleZOf(i) / L;
        Kx = c * h - SpChKx;
        Kz = bendPlaneK(h) - SpChKz;
    }

    TMatrix6 M = TMatrix6::Identity();
    PlaneBlock(Kx, L, M(1, 1), M(1, 2), M(2, 1), M(2, 2));
    PlaneBlock(Kz, L, M(3, 3), M(3, 4), M(4, 3), M(4, 4));

    // Dispersion: the deflection goes with p v, whose relative change per dp/p is 2 - beta^2.
    const double f = 2.0 - beta2;
    double th, d, dp, u;
    if (dipoleAngle != 0.0) {
        th = dipoleAngle;
        if (MultipoleOrder[i] == 1) {
            BendDispersion(th, Kx, L, f, d, dp, u);
            M(1, 6) = d;
            M(2, 6) = dp;
        } else {
            BendDispersion(th, Kz, L, f, d, dp, u);
            M(3, 6) = -d;
            M(4, 6) = -dp;
        }
    } else if (EBendAngleX[i] != 0.0) {
        th = EBendAngleXOf(i);
        BendDispersion(th, Kx, L, f, d, dp, u);
        M(1, 6) = d;
        M(2, 6) = dp;
    } else {
        th = EBendAngleZOf(i);
        BendDispersion(th, Kz, L, f, d, dp, u);
        if (EBendAngleZ[i] != 0.0) {
            M(3, 6) = -d;
            M(4, 6) = -dp;
        }
    }
    SetPathLengthRow(M, -f * th * th * L * u + L / (gamma * gamma));
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

void EDeflectorMatrix(int i, double AoverM) {
    const double thx = EBendAngleXOf(i), thz = EBendAngleZOf(i);
    if (thx == 0.0 && thz == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const double beta2 = 1.0 - 1.0 / (gamma * gamma);
    const double C = ChordLength(i);
    const double L = UnitLength[i];
    TMatrix6 M;
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        const double roll = RollAngle[i];
        RollAngle[i] = 0.0;
        QuadMatrix(i, AoverM);
        RollAngle[i] = roll;
        LoadElemMatrix(i, M);
    } else {
        M = TMatrix6::Identity();
        M(1, 2) = M(3, 4) = L;
        M(5, 6) = L / (gamma * gamma);
    }
    RelGamma = gamma;
    const double f = 2.0 - beta2;
    if (thx != 0.0) {
        M(1, 6) = f * C * thx / 2.0;
        M(2, 6) = f * thx;
    } else {
        M(3, 6) = -f * C * thz / 2.0;
        M(4, 6) = -f * thz;
    }
    StoreElemMatrix(M, i);
    RollIfSet(i);
}

void EMultipoleMatrix(int i, double AoverM) {
    const int n = MultipoleOrder[i];
    if (std::abs(n) >= 3) {
        DriftMatrix(i, AoverM);
    } else if (n == 2) {
        QuadMatrix(i, AoverM);
    } else if (n == -2) {
        SkewQuadMatrix(i, AoverM);
    } else {
        EBendMatrix(i, AoverM);
    }
}

}  // namespace latticor
