// Off-momentum element matrices from scaled strength tables.
#include "beam/OffMomentum.h"

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/TempStore.h"
#include "optics/ElementMatrices.h"

namespace latticor {

namespace {

// Kind and file number of the eight nominal strength tables.
constexpr int StrengthKinds[] = {109, 110, 111, 112, 114, 115, 132, 133};

// Reads the eight tables back (the store reports a file it cannot read under "ABORTING"); false when one
// failed. Mode 1 stops at the first failure; other modes go on with the remaining files.
bool ReloadStrengths(int& status, int mode) {
    bool read = true;
    for (int kind : StrengthKinds) {
        int count = 0;
        int s = StatusStoreOk;
        LoadTempTables(s, kind, kind, count, mode);
        if (s != StatusStoreOk) {
            status = OffMomentumUnreadable;
            read = false;
            if (mode == 1) break;
        }
    }
    return read;
}

}  // namespace

double StrengthDeviation(int i, int refPos, double dp) { return dp + MomentumOffset[i] - MomentumOffset[refPos]; }

void ScaleStrengthsAt(int i, int refPos, double dp) {
    const double delta = StrengthDeviation(i, refPos, dp);
    const double f = 1.0 / (1.0 + delta);
    for (PosTable* t : {&QuadK, &SextK, &ThinQuadKL, &MultipoleKnL, &SkewQuadK, &SolenoidK}) (*t)[i] *= f;
    if (EQuadK[i] != 0 || EMultipoleKnL[i] != 0) {
        const double gamma = 1.0 + MassNumber * KinEnergy[i] / RestMass;
        RelGamma = gamma;
        const double beta2 = 1.0 - 1.0 / (gamma * gamma);
        const double g = 1.0 / (1.0 + (2.0 - beta2) * delta);
        EQuadK[i] *= g;
        // An electrostatic dipole's strength is the angle of its frame, which stays, as an EBEND's does.
        if (!IsElectricDipole(i)) EMultipoleKnL[i] *= g;
    }
}

void SaveNominalStrengths(int& status) {
    status = StatusStoreOk;
    for (int kind : StrengthKinds) {
        SaveTempTables(status, kind, kind, UnitCount);
        if (status != StatusStoreOk) return;
    }
}

bool OffReference(int i, int refPos, double dp) { return dp != 0 || MomentumOffset[i] != MomentumOffset[refPos]; }

bool AnyOffReference(int refPos, double dp) {
    for (int i = 1; i <= UnitCount; ++i)
        if (OffReference(i, refPos, dp)) return true;
    return false;
}

void OffReferenceMatrices(int& status, int refPos, double dp) {
    status = OffMomentumDone;
    if (AnyOffReference(refPos, dp)) {
        if (!ReloadStrengths(status, 1)) return;
        for (int i = 1; i <= UnitCount; ++i) ScaleStrengthsAt(i, refPos, dp);
    }
    ElemMatrices(false);
}

void OffMomentumMatrices(int& status, int refPos, double dp) {
    status = OffMomentumDone;
    if (dp != 0) {
        if (!ReloadStrengths(status, 1)) return;
        for (int i = 1; i <= UnitCount; ++i) ScaleStrengthsAt(i, refPos, dp);
    }
    ElemMatrices(false);
}

void OffMomentumElemMatrix(int& status, int refPos, int i, double dp) {
    if (dp != 0) {
        if (!ReloadStrengths(status, 1)) return;
        ScaleStrengthsAt(i, refPos, dp);
    }
    ElemMatrix(i, false);
}

void RestoreNominalMatrices(int& status, int mode) {
    status = OffMomentumDone;
    // At the end of a command (mode -1) the matrices are rebuilt from whatever could be restored.
    if (!ReloadStrengths(status, mode) && mode == 1) return;
    ElemMatrices(false);
}

}  // namespace latticor
