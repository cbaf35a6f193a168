// The simplex, conjugate-gradient and vector-direction minimisers. Each call of a cycle routine runs until the
// factor is matched, the method has nothing left to do or the trace asks to stop, and leaves the objective at
// its best point, recalculated; the caller calls again while its run goes on.
#pragma once

#include "matching/LineSearch.h"
#include "matching/MatchObjective.h"

namespace latticor {

// What a run reports while it goes, and where it asks whether to go on.
class TSearchTrace {
public:
    virtual ~TSearchTrace() = default;
    // Once per iteration (after pending messages are processed); false stops the call.
    virtual bool Proceed() { return true; }
    // The factor of the run's current best point.
    virtual void ShowFactor(double /*factor*/) {}
    // Simplex: the spread (largest - smallest) of each variable over the vertices, and the lowest factor.
    virtual void SimplexSpread(const TMatchPoint& /*spread*/, int /*n*/, double /*lowest*/) {}
    // Conjugate gradients and vector directions: the end of a cycle, with the last direction.
    virtual void CycleDone(const TMatchPoint& /*direction*/, int /*n*/, double /*factor*/) {}
};

enum class TSearchEnd {
    AlreadyMatched,    // the factor was below MatchedFactor on entry; nothing moved
    LimitsTooTight,    // the simplex could not displace a variable (badVariable names it)
    Stopped,           // the trace asked to stop
    Matched,           // the factor fell below MatchedFactor during the call
    LocalMinimum,      // the simplex flattened
    GradientVanished,  // conjugate gradients: the gradient became zero
};
// The word a window shows for the end of a call (at most 16 characters): "Matched", "Local minimum", "Zero
// gradient"; empty for a call stopped or refused.
const char* SearchEndWord(TSearchEnd end);


// Run 2: a downhill simplex around the current point (steps BaseStep x min(1, sqrt F)).
TSearchEnd RunSimplexCycle(TMatchObjective& objective, TSearchTrace& trace, int& badVariable);
// Run 3: conjugate gradients from central differences, Polak-Ribiere and Fletcher-Reeves in alternate cycles
// of 2n line searches (tolerance 1e-11); a line search without descent restarts from a finer gradient.
TSearchEnd RunConjGradCycle(TMatchObjective& objective, TSearchTrace& trace);
// Run 4: line searches along each variable's own value (tolerance 1e-10), then a scan along the cycle's
// displacement.
TSearchEnd RunVectorDirCycle(TMatchObjective& objective, TSearchTrace& trace);

// The difference gradient at the objective's current point, whose factor is f0: each variable is moved by its
// gradient step times scale both ways and moved back with the objective's own moves, the central difference
// where both moves are allowed, the one-sided one where a limit refuses one (a variable that can move neither
// way has derivative 0). P receives the point. The objective's
// factor afterwards describes the last trial point.
void MismatchGradient(TMatchObjective& objective, double f0, double scale, TMatchPoint& P, TMatchPoint& grad);

}  // namespace latticor
