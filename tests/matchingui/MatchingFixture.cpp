// Run 1 of the minimisation window driven to the match, as the window tests and benchmarks press it.
#include "MatchingFixture.h"

#include "matching/MatchObjective.h"

namespace latticor::testing {

int MatchingWindowTest::RunOneUntilMatched(TMinWnd& w) {
    constexpr unsigned Watch = WM_USER + 77;
    double last = -1;
    int still = 0;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (!w.Busy) return;
        // The canvas logs are for the tests that inspect drawings; a long run would only pile them up.
        w.Graph->Canvas().ClearDrawLog();
        w.Graph->Canvas().ClearTextLog();
        const double f = MismatchFactor();
        still = f == last ? still + 1 : 0;
        last = f;
        if (f < 1e-10 || still > 13) {
            MouseDown(*w.Touch[TouchU(3)], 5, 5);
            MouseUp(*w.Touch[TouchU(3)], 5, 5);
            return;
        }
        PostMessage(&w, Watch);
    });
    int runs = 0;
    for (; runs < 12 && MismatchFactor() >= 1e-10; ++runs) {
        if (runs > 0) w.RunTouch(TouchU(9));
        still = 0;
        PostMessage(&w, Watch);
        MouseDown(*w.Touch[TouchU(3)], 5, 5);
        MouseUp(*w.Touch[TouchU(3)], 5, 5);
    }
    w.SetMessageHandler(Watch, nullptr);
    return runs;
}

}  // namespace latticor::testing
