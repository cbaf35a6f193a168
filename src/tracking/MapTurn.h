// One turn of the Poincare map: every live particle of the particle store once round the ring on the reduced
// lattice, from the map unit back to it, with the momentum and field ramps, the loss test at the map unit,
// the map points of a single particle and the rebuild of the reduced lattice for a new dp/p.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace latticor {

// The state a map window keeps between turns.
struct TMapTurnState {
    int StoredParticles = 0, LiveParticles = 0, TurnCount = 0;
    double MomentumRampPerTurn = 0, FieldRampPerTurn = 0;  // dp/p per turn
    double StepDpP = 0;    // dp/p of the particle being tracked
    double MatrixDpP = 0;  // dp/p the reduced lattice was built for
    // Whether it was built off the magnets' reference momenta: for a dp/p not 0, or for the energy profile's
    // offsets against the map unit.
    bool MatrixOffReference = false;
    std::array<double, 4> MapClosedOrbit{};  // x [m], x' [rad], z [m], z' [rad] tracked about
    int MapElement = 1;    // lattice unit at whose entrance the map is taken
    bool SeparatrixMode = false, ShowWall = false, Busy = false;
    // High precision: particles are tracked about MapClosedOrbit with a longitudinal dp/p of 0, and Rebuild
    // (when set) replaces the normal-precision rebuild; it returns MapTurnDone or the code that abandons the turn.
    bool HighPrecision = false;
    std::function<int(TMapTurnState&)> Rebuild;
};

// The turn's outcome: done, or a rebuild failed and the caller resets the window (the turn is abandoned:
// TurnCount is unchanged and the particles not yet tracked keep their coordinates).
enum : int { MapTurnDone = 0, MapTurnOffMomentumFailed = 101, MapTurnNoRoom = 618, MapTurnRestoreFailed = 100 };

// Called with a particle's colour and (x, x', z, z') before (erase true) and after its turn.
using TMapPointSink = std::function<void(int colour, const std::array<double, 4>& c, bool erase)>;

// Number of map points a single particle has recorded after turnCount turns.
int MapPointCount(int turnCount);

// Moves every live particle once round the ring on the reduced lattice, rebuilt for the particle's dp/p whenever
// that differs from MatrixDpP, and at dp/p 0 too where the energy profile offsets the magnets' reference momenta
// (normal precision from matrices, high precision by Rebuild). Returns a MapTurn code.
int TrackMapTurn(TMapTurnState& s, const TMapPointSink& sink = {});

// The map file (".map") of points 1..min(turnCount, 2200): a first line with the count of points, then per
// point x, x', z, z', the coordinates normalised with the Twiss values at the map unit (row ExtraRowsFirst; 0
// where its beta is not positive) and the two Courant-Snyder invariants, ten 23-character reals each followed by
// a comma, lines ended by CR LF.
std::string MapFileText(int turnCount);
// Writes the map file (an existing file is replaced only by a complete one); 0 or the input/output code.
int WriteMapFile(const std::string& fileName, int turnCount);

}  // namespace latticor
