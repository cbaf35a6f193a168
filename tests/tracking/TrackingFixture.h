// Lattices and beams of the distribution-tracking kernel tests: a linear FODO ring of thick quadrupoles and
// drifts for protons, analysed as a closed ring, with wide rectangular chambers everywhere.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "beam/Kinematics.h"
#include "beam/Tracker.h"
#include "core/Globals.h"
#include "core/ParticleCatalogue.h"
#include "optics/ElementMatrices.h"
#include "optics/MatrixStore.h"
#include "optics/TwissPropagation.h"
#include "support/TestSupport.h"
#include "support/PeriodicRing.h"

namespace latticor::testing {

inline int AddTrackingUnit(const std::string& name, const std::string& type, double length) {
    const int i = ++UnitCount;
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    WallsX[2 * i - 1] = WallsZ[2 * i - 1] = -0.1;
    WallsX[2 * i] = WallsZ[2 * i] = 0.1;
    for (char* s : {&ChamberShape1[i], &ChamberShape2[i], &ChamberShape3[i], &ChamberShape4[i]}) *s = 'R';
    return i;
}

// 1 GeV protons on every position, with the kinematics scalars (RelGamma, MagRigidity) set.
inline void SetTrackingProtons(double ek = 1.0) {
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = 0.9382720882;
    double e = ek, p = 0;
    ParticleKinematics(e, p, true);
    for (int i = 1; i <= MaxPositions; ++i) {
        KinEnergy[i] = ek;
        Momentum[i] = p;
    }
}

// Electrons of kinetic energy ek [GeV] at the entrance, with synchrotron radiation on; the energy profile, run by
// the caller, carries them along.
inline void SetRadiatingElectrons(double ek) {
    const TSpecies& electron = NamedSpecies(2);
    ChargeState = electron.ChargeState;
    ChargeSign = electron.ChargeState >= 0 ? 1 : -1;
    RestMass = electron.RestMass;
    KinEnergy[1] = ek;
    SynchrotronRadiationOn = true;
}

// cells x (QF 0.4 m, drift 1 m, QD 0.4 m, drift 1 m), k = -/+ kq; matrices and the periodic Twiss functions.
inline bool BuildLinearFodoRing(int cells, double kq = 1.2) {
    SetTrackingProtons();
    for (int c = 0; c < cells; ++c) {
        QuadK[AddTrackingUnit("QF", "QUADR", 0.4)] = -kq;
        AddTrackingUnit("D", "DRIFT", 1.0);
        QuadK[AddTrackingUnit("QD", "QUADR", 0.4)] = kq;
        AddTrackingUnit("D", "DRIFT", 1.0);
    }
    double s = 0;
    for (int i = 1; i <= UnitCount; ++i) s += UnitLength[i];
    UnitLength[UnitCount + 1] = s;
    Transmission[1] = 1;
    for (int i = 1; i <= UnitCount + 1; ++i) Transmission[i] = 1;
    ElemMatrices(false);
    return PeriodicRingOptics();
}

// The 6-vector (x, x', z, z', 0, dp/p) of particle i.
inline std::vector<double> ParticleVector(int i) {
    return {ParticleX[2 * i - 1], ParticleX[2 * i], ParticleZ[2 * i - 1], ParticleZ[2 * i], 0.0,
            ParticleInfo[i].MomentumDeviation};
}

// The element matrices of positions a .. b - 1 applied to v.
inline std::vector<double> ThroughMatrices(int a, int b, std::vector<double> v) {
    for (int p = a; p < b; ++p) {
        std::vector<double> o(6, 0.0);
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 6; ++c) o[r - 1] += RTable(r, c)[p] * v[c - 1];
        v = o;
    }
    return v;
}

// The tracker's passage of v through positions a .. b - 1, the magnets by their passages as the tracking roads
// take them at every momentum, without kicks.
inline std::vector<double> ThroughPassages(int a, int b, const std::vector<double>& v) {
    OrbitX[2 * a - 1] = v[0], OrbitX[2 * a] = v[1], OrbitZ[2 * a - 1] = v[2], OrbitZ[2 * a] = v[3];
    OrbitLong[2 * a - 1] = v[4], OrbitLong[2 * a] = v[5];
    TrackElements(a, b, true, true, true, true, false, false, false, false, true);
    return {OrbitX[2 * b - 1], OrbitX[2 * b], OrbitZ[2 * b - 1], OrbitZ[2 * b], OrbitLong[2 * b - 1], OrbitLong[2 * b]};
}

}  // namespace latticor::testing
