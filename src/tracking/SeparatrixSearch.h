// The search for the separatrices of third-integer slow extraction at the map unit: a test particle on the
// resonance and one at the extracted momentum spread from it are tracked with the one-turn map until their
// separatrices are found, then the arms that reach the electrostatic septum give the spiral steps, the
// crossing angles and the corners of the extracted segment. Horizontal plane only; ramps off.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tracking/MapTurn.h"

namespace latticor {

struct TSeparatrixSearch {
    // Input.
    double ExtractDpP = 0.001;  // dp/p extracted, relative to the resonance
    double TestParticleZ = 0, TestParticleZP = 0;  // m, rad: vertical start of every test particle
    double SearchHalfAperture = 0.08;             // m: loss limit during the search
    // Results.
    double ResonanceDpP = 0, SeptumX = 0;
    int OnResPoints = 0, OffResPoints = 0;
    int OnResArm = 0, OffResArm = 0, OnResSeptumTriple = 0, OffResSeptumTriple = 0;
    double SpiralStepOn = 0, SpiralStepOff = 0;  // m; -9999.0 crossed in the last stored triple, -8888.0 never
    double SeptumAngleOn = 0, SeptumAngleOff = 0, SeptumAngleOnFar = 0, SeptumAngleOffFar = 0;  // rad
    double WaitingEmittance = 0;  // pi mm mrad
    bool SeparatricesFound = false;
};

// How a search ended. With SearchDone, SearchOnNotReached, SearchOffNotReached and SearchNoLaterStep the results
// are to be shown; every other code ends it without results.
enum : int {
    SearchDone = 0,
    SearchChromTooSmall,     // |ChromX| < 0.01: nothing was done
    SearchResonanceTooFar,   // |ResonanceDpP| > 0.007
    SearchCannotLocalise,    // five stable trials round the resonance centre
    SearchStableAtAperture,  // the off-resonance particle still stable 40 mm from its orbit
    SearchOnNotReached,      // the on-resonance separatrix does not reach the septum
    SearchOffNotReached,
    SearchNoLaterStep,       // a separatrix crosses the septum in its last stored triple (-9999.0)
    SearchShortOnSeparatrix,   // fewer than two triples kept of the on-resonance separatrix
    SearchShortOffSeparatrix,  // fewer than two triples of the off-resonance separatrix
    SearchStopped,           // Stop or Back during the search
    SearchTurnFailed,        // a turn could not be tracked (the window is to be reset)
};

// Lets the message loop run once between test particles; false when the search is to end.
using TSearchPoll = std::function<bool()>;

// Runs the search on particle 1 of the store (the store is overwritten) with the reduced lattice built for
// state.MapElement; TuneX, ChromX, the dispersion and walls of the map unit must be current. Leaves the
// separatrices in ResultPairsX (on resonance), ResultPairsLong (off resonance; the waiting beam from pair
// 1001) and ResultPairsZ, and restores TrackingAperture.
int RunSeparatrixSearch(TMapTurnState& state, TSeparatrixSearch& r, const TSearchPoll& poll = {},
                        const TMapPointSink& sink = {});

// Writes the four corners of the extracted segment behind the on-resonance septum triple O into pairs 3(O+1) ..
// 3(O+1)+3 of ResultPairsX: (SeptumX + 1 mm, on-resonance angle), (SeptumX + on step, far angle), the same two
// off resonance.
void WriteSegmentCorners(const TSeparatrixSearch& r);

// A message that ends a search or comes with its results; an empty caption stands for the plain message box.
struct TSearchMessage {
    std::string Text, Caption;
    bool operator==(const TSearchMessage&) const = default;
};

// The messages that a search's end code (and, for SearchNoLaterStep, each sentinel step in r) gives, in the
// order they are shown; none for SearchDone, SearchStopped and SearchTurnFailed.
std::vector<TSearchMessage> SeparatrixSearchMessages(int code, const TSeparatrixSearch& r);

// The resonant tune aimed at for a tune q: n + 2/3 when the fractional part is negative or above 0.5, else
// n + 1/3 (n the integer part, truncated towards zero).
double ThirdOrderResonantTune(double q);

}  // namespace latticor
