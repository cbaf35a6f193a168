// The direct search along one matching variable at a time.
#include "matching/DirectSearch.h"

#include <cmath>
#include <utility>

namespace latticor {

namespace {
// An accepted or undone move: its trace tick, then the recalculation.
void Moved(TMatchObjective& objective, TDirectSearchTrace& trace, int pass) {
    trace.Tick(pass);
    objective.Recalculate();
}
}  // namespace

// Tries +h, then -h if the first move is refused, and follows whichever direction lowers the
// factor. With factors 9, 7, 6, 8 the last move is undone and the variable stays at 6.
void DirectLineSearch(TMatchObjective& objective, TDirectSearchTrace& trace, int pass, int k, double h) {
    bool reversed = false;
    double fPrev = objective.Factor();
    if (!objective.Step(k, h)) {
        reversed = true;
        h = -h;
        if (!objective.Step(k, h)) return;
    }
    Moved(objective, trace, pass);
    double fCur = objective.Factor();
    if (fCur > fPrev) {
        h = -h;
        objective.Step(k, h);
        Moved(objective, trace, pass);
        // The opposite direction was refused at the start, so the variable stays where it began.
        if (reversed) return;
        // Walk the other way from the starting point.
        std::swap(fCur, fPrev);
    }
    if (!objective.Step(k, h)) return;
    Moved(objective, trace, pass);
    double fNext = objective.Factor();
    while (fNext < fCur) {
        // A refused step ends the walk without an undo, because the move before it had already
        // lowered the factor.
        if (!objective.Step(k, h)) return;
        Moved(objective, trace, pass);
        fPrev = fCur;
        fCur = fNext;
        fNext = objective.Factor();
    }
    objective.Step(k, -h);
    Moved(objective, trace, pass);
}

TDirectCycleEnd RunDirectCycle(TMatchObjective& objective, TDirectSearchTrace& trace) {
    const double f = objective.Factor();
    if (f < MatchedFactor) return TDirectCycleEnd::Matched;
    const int n = objective.VariableCount();
    double s = std::sqrt(f);
    int offset = -1;
    for (int pass = 1; pass <= 3; ++pass) {
        // A factor of 0.25 gives 0.05 of the base step; from 1 upwards the scale stays at 0.1.
        const double scale = s >= 1 ? 0.1 : 0.1 * s;
        offset = offset + 1 > n - 1 ? 0 : offset + 1;
        for (int j = 1; j <= n; ++j) {
            // The starting variable rotates with the pass. For n = 3 the orders are 1 2 3, then 2
            // 3 1, then 3 1 2.
            const int k = offset + j > n ? j - n + offset : offset + j;
            DirectLineSearch(objective, trace, pass, k, objective.BaseStep(k) * scale);
            if (!trace.VariableDone(pass, k)) return TDirectCycleEnd::Stopped;
        }
        const double fPass = objective.Factor();
        trace.PassDone(pass, fPass);
        s = std::sqrt(fPass);
    }
    return TDirectCycleEnd::Completed;
}

}  // namespace latticor
