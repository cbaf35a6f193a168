// The high-precision rebuild of the map lattice (see MapRebuild.h).
#include "trackingui/MapRebuild.h"

#include "beam/EnergyProfile.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "beam/OrbitUnits.h"
#include "core/Globals.h"
#include "core/TempStore.h"
#include "optics/ElementMatrices.h"
#include "tracking/ReducedLattice.h"
#include "trackingui/TrackingOptics.h"

namespace latticor {
namespace {
// Seven characters no lattice unit is named: marks the map unit while units are inserted before it.
constexpr const char* MapUnitMarker = "<>*+%$#";

void RectangularChamber(int i) {
    ChamberShape1[i] = ChamberShape2[i] = ChamberShape3[i] = ChamberShape4[i] = 'R';
}
}  // namespace

void TMapReference::Capture() {
    KinEnergy = latticor::KinEnergy[1];
    Momentum = latticor::Momentum[1];
    OffAxisOrbit = OffAxisOrbitOn;
}

void TMapReference::Restore() const {
    latticor::KinEnergy[1] = KinEnergy;
    latticor::Momentum[1] = Momentum;
    OffAxisOrbitOn = OffAxisOrbit;
}

int RebuildHighPrecision(TMapTurnState& s, TComponent* owner, int unitCount, const TMapReference& reference,
                         const std::function<bool(double dpp)>& closeRefused) {
    const double dpp = s.StepDpP;
    UnitCount = unitCount;
    int status = 0, count = 0;
    LoadTempTables(status, 190, MapLatticeFile, count, 1);
    if (status != StatusStoreOk || count != unitCount) return MapRebuildStoreUnreadable;
    reference.Restore();
    const int e = s.MapElement;
    const TUnitName name = UnitName[e];
    UnitName[e] = MapUnitMarker;
    const auto giveBackName = [&] {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i].view() == MapUnitMarker) {
                UnitName[i] = name;
                return i;
            }
        return 0;
    };
    status = 0;
    InsertOrbitUnits(status, false);
    if (status == OrbitUnitsNoRoom || status == OrbitUnitsNoRoomMultipole) {
        giveBackName();
        return MapRebuildNoRoomForOrbitUnits;
    }
    RecomputeTrackingOptics(owner);
    // The nominal strengths of the lattice with its orbit units, which the off-momentum scaling starts from.
    SaveNominalStrengths(status);
    if (status != OffMomentumDone) {
        giveBackName();
        return MapRebuildStoreUnreadable;
    }
    // The strengths for the particle's momentum, and where the energy profile offsets the magnets' reference
    // momenta for those offsets too, dp/p 0 included: the orbit is closed through the magnets' passages for them.
    const bool profile = AnyOffReference(e, 0.0);
    status = 1;
    OffReferenceMatrices(status, e, dpp);
    if (status != OffMomentumDone) {
        giveBackName();
        return MapTurnOffMomentumFailed;
    }
    // The dispersive orbit as the first guess, tracked once round the ring, then closed.
    OrbitX[1] = DispX[1] * dpp, OrbitX[2] = DispPrimeX[1] * dpp;
    OrbitZ[1] = DispZ[1] * dpp, OrbitZ[2] = DispPrimeZ[1] * dpp;
    OrbitLong[1] = 0, OrbitLong[2] = dpp;
    const bool multiTurn = MultiTurn;
    MultiTurn = false;
    TrackClosureTurn(profile);
    bool closedX = false, closedZ = false;
    CloseOffAxisOrbit(closedX, closedZ, profile);
    MultiTurn = multiTurn;
    if ((!closedX || !closedZ) && closeRefused && closeRefused(dpp)) {
        giveBackName();
        return MapRebuildOrbitNotClosed;
    }
    status = 1;
    RestoreNominalMatrices(status, 1);
    if (status == OffMomentumUnreadable) {
        giveBackName();
        return MapTurnRestoreFailed;
    }
    // The closed orbit becomes the central orbit of a lattice at the off-momentum reference momentum.
    OrbitGeometry(false, dpp);
    OffAxisOrbitOn = true;
    latticor::Momentum[1] = (dpp + 1 + MomentumOffset[1]) * reference.Momentum;
    status = 0;
    EnergyProfile(status, false);
    ElemMatrices(false);
    OffAxisOrbitOn = false;
    int map = giveBackName();
    if (map < 1) map = e;
    s.MapClosedOrbit = {OrbitX[2 * map - 1], OrbitX[2 * map], OrbitZ[2 * map - 1], OrbitZ[2 * map]};
    int position = map;
    BuildReducedLattice(position);
    if (position == -1) return MapTurnNoRoom;
    RectangularChamber(map);
    RectangularChamber(ExtraRowsFirst);
    return MapTurnDone;
}

}  // namespace latticor
