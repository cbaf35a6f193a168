// Single-particle tracking: one particle element by element from a start element to the end of a line, or turn
// by turn around a ring with a chosen block of turns kept in the orbit pair tables.
#pragma once

namespace latticor {

// The start and options of one run. Coordinates x, z [m], slopes [rad], lead/lag [m] with respect to the
// synchronous particle, dp/p the fractional momentum deviation.
struct TSingleParticleRun {
    int Start = 1;
    double X = 0, XSlope = 0, Z = 0, ZSlope = 0, LeadLag = 0, DpP = 0;
    // With MultiTurn: the first turn kept and the number of turns kept.
    int FirstTurn = 1, Turns = 1;
    bool WithDipoleKicks = false, WithMomentumKicks = false, WithMisalignments = false;
    bool AverageScatterPosition = false, AverageEnergyLoss = true;
};

// The most turns of an n-unit ring whose n T + 1 stored positions stay below slot 5003 of the orbit pair tables
// (that slot keeps the start element): (5003 - 2) div n.
int MaxTrackedTurns(int n);

// True when the particle needs off-momentum matrices: dp/p not 0, or a momentum offset at a tracked position
// (1 with MultiTurn, else the start element, up to the exit N+1).
bool SingleParticleOffMomentum(int start, double dpp);

enum : int {
    SingleMatricesReady = 1,
    SingleMatricesNotSaved = 3,  // the nominal strengths could not be saved (the store has said why)
    SingleMatricesNotBuilt = 4,  // the off-momentum matrices could not be built
};
// Saves the nominal strengths and builds the element matrices for dp/p with the start element as reference.
void PrepareSingleParticleMatrices(int& status, int start, double dpp);

// Writes the start into the orbit pair tables (earlier pairs zero) and tracks it: to the exit without
// MultiTurn; with MultiTurn the turns before FirstTurn are tracked without being kept and the Turns kept turns
// occupy positions 1 .. N Turns + 1 (from the start element when FirstTurn is 1).
void TrackSingleParticle(const TSingleParticleRun& run);

}  // namespace latticor
