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

TEBendOptics EBendOptics(int i, double AoverM) {
    TEBendOptics o;
    const double L = UnitLength[i];
    o.Gamma = UnitGamma(i, AoverM);
    const double beta2 = 1.0 - 1.0 / (o.Gamma * o.Gamma);
    o.F = 2.0 - beta2;
    const int set = EBendSetOfUnit(i);
    const double c = set >= 1 ? AuxEBendSets[set].TransverseCurvature : 0.0;

    // Bend-plane strength for the curvature h of the bending plane; the other plane has c h.
    auto bendPlaneK = [&](double h) { return h * h * (2.0 - beta2) - c * h; };
    if (UnitType[i] == "EPOLE") {
        // An electrostatic dipole's frame angle (the EBEND's it is): -knL horizontally, knL vertically.
        const double knl = EMultipoleKnLOf(i);
        const double h = knl / L;
        const int n = MultipoleOrder[i];
        if (IsElectricDipole(i)) o.Angle = n == 1 ? -knl : knl;
        if (n == 1) {
            o.Kx = bendPlaneK(h);
            o.Kz = c * h;
        } else if (n == -1) {
            o.Kx = c * h;
            o.Kz = bendPlaneK(h);
            o.Vertical = true;
        }
    } else if (EBendAngleX[i] != 0.0) {
        o.Angle = EBendAngleXOf(i);
        const double h = o.Angle / L;
        o.Kx = bendPlaneK(h);
        o.Kz = c * h;
    } else {
        const double th = EBendAngleZOf(i);
        const double h = th / L;
        o.Kx = c * h;
        o.Kz = bendPlaneK(h);
        o.Vertical = true;
        if (EBendAngleZ[i] != 0.0) o.Angle = th;
    }
    return o;
}

void EBendMatrix(int i, double AoverM) {
    if (EBendAngleX[i] == 0.0 && EBendAngleZ[i] == 0.0 && EMultipoleKnL[i] == 0.0) {
        DriftMatrix(i, AoverM);
        return;
    }
    const double L = UnitLength[i];
    if (L == 0.0)
        RefuseUndefined("An electrostatic bend of zero length has no curvature (position " + std::to_string(i) + ").");
    const double gamma = UnitGamma(i, AoverM);
    RelGamma = gamma;
    const TEBendOptics o = EBendOptics(i, AoverM);
    const double Kx = o.Kx - SpChKx, Kz = o.Kz - SpChKz;

    TMatrix6 M = TMatrix6::Identity();
    PlaneBlock(Kx, L, M(1, 1), M(1, 2), M(2, 1), M(2, 2));
    PlaneBlock(Kz, L, M(3, 3), M(3, 4), M(4, 3), M(4, 4));

    // Dispersion: the deflection goes with p v, whose relative change per dp/p is f = 2 - beta^2.
    const double f = o.F, th = o.Angle;
    double d, dp, u;
    BendDispersion(th, o.Vertical ? Kz : Kx, L, f, d, dp, u);
    if (!o.Vertical) {
        M(1, 6) = d;
        M(2, 6) = dp;
    } else if (th != 0.0) {
        M(3, 6) = -d;
        M(4, 6) = -dp;
    }
    // The time of flight weighs the offset x by f h: the path's h x, and the velocity's h x / gamma^2 of the
    // kinetic energy p v h x that the potential takes at x. The orbit of the dispersion, D'' + K D = f h, thus
    // lags by f h times its integral of D, f^2 th^2 L u, besides the velocity's lead L / gamma^2.
    SetPathLengthRow(M, -f * f * th * th * L * u + L / (gamma * gamma));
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
    // The deflection's plane: its first row r, and its dispersion (d, d').
    const int r = thx != 0.0 ? 1 : 3;
    const double th = thx != 0.0 ? thx : -thz;
    M(r, 6) = f * C * th / 2.0;
    M(r + 1, 6) = f * th;
    // The path-length row that keeps the map symplectic, R51 = R21 R16 - R11 R26 and R52 = R22 R16 - R12 R26 in
    // the deflection's plane; R56 as the electrostatic bend's without focusing: the time of flight weighs the
    // offset by f th / L, and the orbit of the dispersion, f th s^2 / (2 L), lags by f^2 th^2 L / 6.
    M(5, r) = M(r + 1, r) * M(r, 6) - M(r, r) * M(r + 1, 6);
    M(5, r + 1) = M(r + 1, r + 1) * M(r, 6) - M(r, r + 1) * M(r + 1, 6);
    M(5, 6) = L / (gamma * gamma) - f * f * th * th * L / 6.0;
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
