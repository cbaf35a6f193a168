// The direct search: one cycle of three passes over the matching variables, each variable searched along its
// own axis with a fixed step, walking while the factor falls; the steps shrink with the square root of the
// factor from pass to pass.
#pragma once

#include "matching/MatchObjective.h"

namespace latticor {

// What a cycle reports while it runs, and where it asks whether to go on.
class TDirectSearchTrace {
public:
    virtual ~TDirectSearchTrace() = default;
    // Once per accepted or undone move, before its recalculation.
    virtual void Tick(int /*pass*/) {}
    // After the search of variable k; false ends the cycle (the variables not yet visited keep their values).
    virtual bool VariableDone(int /*pass*/, int /*k*/) { return true; }
    // After a whole pass, with the factor of the lattice as it then stands.
    virtual void PassDone(int /*pass*/, double /*factor*/) {}
};

enum class TDirectCycleEnd { Matched, Completed, Stopped };

// One cycle on the objective: Matched (nothing moved) when its factor is already below MatchedFactor, Stopped
// when the trace asked to stop, else Completed. The objective's tables must be recalculated on entry.
TDirectCycleEnd RunDirectCycle(TMatchObjective& objective, TDirectSearchTrace& trace);

// The search of variable k along its axis with step h; every accepted move stays.
void DirectLineSearch(TMatchObjective& objective, TDirectSearchTrace& trace, int pass, int k, double h);

}  // namespace latticor
