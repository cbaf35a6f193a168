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
    MomentumOffset = latticor::MomentumOffset[1];
    OffAxisOrbit = OffAxisOrbitOn;
}

void TMapReference::Restore() const {
    latticor::KinEnergy[1] = KinEnergy;
    latticor::Momentum[1] = Momentum;
    latticor::MomentumOffset[1] = MomentumOffset;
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
    const TUnitName name = UnitName[s.MapElement];
    UnitName[s.MapElement] = MapUnitMarker;
    status = 0;
    InsertOrbitUnits(status, false);
    // The map unit where the orbit units inserted before it have moved it, its name given back before anything
    // looks its unit up by name.
    int e = s.MapElement;
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitName[i].view() == MapUnitMarker) {
            UnitName[i] = name;
            e = i;
            break;
        }
    if (status == OrbitUnitsNoRoom || status == OrbitUnitsNoRoomMultipole) return MapRebuildNoRoomForOrbitUnits;
    RecomputeTrackingOptics(owner);
    // The nominal strengths of the lattice with its orbit units, which the off-momentum scaling starts from.
    SaveNominalStrengths(status);
    if (status != OffMomentumDone) return MapRebuildStoreUnreadable;
    // The particle's dp/p is taken at the map unit, against the magnets' reference momentum there, as the other
    // roads take it, and its turn runs from the map unit to the map unit: the units before the map unit meet it
    // with what the turn brought round from the lattice exit, the profile's offsets there raised by its change
    // over a turn (no change where the profile comes back to its entry value).
    const int n = UnitCount;
    if (e > 1) {
        const double turnChange = MomentumOffset[n + 1] - MomentumOffset[1];
        for (int i = 1; i < e; ++i) MomentumOffset[i] += turnChange;
    }
    // Its dp/p at unit 1 against the magnets' reference there.
    const double entryDpP = dpp + (MomentumOffset[1] - MomentumOffset[e]);
    // The strengths for the particle's momentum, and where the energy profile offsets the magnets' reference
    // momenta for those offsets too, dp/p 0 included: the orbit is closed through the magnets' passages for them.
    status = 1;
    OffReferenceMatrices(status, e, dpp);
    if (status != OffMomentumDone) return MapTurnOffMomentumFailed;
    // The dispersive orbit as the first guess, tracked once round the ring, then closed.
    OrbitX[1] = DispX[1] * entryDpP, OrbitX[2] = DispPrimeX[1] * entryDpP;
    OrbitZ[1] = DispZ[1] * entryDpP, OrbitZ[2] = DispPrimeZ[1] * entryDpP;
    OrbitLong[1] = 0, OrbitLong[2] = entryDpP;
    const TClosureTurn turn{e, dpp};
    const bool multiTurn = MultiTurn;
    MultiTurn = false;
    TrackClosureTurn(turn);
    bool closedX = false, closedZ = false;
    CloseOffAxisOrbit(closedX, closedZ, turn);
    MultiTurn = multiTurn;
    if ((!closedX || !closedZ) && closeRefused && closeRefused(dpp)) return MapRebuildOrbitNotClosed;
    status = 1;
    RestoreNominalMatrices(status, 1);
    if (status == OffMomentumUnreadable) return MapTurnRestoreFailed;
    // The closed orbit becomes the central orbit of a lattice at the orbit's momentum: OrbitGeometry divides the
    // strengths by 1 plus the orbit's dp/p at unit 1 plus the offset there less that at unit 1, 1 plus its dp/p
    // against each magnet's reference, as the closure scaled them; fields by that over its value at unit 1, whose
    // momentum, the rebuilt lattice's reference, converts them. The offsets are taken from unit 1 on for the
    // energy profile of the rebuilt lattice, whose reference is the orbit's momentum there.
    const double entryOffset = MomentumOffset[1];
    for (int i = 1; i <= n + 1; ++i) MomentumOffset[i] -= entryOffset;
    OrbitGeometry(false, dpp - MomentumOffset[e]);
    // The rebuilt lattice's reference is the orbit's momentum at unit 1 (its offset there now 0), its energy
    // profile that of the orbit.
    OffAxisOrbitOn = true;
    latticor::Momentum[1] = (1 + entryDpP) * reference.Momentum;
    status = 0;
    EnergyProfile(status, false);
    ElemMatrices(false);
    OffAxisOrbitOn = false;
    s.MapClosedOrbit = {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e]};
    int position = e;
    BuildReducedLattice(position, false);
    if (position == -1) return MapTurnNoRoom;
    RectangularChamber(e);
    RectangularChamber(ExtraRowsFirst);
    return MapTurnDone;
}

}  // namespace latticor
